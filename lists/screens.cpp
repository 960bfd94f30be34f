#include "lists/screens.h"

#include "app/screens.h"
#include "lists/export.h"

namespace lists {

// Each list and the export register here as they are built.
void register_screens() {
  app::register_screen("PX40X01", PX40X01_CREATE, PX40X01_MAIN);
}

}  // namespace lists
