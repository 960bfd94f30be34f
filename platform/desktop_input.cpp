// The desktop platform: keys, the input method and the mouse into the input stream of Env, the
// composing text drawn over the view, the waits that block until input arrives, and the clock.
//
// A key's text is read from the display server's event at once, in the key handler, and its
// bytes are appended to the input stream then: a key typed after a click or after Return is read
// in that order however late the code looks. Waits block on the event loop (no polling); an idle
// program wakes only to blink the cursor or focus mark of the focused field.
//
// A click comes before the keys typed after it, even where the window manager holds it back. A
// window manager that acts on a click inside a window (openbox focuses and raises the window on
// it) takes the press with a synchronous grab: the pointer's events wait in the display server
// until it lets the press go on to the window, while the keyboard's go on at once. On a busy
// machine it answers late, and keys typed after a click on a field reached the stream before the
// click, into the field left (measured under Xvfb and openbox at a load of 40 to 70, and with
// openbox stopped: the press comes after the keys, with its earlier time). A key tells which
// buttons were down when it was typed (the state of the X11 event, Qt's native modifiers), and a
// click the window manager holds is down for the server until it lets it go. So a key typed
// while a button was down whose press the program has not had is held back, with every key and
// committed text after it, until that press comes (they follow it) or it is seen not to come to
// this window: another event of the pointer here (the pointer is no longer held), or a key
// typed with that button up. A key typed while a button is held down on another window waits so
// until the next input here.
//
// A limit we do not get past: a tool that types text by binding a spare keycode to each character
// in turn (xdotool with Japanese text) can lose characters. Qt looks the keycode up in the keymap
// as the display server holds it when the event is handled, and the tool has bound the next
// character (or nothing) a few milliseconds later. A waiting program takes each key at once, as a
// plain Qt line edit does, but keys that arrive while it is busy (a database write) wait in the
// display connection and may be read against the wrong keymap; a plain Qt line edit loses them
// alike. Keys of the keymap (letters, digits, the input method's committed text) are not affected.
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "platform/desktop_impl.h"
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

KeyPress key_press_for_bytes(const std::string& bytes, int function_key) {
  KeyPress k;
  if (function_key >= 1 && function_key <= 12) {
    k.key = Qt::Key_F1 + function_key - 1;
    return k;
  }
  if (bytes.empty()) return k;
  if (bytes.size() == 1) {
    // The codes key_press_bytes gives, with the text X11 gives their keys.
    struct Code { int byte; int key; const char* text; Qt::KeyboardModifiers modifiers; };
    static constexpr Code codes[] = {
        {KEY_BS, Qt::Key_Backspace, "\b", Qt::NoModifier},   {KEY_TAB, Qt::Key_Tab, "\t", Qt::NoModifier},
        {KEY_HOME, Qt::Key_Home, "", Qt::NoModifier},        {KEY_CLEAR, Qt::Key_Home, "", Qt::ShiftModifier},
        {KEY_ENTER, Qt::Key_Return, "\r", Qt::NoModifier},   {KEY_INSERT, Qt::Key_Insert, "", Qt::NoModifier},
        {KEY_PAGEUP, Qt::Key_PageUp, "", Qt::NoModifier},    {KEY_PAGEDOWN, Qt::Key_PageDown, "", Qt::NoModifier},
        {KEY_END, Qt::Key_End, "", Qt::NoModifier},          {KEY_ESC, Qt::Key_Escape, "\x1b", Qt::NoModifier},
        {KEY_RIGHT, Qt::Key_Right, "", Qt::NoModifier},      {KEY_LEFT, Qt::Key_Left, "", Qt::NoModifier},
        {KEY_UP, Qt::Key_Up, "", Qt::NoModifier},            {KEY_DOWN, Qt::Key_Down, "", Qt::NoModifier},
        {KEY_DELETE, Qt::Key_Delete, "\x7f", Qt::NoModifier},
    };
    const int b = static_cast<uint8_t>(bytes[0]);
    for (const Code& c : codes) {
      if (c.byte != b) continue;
      k.key = c.key;
      k.text = QString::fromLatin1(c.text);
      k.modifiers = c.modifiers;
      return k;
    }
    if (b < 0x20) return k;
  }
  k.text = from_cp932(bytes);
  if (k.text.isEmpty()) return k;
  // Qt names a character's key by its upper-case form (Key_A for "a", Key_Space for " ").
  k.key = k.text.at(0).toUpper().unicode();
  return k;
}

// --- the input method, keys and the mouse of the view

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

