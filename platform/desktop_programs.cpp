// The desktop platform: helper programs started by their full path and waited for while the
// windows stay live, and documents handed to the desktop's launcher.
#include "platform/desktop_impl.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace plat {

// Waits for a started process while the windows stay live; its exit code, -1 when it crashed.
int DesktopEnv::Impl::wait_for(QProcess& p) {
  // Keys and presses meant for the helper's window must not act on ours after it ends.
  struct Block {
    DesktopEnv* e;
    explicit Block(DesktopEnv* env) : e(env) { e->set_input_blocked(true); }
    ~Block() { e->set_input_blocked(false); }
  } block(env);
  // An end signal meanwhile asks the helper to end too (end_signal_arrived); this waits for it.
  struct Helper {
    QProcess*& slot;
    Helper(QProcess*& s, QProcess* p) : slot(s) { slot = p; }
    ~Helper() { slot = nullptr; }
  } helper_slot(helper, &p);
  show_changes();
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  if (p.state() != QProcess::NotRunning) loop.exec();
  if (p.state() != QProcess::NotRunning) p.waitForFinished(-1);
  if (p.exitStatus() == QProcess::CrashExit) return -1;
  return p.exitCode();
}

int DesktopEnv::run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  impl_->show_changes();
  // Only a full path: a bare name would be looked up on PATH, a relative one in the working
  // folder, and either could start a program that someone else left there.
  const std::string path = os_path(program);
  if (path.empty() || path.front() != '/') return -1;
  // The program is ending: nothing new is started.
  if (end_requested()) return -1;
  QProcess p;
  p.setProgram(QString::fromStdString(path));
  QStringList a;
  for (const std::string& s : args) a << from_cp932(s);
  p.setArguments(a);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QIODevice::ReadWrite);
  if (!p.waitForStarted(-1)) return -1;
  p.closeWriteChannel();
  return impl_->wait_for(p);
}

// The launcher's output and that of the program it starts go nowhere: where no program takes the
// file type it prints a line for every way it tried, which is not the user's to read in the
// terminal the program was started from; the caller tells a failure in a window.
bool DesktopEnv::open_document(const std::string& path, bool wait, PathKind kind) {
  if (end_requested()) return false;
  QProcess p;
  p.setProgram(QStringLiteral("xdg-open"));
  p.setArguments({QString::fromStdString(os_path(path, kind))});
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  if (!wait) return p.startDetached();
  p.start();
  if (!p.waitForStarted(-1)) return false;
  return impl_->wait_for(p) == 0;
}

}  // namespace plat
