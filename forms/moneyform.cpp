// The money-form entry template (layout, states and contracts in moneyform.h).
#include "forms/moneyform.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/dates.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
#include "app/formkinds.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/texts.h"
#include "app/unreadable.h"
#include "forms/form_layout.h"
#include "forms/moneyform_entry.h"
#include "forms/moneyform_texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/numbers.h"
#include "printing/sheet.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace forms {

namespace maint = app::maint;

namespace {

// --- control ids
constexpr int16_t NUMBER = 5, CONFIRM = 6, DATE = 11, CALENDAR = 64;
constexpr maint::ModeRadios RADIOS{7, 8, 9, 10};
constexpr int16_t RADIO_NEW = 7;
constexpr int16_t APPLICANT_CODE = 39, TOTAL = 51;
constexpr int16_t BTN_ESC = 41, BTN_F8 = 42, BTN_F9 = 43, BTN_F10 = 44, BTN_F12 = 45;
constexpr maint::KeyButtons KEY_BUTTONS{BTN_ESC, BTN_F8, BTN_F9, BTN_F10, BTN_F12};
// The body's values (form_layout.h): date 11, purposes 12 and 13, line k (0-based) at 15 + 3k to
// 17 + 3k, amounts 57 to 61, total 51.
constexpr MoneyFormIds BODY{DATE, 15, 57, TOTAL};
// Approver k (0-based): code, name and decision at 30 + 3k to 32 + 3k; the applicant 39 and 40.
constexpr PeopleRows PEOPLE{30, 17, APPLICANT_CODE, 21};
constexpr int16_t approver_code_id(int k) { return static_cast<int16_t>(PEOPLE.first_approver + 3 * k); }
constexpr int16_t approver_name_id(int k) { return static_cast<int16_t>(PEOPLE.first_approver + 3 * k + 1); }
constexpr int16_t APPLICANT_NAME = APPLICANT_CODE + 1;

// The key-1 parts of a money form (app/records.h).
constexpr app::Field FORM_NUMBER = app::field_of(&app::KinShinseiTranRecord::SHINSEINUMBER);
constexpr app::Field FORM_KIND = app::field_of(&app::KinShinseiTranRecord::DENPYOTYPE);

// Every control the states touch, in the order SCREEN_STATE protects them.
constexpr int16_t STATE_CONTROLS[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 64, 15, 16, 17, 18, 19, 20, 21,
                                      22, 23, 24, 25, 26, 27, 28, 29, 41, 42, 43, 44, 45};
constexpr int16_t STATE1[] = {CONFIRM, RADIO_NEW, BTN_ESC};
constexpr int16_t STATE2[] = {11, 64, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22,
                              23, 24, 25, 26, 27, 28, 29, BTN_F10, BTN_F12};
constexpr int16_t STATE3[] = {BTN_F8};

// The state of the instance: app::state().REQUEST_ENTRY or SETTLEMENT_ENTRY at its position.
app::MoneyScreenState& state_of(const MoneyFormDef& d) {
  app::AppState& st = app::state();
  return (d.settlement ? st.SETTLEMENT_ENTRY : st.REQUEST_ENTRY).at(d.position);
}

int16_t& hwnd_of(const MoneyFormDef& d) { return app::state().*d.hwnd; }

const FormWording& wording(const MoneyFormDef& d) {
  return d.settlement ? form_texts().SETTLEMENT : form_texts().REQUEST;
}

std::string text_of(int16_t id) { return VMR_GETWINDOWTEXT(id); }

// --- layout

// The body with its headings 53 to 56 and labels 47, 50, 63 and 52.
MoneyFormBody body_of(const MoneyFormDef& d) {
  const FormWording& w = wording(d);
  return MoneyFormBody{.ids = BODY, .typed = true, .label_colour = 14, .first_heading = 53, .content_label = 47,
                       .date_label = 50, .purpose_label = 63, .total_label = 52, .content_text = w.CONTENT_LABEL,
                       .purpose_text = d.purpose_label, .total_text = w.TOTAL_LABEL};
}

std::vector<maint::Control> layout_of(const MoneyFormDef& d) {
  const FormTexts& tx = form_texts();
  const FormWording& w = wording(d);
  std::vector<maint::Control> c = {
      maint::group(1, 2, 1, 36, 3, 14),
      maint::group(2, 39, 1, 39, 3, 14),
      maint::group(3, 2, 4, 76, 12, 14),
      maint::group(4, 2, 16, 76, 7, 14),
      maint::field(NUMBER, 15, 2, 8, 2),
      maint::confirm_button(CONFIRM, 28, 2, maint::captions().CONFIRM),
  };
  for (const maint::Control& r : maint::mode_radio_row(RADIOS, 2)) c.push_back(r);
  c.push_back(maint::pick_button(CALENDAR, 26, 5, tx.CALENDAR_BUTTON));
  for (maint::Control& x : MONEY_FORM_BODY(body_of(d))) c.push_back(std::move(x));
  for (maint::Control& x : PEOPLE_ROWS(PEOPLE)) c.push_back(std::move(x));
  for (const maint::Control& b : maint::key_button_row(KEY_BUTTONS, 24)) c.push_back(b);
  c.push_back(maint::label(46, 4, 2, 9, 14, w.NUMBER_LABEL));
  c.push_back(maint::label(48, 4, 17, 9, 14, tx.APPROVERS_LABEL));
  c.push_back(maint::label(49, 4, 21, 9, 14, w.APPLICANT_LABEL));
  return c;
}

// --- the screen-private procedures

// Empties every value and switches all four mode radios off (callers that want 新規 switch it
// on afterwards).
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(NUMBER, "");
  for (int16_t id : RADIOS) VMR_SETCHECK(id, 0);
  CLEAR_MONEY_FORM(BODY);
  for (int16_t id = 30; id <= 40; ++id) VMR_SETWINDOWTEXT(id, "");
}

