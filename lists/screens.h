// The screens of this library (the eight lists, the export dialog), registered into the main
// loop's screen table at start-up.
#pragma once

namespace lists {

void register_screens();

}  // namespace lists
