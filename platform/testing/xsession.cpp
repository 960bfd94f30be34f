// A virtual X server with the openbox window manager, test runs on its display, and programs run
// beside the test (waited for, or left running while the test acts on them).
//
// Xvfb chooses a free display itself and writes its number to the descriptor named by
// -displayfd (here its standard output), so sessions of tests running side by side never meet.
// openbox runs the command given to --startup once it manages the screen: the session counts
// as started when that command has left its mark file.
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "platform/testing/testsupport.h"

namespace testsupport {

namespace {

// The limit, in milliseconds, on each wait for something to start: Xvfb starting and reporting its
// display, openbox starting and leaving its mark, and the start of a Background or StartedProgram.
constexpr int START_LIMIT_MS = 15000;

// Stops a program this session started, politely first.
void stop(QProcess& p) {
  // Terminates first, then kills a program that is still there after 3 seconds, so stopping takes
  // at most about 6 seconds.
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
}

}  // namespace

// The state of one session: `ok` is set only at the very end of start(), and `why_not` holds the
// reason for the step where start() gave up.
struct XSession::Impl {
  QProcess server;
  QProcess manager;
  std::string display;
  std::string why_not;
  bool ok = false;

  // The window manager goes before the X server whose display it runs on.
  ~Impl() {
    stop(manager);
    stop(server);
  }

  void start(int width, int height, bool focus_new);
};

// Each step that fails sets why_not and returns with ok still false; whatever was started by then
// is stopped by the destructor.
void XSession::Impl::start(int width, int height, bool focus_new) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (xvfb.isEmpty() || openbox.isEmpty()) {
    why_not = "Xvfb or openbox is not installed (Debian packages xvfb and openbox; scripts/setup.sh installs them)";
    return;
  }

  server.setProgram(xvfb);
  // -displayfd 1 makes Xvfb write the display it chose to its standard output; the screen is width
  // x height at depth 24, for example "1024x768x24".
  server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  // Standard output is kept apart so that it carries only the display number; Xvfb's other
  // messages are dropped.
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.setStandardErrorFile(QProcess::nullDevice());
  server.start();
  if (!server.waitForStarted(START_LIMIT_MS)) {
    why_not = "Xvfb could not be started";
    return;
  }
  QElapsedTimer waited;
  waited.start();
  // Waits until a whole line has come, up to the limit in 100 ms steps, and stops early if Xvfb
  // has exited.
  while (!server.canReadLine() && waited.elapsed() < START_LIMIT_MS) {
    if (server.state() == QProcess::NotRunning) break;
    server.waitForReadyRead(100);
  }
  // With no line, readLine gives an empty text, which fails the number check below; a line "99"
  // gives the display ":99".
  const QString number = QString::fromUtf8(server.readLine()).trimmed();
  bool is_number = false;
  number.toInt(&is_number);
  if (!is_number) {
    why_not = "Xvfb did not report a display (is another X server in the way?)";
    return;
  }
  display = ":" + number.toStdString();

