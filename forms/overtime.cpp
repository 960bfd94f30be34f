// The overtime request entry PX40T01 (layout, states and contracts in overtime.h).
#include "forms/overtime.h"

#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dates.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/texts.h"
#include "app/unreadable.h"
#include "forms/form_layout.h"
#include "forms/moneyform_entry.h"
#include "forms/moneyform_texts.h"
#include "forms/overtime_texts.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace forms {

namespace maint = app::maint;

namespace {

constexpr const char* SCREEN_ID = "PX40T01";
constexpr size_t NUMBER_WIDTH = app::field_of(&app::ZangyouShinseiTranRecord::SHINSEINUMBER).width;

// --- control ids
constexpr int16_t NUMBER = 6, CONFIRM = 7, DATE = 12, CALENDAR = 42, HOURS = 14;
constexpr maint::ModeRadios RADIOS{8, 9, 10, 11};
constexpr int16_t RADIO_NEW = 8;
constexpr int16_t reason_id(int k) { return static_cast<int16_t>(15 + k); }
// Approver k (0-based): code, name and decision labels at 18 + 3k to 20 + 3k; the applicant 27
// and 28.
constexpr PeopleRows PEOPLE{18, 12, 27, 17};
constexpr int16_t approver_code_id(int k) { return static_cast<int16_t>(18 + 3 * k); }
constexpr int16_t approver_name_id(int k) { return static_cast<int16_t>(19 + 3 * k); }
constexpr int16_t decision_id(int k) { return static_cast<int16_t>(20 + 3 * k); }
constexpr int16_t BTN_ESC = 29, BTN_F8 = 30, BTN_F9 = 31, BTN_F10 = 32, BTN_F12 = 33;
constexpr maint::KeyButtons KEY_BUTTONS{BTN_ESC, BTN_F8, BTN_F9, BTN_F10, BTN_F12};

// Every control the states touch, in the order SCREEN_STATE protects them.
constexpr int16_t STATE_CONTROLS[] = {6, 7, 8, 9, 10, 11, 12, 42, 14, 15, 16, 17, 29, 30, 31, 32, 33};
constexpr int16_t STATE1[] = {CONFIRM, RADIO_NEW, BTN_ESC};
constexpr int16_t STATE2[] = {DATE, CALENDAR, HOURS, 15, 16, 17, BTN_F10, BTN_F12};
constexpr int16_t STATE3[] = {BTN_F8};
constexpr int16_t STATE4[] = {BTN_F9};

// The register statuses in which the applicant may still change or delete a request: 未承認 and
// 却下 (a rejected request is sent again by a change).
constexpr uint8_t CHANGEABLE[] = {app::MISYONIN, app::KYAKKA};

int16_t& hwnd() { return app::state().PX40T01_HWND; }

std::string text_of(int16_t id) { return VMR_GETWINDOWTEXT(id); }

// --- layout

std::vector<maint::Control> layout() {
  const FormTexts& tx = form_texts();
  const OvertimeTexts& ot = overtime_texts();
  std::vector<maint::Control> c = {
      maint::group(1, 2, 1, 36, 3, 14),
      maint::group(2, 39, 1, 39, 3, 14),
      maint::group(3, 2, 4, 76, 7, 14, ot.GROUP_CONTENT),
      maint::group(4, 2, 11, 76, 5, 14, ot.GROUP_APPROVAL),
      maint::group(5, 2, 16, 76, 3, 14, ot.GROUP_APPLICANT),
      maint::field(NUMBER, 15, 2, 8, 2),
      maint::confirm_button(CONFIRM, 28, 2, maint::captions().CONFIRM),
  };
  for (const maint::Control& r : maint::mode_radio_row(RADIOS, 2)) c.push_back(r);
  c.push_back(maint::field(DATE, 15, 5, 10, 2));
  c.push_back(maint::pick_button(CALENDAR, 26, 5, tx.CALENDAR_BUTTON));
  c.push_back(maint::field(HOURS, 50, 5, 5, 2, "##.##", ot.HOURS_LABEL));
  for (int k = 0; k < 3; ++k) c.push_back(maint::field(reason_id(k), 15, static_cast<int16_t>(7 + k), 60, 4));
  for (maint::Control& x : PEOPLE_ROWS(PEOPLE)) c.push_back(std::move(x));
  for (const maint::Control& b : maint::key_button_row(KEY_BUTTONS, 22)) c.push_back(b);
  for (maint::Control& x : OVERTIME_LABELS(34, 14, tx.DATE_LABEL)) c.push_back(std::move(x));
  return c;
}

// --- the screen-private procedures

// Empties every value, 新規 on and the other radios off.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(NUMBER, "");
  for (int16_t id : RADIOS) VMR_SETCHECK(id, 0);
  VMR_SETCHECK(RADIO_NEW, 1);
  for (int16_t id : {DATE, HOURS, reason_id(0), reason_id(1), reason_id(2)}) VMR_SETWINDOWTEXT(id, "");
  for (int16_t id = 18; id <= 28; ++id) VMR_SETWINDOWTEXT(id, "");
}

