#include "forms/screens.h"

#include "app/screens.h"
#include "forms/moneyform.h"
#include "forms/overtime.h"

namespace forms {

// Each entry screen registers here as it is built.
void register_screens() {
  app::register_screen("PX40T01", PX40T01_CREATE, PX40T01_MAIN);
  app::register_screen("PX40T02", PX40T02_CREATE, PX40T02_MAIN);
  app::register_screen("PX40T03", PX40T03_CREATE, PX40T03_MAIN);
  app::register_screen("PX40T04", PX40T04_CREATE, PX40T04_MAIN);
  app::register_screen("PX40T05", PX40T05_CREATE, PX40T05_MAIN);
  app::register_screen("PX40T06", PX40T06_CREATE, PX40T06_MAIN);
  app::register_screen("PX40T22", PX40T22_CREATE, PX40T22_MAIN);
  app::register_screen("PX40T23", PX40T23_CREATE, PX40T23_MAIN);
  app::register_screen("PX40T24", PX40T24_CREATE, PX40T24_MAIN);
  app::register_screen("PX40T25", PX40T25_CREATE, PX40T25_MAIN);
  app::register_screen("PX40T26", PX40T26_CREATE, PX40T26_MAIN);
}

}  // namespace forms