// Applies the protect set of state 1, 2 or 3 (any other state releases nothing); the focus is
// left to the library.
void SCREEN_STATE(int16_t n) {
  std::vector<int16_t> release;
  if (n == 1) release.assign(std::begin(STATE1), std::end(STATE1));
  if (n == 2) {
    release.assign(std::begin(STATE2), std::end(STATE2));
    if (OPENED_FROM_LIST()) release.push_back(BTN_F9);
  }
  if (n == 3) release.assign(std::begin(STATE3), std::end(STATE3));
  maint::apply_state(STATE_CONTROLS, release, 0);
}

// Back to key entry for the next form: cleared, state 1, 新規 on.
void KEY_ENTRY_AGAIN() {
  SCREEN_CLEAR();
  SCREEN_STATE(1);
  VMR_SETCHECK(RADIO_NEW, 1);
}

// The screen leaves the form it shows: a try of it whose outcome was not told is no longer the
// screen's to settle (the next holder of its number or the next start finishes its slot).
void LEAVE_FORM(const MoneyFormDef& d) { state_of(d).EARLIER_TRY.reset(); }

// SCREEN_CLOSE: the dialog closed, the hand-over emptied, the handle word 0.
void SCREEN_CLOSE(const MoneyFormDef& d) {
  LEAVE_FORM(d);
  CLOSE_ENTRY(hwnd_of(d));
}

// -1 when the checks of the stage pass (1: 確定, 2: F9 and F12); else 0 after the first failing
// check's message (caption: the form name) with the focus on its field.
int16_t INPUT_CHECK(const MoneyFormDef& d, int stage) {
  const FormWording& w = wording(d);
  if (stage == 1) return CHECK_NUMBER(NUMBER, RADIO_NEW, w.NO_NUMBER, w.NUMBER_GIVEN, d.form_name);
  const int16_t description = line_description(BODY, 0), price = line_price(BODY, 0);
  if (maint::is_empty(DATE)) return maint::tell_missing(w.NO_DATE, d.form_name, DATE);
  if (maint::is_empty(description)) return maint::tell_missing(form_texts().NO_TEKIYOU, d.form_name, description);
  if (maint::is_empty(price)) return maint::tell_missing(form_texts().NO_TANKA, d.form_name, price);
  return -1;
}

// Loads the form of the number in field 5 and the instance's kind into KINSHINSEITRAN_REC and
// shows it: Records when found, None when not; Failed, nothing shown, when the table cannot be
// read (told: the table named unless the database library named the failure). The form is kept
// as LOADED, in its stored bytes too, with its register entry as read right after it
// (LOADED_ENTRY), for a change or delete to find them still stored so.
app::ReadOutcome FORM_LOAD(const MoneyFormDef& d) {
  app::MoneyScreenState& st = state_of(d);
  st.LOADED.reset();
  st.LOADED_ENTRY.reset();
  const app::ReadResult r = app::read_or_tell(
      app::KINSHINSEITRAN, 1,
      {{"SHINSEINUMBER", app::key_text(text_of(NUMBER), FORM_NUMBER.width)},
       {"DENPYOTYPE", app::key_text(st.FORM_KIND_CODE, FORM_KIND.width)}},
      app::texts().UNREAD_CONFIRM_STOPPED, d.form_name);
  if (r.outcome != app::ReadOutcome::Records) return r.outcome;
  app::KinShinseiTranRecord& rec = app::state().KINSHINSEITRAN_REC;
  rec = app::KinShinseiTranRecord::decode(r.records.front());
  st.LOADED = app::LoadedForm{rec, r.records.front()};
  st.LOADED_ENTRY = ENTRY_AS_STORED(rec.SHINSEINUMBER);

  SHOW_MONEY_FORM(rec, BODY, PEOPLE);
  return app::ReadOutcome::Records;
}