// Applies the protect set of state 1 to 4 and places the focus (states 3 and 4 leave it to the
// library).
void SCREEN_STATE(int16_t n) {
  std::vector<int16_t> release;
  int16_t focus = 0;
  switch (n) {
    case 1:
      release.assign(std::begin(STATE1), std::end(STATE1));
      focus = NUMBER;
      break;
    case 2:
      release.assign(std::begin(STATE2), std::end(STATE2));
      if (OPENED_FROM_LIST()) release.push_back(BTN_F9);
      focus = DATE;
      break;
    case 3:
      release.assign(std::begin(STATE3), std::end(STATE3));
      break;
    case 4:
      release.assign(std::begin(STATE4), std::end(STATE4));
      break;
    default:
      break;
  }
  maint::apply_state(STATE_CONTROLS, release, focus);
}

// Back to key entry for the next request: cleared (新規 on), state 1.
void KEY_ENTRY_AGAIN() {
  SCREEN_CLEAR();
  SCREEN_STATE(1);
}

// The screen leaves the request it shows: a try of it whose outcome was not told is no longer the
// screen's to settle (the next holder of its number or the next start finishes its slot).
void LEAVE_REQUEST() { app::state().OVERTIME_EARLIER_TRY.reset(); }

// SCREEN_CLOSE: the dialog closed, the hand-over emptied, the handle word 0.
void SCREEN_CLOSE() {
  LEAVE_REQUEST();
  CLOSE_ENTRY(hwnd());
}

// -1 when the checks of items first to last pass (確定 1 to 1, F9 and F12 2 to 10); else 0
// after the first failing check's message (caption "残業申請書") with the focus on its field.
int16_t INPUT_CHECK(int first, int last) {
  const FormTexts& tx = form_texts();
  const OvertimeTexts& ot = overtime_texts();
  auto in_range = [&](int item) { return first <= item && item <= last; };
  if (in_range(1) && CHECK_NUMBER(NUMBER, RADIO_NEW, tx.REQUEST.NO_NUMBER, tx.REQUEST.NUMBER_GIVEN, ot.TITLE) != -1)
    return 0;
  if (in_range(7) && maint::is_empty(HOURS)) return maint::tell_missing(ot.NO_HOURS, ot.TITLE, HOURS);
  if (in_range(8) && maint::is_empty(reason_id(0))) return maint::tell_missing(ot.NO_REASON, ot.TITLE, reason_id(0));
  return -1;
}

// Reads the request of the number in field 6 into ZANGYOUSHINSEITRAN_REC and shows it: Records
// when found, None when not (another employee's request counts as missing); Failed, nothing
// shown, when the table cannot be read (told: the table named unless the database library named
// the failure). The request is kept as OVERTIME_LOADED, with its register entry as read right
// after it, for a change or delete to find them still stored so.
app::ReadOutcome REQUEST_LOOKUP() {
  app::AppState& st = app::state();
  st.OVERTIME_LOADED.clear();
  st.OVERTIME_LOADED_ENTRY.reset();
  const app::ReadResult r =
      app::read_or_tell(app::ZANGYOUSHINSEITRAN, 1, {{"SHINSEINUMBER", app::key_text(text_of(NUMBER), NUMBER_WIDTH)}},
                        app::texts().UNREAD_CONFIRM_STOPPED, overtime_texts().TITLE);
  if (r.outcome != app::ReadOutcome::Records) return r.outcome;
  app::ZangyouShinseiTranRecord& rec = st.ZANGYOUSHINSEITRAN_REC;
  rec = app::ZangyouShinseiTranRecord::decode(r.records.front());
  if (plat::trim(rec.SYAINNUMBER) != plat::trim(st.LOGIN_SYAINCODE)) return app::ReadOutcome::None;
  st.OVERTIME_LOADED = r.records.front();
  st.OVERTIME_LOADED_ENTRY = ENTRY_AS_STORED(rec.SHINSEINUMBER);

  VMR_SETWINDOWTEXT(HOURS, app::single_text(rec.ZANGYOUJIKAN));
  for (int k = 0; k < 3; ++k) VMR_SETWINDOWTEXT(reason_id(k), maint::shown(rec.ZANGYOURIYUU[static_cast<size_t>(k)]));
  SHOW_PEOPLE(rec, PEOPLE);
  VMR_SETWINDOWTEXT(DATE, maint::shown(rec.SHINSEIDATE));
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<size_t>(k);
    if (maint::shown(rec.SYONINCODE[i]).empty()) continue;
    if (const std::optional<std::string> word = DECISION_TEXT(rec.SYONINSTATUS[i]))
      VMR_SETWINDOWTEXT(decision_id(k), *word);
  }
  return app::ReadOutcome::Records;
}

