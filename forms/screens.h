// The screens of this library (the entry forms), registered into the main loop's screen table at
// start-up.
#pragma once

namespace forms {

void register_screens();

}  // namespace forms
