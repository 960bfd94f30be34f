// The desktop platform (Qt 6): the main window shows the drawing surface through its palette,
// turns keys, the input method and the mouse into the queues of Env, and shows message boxes
// and file dialogs with Japanese button texts.
#pragma once

#include <functional>
#include <memory>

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
  bool open_document(const std::string& path, bool wait) override;

  struct Impl;

 protected:
  void block_for_input(uint64_t since, int timeout_ms) override;
  void input_arrived() override;

 private:
  std::unique_ptr<Impl> impl_;
};

// Held while a program makes its application object: where the desktop cannot be reached (no
// display session, a display that does not answer, no way to draw), the program ends with exit
// code 1 and a line in words on its error output, instead of Qt's abort.
class DesktopStart {
 public:
  explicit DesktopStart(const char* program);
  ~DesktopStart();
  DesktopStart(const DesktopStart&) = delete;
  DesktopStart& operator=(const DesktopStart&) = delete;
};

// Runs a program of the main window's kind: the application object, a DesktopEnv in force, and
// the body under run_program (the run-time error box at the top). The body's exit code.
int run_on_desktop(int argc, char** argv, const std::function<int()>& body);

// For the side programs (VMRPR, VmrClDlg), whose windows are ordinary Qt widgets: an Env that
// has no drawing window of its own but shows boxes and dialogs, runs programs and keeps time.
// Loads the Japanese translations of Qt's own texts once.
void install_japanese_translations();

// The title to give a window or a box for its caption. The window system shows the program's
// name in place of an empty title, so an empty caption is given as one blank: it shows empty.
QString window_caption(const QString& caption);

}  // namespace plat
