// The desktop platform on Qt Widgets. The main window is made only when something needs it, so
// the side programs can use this Env for boxes, dialogs and processes alone. Its view shows the
// surface through the palette from a colour copy that is brought up to date from the surface's
// changed area; the input method's composing text is painted over it at the text cursor and
// never enters the surface.
#include "platform/desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLibraryInfo>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/formcanvas_qt.h"
#include "platform/qtkeys.h"

namespace plat {

// --- key mapping

KeyBytes committed_text_bytes(const QString& text) {
  KeyBytes k;
  QString kept;
  for (QChar c : text)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) kept.append(c);
  bool lossless = true;
  k.bytes = from_utf8(kept.toStdString(), &lossless);
  k.dropped = !lossless;
  return k;
}

KeyBytes key_press_bytes(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text) {
  KeyBytes k;
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
    k.function_key = qt_key - Qt::Key_F1 + 1;
    return k;
  }
  int code = -1;
  switch (qt_key) {
    case Qt::Key_Backspace: code = KEY_BS; break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: code = KEY_TAB; break;
    case Qt::Key_Home: code = (modifiers & Qt::ShiftModifier) ? KEY_CLEAR : KEY_HOME; break;
    case Qt::Key_Clear: code = KEY_CLEAR; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: code = KEY_ENTER; break;
    case Qt::Key_Insert: code = KEY_INSERT; break;
    case Qt::Key_PageUp: code = KEY_PAGEUP; break;
    case Qt::Key_PageDown: code = KEY_PAGEDOWN; break;
    case Qt::Key_End: code = KEY_END; break;
    case Qt::Key_Escape: code = KEY_ESC; break;
    case Qt::Key_Right: code = KEY_RIGHT; break;
    case Qt::Key_Left: code = KEY_LEFT; break;
    case Qt::Key_Up: code = KEY_UP; break;
    case Qt::Key_Down: code = KEY_DOWN; break;
    case Qt::Key_Delete: code = KEY_DELETE; break;
    default: break;
  }
  if (code >= 0) {
    k.bytes.push_back(static_cast<char>(code));
    return k;
  }
  // Ctrl and Alt chords are commands of the desktop, never control bytes for a field.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return k;
  return committed_text_bytes(text);
}

// --- the window

namespace {

class View;
class MainWindow;

QString from_cp932(std::string_view s) { return QString::fromStdString(to_utf8(s)); }

}  // namespace

struct DesktopEnv::Impl {
  DesktopEnv* env;
  std::unique_ptr<QMainWindow> window;
  QWidget* view = nullptr;
  QImage image;  // what the view shows: the surface through the palette
  uint32_t palette_gen = 0;
  QString preedit;
  QRect overlay;  // where the composing text was last painted
  bool escape = false;
  QElapsedTimer clock;
  QEventLoop* waiting = nullptr;  // the loop of a wait for input, ended by the next input
  std::vector<std::pair<std::string, QMenu*>> menus;  // by menu name

  explicit Impl(DesktopEnv* e) : env(e) { clock.start(); }
  void ensure_window();
  QRect sync();
  void show_changes();
  bool ime_enabled() const {
    return !env->password_input_ && env->ime_mode_ != IME_OFF && env->ime_mode_ != IME_DISABLE;
  }
  void apply_ime();
  QFont overlay_font() const;
  void update_overlay();
  // Handlers of the view's events.
  void key_press(QKeyEvent* e);
  void input_method(QInputMethodEvent* e);
  QVariant input_method_query(Qt::InputMethodQuery q) const;
  void mouse(QMouseEvent* e);
  void paint(QWidget* w, QPaintEvent* e);
  void resized(QSize s);
  int wait_for(QProcess& p);
  void wait_until_exposed();
};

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
  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) d_->escape = false;
  }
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
  explicit MainWindow(DesktopEnv* env) : env_(env) {}

 protected:
  // Closing is the program's decision: the request waits in the program-event queue.
  void closeEvent(QCloseEvent* e) override {
    env_->post_program_event(ProgramEvent{ProgramEvent::Close, ""});
    e->ignore();
  }

 private:
  DesktopEnv* env_;
};

}  // namespace

