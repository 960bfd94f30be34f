#include "approval/screens.h"

#include "app/screens.h"
#include "approval/overtime_approval.h"

namespace approval {

// Each screen registers here as it is built.
void register_screens() {
  app::register_screen("PX40J01", PX40J01_CREATE, PX40J01_MAIN);
}

}  // namespace approval
