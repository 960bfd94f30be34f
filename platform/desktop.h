// The desktop platform (Qt 6): the main window shows the drawing surface through its palette,
// turns keys, the input method and the mouse into the queues of Env, and shows message boxes
// and file dialogs with Japanese button texts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "env.h"

class QWidget;
class QMainWindow;
class QString;

namespace plat {

class DesktopEnv : public Env {
 public:
  // Needs a QApplication. Creates the main window (not shown yet).
  DesktopEnv();
  ~DesktopEnv() override;

  QMainWindow* main_window();
  // The widget that shows the surface (the main window's central widget).
  QWidget* view();
  void show();
  // Run as a helper program that another of the system's programs started (run_and_wait): the
  // windows shown from now on stand in front of the starter's main window, and the keys the
  // starter hands over reach them. Nothing where the program was started otherwise.
  void serve_starter();

  void flush() override;
  void maximize_window() override;
  void outer_size(int& w, int& h) override;
  void drawing_area_size(int& w, int& h) override;
  void resize_drawing_area(int w, int h) override;
  void set_window_title(std::string_view cp932) override;
  void show_main_window() override { show(); }
  bool save_window_png(const std::string& path) override;
  bool window_rect(int& x, int& y, int& w, int& h) override;
  void set_menu_bar(const std::vector<MenuDef>& menus) override;
  void enable_menu(std::string_view name, bool enabled) override;
  void set_menu_bar_usable(bool usable) override;
  void show_modal_form(const FormDef& form, const FormPainter& paint) override;
  bool escape_down() override;
  void set_ime_mode(int mode) override;
  void set_ime_cursor(int x, int y, int height) override;
  void set_password_input(bool on) override;
  LocalTime now() override;
  void sleep10(int n) override;
  void wait_for_window_events() override;
  int64_t ticks() override;
  void beep() override;
  int message_box(std::string_view text, Buttons buttons, Icon icon,
                  std::string_view caption) override;
  std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
  int run_and_wait(const std::string& program, const std::vector<std::string>& args) override;
  bool open_document(const std::string& path, bool wait, PathKind kind = PathKind::Program) override;

  struct Impl;

 protected:
  void block_for_input(uint64_t since, int timeout_ms) override;
  void input_arrived() override;

 private:
  std::unique_ptr<Impl> impl_;
};

// A program of the system as its main function hands it to the desktop start-up.
struct DesktopProgram {
  // The program's name or path: its last part names the program in the line said where no
  // desktop answers.
  std::string name;
  // The program's work, run under run_program (the run-time error box at the top); its exit code.
  std::function<int()> body;
  // The program's own end, run after body by every end of it (its own, an end signal, a
  // run-time error); none where body holds the program's ends itself.
  std::function<void()> at_end;
};

// The start-up of every program of the system, in this order: the end signals caught, the
// runtime folder provided, the application object made (where no desktop answers: a line in
// words on the error output and exit code 1, instead of Qt's abort), Qt's own texts in
// Japanese, a DesktopEnv in force, body, at_end, the Env taken away. An application object
// already there (a test's) is used as it stands, the signals and the runtime folder left alone;
// so is an Env in force. argc and argv are main's: Qt takes its own options out of them before
// body runs. The exit code of run_program.
int run_desktop_program(int& argc, char** argv, const DesktopProgram& program);

// The arguments after the program's name joined by single blanks, as the three programs read
// their command line (a path with blanks may come split by a shell); the bytes as given (UTF-8 on a
// Linux desktop), not yet CP932.
std::string joined_arguments(int argc, char** argv);

// A main window of a helper program that another of ours started (run_and_wait): given, before
// it is first shown, the type of a dialog with the title-bar buttons of a main window, so that it
// is marked transient for the starter's main window and stands in front of it (a window of
// Qt's main type would lose the mark when shown). Nothing where the program was started
// otherwise (by a user).
void keep_in_front_of_starter(QWidget* window);

// The title to give a window or a box for its caption. The window system shows the program's
// name in place of an empty title, so an empty caption is given as one blank: it shows empty.
QString window_caption(const QString& caption);

namespace testing {
// Reads the native modifiers of key events as X11's state, the buttons down included, on any
// platform (the tests of keys typed after a click the window manager holds run offscreen).
void read_key_states_as_x11(bool on);
}  // namespace testing

}  // namespace plat
