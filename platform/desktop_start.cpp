// The desktop start-up of the three programs (run_desktop_program in desktop.h). Its order
// matters: the end signals are caught first, so that a logout during the start ends the program
// through its own end; the runtime folder is set before Qt reads it; Qt's fatal end where no
// desktop answers is replaced by a line in words only while the application object is made.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/desktop_impl.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/signals.h"

namespace plat {

namespace {

std::string g_starting_program;
QtMessageHandler g_outer_handler = nullptr;

// Qt ends a start that finds no display with a fatal message that suggests reinstalling; the
// user's remedy is a desktop session. Other messages go on to the handler before.
void desktop_start_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (g_outer_handler != nullptr) g_outer_handler(type, context, message);
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr,
               "%s: デスクトップの画面に接続できないため起動できません (DISPLAY=%s, WAYLAND_DISPLAY=%s)。"
               "デスクトップのセッションの中で起動してください。\n",
               g_starting_program.c_str(), display != nullptr ? display : "", wayland != nullptr ? wayland : "");
  std::fflush(stderr);
  std::_Exit(1);
}

// Held while the application object is made: where the desktop cannot be reached (no display
// session, a display that does not answer, no way to draw), the program ends with exit code 1
// and that line on its error output, instead of Qt's abort.
struct NoDesktopLine {
  explicit NoDesktopLine(const std::string& program) {
    g_starting_program = program;
    g_outer_handler = qInstallMessageHandler(desktop_start_messages);
  }
  ~NoDesktopLine() {
    qInstallMessageHandler(g_outer_handler);
    g_outer_handler = nullptr;
  }
  NoDesktopLine(const NoDesktopLine&) = delete;
  NoDesktopLine& operator=(const NoDesktopLine&) = delete;
};

// The last part of a program's name or path.
std::string last_part(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string joined_arguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

int run_desktop_program(int& argc, char** argv, const DesktopProgram& program) {
  std::optional<QApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    catch_end_signals();
    provide_runtime_folder();
    const NoDesktopLine no_desktop(last_part(program.name));
    app.emplace(argc, argv);
  }
  std::optional<DesktopEnv> desktop;  // its making loads Qt's texts in Japanese
  if (!has_env()) {
    desktop.emplace();
    desktop->serve_starter();
  }
  // The Env is taken away by every way out, before the desktop it points to goes.
  struct InForce {
    bool own;
    explicit InForce(DesktopEnv* d) : own(d != nullptr) {
      if (own) set_env(d);
    }
    ~InForce() {
      if (own) set_env(nullptr);
    }
  } in_force(desktop ? &*desktop : nullptr);
  const int code = run_program(program.body);
  if (program.at_end) program.at_end();
  return code;
}

}  // namespace plat
