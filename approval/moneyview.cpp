// The read-only money form of the approval and confirmation screens (layout in moneyview.h).
#include "approval/moneyview.h"

#include <array>
#include <vector>

#include "app/formkinds.h"
#include "app/maint.h"
#include "approval/approval_texts.h"
#include "approval/guards.h"
#include "forms/moneyform_entry.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

constexpr int LINES = 5;
constexpr int16_t DATE = 5, PURPOSE1 = 6, PURPOSE2 = 7;
constexpr int16_t tekiyou_id(int k) { return static_cast<int16_t>(9 + 3 * k); }
constexpr int16_t tanka_id(int k) { return static_cast<int16_t>(10 + 3 * k); }
constexpr int16_t suryou_id(int k) { return static_cast<int16_t>(11 + 3 * k); }
constexpr int16_t kingaku_id(int k) { return static_cast<int16_t>(50 + k); }
constexpr int16_t approver_code_id(int k) { return static_cast<int16_t>(24 + 3 * k); }
constexpr int16_t approver_name_id(int k) { return static_cast<int16_t>(25 + 3 * k); }
constexpr int16_t decision_id(int k) { return static_cast<int16_t>(26 + 3 * k); }
constexpr int16_t APPLICANT_CODE = 33, APPLICANT_NAME = 34, TOTAL = 44;

constexpr const char* PRICE_MASK = "#,###,###";
constexpr const char* QUANTITY_MASK = "####";

// One per money kind for the approval, and one for the confirmation.
std::array<ViewState, app::MONEY_KIND_COUNT> g_approvals, g_confirmations;

bool is_approval(const MoneyScreenDef& d) { return d.role == Role::Approval; }

int16_t accent(const MoneyScreenDef& d) { return is_approval(d) ? 12 : 11; }

std::vector<maint::Control> layout_of(const MoneyScreenDef& d) {
  using vmrgui::KIND_BUTTON, vmrgui::KIND_CHECKBOX, vmrgui::KIND_EXTLABEL, vmrgui::KIND_GROUP, vmrgui::KIND_LABEL;
  const ApprovalTexts& tx = approval_texts();
  const int16_t a = accent(d);
  auto value = [](int16_t id, int16_t col, int16_t row, int16_t width) {
    return maint::Control{id, KIND_EXTLABEL, col, row, width, 0, 15, 0, 2, 0, "", ""};
  };
  auto label = [a](int16_t id, int16_t col, int16_t row, const std::string& text) {
    return maint::Control{id, KIND_LABEL, col, row, 9, 0, a, 0, 0, 0, text, ""};
  };
  auto heading = [](int16_t id, int16_t col, int16_t width, const std::string& text) {
    return maint::Control{id, KIND_EXTLABEL, col, 8, width, 0, 8, 15, 2, 0, text, ""};
  };
  auto button = [](int16_t id, int16_t col, const std::string& text) {
    return maint::Control{id, KIND_BUTTON, col, 24, 10, 0, 13, 0, 128, 0, text, ""};
  };
  // The group frames keep the approval's colour on both screens.
  std::vector<maint::Control> c = {
      {1, KIND_GROUP, 2, 1, 76, 3, 12, 0, 0, 0, "", ""},
      {2, KIND_GROUP, 2, 4, 76, 12, 12, 0, 0, 0, "", ""},
      {3, KIND_GROUP, 2, 16, 76, 7, 12, 0, 0, 0, "", ""},
      value(VIEW_NUMBER, 15, 2, 8),
      value(DATE, 15, 5, 10),
      value(PURPOSE1, 15, 6, 61),
      value(PURPOSE2, 15, 7, 61),
  };
  for (int k = 0; k < LINES; ++k) {
    const auto row = static_cast<int16_t>(9 + k);
    c.push_back(value(tekiyou_id(k), 15, row, 36));
    c.push_back(value(tanka_id(k), 52, row, 9));
    c.push_back(value(suryou_id(k), 62, row, 4));
  }
  for (int k = 0; k < 3; ++k) {
    const auto row = static_cast<int16_t>(17 + k);
    c.push_back(value(approver_code_id(k), 15, row, 8));
    c.push_back(value(approver_name_id(k), 24, row, 20));
    c.push_back(value(decision_id(k), 45, row, 8));
  }
  c.push_back(value(APPLICANT_CODE, 15, 21, 8));
  c.push_back(value(APPLICANT_NAME, 24, 21, 20));
  c.push_back(button(VIEW_BTN_ESC, 2, tx.BUTTON_ESC));
  if (is_approval(d)) c.push_back(button(VIEW_BTN_REJECT, 43, tx.BUTTON_REJECT));
  c.push_back(button(VIEW_BTN_F10, 55, tx.BUTTON_F10));
  c.push_back(button(VIEW_BTN_F12, 67, is_approval(d) ? tx.BUTTON_APPROVE : tx.BUTTON_CONFIRM));
  c.push_back(label(39, 4, 2, tx.NUMBER_LABEL));
  c.push_back(label(40, 4, 8, tx.CONTENT_LABEL));
  c.push_back(label(41, 4, 17, tx.APPROVERS_LABEL));
  c.push_back(label(42, 4, 21, tx.APPLICANT_LABEL));
  c.push_back(label(43, 4, 5, tx.DATE_LABEL));
  c.push_back(value(TOTAL, 67, 14, 9));
  c.push_back(label(45, 56, 14, tx.TOTAL_LABEL));
  c.push_back(heading(46, 15, 36, tx.HEADING_TEKIYOU));
  c.push_back(heading(47, 52, 9, tx.HEADING_TANKA));
  c.push_back(heading(48, 62, 4, tx.HEADING_SURYOU));
  c.push_back(heading(49, 67, 9, tx.HEADING_KINGAKU));
  for (int k = 0; k < LINES; ++k) c.push_back(value(kingaku_id(k), 67, static_cast<int16_t>(9 + k), 9));
  c.push_back({VIEW_ADVANCE_BOX, KIND_CHECKBOX, 15, 14, 26, 0, 15, 0, 0, 0, tx.ADVANCE_BOX, ""});
  c.push_back(label(56, 4, 6, d.purpose_label));
  return c;
}

