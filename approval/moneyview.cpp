// The read-only money form of the approval and confirmation screens (layout in moneyview.h).
#include "approval/moneyview.h"

#include <array>
#include <vector>

#include "app/formkinds.h"
#include "app/maint.h"
#include "approval/approval_texts.h"
#include "approval/guards.h"
#include "forms/form_layout.h"
#include "forms/moneyform_texts.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

// The body's values (forms/form_layout.h): date 5, purposes 6 and 7, line k (0-based) at 9 + 3k to
// 11 + 3k, amounts 50 to 54, total 44.
constexpr forms::MoneyFormIds BODY{5, 9, 50, 44};
// Approver k (0-based): code, name and decision at 24 + 3k to 26 + 3k; the applicant 33 and 34.
constexpr forms::PeopleRows PEOPLE{24, 17, 33, 21};

bool is_approval(const MoneyScreenDef& d) { return d.role == Role::Approval; }

int16_t accent(const MoneyScreenDef& d) { return is_approval(d) ? 12 : 11; }

std::vector<maint::Control> layout_of(const MoneyScreenDef& d) {
  const ApprovalTexts& tx = approval_texts();
  const forms::FormWording& w = forms::form_texts().REQUEST;
  const int16_t a = accent(d);
  // The group frames keep the approval's colour on both screens.
  std::vector<maint::Control> c = {
      maint::group(1, 2, 1, 76, 3, 12),
      maint::group(2, 2, 4, 76, 12, 12),
      maint::group(3, 2, 16, 76, 7, 12),
      maint::value(VIEW_NUMBER, 15, 2, 8),
  };
  const forms::MoneyFormBody body{.ids = BODY, .label_colour = a, .first_heading = 46, .content_label = 40,
                                  .date_label = 43, .purpose_label = 56, .total_label = 45,
                                  .content_text = w.CONTENT_LABEL, .purpose_text = d.purpose_label,
                                  .total_text = w.TOTAL_LABEL};
  for (maint::Control& x : forms::MONEY_FORM_BODY(body)) c.push_back(std::move(x));
  for (maint::Control& x : forms::PEOPLE_ROWS(PEOPLE)) c.push_back(std::move(x));
  c.push_back(maint::key_button(VIEW_BTN_ESC, 2, 24, 10, maint::captions().ESC));
  if (is_approval(d)) c.push_back(maint::key_button(VIEW_BTN_REJECT, 43, 24, 10, tx.BUTTON_REJECT));
  c.push_back(maint::key_button(VIEW_BTN_F10, 55, 24, 10, maint::captions().F10));
  c.push_back(maint::key_button(VIEW_BTN_F12, 67, 24, 10, is_approval(d) ? tx.BUTTON_APPROVE : tx.BUTTON_CONFIRM));
  c.push_back(maint::label(39, 4, 2, 9, a, w.NUMBER_LABEL));
  c.push_back(maint::label(41, 4, 17, 9, a, forms::form_texts().APPROVERS_LABEL));
  c.push_back(maint::label(42, 4, 21, 9, a, w.APPLICANT_LABEL));
  c.push_back(maint::check_box(VIEW_ADVANCE_BOX, 15, 14, 26, tx.ADVANCE_BOX));
  return c;
}

// Empties every value; the check box keeps its state.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(VIEW_NUMBER, "");
  forms::CLEAR_MONEY_FORM(BODY);
  for (int16_t id = PEOPLE.first_approver; id <= PEOPLE.applicant + 1; ++id) VMR_SETWINDOWTEXT(id, "");
}

// ESC always; the actions only on a screen that may act (VIEW_ONLY_FLAG 0).
void SET_BUTTONS(const MoneyScreenDef& d) {
  std::vector<int16_t> actions = {VIEW_BTN_F10, VIEW_BTN_F12};
  if (is_approval(d)) actions.insert(actions.begin(), VIEW_BTN_REJECT);
  VMR_SETPROTECT(VIEW_BTN_ESC, 1);
  for (int16_t id : actions) VMR_SETPROTECT(id, 1);
  VMR_SETPROTECT(VIEW_BTN_ESC, 0);
  if (app::state().VIEW_ONLY_FLAG != 0) return;
  for (int16_t id : actions) VMR_SETPROTECT(id, 0);
}

}  // namespace

app::MoneyScreenState& view_state(const MoneyScreenDef& d) {
  app::AppState& st = app::state();
  return (is_approval(d) ? st.APPROVAL : st.CONFIRMATION).at(d.position);
}

void VIEW_CREATE(const MoneyScreenDef& d) {
  if (!maint::create_screen(app::state().*d.hwnd, 26, accent(d), d.title, layout_of(d))) return;
  VMR_SETPROTECT(VIEW_ADVANCE_BOX, 1);
}

void VIEW_INIT(const MoneyScreenDef& d) {
  app::MoneyScreenState& st = view_state(d);
  st.FORM_KIND_CODE = d.kind;
  SCREEN_CLEAR();
  SET_BUTTONS(d);
  (void)MONEY_FORM_LOAD(st, VIEW_NUMBER, BODY, PEOPLE, VIEW_ADVANCE_BOX);
}

}  // namespace approval