namespace {

bool g_key_states_as_x11 = false;

// The buttons that were down when the key of `e` was typed, as the display server's event says
// (X11's Button1Mask, Button2Mask, Button3Mask). Elsewhere than on X11 the native modifiers say
// nothing of the buttons: none.
Qt::MouseButtons buttons_down_at(const QKeyEvent* e) {
  static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  if (!x11 && !g_key_states_as_x11) return Qt::NoButton;
  const quint32 state = e->nativeModifiers();
  Qt::MouseButtons down;
  if (state & 0x100) down |= Qt::LeftButton;
  if (state & 0x200) down |= Qt::MiddleButton;
  if (state & 0x400) down |= Qt::RightButton;
  return down;
}

}  // namespace

void testing::read_key_states_as_x11(bool on) { g_key_states_as_x11 = on; }

void DesktopEnv::Impl::push_key(const KeyBytes& k) {
  if (k.function_key) env->push_function_key(k.function_key);
  env->push_key_bytes(k.bytes);
}

// The keys held back go into the stream once the press they wait for came, or once a key or
// another event of the pointer shows that it will not come here (see the top of this file).
void DesktopEnv::Impl::release_keys_after_press() {
  awaited = Qt::NoButton;
  if (after_press.empty()) return;
  const std::vector<KeyBytes> keys = std::move(after_press);
  after_press.clear();
  for (const KeyBytes& k : keys) push_key(k);
  feed_front_window();
}

void DesktopEnv::Impl::key_press(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) escape = true;
  KeyBytes k = key_press_bytes(e->key(), e->modifiers(), e->text());
  if (k.dropped) QApplication::beep();
  e->accept();
  const Qt::MouseButtons down = buttons_down_at(e);
  // A button awaited is up: its press went elsewhere.
  if ((awaited & ~down) != Qt::NoButton) release_keys_after_press();
  const Qt::MouseButtons unseen = down & ~QGuiApplication::mouseButtons();
  if (unseen != Qt::NoButton || !after_press.empty()) {
    awaited |= unseen;
    after_press.push_back(std::move(k));
    return;
  }
  push_key(k);
  feed_front_window();
}

void DesktopEnv::Impl::key_release(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) escape = false;
  if ((awaited & ~buttons_down_at(e)) != Qt::NoButton) release_keys_after_press();
}

void DesktopEnv::Impl::input_method(QInputMethodEvent* e) {
  KeyBytes k = committed_text_bytes(e->commitString());
  if (k.dropped) QApplication::beep();
  if (!after_press.empty()) {
    after_press.push_back(std::move(k));
  } else {
    env->push_key_bytes(k.bytes);
    feed_front_window();
  }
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
  const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
  // The pointer's events come again: the keys held back follow the press they waited for, and
  // come before anything else of the pointer (the press went elsewhere).
  if (!press) release_keys_after_press();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (button != 0) env->push_press(button, p.x(), p.y(), e->type() == QEvent::MouseButtonDblClick || second_press);
      break;
    case QEvent::MouseButtonRelease:
      if (button != 0) env->push_release(button, p.x(), p.y());
      break;
    default:
      env->push_move(p.x(), p.y());
      break;
  }
  if (press) release_keys_after_press();
  e->accept();
  // Under a window in front, the press is passed over at once: it must not wait in the stream
  // for the program once the window has closed.
  feed_front_window();
}

// Each key goes to the widget with the focus in the window in front, as a press and a release
// (a button acts on Space at its release), as long as the window is up: what a key that closes
// it leaves behind stays in the stream for the program.
void DesktopEnv::Impl::feed_front_window() {
  if (helper != nullptr) {
    feed_helper();
    return;
  }
  if (!front || feeding) return;
  feeding = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{feeding};
  while (front && front->isVisible()) {
    const std::optional<Env::WindowKey> k = env->take_key_for_window();
    if (!k) return;
    const KeyPress p = key_press_for_bytes(k->bytes, k->function_key);
    if (p.key == 0) continue;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      if (!front || !front->isVisible()) break;
      QWidget* target = front->focusWidget() != nullptr ? front->focusWidget() : front.data();
      QKeyEvent key(type, p.key, p.modifiers, p.text);
      QCoreApplication::sendEvent(target, &key);
    }
  }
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

bool DesktopEnv::escape_down() { return impl_->escape; }

// --- waits and the clock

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

void DesktopEnv::wait_for_window_events() {
  impl_->show_changes();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  impl_->show_changes();
}

int64_t DesktopEnv::ticks() { return impl_->clock.elapsed() / 10; }

void DesktopEnv::beep() { QApplication::beep(); }

}  // namespace plat