// The masks, in their order: prices, quantities, line amounts, total.
void set_masks() {
  for (int k = 0; k < LINES; ++k) VMR_SETFIELDUSAGE(tanka_id(k), PRICE_MASK);
  for (int k = 0; k < LINES; ++k) VMR_SETFIELDUSAGE(suryou_id(k), QUANTITY_MASK);
  for (int k = 0; k < LINES; ++k) VMR_SETFIELDUSAGE(kingaku_id(k), PRICE_MASK);
  VMR_SETFIELDUSAGE(TOTAL, PRICE_MASK);
}

// Empties every value; the check box keeps its state.
void SCREEN_CLEAR() {
  for (int16_t id = 4; id <= 7; ++id) VMR_SETWINDOWTEXT(id, "");
  for (int16_t id = 9; id <= 34; ++id) VMR_SETWINDOWTEXT(id, "");
  VMR_SETWINDOWTEXT(TOTAL, "");
  for (int k = 0; k < LINES; ++k) VMR_SETWINDOWTEXT(kingaku_id(k), "");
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

// Reads the form of the number in control 4 and the instance's kind and shows it; the record
// read is kept as LOADED. Nothing is shown, and LOADED stays empty, when none is stored or the
// table cannot be read: the actions then refuse.
void FORM_LOAD(ViewState& st) {
  st.LOADED.reset();
  const app::ReadResult r = FORM_READ(VMR_GETWINDOWTEXT(VIEW_NUMBER), st.FORM_KIND_CODE);
  if (r.outcome != app::ReadOutcome::Records) return;
  const app::KinShinseiTranRecord rec = app::KinShinseiTranRecord::decode(r.records.front());
  app::state().KINSHINSEITRAN_REC = rec;
  st.LOADED = rec;

  forms::SHOW_MONEY_FORM(rec, {DATE, PURPOSE1, PURPOSE2, tekiyou_id(0), kingaku_id(0), approver_code_id(0),
                               APPLICANT_CODE, APPLICANT_NAME, TOTAL});
  // Another program may store a flag byte other than 0 and 1; it counts as set, as everywhere.
  VMR_SETCHECK(VIEW_ADVANCE_BOX, rec.KARIBARAIFLAG != 0 ? 1 : 0);
}

}  // namespace

ViewState& view_state(const MoneyScreenDef& d) {
  return (is_approval(d) ? g_approvals : g_confirmations).at(d.position);
}

void VIEW_CREATE(const MoneyScreenDef& d) {
  int16_t& hwnd = app::state().*d.hwnd;
  if (maint::refuse_second_copy(hwnd)) return;
  VMR_CREATEDIALOG(0, 0, 80, 26, accent(d), 15, 8, d.title);
  maint::create_controls(layout_of(d));
  set_masks();
  VMR_SETPROTECT(VIEW_ADVANCE_BOX, 1);
  hwnd = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
}

void VIEW_INIT(const MoneyScreenDef& d) {
  ViewState& st = view_state(d);
  st.FORM_KIND_CODE = d.kind;
  SCREEN_CLEAR();
  SET_BUTTONS(d);
  app::AppState& app_state = app::state();
  VMR_SETWINDOWTEXT(VIEW_NUMBER, app_state.SELECTED_REQUEST_NUMBER);
  app_state.SELECTED_REQUEST_NUMBER.clear();
  FORM_LOAD(st);
}

}  // namespace approval
