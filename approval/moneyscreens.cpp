// What the approval, confirmation and settlement templates do alike (contracts in
// moneyscreens.h).
#include "approval/moneyscreens.h"

#include "app/appstate.h"
#include "approval/guards.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace {

// The state of an instance: app::state().APPROVAL, CONFIRMATION or ADVANCE_SETTLEMENT at its
// position.
app::MoneyScreenState& state_of(const MoneyScreenDef& d) {
  app::AppState& st = app::state();
  switch (d.role) {
    case Role::Approval:
      return st.APPROVAL.at(d.position);
    case Role::Confirmation:
      return st.CONFIRMATION.at(d.position);
    case Role::Settlement:
      break;
  }
  return st.ADVANCE_SETTLEMENT.at(d.position);
}

}  // namespace

void MONEY_SCREEN_CLOSE(const MoneyScreenDef& d) {
  // The screen leaves its form: a try of it whose outcome was not told is no longer its to settle
  // (the next holder of the number or the next start finishes its slot).
  state_of(d).EARLIER_TRY.reset();
  if (d.role != Role::Approval) app::state().VIEW_ONLY_FLAG = 0;
  app::maint::close_screen(app::state().*d.hwnd);
}

void MONEY_SCREEN_FINISH(const MoneyScreenDef& d) {
  app::state().LIST_REFRESH_FLAG = 1;
  MONEY_SCREEN_CLOSE(d);
}

const app::KinShinseiTranRecord* MONEY_FORM_LOAD(app::MoneyScreenState& st, int16_t number_field,
                                                 const forms::MoneyFormIds& body, const forms::PeopleRows& people,
                                                 int16_t advance_box) {
  app::AppState& app_state = app::state();
  VMR_SETWINDOWTEXT(number_field, app_state.SELECTED_REQUEST_NUMBER);
  app_state.SELECTED_REQUEST_NUMBER.clear();
  st.LOADED.reset();
  st.EARLIER_TRY.reset();
  const app::ReadResult r = FORM_READ(VMR_GETWINDOWTEXT(number_field), st.FORM_KIND_CODE);
  if (r.outcome != app::ReadOutcome::Records) return nullptr;
  const app::KinShinseiTranRecord rec = app::KinShinseiTranRecord::decode(r.records.front());
  app_state.KINSHINSEITRAN_REC = rec;
  st.LOADED = app::LoadedForm{rec, r.records.front()};
  forms::SHOW_MONEY_FORM(rec, body, people);
  VMR_SETCHECK(advance_box, rec.KARIBARAIFLAG != 0 ? 1 : 0);
  return &st.LOADED->record;
}

}  // namespace approval