// The action of 確定: check 1, the stored request of the number, the approvers, applicant and
// today's date for a new request, and the state the mode leads to. A table that cannot be read
// (the requests', or for a new request the approvers master) stops it before anything is shown:
// the screen stays in key entry as it was, the number and the mode kept, and 確定 may be tried
// again.
void KEY_CONFIRM() {
  if (INPUT_CHECK(1, 1) != -1) return;
  LEAVE_REQUEST();  // 確定 takes a request anew (in key entry, which a screen reaches by leaving the last)
  const int16_t mode = maint::read_mode(RADIOS);
  const app::ReadOutcome found = REQUEST_LOOKUP();
  if (found == app::ReadOutcome::Failed) return;
  // A request saved without approvers is allowed: none stored leaves their labels empty. A found
  // request is shown as stored, whatever the mode (新規 asks to change it).
  if (mode == maint::MODE_NEW && found == app::ReadOutcome::None &&
      !FILL_NEW_ENTRY(PEOPLE, DATE, overtime_texts().TITLE))
    return;
  maint::enter_by_mode(mode, found == app::ReadOutcome::Records, maint::KeyScreen{RADIOS, SCREEN_CLEAR, SCREEN_STATE});
}

// ZANGYOUSHINSEITRAN_REC filled from the screen as every write stores it (the decisions reset
// to 未承認, the applicant the login user); its bytes.
std::string REQUEST_RECORD() {
  app::ZangyouShinseiTranRecord& rec = app::state().ZANGYOUSHINSEITRAN_REC;
  rec = app::ZangyouShinseiTranRecord{};
  rec.SHINSEINUMBER = text_of(NUMBER);
  rec.ZANGYOUJIKAN = app::single_number(text_of(HOURS));
  for (int k = 0; k < 3; ++k) rec.ZANGYOURIYUU[static_cast<size_t>(k)] = text_of(reason_id(k));
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<size_t>(k);
    rec.SYONINCODE[i] = text_of(approver_code_id(k));
    rec.SYONINNAME[i] = text_of(approver_name_id(k));
    rec.SYONINSTATUS[i] = app::MISYONIN;
  }
  rec.SYAINNUMBER = app::state().LOGIN_SYAINCODE;
  rec.SYAINNAME = app::state().LOGIN_SYAINNAME;
  rec.SHINSEIDATE = text_of(DATE);
  return rec.encode();
}

// The register entry of the request in field 6 as a save writes it (approvers from their
// labels, acted flags 0, status 未承認; a delete writes none).
std::optional<std::string> REGISTER_RECORD() {
  const app::AppState& st = app::state();
  return app::REGISTER_ENTRY(REGISTER_APPROVERS(PEOPLE), text_of(NUMBER), st.LOGIN_SYAINCODE, st.LOGIN_SYAINNAME,
                             SCREEN_ID, overtime_texts().TITLE, app::MISYONIN);
}

// The record write `op` with its register entry, as one piece of work (SAVE_ENTRY). true when
// both are written; otherwise the user was told, and the screen stays as it is or, for a request
// whose entry moved on, finishes.
bool REQUEST_AND_REGISTER_WRITE(app::WriteOp op) {
  EntrySave s;
  s.table = &app::ZANGYOUSHINSEITRAN;
  s.op = op;
  s.number = text_of(NUMBER);
  // A delete goes by the number alone; the record given for it is the screen's all the same.
  s.form = REQUEST_RECORD();
  s.screen_id = SCREEN_ID;
  s.statuses = CHANGEABLE;
  s.loaded_form = app::state().OVERTIME_LOADED;
  s.loaded_entry = app::state().OVERTIME_LOADED_ENTRY;
  s.entry = REGISTER_RECORD;
  s.caption = overtime_texts().TITLE;
  s.earlier = &app::state().OVERTIME_EARLIER_TRY;
  const SaveEnd end = SAVE_ENTRY(s);
  if (end == SaveEnd::Finish) FINISH_ENTRY(hwnd(), KEY_ENTRY_AGAIN);
  return end == SaveEnd::Done;
}

// The delete once 削除 is on and the checks passed: the question, then the record with its
// register entry.
void DELETE_ASKED() {
  if (!maint::ask_delete()) return;
  if (!REQUEST_AND_REGISTER_WRITE(app::WriteOp::Delete)) return;
  FINISH_ENTRY(hwnd(), KEY_ENTRY_AGAIN);
}

