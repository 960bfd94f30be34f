#include "approval/screens.h"

#include "app/formkinds.h"
#include "app/screens.h"
#include "approval/moneyscreens.h"
#include "approval/overtime_approval.h"

namespace approval {

// Each screen registers here as it is built.
void register_screens() {
  app::register_screen(app::OVERTIME_KIND().approval.id, PX40J01_CREATE, PX40J01_MAIN);
  register_money_screens();
}

}  // namespace approval
