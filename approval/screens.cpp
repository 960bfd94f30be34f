#include "approval/screens.h"

#include "app/screens.h"

namespace approval {

// Each screen registers here as it is built.
void register_screens() {}

}  // namespace approval