void DesktopEnv::Impl::ensure_window() {
  if (window) return;
  window = std::make_unique<MainWindow>(env);
  auto v = std::make_unique<View>(this);
  view = v.get();
  window->setCentralWidget(v.release());  // the window owns its central widget
  const int w = env->surface_.width(), h = env->surface_.height();
  view->resize(w, h);
  window->layout()->activate();
  env->resize_drawing_area(w, h);
  view->setFocus();
  apply_ime();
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

QFont DesktopEnv::Impl::overlay_font() const {
  QFont f(QString::fromStdString(font_family_for(to_utf8(env->surface_.font_name()))));
  f.setPixelSize(std::max(8, env->ime_h_));
  return f;
}

void DesktopEnv::Impl::update_overlay() {
  if (!view) return;
  view->update(overlay);
  if (preedit.isEmpty()) return;
  QFontMetrics fm(overlay_font());
  QRect r(env->ime_x_, env->ime_y_, fm.horizontalAdvance(preedit) + 1, std::max(env->ime_h_, fm.height()));
  view->update(r);
}

void DesktopEnv::Impl::apply_ime() {
  if (!view) return;
  const bool on = ime_enabled();
  if (!on && !preedit.isEmpty()) {
    preedit.clear();
    update_overlay();
  }
  if (view->testAttribute(Qt::WA_InputMethodEnabled) != on) {
    if (!on && view->hasFocus()) QGuiApplication::inputMethod()->reset();
    view->setAttribute(Qt::WA_InputMethodEnabled, on);
  }
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (env->password_input_) hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  view->setInputMethodHints(hints);
  if (view->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

void DesktopEnv::Impl::key_press(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) escape = true;
  KeyBytes k = key_press_bytes(e->key(), e->modifiers(), e->text());
  if (k.function_key) env->push_function_key(k.function_key);
  env->push_key_bytes(k.bytes);
  if (k.dropped) QApplication::beep();
  e->accept();
}

void DesktopEnv::Impl::input_method(QInputMethodEvent* e) {
  KeyBytes k = committed_text_bytes(e->commitString());
  env->push_key_bytes(k.bytes);
  if (k.dropped) QApplication::beep();
  const QString next = env->password_input_ ? QString() : e->preeditString();
  if (next != preedit) {
    update_overlay();
    preedit = next;
    update_overlay();
  }
  e->accept();
}

QVariant DesktopEnv::Impl::input_method_query(Qt::InputMethodQuery q) const {
  switch (q) {
    case Qt::ImEnabled: return ime_enabled();
    case Qt::ImCursorRectangle: return QRect(env->ime_x_, env->ime_y_, 1, env->ime_h_);
    case Qt::ImFont: return overlay_font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImHints: return static_cast<int>(view ? view->inputMethodHints() : Qt::ImhNone);
    default: return QVariant();
  }
}

void DesktopEnv::Impl::mouse(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  int button = 0;
  if (e->button() == Qt::LeftButton) button = MOUSE_LEFT;
  if (e->button() == Qt::RightButton) button = MOUSE_RIGHT;
  if (e->button() == Qt::MiddleButton) button = MOUSE_MIDDLE;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (button != 0) env->push_press(button, p.x(), p.y(), e->type() == QEvent::MouseButtonDblClick);
      break;
    case QEvent::MouseButtonRelease:
      if (button != 0) env->push_release(button, p.x(), p.y());
      break;
    default:
      env->push_move(p.x(), p.y());
      break;
  }
  e->accept();
}

// The window manager or the user gave the window a new size: the surface follows, and the code
// is told so that it paints what the new size uncovered.
void DesktopEnv::Impl::resized(QSize s) {
  Surface& surface = env->surface_;
  if (s.width() == surface.width() && s.height() == surface.height()) return;
  surface.resize(s.width(), s.height());
  env->note_area_change();
}

// Waits for a started process while the windows stay live; its exit code, -1 when it crashed.
int DesktopEnv::Impl::wait_for(QProcess& p) {
  // Keys and presses meant for the helper's window must not act on ours after it ends.
  struct Block {
    DesktopEnv* e;
    explicit Block(DesktopEnv* env) : e(env) { e->set_input_blocked(true); }
    ~Block() { e->set_input_blocked(false); }
  } block(env);
  show_changes();
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  if (p.state() != QProcess::NotRunning) loop.exec();
  if (p.state() != QProcess::NotRunning) p.waitForFinished(-1);
  if (p.exitStatus() == QProcess::CrashExit) return -1;
  return p.exitCode();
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

bool DesktopEnv::escape_down() { return impl_->escape; }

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

void DesktopEnv::set_menu_bar(const std::vector<MenuDef>& menus) {
  Env::set_menu_bar(menus);
  impl_->ensure_window();
  QMenuBar* bar = impl_->window->menuBar();
  bar->clear();
  impl_->menus.clear();
  for (const MenuDef& m : menus) {
    QMenu* menu = bar->addMenu(from_cp932(m.caption));
    menu->setObjectName(QString::fromStdString(m.name));
    for (const MenuItemDef& item : m.items) {
      if (item.separator) {
        menu->addSeparator()->setObjectName(QString::fromStdString(item.name));
        continue;
      }
      QAction* a = menu->addAction(from_cp932(item.caption));
      a->setObjectName(QString::fromStdString(item.name));
      const std::string name = item.name;
      QObject::connect(a, &QAction::triggered, [this, name] {
        post_program_event(ProgramEvent{ProgramEvent::Menu, name});
      });
    }
    menu->menuAction()->setEnabled(menu_enabled(m.name));
    impl_->menus.emplace_back(m.name, menu);
  }
  bar->setEnabled(menu_bar_usable());
  impl_->window->layout()->activate();
}

void DesktopEnv::enable_menu(std::string_view name, bool enabled) {
  Env::enable_menu(name, enabled);
  for (auto& [n, menu] : impl_->menus)
    if (n == name) menu->menuAction()->setEnabled(enabled);
}

void DesktopEnv::set_menu_bar_usable(bool usable) {
  if (usable == menu_bar_usable()) return;
  Env::set_menu_bar_usable(usable);
  if (!impl_->window) return;
  impl_->window->menuBar()->setEnabled(usable);
  // Each menu follows its bar's enabled change with its own action, so the bar coming back
  // would make every greyed menu usable again: put the greyed ones back.
  for (auto& [n, menu] : impl_->menus) menu->menuAction()->setEnabled(menu_enabled(n));
}

void DesktopEnv::show_modal_form(const FormDef& form, const FormPainter& paint) {
  impl_->show_changes();
  FormImage image(form.width, form.height);
  paint(image);
  QDialog dlg(impl_->window.get());
  dlg.setWindowTitle(from_cp932(form.caption));
  dlg.setFixedSize(form.width, form.height);
  auto* picture = new QLabel(&dlg);  // owned by the dialog
  picture->setGeometry(0, 0, form.width, form.height);
  picture->setPixmap(QPixmap::fromImage(form_qimage(image)));
  const FormButtonDef& b = form.button;
  auto* button = new QPushButton(from_cp932(b.caption), &dlg);
  button->setGeometry(b.x, b.y, b.w, b.h);
  QFont f(QString::fromStdString(font_family_for(to_utf8(b.font))));
  f.setPixelSize(points_to_pixels(b.points));
  button->setFont(f);
  button->setDefault(true);
  QObject::connect(button, &QPushButton::clicked, &dlg, [&dlg, &b] {
    if (!b.on_press || b.on_press()) dlg.accept();
  });
  // Application-modal: the main window and its menu take nothing until the form closes.
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.exec();
  if (impl_->view) impl_->view->setFocus();
}

void DesktopEnv::set_ime_mode(int mode) {
  Env::set_ime_mode(mode);
  impl_->apply_ime();
}

void DesktopEnv::set_ime_cursor(int x, int y, int height) {
  if (x == ime_x_ && y == ime_y_ && height == ime_h_) return;
  impl_->update_overlay();
  Env::set_ime_cursor(x, y, height);
  impl_->update_overlay();
  if (impl_->view && impl_->view->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void DesktopEnv::set_password_input(bool on) {
  Env::set_password_input(on);
  impl_->apply_ime();
}

LocalTime DesktopEnv::now() {
  const QDateTime t = QDateTime::currentDateTime();
  const QDate d = t.date();
  const QTime c = t.time();
  return LocalTime{d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), d.dayOfWeek() % 7};
}

void DesktopEnv::block_for_input(uint64_t since, int timeout_ms) {
  impl_->show_changes();
  if (arrivals_ != since || area_changed_) return;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (timeout_ms >= 0) limit.start(timeout_ms);
  QEventLoop* outer = impl_->waiting;
  impl_->waiting = &loop;
  loop.exec();
  impl_->waiting = outer;
  impl_->show_changes();
}

void DesktopEnv::input_arrived() {
  if (impl_->waiting != nullptr) impl_->waiting->quit();
}

void DesktopEnv::sleep10(int n) {
  impl_->show_changes();
  QEventLoop loop;
  QTimer::singleShot(std::max(0, n) * 10, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  impl_->show_changes();
}

int64_t DesktopEnv::ticks() { return impl_->clock.elapsed() / 10; }

void DesktopEnv::beep() { QApplication::beep(); }

QString window_caption(const QString& caption) {
  return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

int DesktopEnv::message_box(std::string_view text, Buttons buttons, Icon icon, std::string_view caption) {
  impl_->show_changes();
  QString body = from_cp932(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  QMessageBox box(impl_->window.get());
  box.setWindowTitle(window_caption(from_cp932(caption)));
  box.setText(body);
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct Choice { QMessageBox::StandardButton button; const char* label; int answer; };
  std::vector<Choice> choices;
  switch (buttons) {
    case Buttons::Ok: choices = {{QMessageBox::Ok, "OK", ANSWER_OK}}; break;
    case Buttons::OkCancel:
      choices = {{QMessageBox::Ok, "OK", ANSWER_OK}, {QMessageBox::Cancel, "キャンセル", ANSWER_CANCEL}};
      break;
    case Buttons::YesNo:
      choices = {{QMessageBox::Yes, "はい", ANSWER_YES}, {QMessageBox::No, "いいえ", ANSWER_NO}};
      break;
    case Buttons::YesNoCancel:
      choices = {{QMessageBox::Yes, "はい", ANSWER_YES},
                 {QMessageBox::No, "いいえ", ANSWER_NO},
                 {QMessageBox::Cancel, "キャンセル", ANSWER_CANCEL}};
      break;
  }
  QMessageBox::StandardButtons set;
  for (const Choice& c : choices) set |= c.button;
  box.setStandardButtons(set);
  for (const Choice& c : choices) box.button(c.button)->setText(QString::fromUtf8(c.label));
  box.setDefaultButton(choices.front().button);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const Choice& c : choices)
    if (clicked == box.button(c.button)) return c.answer;
  // Closed without a button: the way out that the box offers.
  for (int answer : {ANSWER_CANCEL, ANSWER_NO, ANSWER_OK})
    for (const Choice& c : choices)
      if (c.answer == answer) return answer;
  return ANSWER_OK;
}

namespace {

// "desc|pattern|desc|pattern" (";" between patterns) as Qt name filters. "*.*"
// means every file there; Qt's own "*.*" would want a dot in the name.
QStringList name_filters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QChar('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QStringList pats = parts[i + 1].split(QChar(';'), Qt::SkipEmptyParts);
    for (QString& p : pats) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    static const QRegularExpression tail(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    desc.remove(tail);
    if (desc.isEmpty()) desc = parts[i + 1];
    out << desc + QStringLiteral(" (") + pats.join(QChar(' ')) + QStringLiteral(")");
  }
  return out;
}

}  // namespace

std::optional<std::string> DesktopEnv::file_dialog(const FileDialogRequest& request) {
  impl_->show_changes();
  QFileDialog dlg(impl_->window.get(), from_cp932(request.title));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.overwrite_prompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  // Name filters match any letter case ("*.csv" shows A.CSV): the model's filters are not
  // marked case-sensitive.
  dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
  const QStringList filters = name_filters(from_cp932(request.filter));
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  if (!request.initial_dir.empty()) dlg.setDirectory(QString::fromStdString(os_path(request.initial_dir)));
  if (!request.initial_name.empty()) dlg.selectFile(from_cp932(request.initial_name));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  bool lossless = true;
  std::string path = from_utf8(dlg.selectedFiles().first().toStdString(), &lossless);
  if (!lossless) {
    // A name that CP932 cannot hold would name another file once converted back.
    QApplication::beep();
    return std::nullopt;
  }
  return path;
}

int DesktopEnv::run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  impl_->show_changes();
  // Only a full path: a bare name would be looked up on PATH, a relative one in the working
  // folder, and either could start a program that someone else left there.
  const std::string path = os_path(program);
  if (path.empty() || path.front() != '/') return -1;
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

bool DesktopEnv::open_document(const std::string& path, bool wait) {
  const QString opener = QStringLiteral("xdg-open");
  const QStringList a{QString::fromStdString(os_path(path))};
  if (!wait) return QProcess::startDetached(opener, a);
  QProcess p;
  p.setProgram(opener);
  p.setArguments(a);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  if (!p.waitForStarted(-1)) return false;
  return impl_->wait_for(p) == 0;
}

int run_on_desktop(int argc, char** argv, const std::function<int()>& body) {
  provide_runtime_folder();
  QApplication app(argc, argv);
  DesktopEnv desktop;
  set_env(&desktop);
  const int code = run_program(body);
  set_env(nullptr);
  return code;
}

void install_japanese_translations() {
  static bool done = false;
  if (done || QCoreApplication::instance() == nullptr) return;
  done = true;
  // Owned by the application object, which outlives every box.
  auto* t = new QTranslator(QCoreApplication::instance());
  if (t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(t);
}

}  // namespace plat