  // The mark file that openbox's --startup command creates once it manages the screen.
  const std::string folder = new_folder("openbox");
  const std::string mark = folder + "/started";
  // The new server's display, so that openbox manages it and not the display the test itself runs
  // on.
  QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
  vars.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
  manager.setProcessEnvironment(vars);
  manager.setProgram(openbox);
  QStringList arguments = {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                           QStringLiteral("touch ") + QString::fromStdString(mark)};
  // Without focus_new, a copy of the system configuration with focusNew set to no is written to
  // the session's folder and passed with --config-file.
  if (!focus_new) {
    // The system's configuration with focusNew turned off.
    QFile system_rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    // An unreadable file gives an empty configuration, which then fails the check below with the
    // same message.
    QByteArray rc = system_rc.open(QIODevice::ReadOnly) ? system_rc.readAll() : QByteArray();
    if (!rc.contains("<focusNew>yes</focusNew>")) {
      why_not = "the openbox configuration /etc/xdg/openbox/rc.xml has no focusNew setting to turn off";
      return;
    }
    rc.replace("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>");
    const QString own_rc = QString::fromStdString(folder + "/rc.xml");
    QFile out(own_rc);
    // A short write counts as a failure, just as a failed open does.
    if (!out.open(QIODevice::WriteOnly) || out.write(rc) != rc.size()) {
      why_not = "the openbox configuration cannot be written";
      return;
    }
    // Closed so that the whole configuration is written before openbox reads it.
    out.close();
    arguments << QStringLiteral("--config-file") << own_rc;
  }
  manager.setArguments(arguments);
  manager.setStandardOutputFile(QProcess::nullDevice());
  manager.setStandardErrorFile(QProcess::nullDevice());
  manager.start();
  if (!manager.waitForStarted(START_LIMIT_MS)) {
    why_not = "openbox could not be started";
    return;
  }
  waited.restart();
  // Polls every 20 ms; it gives up if openbox exits or the limit passes first.
  while (!path_exists(mark)) {
    if (manager.state() == QProcess::NotRunning || waited.elapsed() > START_LIMIT_MS) {
      why_not = "openbox did not start managing the display " + display;
      return;
    }
    QThread::msleep(20);
  }
  ok = true;
}

// The session is started at once; the caller checks ok() and reads why_not() when it is false.
XSession::XSession(int width, int height, bool focus_new) : impl_(std::make_unique<Impl>()) {
  impl_->start(width, height, focus_new);
}

XSession::~XSession() = default;

bool XSession::ok() const { return impl_->ok; }

const std::string& XSession::why_not() const { return impl_->why_not; }

const std::string& XSession::display() const { return impl_->display; }

// QProcess gives 0 here when openbox is not running.
long long XSession::manager_pid() const { return impl_->manager.processId(); }

std::string this_program() { return QCoreApplication::applicationFilePath().toStdString(); }

bool program_found(const std::string& name) {
  return !QStandardPaths::findExecutable(QString::fromStdString(name)).isEmpty();
}

struct Background::Impl {
  QProcess process;
};

// argv[0] is looked up on the PATH, so a program that is not found starts nothing, and running()
// is then false; an empty argv starts nothing at all. The program's output goes to the test's own
// output.
Background::Background(const std::vector<std::string>& argv) : impl_(std::make_unique<Impl>()) {
  if (argv.empty()) return;
  QStringList args;
  for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  impl_->process.setProgram(QStandardPaths::findExecutable(QString::fromStdString(argv[0])));
  impl_->process.setArguments(args);
  impl_->process.setProcessChannelMode(QProcess::ForwardedChannels);
  impl_->process.start();
  impl_->process.waitForStarted(START_LIMIT_MS);
}

Background::~Background() { stop(impl_->process); }

namespace {
// QProcess learns of its program's end in the event loop: a look that the loop does not run
// around (wait_until) asks at once.
bool still_running(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return false;
  // A wait of zero lets QProcess take up a finish that has already happened, without running the
  // event loop.
  p.waitForFinished(0);
  return p.state() != QProcess::NotRunning;
}
}  // namespace

bool Background::running() const { return still_running(impl_->process); }

int Background::code() const {
  const QProcess& p = impl_->process;
  // -1 while the program runs, when it never started, or when it did not exit normally (for
  // example, killed by a signal).
  if (running() || p.error() == QProcess::FailedToStart || p.exitStatus() != QProcess::NormalExit) return -1;
  return impl_->process.exitCode();
}

ChildRun run_test_under(const XSession& session, const std::string& test_name,
                        const std::vector<std::pair<std::string, std::string>>& variables, int limit_ms) {
  // Without a session, an empty ChildRun comes back and nothing is run.
  if (!session.ok()) return {};
  // The test binary is run again with a filter for one test, disabled tests included. The caller's
  // variables come after these two and are applied in order, so they can replace DISPLAY or
  // QT_QPA_PLATFORM.
  std::vector<std::pair<std::string, std::optional<std::string>>> all = {
      {"DISPLAY", session.display()}, {"QT_QPA_PLATFORM", std::string("xcb")}};
  for (const auto& [name, value] : variables) all.emplace_back(name, value);
  return run_program(QCoreApplication::applicationFilePath().toStdString(),
                     {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test_name}, all, limit_ms);
}

