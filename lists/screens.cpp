#include "lists/screens.h"

#include "app/screens.h"

namespace lists {

// Each list and the export register here as they are built.
void register_screens() {}

}  // namespace lists
