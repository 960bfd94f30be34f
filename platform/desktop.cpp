// The desktop platform on Qt Widgets: the main window and its painting. The main window is made
// only when something needs it, so the side programs can use this Env for boxes, dialogs and
// processes alone. Its view shows the surface through the palette from a colour copy that is
// brought up to date from the surface's changed area; the input method's composing text is
// painted over it at the text cursor and never enters the surface. The other services are in
// the files desktop_impl.h names.
#include "platform/desktop.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/desktop_impl.h"
#include "platform/files.h"

namespace plat {

namespace {

class View : public QWidget {
 public:
  explicit View(DesktopEnv::Impl* d) : d_(d) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, true);
  }
  QVariant inputMethodQuery(Qt::InputMethodQuery q) const override { return d_->input_method_query(q); }

 protected:
  // Tab and Shift+Tab are keys of the fields, not focus moves between widgets.
  bool focusNextPrevChild(bool) override { return false; }
  void keyPressEvent(QKeyEvent* e) override { d_->key_press(e); }
  void keyReleaseEvent(QKeyEvent* e) override { d_->key_release(e); }
  void focusOutEvent(QFocusEvent*) override { d_->escape = false; }
  void inputMethodEvent(QInputMethodEvent* e) override { d_->input_method(e); }
  void mousePressEvent(QMouseEvent* e) override { d_->mouse(e); }
  // The second press of a double click is a press like the first.
  void mouseDoubleClickEvent(QMouseEvent* e) override { d_->mouse(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { d_->mouse(e); }
  void mouseMoveEvent(QMouseEvent* e) override { d_->mouse(e); }
  void paintEvent(QPaintEvent* e) override { d_->paint(this, e); }
  void resizeEvent(QResizeEvent*) override { d_->resized(size()); }

 private:
  DesktopEnv::Impl* d_;
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(DesktopEnv::Impl* d) : d_(d) {}

 protected:
  // Closing is the program's decision: the request waits in the program-event queue. Under a
  // window in front (a box, a helper program's window) it is refused, as a modal window
  // refuses it.
  void closeEvent(QCloseEvent* e) override {
    if (!d_->front && d_->helper == nullptr) d_->env->post_program_event(ProgramEvent{ProgramEvent::Close, ""});
    e->ignore();
  }
  // Made the active window under a box or a helper program's window (a window manager that does
  // not keep the modal window active, or the focus set past it), the main window gives the
  // activation back to the window in front, as Qt does for a modal one: the lit title bar shows
  // where the keys go, and the user who clicked the main window finds the helper in front.
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    if (d_->front) {
      QPointer<QDialog> box = d_->front;
      QTimer::singleShot(0, box, [box] {
        if (box && box->isVisible()) box->activateWindow();
      });
      return;
    }
    // A helper of ours marks its windows transient for this one; another program's windows are
    // its own, and a helper between two windows has none up: nothing is asked then.
    if (d_->helper == nullptr || !d_->helper_takes_keys) return;
    QTimer::singleShot(0, this, [this] {
      if (d_->helper != nullptr && isActiveWindow()) activate_window_in_front(this);
    });
  }

 private:
  DesktopEnv::Impl* d_;
};

// The keys and the pointer's events that the display server gave a window of ours which the
// program has hidden since (a box closed by what was typed ahead of it, which the server still
// showed or the window manager had just made active: see desktop_x11.cpp) are the main
// window's: the user gave them after the box. A press so given while another window is in front
// goes the way of any press on the main window then: the window in front passes it over as it
// takes its keys from the stream (feed_front_window), and a helper's wait takes none. (Qt gives a
// hidden window nothing while a window of its own is modal.)
//
// A press goes in through the main window's own window, so that Qt takes the main window for the
// one that holds the button down: Qt gives the release and the moves after a press to the widget
// that took it, and drops them once that widget has gone with its window, as the box does when
// its run returns. The press would so be the main window's and its release nobody's, and a
// button of ours, which acts at the release, would not act.
class HiddenWindowInput : public QObject {
 public:
  explicit HiddenWindowInput(DesktopEnv::Impl* d) : d_(d) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    const bool pointer = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick ||
                         t == QEvent::MouseButtonRelease || t == QEvent::MouseMove;
    if (!key && !pointer) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr || !d_->window || !d_->window->isVisible() || d_->view == nullptr) return false;
    const QWidget* top = w->window();
    if (top == d_->window.get() || top->isVisible()) return false;
    if (t == QEvent::KeyPress) d_->key_press(static_cast<QKeyEvent*>(e));
    if (t == QEvent::KeyRelease) d_->key_release(static_cast<QKeyEvent*>(e));
    if (pointer) {
      const auto* m = static_cast<QMouseEvent*>(e);
      QWindow* main = d_->window->windowHandle();
      if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) && main != nullptr) {
        // A double click's second press goes in as a press too, as only a press makes Qt take
        // the main window for the holder; the view is told what it is.
        QMouseEvent press(QEvent::MouseButtonPress, main->mapFromGlobal(m->globalPosition()), m->globalPosition(),
                          m->button(), m->buttons(), m->modifiers(), m->pointingDevice());
        d_->second_press = t == QEvent::MouseButtonDblClick;
        QCoreApplication::sendEvent(main, &press);
        d_->second_press = false;
        return true;
      }
      QMouseEvent moved(t, d_->view->mapFromGlobal(m->globalPosition()), m->globalPosition(), m->button(),
                        m->buttons(), m->modifiers(), m->pointingDevice());
      d_->mouse(&moved);
    }
    return true;
  }

 private:
  DesktopEnv::Impl* d_;
};

}  // namespace

