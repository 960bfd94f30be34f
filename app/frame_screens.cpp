#include "app/frame_screens.h"

#include "app/screens.h"

namespace app {

// The login dialog and the masters register here as they are built.
void register_frame_screens() {}

}  // namespace app
