// The advance settlement template PX40E02 to PX40E06: for a request whose advance accounting
// has paid (仮払中), the user enters the amount actually spent; F12 stores the advance, the
// settled amount and the balance in the form record and completes the register entry (完了).
// The list of completed forms opens the same screen for viewing only.
//
// Dialog, 80 x 26 cells, centred, colours 11 / 15, style 8, title = the instance's title.
// Controls (dialog cells; "ext" an extended label, protected by its kind; the body, 5 to 51, and
// the applicant's row are the shared ones of forms/form_layout.h):
//
//   id          kind     col row   size      colours style  content
//   1 2 3       group      2 1/4/20 76 x 3/16/3 11/0        frames
//   4           ext       15   2   8         15/0    2      the form number handed over
//   5           ext       15   5   10        15/0    2      SHINSEIDATE
//   6 7         ext       15 6/7   61        15/0    2      MOKUTEKI1, MOKUTEKI2
//   9+3(k-1)    ext       15 8+k   36        15/0    2      TEKIYOUk, k = 1 to 5
//   10+3(k-1)   ext       52 8+k   9         15/0    2      TANKAk ("#,###,###")
//   11+3(k-1)   ext       62 8+k   4         15/0    2      SURYOUk ("####")
//   24 26 28    ext       15 16-18 51        15/0    2      "仮払い金額" "仮払い精算額" "精算残高"
//   25          ext       67  16   9         15/0    2      the advance: minus the total ("#,###,###")
//   27          field     67  17   9         15/0    2      the settled amount, typed (mode 2,
//                                                           "#,###,###": 7 characters)
//   29          ext       67  18   9         15/0    2      the balance ("#,###,###")
//   30 31       ext    15/24  21   8/20      15/0    2      SYAINNUMBER, SYAINNAME
//   32 34 35    button 2/55/67 24  10        13/0    128    ESC:終了 F10:ｷｬﾝｾﾙ F12:登録
//   36-40       label     4 2/8/16/21/5 9    11/0           申請番号 申請内容 仮払精算 申請者名 申 請 日
//   41          field     67  14   9         15/0    2      GOUKEIKINGAKU ("#,###,###"), protected:
//                                                           the total is the applicant's, not
//                                                           accounting's, to change
//   42          label     56  14   9         11/0           申請額計
//   43-46       ext  15/52/62/67 8 36/9/4/9  8/15    2      the column headings
//   47-51       ext       67 9-13  9         15/0    2      KINGAKU1 to 5 ("#,###,###")
//   52          check     15  14   caption   15/0           仮払い申請 = KARIBARAIFLAG, protected
//   53          label      4   6   9         11/0           the instance's purpose label
//
// Ids 8 and 33 are not used. The masks (prices, quantities, line amounts, 41, 25, 27, 29) are set
// after every control. Control 27 and ESC always take input; F10 and F12 only while
// VIEW_ONLY_FLAG is 0 at the load event. The focus starts in 27.
//
// The three amounts, whole yen in 32 bits: the advance (KARIBARAIKINGAKU) is minus the form's
// total; the settled amount (SEISANKINGAKU) is typed; the balance (SEISANZANDAKA) is their sum,
// negative for the part of the advance not spent.
#include <array>
#include <optional>
#include <vector>

#include "app/appstate.h"
#include "app/fieldtext.h"
#include "app/formkinds.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/texts.h"
#include "approval/approval_texts.h"
#include "approval/guards.h"
#include "approval/moneyscreens.h"
#include "forms/form_layout.h"
#include "forms/moneyform_texts.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

constexpr int16_t NUMBER = 4;
// The body's values (forms/form_layout.h): date 5, purposes 6 and 7, line k (0-based) at 9 + 3k to
// 11 + 3k, amounts 47 to 51, total 41 (a field, kept protected).
constexpr int16_t TOTAL = 41;
constexpr forms::MoneyFormIds BODY{5, 9, 47, TOTAL};
// No approvers; the applicant 30 and 31.
constexpr forms::PeopleRows PEOPLE{0, 0, 30, 21};
constexpr int16_t ADVANCE = 25, SETTLED = 27, BALANCE = 29;
constexpr int16_t BTN_ESC = 32, BTN_F10 = 34, BTN_F12 = 35, ADVANCE_BOX = 52;

