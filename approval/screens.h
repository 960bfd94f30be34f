// The screens of this library (approval, confirmation, advance settlement), registered into the
// main loop's screen table at start-up.
#pragma once

namespace approval {

void register_screens();

}  // namespace approval
