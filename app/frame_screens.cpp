#include "app/frame_screens.h"

#include "app/login.h"
#include "app/screens.h"

namespace app {

// The login dialog and the masters register here as they are built. The pickers are called
// by the screens that need them and run their own loops: they have no row here.
void register_frame_screens() { register_screen("PX40LIN", PX40LIN_CREATE, PX40LIN_MAIN); }

}  // namespace app
