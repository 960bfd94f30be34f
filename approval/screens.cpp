#include "approval/screens.h"

#include "app/screens.h"
#include "approval/moneyscreens.h"
#include "approval/overtime_approval.h"

namespace approval {

// Each screen registers here as it is built.
void register_screens() {
  app::register_screen("PX40J01", PX40J01_CREATE, PX40J01_MAIN);
  app::register_screen("PX40J02", PX40J02_CREATE, PX40J02_MAIN);
  app::register_screen("PX40J03", PX40J03_CREATE, PX40J03_MAIN);
  app::register_screen("PX40J04", PX40J04_CREATE, PX40J04_MAIN);
  app::register_screen("PX40J05", PX40J05_CREATE, PX40J05_MAIN);
  app::register_screen("PX40J06", PX40J06_CREATE, PX40J06_MAIN);
  app::register_screen("PX40K02", PX40K02_CREATE, PX40K02_MAIN);
  app::register_screen("PX40K03", PX40K03_CREATE, PX40K03_MAIN);
  app::register_screen("PX40K04", PX40K04_CREATE, PX40K04_MAIN);
  app::register_screen("PX40K05", PX40K05_CREATE, PX40K05_MAIN);
  app::register_screen("PX40K06", PX40K06_CREATE, PX40K06_MAIN);
  app::register_screen("PX40E02", PX40E02_CREATE, PX40E02_MAIN);
  app::register_screen("PX40E03", PX40E03_CREATE, PX40E03_MAIN);
  app::register_screen("PX40E04", PX40E04_CREATE, PX40E04_MAIN);
  app::register_screen("PX40E05", PX40E05_CREATE, PX40E05_MAIN);
  app::register_screen("PX40E06", PX40E06_CREATE, PX40E06_MAIN);
}

}  // namespace approval
