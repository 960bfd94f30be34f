#include "forms/screens.h"

#include "app/screens.h"

namespace forms {

// Each entry screen registers here as it is built.
void register_screens() {}

}  // namespace forms