// The action of 確定: check 1, the stored form of the number, the applicant, approvers and
// today's date for a new form, and the state the mode leads to. A table that cannot be read
// (the forms', or for a new form the approvers master) stops it before anything is shown: the
// screen stays in key entry as it was, the number and the mode kept, and 確定 may be tried again.
void KEY_CONFIRM(const MoneyFormDef& d) {
  if (INPUT_CHECK(d, 1) != -1) return;
  LEAVE_FORM(d);  // 確定 takes a form anew (in key entry, which a screen reaches by leaving the last)
  const int16_t mode = maint::read_mode(RADIOS);
  const app::ReadOutcome found = FORM_LOAD(d);
  if (found == app::ReadOutcome::Failed) return;
  // A found form is shown as stored, whatever the mode (新規 asks to change it).
  if (mode == maint::MODE_NEW && found == app::ReadOutcome::None && !FILL_NEW_ENTRY(PEOPLE, DATE, d.form_name))
    return;
  maint::enter_by_mode(mode, found == app::ReadOutcome::Records, maint::KeyScreen{RADIOS, SCREEN_CLEAR, SCREEN_STATE});
}

// Shows the line amounts and the total of what is typed; false (after a message naming the line
// or the total, caption the form name) when one does not fit what the form stores.
bool AMOUNTS_COMPUTE(const MoneyFormDef& d, bool refuse_out_of_range) {
  std::array<std::string, MONEY_FORM_LINES> prices, quantities;
  for (int k = 0; k < MONEY_FORM_LINES; ++k) {
    prices[static_cast<size_t>(k)] = text_of(line_price(BODY, k));
    quantities[static_cast<size_t>(k)] = text_of(line_quantity(BODY, k));
  }
  const MoneyAmounts a = money_amounts(prices, quantities);
  for (int k = 0; k < MONEY_FORM_LINES; ++k) VMR_SETWINDOWTEXT(line_amount(BODY, k), app::decimal_text(a.amount[k]));
  VMR_SETWINDOWTEXT(TOTAL, app::decimal_text(a.total));
  if (a.out_of_range == 0 || !refuse_out_of_range) return true;
  const FormTexts& tx = form_texts();
  if (a.out_of_range == TOTAL_OUT_OF_RANGE) {
    plat::msgbox(wording(d).TOTAL_LABEL + tx.TOTAL_OUT_OF_RANGE, plat::Buttons::Ok, plat::Icon::Stop, d.form_name);
    return false;
  }
  const std::string text = tx.LINE_OUT_OF_RANGE_1 + std::to_string(a.out_of_range) + tx.LINE_OUT_OF_RANGE_2;
  maint::tell_missing(text, d.form_name, line_price(BODY, a.out_of_range - 1));
  return false;
}

// KINSHINSEITRAN_REC filled from the screen, as every write stores it; its bytes.
std::string FORM_RECORD(const MoneyFormDef& d) {
  app::KinShinseiTranRecord& rec = app::state().KINSHINSEITRAN_REC;
  rec = app::KinShinseiTranRecord{};
  rec.SHINSEINUMBER = text_of(NUMBER);
  rec.DENPYOTYPE = state_of(d).FORM_KIND_CODE;
  rec.SHINSEIDATE = text_of(DATE);
  rec.MOKUTEKI = {text_of(purpose(BODY, 0)), text_of(purpose(BODY, 1))};
  for (int k = 0; k < MONEY_FORM_LINES; ++k) {
    const auto i = static_cast<size_t>(k);
    rec.TEKIYOU[i] = text_of(line_description(BODY, k));
    rec.TANKA[i] = app::whole_number(text_of(line_price(BODY, k)));
    // A quantity field holds at most four characters, so its number always fits.
    rec.SURYOU[i] = static_cast<int16_t>(app::whole_number(text_of(line_quantity(BODY, k))));
    rec.KINGAKU[i] = app::whole_number(text_of(line_amount(BODY, k)));
  }
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<size_t>(k);
    rec.SYONINCODE[i] = text_of(approver_code_id(k));
    rec.SYONINNAME[i] = text_of(approver_name_id(k));
  }
  rec.SYAINNUMBER = text_of(APPLICANT_CODE);
  rec.SYAINNAME = text_of(APPLICANT_NAME);
  rec.GOUKEIKINGAKU = app::whole_number(text_of(TOTAL));
  rec.KARIBARAIFLAG = karibarai_flag(d);
  return rec.encode();
}