void DesktopEnv::Impl::ensure_window() {
  if (window) return;
  window = std::make_unique<MainWindow>(this);
  auto v = std::make_unique<View>(this);
  view = v.get();
  window->setCentralWidget(v.release());  // the window owns its central widget
  const int w = env->surface_.width(), h = env->surface_.height();
  view->resize(w, h);
  window->layout()->activate();
  env->resize_drawing_area(w, h);
  view->setFocus();
  apply_ime();
  presses_in_front = press_filter(window.get(), [this] { return window_in_front(); });
  hidden_window_input = std::make_unique<HiddenWindowInput>(this);
  qApp->installEventFilter(hidden_window_input.get());
}

// Brings the colour copy up to date with the surface; the area that changed.
QRect DesktopEnv::Impl::sync() {
  Surface& s = env->surface_;
  Rect d = s.take_dirty();
  if (image.width() != s.width() || image.height() != s.height() || palette_gen != s.palette_generation()) {
    image = QImage(std::max(1, s.width()), std::max(1, s.height()), QImage::Format_RGB32);
    palette_gen = s.palette_generation();
    d = Rect{0, 0, s.width() - 1, s.height() - 1};
  }
  if (d.empty()) return QRect();
  QRgb lut[16];
  for (int i = 0; i < 16; ++i) {
    Rgb c = s.palette(i);
    lut[i] = qRgb(c.r, c.g, c.b);
  }
  const auto& px = s.pixels();
  for (int y = d.y1; y <= d.y2; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* src = px.data() + static_cast<size_t>(y) * s.width();
    for (int x = d.x1; x <= d.x2; ++x) row[x] = lut[src[x] & 15];
  }
  return QRect(d.x1, d.y1, d.width(), d.height());
}

void DesktopEnv::Impl::show_changes() {
  if (!view) return;
  QRect r = sync();
  if (!r.isNull()) view->update(r);
}

void DesktopEnv::Impl::paint(QWidget* w, QPaintEvent* e) {
  QRect more = sync();
  if (!more.isNull() && !e->rect().contains(more)) w->update(more);
  QPainter p(w);
  p.fillRect(e->rect(), Qt::black);
  p.drawImage(e->rect().topLeft(), image, e->rect());
  if (preedit.isEmpty()) return;
  // The composing text: black on white, underlined, over whatever the surface holds.
  QFont f = overlay_font();
  QFontMetrics fm(f);
  QRect r(env->ime_x_, env->ime_y_, fm.horizontalAdvance(preedit) + 1, std::max(env->ime_h_, fm.height()));
  p.fillRect(r, Qt::white);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(r.left(), r.top() + fm.ascent(), preedit);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  overlay = r;
}