// A settlement registers only an advance that has been paid and not yet settled.
constexpr uint8_t SETTLEABLE[] = {app::KARIBARAICHU};

// The state of the instance: app::state().ADVANCE_SETTLEMENT at its position.
app::MoneyScreenState& state_of(const MoneyScreenDef& d) { return app::state().ADVANCE_SETTLEMENT.at(d.position); }

std::vector<maint::Control> layout_of(const MoneyScreenDef& d) {
  const ApprovalTexts& tx = approval_texts();
  const forms::FormWording& w = forms::form_texts().REQUEST;
  std::vector<maint::Control> c = {
      maint::group(1, 2, 1, 76, 3, 11),
      maint::group(2, 2, 4, 76, 16, 11),
      maint::group(3, 2, 20, 76, 3, 11),
      maint::value(NUMBER, 15, 2, 8),
  };
  const forms::MoneyFormBody body{.ids = BODY, .total_in_field = true, .label_colour = 11, .first_heading = 43,
                                  .content_label = 37, .date_label = 40, .purpose_label = 53, .total_label = 42,
                                  .content_text = w.CONTENT_LABEL, .purpose_text = d.purpose_label,
                                  .total_text = w.TOTAL_LABEL};
  for (maint::Control& x : forms::MONEY_FORM_BODY(body)) c.push_back(std::move(x));
  // The three amounts.
  c.push_back(maint::value(24, 15, 16, 51, tx.ADVANCE_AMOUNT));
  c.push_back(maint::value(ADVANCE, 67, 16, 9, "", maint::PRICE_MASK));
  c.push_back(maint::value(26, 15, 17, 51, tx.SETTLED_AMOUNT));
  c.push_back(maint::field(SETTLED, 67, 17, 9, 2, maint::PRICE_MASK, tx.SETTLED_AMOUNT));
  c.push_back(maint::value(28, 15, 18, 51, tx.BALANCE));
  c.push_back(maint::value(BALANCE, 67, 18, 9, "", maint::PRICE_MASK));
  for (maint::Control& x : forms::PEOPLE_ROWS(PEOPLE)) c.push_back(std::move(x));
  const maint::Captions& keys = maint::captions();
  c.push_back(maint::key_button(BTN_ESC, 2, 24, 10, keys.ESC));
  c.push_back(maint::key_button(BTN_F10, 55, 24, 10, keys.F10));
  c.push_back(maint::key_button(BTN_F12, 67, 24, 10, keys.F12));
  c.push_back(maint::label(36, 4, 2, 9, 11, w.NUMBER_LABEL));
  c.push_back(maint::label(38, 4, 16, 9, 11, tx.SETTLE_LABEL));
  c.push_back(maint::label(39, 4, 21, 9, 11, w.APPLICANT_LABEL));
  c.push_back(maint::check_box(ADVANCE_BOX, 15, 14, 0, tx.ADVANCE_BOX));
  return c;
}

bool fits_32_bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Empties the number, the form's values and the applicant; the three amounts are set by the
// load event.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(NUMBER, "");
  forms::CLEAR_MONEY_FORM(BODY);
  for (int16_t id : {PEOPLE.applicant, static_cast<int16_t>(PEOPLE.applicant + 1)}) VMR_SETWINDOWTEXT(id, "");
}

// The settled amount and ESC always take input; F10 and F12 only on a screen that may register.
void SET_BUTTONS() {
  for (int16_t id : {SETTLED, TOTAL, BTN_ESC, BTN_F10, BTN_F12}) VMR_SETPROTECT(id, 1);
  for (int16_t id : {SETTLED, BTN_ESC}) VMR_SETPROTECT(id, 0);
  if (app::state().VIEW_ONLY_FLAG != 0) return;
  for (int16_t id : {BTN_F10, BTN_F12}) VMR_SETPROTECT(id, 0);
}

