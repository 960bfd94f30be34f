// Entry point of the main application: the desktop start-up, every screen of the program, then
// the start-up and the main loop (app/varnelapp.h). The command line is not read.
#include "app/varnelapp.h"
#include "platform/desktop.h"
#include "programs/screens.h"

int main(int argc, char** argv) {
  const std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "varnelapp";
  const auto body = [&name] {
    register_all_screens();
    app::VARNELAPP_MAIN(name);
    return 0;
  };
  return plat::run_desktop_program(argc, argv, {name, body, nullptr});
}
