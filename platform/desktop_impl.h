// The inside of the desktop platform (desktop.h), shared by its files, one a service: the window
// and its painting (desktop.cpp), the menu bar (desktop_menus.cpp), boxes, dialogs and forms
// (desktop_dialogs.cpp), keys, the input method, the mouse, waits and the clock
// (desktop_input.cpp), helper programs (desktop_programs.cpp), the end signals
// (desktop_signals.cpp), the programs' start-up (desktop_start.cpp), a helper's side of being
// started by another of our programs (desktop_starter.cpp) and the window manager's marks of
// windows in front (desktop_x11.cpp). Only those include it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/qtkeys.h"

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace plat {

// Loads the Japanese translations of Qt's own texts (its buttons and dialogs), once; needs the
// application object.
void install_japanese_translations();

// The window manager's marks of a window in front (desktop_x11.cpp), given before the window is
// first shown: transient for the X window `owner` (0: none), modal. The X window id of a widget's
// window as text, "" where the display is not X11.
void hint_window_manager(QWidget* w, unsigned long long owner, bool modal);
std::string x11_window_id(QWidget* w);
bool x11_display();
// Asks the window manager to make the window of another program that stands in front of `owner`
// (marked transient for it: a helper's) the active window; false when none is up or the display
// is not X11.
bool activate_window_in_front(QWidget* owner);
// Drops the window system's button presses on the window (and the widgets inside it) whenever
// `active` answers true, before Qt handles them: Qt would activate the window they land on
// (desktop_x11.cpp). Installed while the object lives; nothing where the display is not X11.
std::unique_ptr<QAbstractNativeEventFilter> press_filter(QWidget* window, std::function<bool()> active);

// The keys a program of ours hands over to the helper program it started, on the helper's
// standard input (desktop_programs.cpp writes them, desktop_starter.cpp reads them), records of:
//   'K' n b1 .. bn   one whole key as the starter's input stream held it, n bytes (1 to 15); a
//                    function key Fn as its default string, the two bytes 1, 100 + n
//   'O'              the starter's window has the keyboard again: what is typed now reaches it,
//                    and it hands the keys on
//   'Y'              the starter's window no longer has the keyboard: what is typed from now on
//                    reaches the helper's own windows
// The helper starts as after 'O'. The variables that tell a helper so, read and removed at its
// start: VARNEL_HANDED_KEYS (1: the standard input carries these records) and
// VARNEL_OWNER_WINDOW (the X window id of the starter's main window).
inline constexpr char HANDED_KEY = 'K';
inline constexpr char STARTER_HAS_KEYBOARD = 'O';
inline constexpr char HELPER_HAS_KEYBOARD = 'Y';
inline constexpr const char* HANDED_KEYS_VARIABLE = "VARNEL_HANDED_KEYS";
inline constexpr const char* OWNER_WINDOW_VARIABLE = "VARNEL_OWNER_WINDOW";

// A CP932 text as Qt's.
inline QString from_cp932(std::string_view s) { return QString::fromStdString(to_utf8(s)); }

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
  QProcess* helper = nullptr;                          // the program run_and_wait waits for
  bool helper_takes_keys = false;                      // it is ours: the keys are handed over
  std::unique_ptr<QSocketNotifier> end_notifier;       // the pipe of the end signals
  std::unique_ptr<QObject> end_closer;                 // closes the windows shown after one
  // The window in front of the main window while it is up (see run_in_front), and whether it is
  // being given keys right now.
  QPointer<QDialog> front;
  bool feeding = false;
  // A box or a helper's window is up in front of the main window. A box the program has closed
  // is no longer up although its run has not returned yet: a press on the main window given
  // after the answer is the main window's.
  bool window_in_front() const { return (front && front->isVisible()) || helper != nullptr; }
  // Drops the presses on the main window while a window in front (a box, a helper) is up, and
  // gives the main window what the display server gave a window of ours Qt has destroyed.
  std::unique_ptr<QAbstractNativeEventFilter> presses_in_front;
  // Gives the main window the keys and the pointer's events that reach a hidden window of ours
  // (desktop.cpp).
  std::unique_ptr<QObject> hidden_window_input;
  // The press it gives the main window now is the second of a double click.
  bool second_press = false;

  // Both in desktop_starter.cpp, where the starter's part is whole.
  explicit Impl(DesktopEnv* e);
  ~Impl();
  // An end signal (signals.h), when it comes: (End) in the stream, the helper program asked to
  // end, every window of the program but the main window closed as its close box would, and so
  // every one shown later.
  void watch_end_signals();
  void end_signal_arrived();
  void ensure_window();
  QRect sync();
  void show_changes();
  bool ime_enabled() const {
    return !env->password_input_ && env->ime_mode_ != IME_OFF && env->ime_mode_ != IME_DISABLE;
  }
  void apply_ime();
  QFont overlay_font() const;
  void update_overlay();
  // Keys typed after a press that the window manager still holds back, in their order, and the
  // buttons whose presses they wait for (desktop_input.cpp).
  std::vector<KeyBytes> after_press;
  Qt::MouseButtons awaited;
  // Handlers of the view's events.
  void key_press(QKeyEvent* e);
  void key_release(QKeyEvent* e);
  void push_key(const KeyBytes& k);
  // Puts the keys held back into the stream.
  void release_keys_after_press();
  void input_method(QInputMethodEvent* e);
  QVariant input_method_query(Qt::InputMethodQuery q) const;
  void mouse(QMouseEvent* e);
  void paint(QWidget* w, QPaintEvent* e);
  void resized(QSize s);
  int wait_for(QProcess& p, bool ours);
  void wait_until_exposed();
  // The menu bar usable or not, the menus greyed by name staying greyed (desktop_menus.cpp).
  void show_menu_bar(bool usable);
  // Shows dlg in front of the main window and returns once it is finished (desktop_dialogs.cpp).
  void run_in_front(QDialog& dlg);
  // Gives the window in front the keys the input stream holds for it, in their order
  // (desktop_input.cpp); while a helper program of ours runs, hands them over to it.
  void feed_front_window();
  // Hands the keys of the stream over to the helper program (desktop_programs.cpp).
  void feed_helper();
  // Tells the helper program whether the main window has the keyboard.
  void tell_helper_keyboard(bool main_has_it);

  // --- as a helper program started by another of ours (desktop_starter.cpp)
  struct Starter;
  std::unique_ptr<Starter> starter;
  void serve_starter();
  // The keys handed over given to the window that has the keyboard (or would have it), then
  // the keys the window system gave our windows meanwhile.
  void feed_own_windows();
};

}  // namespace plat