// F12: the checks, the hours as typed (for a new or changed request), and the write of the mode
// (a new request draws its number first; the number stays used whatever follows).
void RECORD_SAVE() {
  if (INPUT_CHECK(2, 10) != -1) return;
  const int16_t mode = maint::read_mode(RADIOS);
  const bool storing = mode == maint::MODE_NEW || mode == maint::MODE_UPDATE;
  if (storing && maint::check_numbers(layout(), overtime_texts().TITLE) != -1) return;
  switch (mode) {
    case maint::MODE_NEW: {
      // An earlier try of this request whose outcome was not told is settled before a number is
      // drawn: found stored, it is the save the user asked for, and the screen goes on as after it.
      std::string earlier_number;
      const EarlierNew earlier =
          SETTLE_EARLIER_NEW(app::state().OVERTIME_EARLIER_TRY, earlier_number, overtime_texts().TITLE);
      if (earlier == EarlierNew::Stay) return;
      if (earlier == EarlierNew::Saved) break;
      const std::optional<std::string> number = app::DRAW_REQUEST_NUMBER();
      if (!number) return;
      VMR_SETWINDOWTEXT(NUMBER, *number);
      if (!maint::ask_insert()) return;
      if (!REQUEST_AND_REGISTER_WRITE(app::WriteOp::Insert)) return;
      break;
    }
    case maint::MODE_UPDATE:
      if (!maint::ask_update()) return;
      if (!REQUEST_AND_REGISTER_WRITE(app::WriteOp::Update)) return;
      break;
    case maint::MODE_DELETE:
      return DELETE_ASKED();
    default:
      return;
  }
  FINISH_ENTRY(hwnd(), KEY_ENTRY_AGAIN);
}

// F9: 削除 on (it stays on when the checks or the question stop the delete), the checks, then
// the delete.
void RECORD_DELETE() {
  maint::set_mode(RADIOS, maint::MODE_DELETE);
  if (INPUT_CHECK(2, 10) != -1) return;
  DELETE_ASKED();
}

// F10: after its question, the screen closes (opened from a list) or starts again.
void DISCARD() {
  if (!maint::ask_discard()) return;
  if (OPENED_FROM_LIST()) return SCREEN_CLOSE();
  LEAVE_REQUEST();
  KEY_ENTRY_AGAIN();
}

// F8: leaves a viewed request without a question.
void LEAVE_VIEW() {
  if (OPENED_FROM_LIST()) return SCREEN_CLOSE();
  LEAVE_REQUEST();
  KEY_ENTRY_AGAIN();
}

void CALENDAR_PICK() { app::PICK_DATE(DATE, overtime_texts().CALENDAR_TITLE); }

// The load event.
void SCREEN_INIT() {
  LEAVE_REQUEST();
  SCREEN_CLEAR();
  SCREEN_STATE(1);
  VMR_SETCHECK(RADIO_NEW, 1);
  TAKE_HAND_OVER(NUMBER, RADIOS, KEY_CONFIRM);
}

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, BTN_ESC, SCREEN_CLOSE}, {VMR_KEY_F8, BTN_F8, LEAVE_VIEW},   {VMR_KEY_F9, BTN_F9, RECORD_DELETE},
    {VMR_KEY_F10, BTN_F10, DISCARD},      {VMR_KEY_F12, BTN_F12, RECORD_SAVE}, {0, CONFIRM, KEY_CONFIRM},
    {0, CALENDAR, CALENDAR_PICK},
};

const maint::Screen SCREEN{.buttons = BUTTONS, .load = SCREEN_INIT, .close = SCREEN_CLOSE};

}  // namespace

std::vector<maint::Control> OVERTIME_LABELS(int16_t first, int16_t colour, const std::string& date_text) {
  const FormTexts& tx = form_texts();
  const OvertimeTexts& ot = overtime_texts();
  struct Place {
    int16_t col, row;
    const std::string& text;
  };
  const Place places[] = {
      {4, 2, tx.REQUEST.NUMBER_LABEL}, {39, 5, ot.HOURS_LABEL},      {57, 5, ot.HOURS_UNIT},
      {4, 7, ot.REASON_LABEL},         {4, 12, tx.APPROVERS_LABEL},  {4, 17, tx.REQUEST.APPLICANT_LABEL},
      {4, 5, date_text},
  };
  std::vector<maint::Control> c;
  for (const Place& p : places)
    c.push_back(maint::label(static_cast<int16_t>(first + c.size()), p.col, p.row, 9, colour, p.text));
  return c;
}

void PX40T01_CREATE() { maint::create_screen(hwnd(), 24, 14, overtime_texts().TITLE, layout()); }

void PX40T01_MAIN() { maint::handle_event(SCREEN); }

}  // namespace forms