// The load event.
void SCREEN_INIT(const MoneyScreenDef& d) {
  app::MoneyScreenState& st = state_of(d);
  st.FORM_KIND_CODE = d.kind;
  SCREEN_CLEAR();
  SET_BUTTONS();
  // The stored amounts are shown with the form; F12 refuses while none is loaded.
  if (const app::KinShinseiTranRecord* rec = MONEY_FORM_LOAD(st, NUMBER, BODY, PEOPLE, ADVANCE_BOX)) {
    VMR_SETWINDOWTEXT(ADVANCE, app::decimal_text(rec->KARIBARAIKINGAKU));
    VMR_SETWINDOWTEXT(SETTLED, app::decimal_text(rec->SEISANKINGAKU));
    VMR_SETWINDOWTEXT(BALANCE, app::decimal_text(rec->SEISANZANDAKA));
  }
  // The advance shown is always minus the total, never a stored advance.
  st.ADVANCE_AMOUNT = -static_cast<int64_t>(app::whole_number(VMR_GETWINDOWTEXT(TOTAL)));
  VMR_SETWINDOWTEXT(ADVANCE, app::decimal_text(st.ADVANCE_AMOUNT));
}

bool ask(const std::string& text) {
  return plat::msgbox(text, plat::Buttons::YesNo, plat::Icon::Question, app::texts().VARNEL) == plat::ANSWER_YES;
}

// F12 登録: the settled amount (a number as typed, a zero one only after its question), the
// balance shown, the question; then, while the entry still awaits its settlement and the form is
// stored as loaded, the three amounts into the loaded form and the entry completed. A question
// answered No leaves the focus in the settled amount and writes nothing.
void RECORD_SAVE(const MoneyScreenDef& d) {
  app::MoneyScreenState& st = state_of(d);
  const ApprovalTexts& tx = approval_texts();
  if (!st.LOADED) return TELL(tx.NOT_LOADED, d.title);
  if (maint::check_numbers(layout_of(d), d.title) != -1) return;
  const int32_t settled = app::whole_number(VMR_GETWINDOWTEXT(SETTLED));
  if (settled == 0 && !ask(tx.ZERO_QUESTION)) return VMR_SETFOCUS(SETTLED);
  const int64_t balance = st.ADVANCE_AMOUNT + settled;
  if (!fits_32_bits(st.ADVANCE_AMOUNT) || !fits_32_bits(balance)) {
    (void)maint::tell_missing(tx.BALANCE_OUT_OF_RANGE, d.title, SETTLED);
    return;
  }
  VMR_SETWINDOWTEXT(BALANCE, app::decimal_text(balance));
  if (!maint::ask_insert()) return VMR_SETFOCUS(SETTLED);

  const app::KinShinseiTranRecord& loaded = st.LOADED->record;
  const auto act = [&](app::ShinseiTranRecord&) {
    Action a;
    a.form = loaded;
    a.form->KARIBARAIKINGAKU = static_cast<int32_t>(st.ADVANCE_AMOUNT);
    a.form->SEISANKINGAKU = settled;
    a.form->SEISANZANDAKA = static_cast<int32_t>(balance);
    const bool request = loaded.KARIBARAIFLAG != 0;
    a.id = request ? d.request_id : d.settlement_id;
    a.title = request ? d.title : d.settlement_title;
    a.status = app::KANRYOU;
    return a;
  };
  if (ACT_ON_FORM(*st.LOADED, SETTLEABLE, true, d.title, st.EARLIER_TRY, act) == Guard::Stay) return;
  MONEY_SCREEN_FINISH(d);
}

// The events of the five instances, acting on the instance being handled.
const MoneyScreenDef& current() { return *maint::Instance<MoneyScreenDef>::current; }

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, BTN_ESC, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F10, BTN_F10, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F12, BTN_F12, [] { RECORD_SAVE(current()); }},
};

const maint::Screen SCREEN{
    .buttons = BUTTONS,
    .load = [] { SCREEN_INIT(current()); },
    .close = [] { MONEY_SCREEN_CLOSE(current()); },
};

}  // namespace

void SETTLEMENT_CREATE(const MoneyScreenDef& d) {
  if (!maint::create_screen(app::state().*d.hwnd, 26, 11, d.title, layout_of(d))) return;
  VMR_SETPROTECT(ADVANCE_BOX, 1);
}

void SETTLEMENT_MAIN(const MoneyScreenDef& d) { maint::handle_instance_event(d, SCREEN); }

}  // namespace approval
