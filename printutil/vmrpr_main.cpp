// The program VMRPR on the desktop start-up. Every end (its own, an end signal, a run-time error)
// goes through MAINFORM_CLOSE, which removes the program's temporary files.
#include <string>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "printutil/vmrpr.h"

int vmrpr_main(int argc, char** argv) {
  // Taken before Qt takes the options it knows out of the arguments: the command line is the
  // caller's as it stands.
  const std::string command_line = plat::from_utf8(plat::joined_arguments(argc, argv));
  return plat::run_desktop_program(
      argc, argv, {"VMRPR", [&command_line] { return vmrpr::VMRPR_START(command_line); }, vmrpr::MAINFORM_CLOSE});
}