// The register entry of the form in field 5 as a save writes it (approvers from their labels,
// acted flags 0; a delete writes none).
std::optional<std::string> REGISTER_RECORD(const MoneyFormDef& d) {
  const app::AppState& st = app::state();
  return app::REGISTER_ENTRY(REGISTER_APPROVERS(PEOPLE), text_of(NUMBER), st.LOGIN_SYAINCODE, st.LOGIN_SYAINNAME,
                             d.id, d.form_name, register_status(d));
}

// The form write `op` with its register entry, as one piece of work (SAVE_ENTRY). true when
// both are written; otherwise the user was told, and the screen stays as it is or, for a form
// whose entry moved on, finishes.
bool FORM_AND_REGISTER_WRITE(const MoneyFormDef& d, app::WriteOp op) {
  EntrySave s;
  s.table = &app::KINSHINSEITRAN;
  s.op = op;
  s.number = text_of(NUMBER);
  s.form = FORM_RECORD(d);
  s.screen_id = d.id;
  s.statuses = changeable_statuses(d);
  app::MoneyScreenState& st = state_of(d);
  if (st.LOADED) s.loaded_form = st.LOADED->stored;
  s.loaded_entry = st.LOADED_ENTRY;
  s.entry = [&d] { return REGISTER_RECORD(d); };
  s.caption = d.form_name;
  s.earlier = &st.EARLIER_TRY;
  const SaveEnd end = SAVE_ENTRY(s);
  if (end == SaveEnd::Finish) FINISH_ENTRY(hwnd_of(d), KEY_ENTRY_AGAIN);
  return end == SaveEnd::Done;
}

// The delete once 削除 is on and the checks passed: the question, then the form record with its
// register entry; a settlement deleted prints nothing.
void DELETE_ASKED(const MoneyFormDef& d) {
  if (!maint::ask_delete()) return;
  if (!FORM_AND_REGISTER_WRITE(d, app::WriteOp::Delete)) return;
  FINISH_ENTRY(hwnd_of(d), KEY_ENTRY_AGAIN);
}

// F12: checks, the typed numbers, amounts, and the write of the mode (a new form draws its
// number first).
void RECORD_SAVE(const MoneyFormDef& d) {
  if (INPUT_CHECK(d, 2) != -1) return;
  const int16_t mode = maint::read_mode(RADIOS);
  // Only a new or changed form stores its numbers and amounts; a delete is not stopped by them.
  const bool storing = mode == maint::MODE_NEW || mode == maint::MODE_UPDATE;
  if (storing && maint::check_numbers(layout_of(d), d.form_name) != -1) return;
  if (!AMOUNTS_COMPUTE(d, storing)) return;
  switch (mode) {
    case maint::MODE_NEW: {
      // An earlier try of this form whose outcome was not told is settled before a number is
      // drawn: found stored, it is the save the user asked for, and the screen goes on as after it.
      std::string earlier_number;
      const EarlierNew earlier = SETTLE_EARLIER_NEW(state_of(d).EARLIER_TRY, earlier_number, d.form_name);
      if (earlier == EarlierNew::Stay) return;
      if (earlier == EarlierNew::Saved) {
        VMR_SETWINDOWTEXT(NUMBER, earlier_number);
        break;
      }
      const std::optional<std::string> number = app::DRAW_REQUEST_NUMBER();
      if (!number) return;
      VMR_SETWINDOWTEXT(NUMBER, *number);
      if (!maint::ask_insert()) return;
      if (!FORM_AND_REGISTER_WRITE(d, app::WriteOp::Insert)) return;
      break;
    }
    case maint::MODE_UPDATE:
      if (!maint::ask_update()) return;
      if (!FORM_AND_REGISTER_WRITE(d, app::WriteOp::Update)) return;
      break;
    case maint::MODE_DELETE:
      return DELETE_ASKED(d);
    default:
      return;
  }
  // A new or changed settlement is printed; the sheet of a deleted one would describe nothing. So
  // is one that an earlier try saved after all, found by this try: that try stopped before its
  // print, and the sheet prints what is stored under the number, which is that try's settlement;
  // without it the user, told that nothing was saved now, would have no sheet of what was.
  if (d.settlement) (void)printing::PRINTSEISANPATER(text_of(NUMBER), d.form_name);
  FINISH_ENTRY(hwnd_of(d), KEY_ENTRY_AGAIN);
}

