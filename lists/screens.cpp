/*
 * Fills the app's screen table with one entry per screen of this library, the eight lists and the
 * export dialog, each keyed by its id and paired with its _CREATE and _MAIN functions.
 */
#include "lists/screens.h"

#include "app/screens.h"
#include "lists/listdefs.h"
#include "lists/export.h"

namespace lists {

// Each list and the export register here as they are built.
void register_screens() {
  app::register_screen("PX40L01", PX40L01_CREATE, PX40L01_MAIN);
  app::register_screen("PX40L21", PX40L21_CREATE, PX40L21_MAIN);
  app::register_screen("PX40L02", PX40L02_CREATE, PX40L02_MAIN);
  app::register_screen("PX40L03", PX40L03_CREATE, PX40L03_MAIN);
  app::register_screen("PX40L04", PX40L04_CREATE, PX40L04_MAIN);
  app::register_screen("PX40L11", PX40L11_CREATE, PX40L11_MAIN);
  app::register_screen("PX40L12", PX40L12_CREATE, PX40L12_MAIN);
  app::register_screen("PX40L13", PX40L13_CREATE, PX40L13_MAIN);
  // PX40X01 is the export dialog, the one entry here that is not a list.
  app::register_screen("PX40X01", PX40X01_CREATE, PX40X01_MAIN);
}

}  // namespace lists
