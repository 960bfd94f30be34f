// The desktop platform in a helper program that another of our programs started and waits for
// (desktop_programs.cpp): its windows stand in front of the starter's main window, and the keys
// the starter hands over reach them as if typed to them.
//
// The windows: each window the helper shows without an owner of its own is marked transient for
// the starter's main window and modal (desktop_x11.cpp), so the window manager puts it in front of
// that window and gives it the focus, also where it refuses the focus to new windows, and a click
// on the starter's window brings it back.
//
// The keys (records on the standard input, described in desktop_impl.h): each handed key enters
// this program's input stream and is given to the focus widget of the window that has the
// keyboard (an open drop-down list, the modal window, the active window, else the window shown
// last that is still up), as a press and a release; a key that opens a modal window is followed
// into it by the keys after it. Keys the window system gives our windows directly are held
// while the starter still has the keyboard or handed keys wait, and given after those: a key
// typed after the focus came here is never taken before one typed while it was still there.
// A window shown with nothing focused gets the focus its activation would give it (its first
// control), so keys handed to a window the window manager left inactive act as typed to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/desktop_impl.h"
#include "platform/qtkeys.h"

namespace plat {

namespace {

// A key event the window system gave one of our windows, held back.
struct HeldKey {
  QEvent::Type type;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool autorepeat;
};

bool is_own_window(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The starter's main window, once serve_starter has found one.
unsigned long long g_owner_window = 0;

}  // namespace

void keep_in_front_of_starter(QWidget* window) {
  if (g_owner_window == 0 || window == nullptr) return;
  window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

struct DesktopEnv::Impl::Starter : QObject {
  Impl& d;
  unsigned long long owner = 0;  // the starter's main window
  std::unique_ptr<QWindow> owner_window;  // the same, as Qt knows a window of another program
  bool starter_has_keyboard = true;
  std::string pending;  // bytes of a record not whole yet
  std::unique_ptr<QSocketNotifier> reader;
  std::deque<HeldKey> held;
  std::vector<QPointer<QWidget>> shown;  // the windows shown, the last one last

  explicit Starter(Impl& impl) : d(impl) {}

  // The window the keys are for, and the widget in it that takes them.
  QWidget* key_target() {
    QWidget* w = QApplication::activePopupWidget();
    if (w == nullptr) w = QApplication::activeModalWidget();
    if (w == nullptr) w = QApplication::activeWindow();
    // None active (the window manager has not activated one yet, or not again since a window
    // in front of it closed): the one shown last that is still up.
    for (auto i = shown.rbegin(); w == nullptr && i != shown.rend(); ++i)
      if (*i && (*i)->isVisible()) w = *i;
    if (w == nullptr) return nullptr;
    if (w->focusWidget() == nullptr) {
      for (QWidget* c = w->nextInFocusChain(); c != nullptr && c != w; c = c->nextInFocusChain()) {
        if (c->window() == w && (c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(w) && c->isEnabled()) {
          c->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
    return w->focusWidget() != nullptr ? w->focusWidget() : w;
  }

  bool holding() const { return starter_has_keyboard || d.env->key_pending() || !held.empty(); }

  void read_records() {
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      // The starter has gone (its end ends this program too): nothing more comes from it. The
      // notifier whose signal runs this is let go once the signal is over.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        reader->setEnabled(false);
        reader.release()->deleteLater();
        starter_has_keyboard = false;
        d.feed_own_windows();
      }
      return;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t i = 0;
    while (i < pending.size()) {
      const char kind = pending[i];
      if (kind == HANDED_KEY) {
        if (i + 2 > pending.size()) break;
        const size_t length = static_cast<uint8_t>(pending[i + 1]);
        if (i + 2 + length > pending.size()) break;
        d.env->push_key_bytes(std::string_view(pending).substr(i + 2, length));
        i += 2 + length;
      } else {
        if (kind == STARTER_HAS_KEYBOARD) starter_has_keyboard = true;
        if (kind == HELPER_HAS_KEYBOARD) starter_has_keyboard = false;
        ++i;
      }
    }
    pending.erase(0, i);
    d.feed_own_windows();
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    switch (e->type()) {
      case QEvent::Show:
        if (!is_own_window(w)) return false;
        // A window of its own owner (a box over this program's window) is left to it.
        if (w->parentWidget() == nullptr && owner != 0) {
          // Qt writes the transient mark of a dialog itself from its transient parent; other
          // windows get it from the hint.
          if (!owner_window) owner_window.reset(QWindow::fromWinId(static_cast<WId>(owner)));
          if (QWindow* handle = w->windowHandle(); handle != nullptr && handle->transientParent() == nullptr)
            handle->setTransientParent(owner_window.get());
          hint_window_manager(w, owner, true);
        }
        std::erase_if(shown, [w](const QPointer<QWidget>& s) { return s.isNull() || s == w; });
        shown.emplace_back(w);
        // Its focus is set once it is up: the keys waiting for it go then.
        QTimer::singleShot(0, this, [this] { d.feed_own_windows(); });
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (!e->spontaneous() || !holding()) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        held.push_back(HeldKey{e->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat()});
        return true;
      }
      default:
        return false;
    }
  }
};

DesktopEnv::Impl::Impl(DesktopEnv* e) : env(e) {
  clock.start();
  watch_end_signals();
}

DesktopEnv::Impl::~Impl() {
  if (!starter) return;
  qApp->removeEventFilter(starter.get());
  g_owner_window = 0;
}

void DesktopEnv::Impl::serve_starter() {
  const char* handed = std::getenv(HANDED_KEYS_VARIABLE);
  const char* owner = std::getenv(OWNER_WINDOW_VARIABLE);
  // Records come only on a pipe the starter made: a program started by a user (from a terminal,
  // with the variables left in its environment by mistake) never takes what is typed at the
  // terminal, or a file's bytes, for keys, and leaves the terminal as it found it.
  struct stat input {};
  const bool keys = handed != nullptr && std::string(handed) == "1" && ::fstat(STDIN_FILENO, &input) == 0 &&
                    S_ISFIFO(input.st_mode);
  // An X window id means something only to an X11 display (Wayland and the others have no
  // window of another program to stand in front of).
  const unsigned long long owner_id =
      owner != nullptr && x11_display() ? std::strtoull(owner, nullptr, 10) : 0;
  // Meant for this program only, not for the programs it starts.
  ::unsetenv(HANDED_KEYS_VARIABLE);
  ::unsetenv(OWNER_WINDOW_VARIABLE);
  g_owner_window = owner_id;
  if (!keys && owner_id == 0) return;
  starter = std::make_unique<Starter>(*this);
  starter->owner = owner_id;
  if (keys) {
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    starter->reader = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(starter->reader.get(), &QSocketNotifier::activated, starter.get(),
                     [this] { starter->read_records(); });
  } else {
    starter->starter_has_keyboard = false;
  }
  qApp->installEventFilter(starter.get());
}

// Each key is taken from the stream before it is given, so a key that opens a modal window (a loop
// of its own, inside the giving) lets the keys after it follow into that window, in their order,
// through the calls that the window's showing and new records make meanwhile.
void DesktopEnv::Impl::feed_own_windows() {
  if (!starter) return;
  for (;;) {
    QWidget* target = starter->key_target();
    if (target == nullptr) return;  // no window up yet: the keys wait for it
    const std::optional<Env::WindowKey> k = env->take_key_for_window();
    if (!k) break;
    const KeyPress p = key_press_for_bytes(k->bytes, k->function_key);
    if (p.key == 0) continue;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QWidget* to = starter->key_target();
      if (to == nullptr) break;
      QKeyEvent key(type, p.key, p.modifiers, p.text);
      QCoreApplication::sendEvent(to, &key);
    }
  }
  if (starter->starter_has_keyboard) return;
  while (!starter->held.empty()) {
    const HeldKey h = starter->held.front();
    starter->held.pop_front();
    QWidget* to = starter->key_target();
    if (to == nullptr) continue;
    QKeyEvent key(h.type, h.key, h.modifiers, h.text, h.autorepeat);
    QCoreApplication::sendEvent(to, &key);
  }
}

void DesktopEnv::serve_starter() { impl_->serve_starter(); }

}  // namespace plat
