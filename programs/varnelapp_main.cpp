// Entry point of the main application: the desktop platform, every screen of the program, then
// the start-up and the main loop (app/varnelapp.h). The command line is not read.
#include "app/varnelapp.h"
#include "platform/desktop.h"
#include "programs/screens.h"

int main(int argc, char** argv) {
  const std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "varnelapp";
  return plat::run_on_desktop(argc, argv, [&name] {
    register_all_screens();
    app::VARNELAPP_MAIN(name);
    return 0;
  });
}
