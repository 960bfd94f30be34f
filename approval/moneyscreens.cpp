// What the approval, confirmation and settlement templates do alike (contracts in
// moneyscreens.h).
#include "approval/moneyscreens.h"

#include "app/appstate.h"
#include "approval/guards.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

void MONEY_SCREEN_CLOSE(const MoneyScreenDef& d) {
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