namespace {

// The test's environment with `variables` set or removed.
QProcessEnvironment environment_with(const std::vector<std::pair<std::string, std::optional<std::string>>>& variables) {
  QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : variables) {
    // A variable with no value is removed from the environment.
    if (value)
      vars.insert(QString::fromStdString(name), QString::fromStdString(*value));
    else
      vars.remove(QString::fromStdString(name));
  }
  return vars;
}

}  // namespace

struct StartedProgram::Impl {
  QProcess process;
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& variables,
                               const std::string& folder)
    : impl_(std::make_unique<Impl>()) {
  // The program is used as given, unlike Background, which searches the PATH. The two output
  // channels are merged so that wait() reads them as one text.
  QProcess& p = impl_->process;
  p.setProcessEnvironment(environment_with(variables));
  p.setProgram(QString::fromStdString(program));
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  p.setArguments(args);
  if (!folder.empty()) p.setWorkingDirectory(QString::fromStdString(folder));
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  p.waitForStarted(START_LIMIT_MS);
}

StartedProgram::~StartedProgram() { stop(impl_->process); }

bool StartedProgram::running() const { return still_running(impl_->process); }

namespace {
bool process_holds_open(const std::string& pid, const QString& wanted) {
  // Each entry in /proc/<pid>/fd is a link to something the process has open; its target is
  // compared with the wanted canonical path.
  const std::string fds = "/proc/" + pid + "/fd";
  for (const std::string& name : folder_entries(fds))
    if (QFileInfo(QString::fromStdString(fds + "/" + name)).symLinkTarget() == wanted) return true;
  return false;
}
}  // namespace

bool StartedProgram::holds_open(const std::string& path) const {
  // A program that has finished holds nothing open.
  if (!running()) return false;
  return process_holds_open(std::to_string(impl_->process.processId()),
                            QFileInfo(QString::fromStdString(path)).canonicalFilePath());
}

bool held_open_by_any_process(const std::string& path) {
  // The canonical path is empty when the file does not exist, and then no process can hold it.
  const QString wanted = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  if (wanted.isEmpty()) return false;
  // Only the all-digit entries in /proc are processes.
  for (const std::string& pid : folder_entries("/proc"))
    if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos && process_holds_open(pid, wanted))
      return true;
  return false;
}

void StartedProgram::send(int signal_number) {
  // A signal is sent only while the program is still running; otherwise the call does nothing.
  if (running()) ::kill(static_cast<pid_t>(impl_->process.processId()), signal_number);
}

ChildRun StartedProgram::wait(int limit_ms) {
  ChildRun run;
  QProcess& p = impl_->process;
  // A program that has already finished is not waited for.
  const bool finished = p.state() == QProcess::NotRunning || p.waitForFinished(limit_ms);
  // The output is read before any stop, so whatever the program printed up to the limit is kept.
  run.output = p.readAll().toStdString();
  if (!finished) {
    stop(p);
    run.output += "\n(stopped at the time limit)";
    return run;
  }
  // A code is set only for a normal exit of a program that did start.
  if (p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart) run.code = p.exitCode();
  return run;
}

ChildRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::optional<std::string>>>& variables,
                     int limit_ms) {
  ChildRun run;
  QProcess child;
  child.setProcessEnvironment(environment_with(variables));
  child.setProgram(QString::fromStdString(program));
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  child.setArguments(args);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start();
  // The limit is applied to the start and then again to the finish, so a run can take up to twice
  // limit_ms.
  if (!child.waitForStarted(limit_ms)) return run;
  const bool finished = child.waitForFinished(limit_ms);
  run.output = child.readAll().toStdString();
  if (!finished) {
    stop(child);
    run.output += "\n(stopped at the time limit)";
    return run;
  }
  // A crash or a kill by a signal leaves the code unset, while the output is still returned.
  if (child.exitStatus() == QProcess::NormalExit) run.code = child.exitCode();
  return run;
}

}  // namespace testsupport