// The window manager or the user gave the window a new size: the surface follows, and the code
// is told so that it paints what the new size uncovered.
void DesktopEnv::Impl::resized(QSize s) {
  Surface& surface = env->surface_;
  if (s.width() == surface.width() && s.height() == surface.height()) return;
  surface.resize(s.width(), s.height());
  env->note_area_change();
}

// Returns once the main window is on the display (at most 2 s): from then on what is drawn shows.
// The size the window manager gives it may still come later; the view then reports it as an
// area change and the code paints what it uncovered.
void DesktopEnv::Impl::wait_until_exposed() {
  QWindow* handle = window->windowHandle();
  if (handle == nullptr || handle->isExposed()) return;
  QEventLoop loop;
  struct Watch : QObject {
    QEventLoop* loop;
    explicit Watch(QEventLoop* l) : loop(l) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) loop->quit();
      return false;
    }
  } watch(&loop);
  handle->installEventFilter(&watch);
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  if (!handle->isExposed()) loop.exec();
  handle->removeEventFilter(&watch);
}

// --- DesktopEnv

DesktopEnv::DesktopEnv() : impl_(std::make_unique<Impl>(this)) { install_japanese_translations(); }

DesktopEnv::~DesktopEnv() = default;

QMainWindow* DesktopEnv::main_window() {
  impl_->ensure_window();
  return impl_->window.get();
}

QWidget* DesktopEnv::view() {
  impl_->ensure_window();
  return impl_->view;
}

void DesktopEnv::show() {
  impl_->ensure_window();
  impl_->window->show();
  impl_->view->setFocus();
  impl_->show_changes();
}

void DesktopEnv::flush() { impl_->show_changes(); }

// Under a window manager the maximised size may arrive some time after the window is shown, and
// without one nobody maximises it at all. So a window not yet shown starts at the screen's
// available area and is shown at once; nothing waits for the window manager's last word, which
// comes as an area change (see resized). The area's corner is given for the frame (move), not
// for the inside: a window manager puts a window it is asked to restore back there, and its
// title bar must then stay on the screen.
void DesktopEnv::maximize_window() {
  impl_->ensure_window();
  QMainWindow* win = impl_->window.get();
  if (!win->isVisible() && win->screen() != nullptr) {
    const QRect area = win->screen()->availableGeometry();
    win->move(area.topLeft());
    win->resize(area.size());
  }
  win->showMaximized();
  impl_->wait_until_exposed();
  impl_->show_changes();
}

void DesktopEnv::outer_size(int& w, int& h) {
  impl_->ensure_window();
  const QRect g = impl_->window->isVisible() ? impl_->window->frameGeometry() : impl_->window->geometry();
  w = g.width();
  h = g.height();
}

void DesktopEnv::drawing_area_size(int& w, int& h) {
  w = surface_.width();
  h = surface_.height();
}

void DesktopEnv::resize_drawing_area(int w, int h) {
  impl_->ensure_window();
  QMainWindow* win = impl_->window.get();
  w = std::max(1, w);
  h = std::max(1, h);
  if (win->isMaximized() || win->isFullScreen()) win->showNormal();
  win->layout()->activate();
  const QSize extra = win->size() - impl_->view->size();
  const QPoint at = win->pos();
  win->resize(QSize(w, h) + extra);
  win->move(at);
  win->layout()->activate();
  impl_->view->resize(w, h);
  surface_.resize(w, h);
}

void DesktopEnv::set_window_title(std::string_view cp932) {
  impl_->ensure_window();
  impl_->window->setWindowTitle(from_cp932(cp932));
}

bool DesktopEnv::save_window_png(const std::string& path) {
  impl_->ensure_window();
  impl_->show_changes();
  QCoreApplication::processEvents();
  return impl_->window->grab().save(QString::fromStdString(os_path(path)), "PNG");
}

bool DesktopEnv::window_rect(int& x, int& y, int& w, int& h) {
  impl_->ensure_window();
  // Wayland keeps the places of windows to itself: every window reports (0, 0).
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  const QRect g = impl_->window->frameGeometry();
  x = g.x();
  y = g.y();
  w = g.width();
  h = g.height();
  return true;
}

}  // namespace plat
