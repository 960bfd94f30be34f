// The desktop platform: helper programs started by their full path and waited for while the
// windows stay live, and documents handed to the desktop's launcher.
//
// A helper of ours (VMRPR, VmrClDlg) stands in front of the main window as a box does: it is told
// the main window (VARNEL_OWNER_WINDOW), so that its windows are marked transient for it and modal
// (desktop_starter.cpp, desktop_x11.cpp) and come up in front of it even where the window manager
// refuses the focus to new windows; the main window's menu bar and close box do nothing
// meanwhile and its presses are dropped. The keys the input stream holds after the input that
// started the helper, and those the window system still gives the main window while the helper
// runs, are the helper's: they are handed over to it on its standard input, in their order (the
// records are described in desktop_impl.h), and none of them comes back to the program. The
// helper takes them before the keys its own windows are given, which it holds until the main
// window has lost the keyboard ('Y'), so keys typed across the change of focus keep their order.
//
// A helper ends when this program ends, however it ends: Linux sends it SIGTERM at its parent's
// death (set between fork and exec, where a parent that has died already ends it at once), and
// it ends through its own end, which removes its temporary files.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QWindow>

#include "platform/desktop_impl.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace plat {

// Waits for a started process while the windows stay live; its exit code, -1 when it crashed.
// A helper of ours (`ours`) is given the keys; what anything else is given is dropped.
int DesktopEnv::Impl::wait_for(QProcess& p, bool ours) {
  // Presses meant for the helper's window must not act on ours after it ends; keys go to it.
  struct Block {
    Impl& d;
    Block(Impl& impl, bool ours) : d(impl) {
      d.env->set_input_blocked(true, ours);
      d.show_menu_bar(false);
    }
    ~Block() {
      d.env->set_input_blocked(false);
      d.show_menu_bar(d.env->menu_bar_usable());
    }
  } block(*this, ours);
  // An end signal meanwhile asks the helper to end too (end_signal_arrived); this waits for it.
  struct Helper {
    Impl& d;
    Helper(Impl& impl, QProcess* p, bool ours) : d(impl) {
      d.helper = p;
      d.helper_takes_keys = ours;
    }
    ~Helper() {
      d.helper = nullptr;
      d.helper_takes_keys = false;
    }
  } helper_slot(*this, &p, ours);
  show_changes();
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  // Only the end of the helper ends the wait. A key handed over to a helper that has closed its
  // input (or died and is not yet seen to have ended) meets a broken pipe: a write error, after
  // which Qt closes our end of the pipe and the keys go nowhere (Qt ignores SIGPIPE in a program
  // that writes to another's input, so the write cannot end this program).
  QObject::connect(&p, &QProcess::errorOccurred, &loop, [&p, &loop] {
    if (p.state() == QProcess::NotRunning) loop.quit();
  });
  if (ours) {
    QWindow* main = window && window->isVisible() ? window->windowHandle() : nullptr;
    if (main == nullptr || QGuiApplication::focusWindow() != main) tell_helper_keyboard(false);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &loop, [this, main](QWindow* now) {
      tell_helper_keyboard(main != nullptr && now == main);
    });
    feed_helper();
  }
  if (p.state() != QProcess::NotRunning) loop.exec();
  if (p.state() != QProcess::NotRunning) p.waitForFinished(-1);
  // What the user gave the main window while the helper was up may still wait in the display
  // connection (the program busy, or its end seen first): taken now, under the helper, it goes
  // where it went meanwhile and never to the program.
  QGuiApplication::sync();
  QCoreApplication::processEvents();
  if (p.exitStatus() == QProcess::CrashExit) return -1;
  return p.exitCode();
}

void DesktopEnv::Impl::feed_helper() {
  if (helper == nullptr || !helper_takes_keys) return;
  QByteArray out;
  while (const std::optional<Env::WindowKey> k = env->take_key_for_window()) {
    const std::string bytes =
        k->function_key != 0 ? std::string{static_cast<char>(KEY_FN_PREFIX), static_cast<char>(KEY_FN_BASE + k->function_key)}
                             : k->bytes;
    out.append(HANDED_KEY);
    out.append(static_cast<char>(bytes.size()));
    out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  // Keys that come after the helper has ended, or has closed its input, were still meant for it:
  // they go with it.
  if (!out.isEmpty() && helper->state() == QProcess::Running) helper->write(out);
}

void DesktopEnv::Impl::tell_helper_keyboard(bool main_has_it) {
  if (helper == nullptr || !helper_takes_keys) return;
  // The keys the main window was given before it lost the keyboard go first.
  feed_helper();
  const char mark = main_has_it ? STARTER_HAS_KEYBOARD : HELPER_HAS_KEYBOARD;
  if (helper->state() == QProcess::Running) helper->write(&mark, 1);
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
  QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
  vars.insert(QString::fromLatin1(HANDED_KEYS_VARIABLE), QStringLiteral("1"));
  const std::string owner =
      impl_->window && impl_->window->isVisible() ? x11_window_id(impl_->window.get()) : std::string();
  if (owner.empty())
    vars.remove(QString::fromLatin1(OWNER_WINDOW_VARIABLE));
  else
    vars.insert(QString::fromLatin1(OWNER_WINDOW_VARIABLE), QString::fromStdString(owner));
  p.setProcessEnvironment(vars);
  const pid_t parent = ::getpid();
  p.setChildProcessModifier([parent] {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
  });
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QIODevice::ReadWrite);
  if (!p.waitForStarted(-1)) return -1;
  return impl_->wait_for(p, true);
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
  return impl_->wait_for(p, false) == 0;
}

}  // namespace plat