// F9: 削除 on, the checks, then the delete.
void RECORD_DELETE(const MoneyFormDef& d) {
  maint::set_mode(RADIOS, maint::MODE_DELETE);
  if (INPUT_CHECK(d, 2) != -1) return;
  DELETE_ASKED(d);
}

// F10: after its question, the screen closes (opened from a list) or is emptied, no mode on.
void DISCARD(const MoneyFormDef& d) {
  if (!maint::ask_discard()) return;
  if (OPENED_FROM_LIST()) return SCREEN_CLOSE(d);
  LEAVE_FORM(d);
  SCREEN_CLEAR();
  SCREEN_STATE(1);
}

// F8: leaves a viewed form without a question, as F10 does.
void LEAVE_VIEW(const MoneyFormDef& d) {
  if (OPENED_FROM_LIST()) return SCREEN_CLOSE(d);
  LEAVE_FORM(d);
  SCREEN_CLEAR();
  SCREEN_STATE(1);
}

// The load event.
void SCREEN_INIT(const MoneyFormDef& d) {
  state_of(d).FORM_KIND_CODE = d.kind;
  state_of(d).LOADED.reset();
  state_of(d).LOADED_ENTRY.reset();
  LEAVE_FORM(d);
  SCREEN_CLEAR();
  SCREEN_STATE(1);
  VMR_SETCHECK(RADIO_NEW, 1);
  TAKE_HAND_OVER(NUMBER, RADIOS, [&d] { KEY_CONFIRM(d); });
}

// The events of the money forms, acting on the instance being handled.
const MoneyFormDef& current() { return *maint::Instance<MoneyFormDef>::current; }

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, BTN_ESC, [] { SCREEN_CLOSE(current()); }},
    {VMR_KEY_F8, BTN_F8, [] { LEAVE_VIEW(current()); }},
    {VMR_KEY_F9, BTN_F9, [] { RECORD_DELETE(current()); }},
    {VMR_KEY_F10, BTN_F10, [] { DISCARD(current()); }},
    {VMR_KEY_F12, BTN_F12, [] { RECORD_SAVE(current()); }},
    {0, CONFIRM, [] { KEY_CONFIRM(current()); }},
    {0, CALENDAR, [] { app::PICK_DATE(DATE, current().calendar_title); }},
};

const maint::Screen SCREEN{
    .buttons = BUTTONS,
    .load = [] { SCREEN_INIT(current()); },
    .close = [] { SCREEN_CLOSE(current()); },
};

}  // namespace

uint8_t karibarai_flag(const MoneyFormDef& d) { return d.settlement ? 0 : 1; }

uint8_t register_status(const MoneyFormDef& d) { return d.settlement ? app::SEISANMACHI : app::MISYONIN; }

std::span<const uint8_t> changeable_statuses(const MoneyFormDef& d) {
  static constexpr uint8_t request[] = {app::MISYONIN, app::KYAKKA};
  static constexpr uint8_t settlement[] = {app::SEISANMACHI};
  if (d.settlement) return settlement;
  return request;
}

MoneyAmounts money_amounts(std::span<const std::string, 5> prices, std::span<const std::string, 5> quantities) {
  MoneyAmounts a;
  for (size_t k = 0; k < 5; ++k) {
    const std::optional<int32_t> price = plat::round_half_away(app::VAL(prices[k]));
    const std::optional<int32_t> quantity = plat::round_half_away(app::VAL(quantities[k]));
    const bool fits = price && quantity && *quantity >= INT16_MIN && *quantity <= INT16_MAX;
    // A price or quantity beyond its field cannot be typed; such a line counts 0.
    a.amount[k] = fits ? static_cast<int64_t>(*price) * *quantity : 0;
    a.total += a.amount[k];
    if (a.out_of_range == 0 && (!fits || a.amount[k] < INT32_MIN || a.amount[k] > INT32_MAX))
      a.out_of_range = static_cast<int>(k + 1);
  }
  if (a.out_of_range == 0 && (a.total < INT32_MIN || a.total > INT32_MAX)) a.out_of_range = TOTAL_OUT_OF_RANGE;
  return a;
}

void MONEYFORM_CREATE(const MoneyFormDef& d) { maint::create_screen(hwnd_of(d), 26, 14, d.title, layout_of(d)); }

void MONEYFORM_MAIN(const MoneyFormDef& d) { maint::handle_instance_event(d, SCREEN); }

}  // namespace forms
