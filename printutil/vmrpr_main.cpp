// The program VMRPR: Qt, the desktop platform, then the start-up on the command line. Every end
// (its own, an end signal, a run-time error) goes through MAINFORM_CLOSE, which removes the
// program's temporary files.
#include <QApplication>
#include <memory>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/signals.h"
#include "printutil/vmrpr.h"

int vmrpr_main(int argc, char** argv) {
  // Taken before Qt removes the options it knows from the arguments.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  std::optional<QApplication> app;
  if (!QCoreApplication::instance()) {
    // A logout's SIGTERM closes the windows (the program's own end) instead of killing it.
    plat::catch_end_signals();
    plat::provide_runtime_folder();
    const plat::DesktopStart start("VMRPR");
    app.emplace(argc, argv);
  }
  std::unique_ptr<plat::DesktopEnv> desktop;
  if (!plat::has_env()) {
    plat::install_japanese_translations();
    desktop = std::make_unique<plat::DesktopEnv>();
    plat::set_env(desktop.get());
  }
  const int code =
      plat::run_program([&] { return vmrpr::VMRPR_START(plat::from_utf8(command_line)); });
  vmrpr::MAINFORM_CLOSE();
  if (desktop) plat::set_env(nullptr);
  return code;
}
