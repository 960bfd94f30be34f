#include "app/frame_screens.h"

#include "app/login.h"
#include "app/masters.h"
#include "app/screens.h"

namespace app {

// The login dialog and the three masters. The pickers are called by the screens that need them
// and run their own loops: they have no row here.
void register_frame_screens() {
  register_screen("PX40LIN", PX40LIN_CREATE, PX40LIN_MAIN);
  register_screen("PX40M01", PX40M01_CREATE, PX40M01_MAIN);
  register_screen("PX40M02", PX40M02_CREATE, PX40M02_MAIN);
  register_screen("PX40M03", PX40M03_CREATE, PX40M03_MAIN);
}

}  // namespace app
