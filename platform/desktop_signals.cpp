// The desktop platform: the end signals (signals.h) as the program's windows meet them. The pipe
// the handler writes to is watched by the event loop, so every wait of the program (for input,
// in a box, for a helper program, in a side program's own window) wakes when a signal comes.
// Then the main window's program gets (End) in its input stream, a helper program it waits for
// gets SIGTERM (and ends through its own end), and every other window is closed as its close
// box would close it: a box with its way out, a dialog cancelled, a side program's window closed,
// which is how those programs end. A window shown afterwards is closed as soon as it shows.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/desktop_impl.h"
#include "platform/signals.h"

namespace plat {

namespace {

// Closes every window of the program but the main window (made before or after) once it shows.
class LateWindowCloser : public QObject {
 public:
  explicit LateWindowCloser(const DesktopEnv::Impl* desktop) : desktop_(desktop) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      // Closed from the loop, not inside its own show: a modal dialog is then in its exec.
      if (w->isWindow() && w != desktop_->window.get()) QTimer::singleShot(0, w, [w] { w->close(); });
    }
    return false;
  }

 private:
  const DesktopEnv::Impl* desktop_;  // owns this filter
};

}  // namespace

void DesktopEnv::Impl::watch_end_signals() {
  const int fd = end_signal_fd();
  if (fd < 0) return;
  end_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(end_notifier.get(), &QSocketNotifier::activated, [this] { end_signal_arrived(); });
}

void DesktopEnv::Impl::end_signal_arrived() {
  drain_end_signal_fd();
  if (!end_requested()) return;
  env->note_end_signal();
  if (helper != nullptr && helper->state() != QProcess::NotRunning) helper->terminate();
  if (end_closer) return;
  end_closer = std::make_unique<LateWindowCloser>(this);
  qApp->installEventFilter(end_closer.get());
  std::vector<QPointer<QWidget>> open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != window.get()) open.emplace_back(w);
  // The innermost modal window first: closing it lets the code that waited for it go on.
  for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible();
       modal = QApplication::activeModalWidget()) {
    if (!modal->close()) break;
  }
  for (const QPointer<QWidget>& w : open)
    if (w && w->isVisible()) w->close();
}

}  // namespace plat
