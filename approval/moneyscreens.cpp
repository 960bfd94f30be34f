// What the approval, confirmation and settlement templates do alike (contracts in
// moneyscreens.h).
#include "approval/moneyscreens.h"

#include "app/appstate.h"
#include "approval/guards.h"

namespace approval {

void MONEY_SCREEN_CLOSE(const MoneyScreenDef& d) {
  if (d.role != Role::Approval) app::state().VIEW_ONLY_FLAG = 0;
  app::maint::close_screen(app::state().*d.hwnd);
}

void MONEY_SCREEN_FINISH(const MoneyScreenDef& d) {
  app::state().LIST_REFRESH_FLAG = 1;
  MONEY_SCREEN_CLOSE(d);
}

bool ENTRY_WRITE_AS(const app::ShinseiTranRecord& entry, const MoneyScreenDef& d, bool request, uint8_t status) {
  return request ? ENTRY_WRITE(entry, d.request_id, d.title, status)
                 : ENTRY_WRITE(entry, d.settlement_id, d.settlement_title, status);
}

}  // namespace approval
