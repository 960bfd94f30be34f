// The inside of the desktop platform (desktop.h), shared by its files, one a service: the window
// and its painting (desktop.cpp), the menu bar (desktop_menus.cpp), boxes, dialogs and forms
// (desktop_dialogs.cpp), keys, the input method, the mouse, waits and the clock
// (desktop_input.cpp), helper programs (desktop_programs.cpp), the end signals
// (desktop_signals.cpp) and the programs' start-up (desktop_start.cpp). Only those include it.
#pragma once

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

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/desktop.h"

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace plat {

// Loads the Japanese translations of Qt's own texts (its buttons and dialogs), once; needs the
// application object.
void install_japanese_translations();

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
  std::unique_ptr<QSocketNotifier> end_notifier;       // the pipe of the end signals
  std::unique_ptr<QObject> end_closer;                 // closes the windows shown after one
  // The window in front of the main window while it is up (see run_in_front), and whether it is
  // being given keys right now.
  QPointer<QDialog> front;
  bool feeding = false;

  explicit Impl(DesktopEnv* e) : env(e) {
    clock.start();
    watch_end_signals();
  }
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
  // Handlers of the view's events.
  void key_press(QKeyEvent* e);
  void input_method(QInputMethodEvent* e);
  QVariant input_method_query(Qt::InputMethodQuery q) const;
  void mouse(QMouseEvent* e);
  void paint(QWidget* w, QPaintEvent* e);
  void resized(QSize s);
  int wait_for(QProcess& p);
  void wait_until_exposed();
  // The menu bar usable or not, the menus greyed by name staying greyed (desktop_menus.cpp).
  void show_menu_bar(bool usable);
  // Shows dlg in front of the main window and returns once it is finished (desktop_dialogs.cpp).
  void run_in_front(QDialog& dlg);
  // Gives the window in front the keys the input stream holds for it, in their order
  // (desktop_input.cpp).
  void feed_front_window();
};

}  // namespace plat
