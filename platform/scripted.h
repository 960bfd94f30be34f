// The scripted platform for tests: a virtual clock in 10 ms ticks, scripted keys, mouse moves
// and presses and program events (each at a tick, or at once), scripted answers to message
// boxes and file dialogs (every box shown is logged), fake helper programs, and a guard: a
// test fails (ScriptExhausted is thrown) when the code keeps polling long after its script is
// used up, or waits for a key that will never come.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "env.h"
#include "formcanvas.h"

namespace plat {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BoxShown {
  std::string text;     // CP932, lines separated by CR
  std::string caption;  // CP932
  Buttons buttons;
  Icon icon;
  int answer;
};

class ScriptedEnv : public Env {
 public:
  // A drawing area of w x h pixels (the maximised size is max_w x max_h, outer frame adds
  // frame_w x frame_h).
  explicit ScriptedEnv(int w = 1024, int h = 720);
  ~ScriptedEnv() override;

  // --- script. "at" runs the action when the virtual clock reaches the tick (0 = at once).
  void at(int64_t tick, std::function<void()> action);
  void keys(std::string_view cp932_bytes);   // queued now
  void keys_utf8(std::string_view utf8);     // converted to CP932, queued now
  void fkey(int n);                          // function key Fn, queued now
  // The pointer moves; the buttons held change (each change a press or a release, at the
  // pointer); a click presses now and lets go after 2 ticks.
  void mouse_move(int x, int y);
  void mouse_buttons(int buttons);
  void click(int x, int y, int button = MOUSE_LEFT);
  // Two left clicks that the window system takes for a double click, both given now.
  void double_click(int x, int y);
  // The window manager gives the drawing area a new size.
  void window_manager_resize(int w, int h);
  void program_event(ProgramEvent e) { post_program_event(std::move(e)); }
  // The user chooses a menu item: posted as (Menu, item) only when the item is on the bar, its
  // menu is not greyed, the bar is usable and no modal form or helper program is up; true when
  // posted.
  bool choose_menu(std::string_view item);
  // The user clicks the main window's close box: (Close) is posted unless a modal form or a
  // helper program is up.
  bool close_main_window();
  void set_escape(bool down) { escape_ = down; }

  // Answers for the next boxes, in order; with none left a box is answered by its first
  // button (OK / Yes) and the test can still look at it in `boxes`.
  void answer_boxes(std::vector<int> answers);
  // From now on a box with no answer left is answered with the keyboard, as on the desktop: it
  // is up only `ticks` after it was asked for (the clock runs and the script goes on meanwhile,
  // as on a machine slow to show it), then takes the keys of the input stream in their order,
  // those typed before it was up first (see Env::take_key_for_window). Return and Space answer
  // with the button that has the focus (the first when the box comes up), Escape with the way
  // out (Cancel, else No, else OK); Tab and Right move the focus to the next button, Left to
  // the one before; other keys change nothing.
  void boxes_take_keys(int ticks) { box_arrival_ = ticks; }
  std::vector<BoxShown> boxes;
  // Answers for the next file dialogs, in order (nullopt = cancelled).
  void answer_file_dialogs(std::vector<std::optional<std::string>> answers);
  // The same, each path as the system names it (UTF-8), as the desktop's dialog has it: one that
  // CP932 cannot hold (chosen_path) is refused as the desktop refuses it, with its box (logged in
  // `boxes`, with CP932's form of the text: the characters it names are left out of it, their
  // codes stay; answered as any box), and the same dialog takes the next answer.
  void answer_file_dialogs_utf8(std::vector<std::optional<std::string>> system_paths);
  std::vector<FileDialogRequest> file_dialogs;

  // A fake helper program: called with the arguments when `program` (a full path, or a file
  // name matched against the last path component of the full path started) is started;
  // returns its exit code. As on the desktop, a path that is not a full one starts nothing
  // (-1), but is still logged in `started`.
  using FakeProgram = std::function<int(const std::vector<std::string>& args)>;
  void fake_program(const std::string& program, FakeProgram fn);
  std::vector<std::vector<std::string>> started;  // program then its arguments
  // The keys handed over to the helper programs, as the desktop hands them over: those in the
  // stream when a helper starts and those given while it runs, each whole key a string.
  std::vector<std::string> handed_keys;
  // The documents handed to the desktop (as the system names them) and whether it was waited for.
  std::vector<std::pair<std::string, bool>> documents_opened;
  bool document_opener = true;  // false: no program opens documents (open_document fails)

  // The guard: once the script holds nothing more that the code takes (no pending "at"
  // actions, and no keys or program events read since; a button held down with no release
  // to come does not count), this many further ticks of polling fail the test.
  void set_idle_limit(int64_t ticks) { idle_limit_ = ticks; }
  // sleep10 lets the real time it names pass, as the desktop's does, and moves the virtual clock
  // by the real time it took (the script does not go on during it): for copies of the program
  // that wait for each other's locks, which a wait of the virtual clock would give up on at once.
  void set_real_time_sleeps(bool on) { real_time_sleeps_ = on; }

  // The open modal form (see FormDef): closed by its button or its close box; the picture of
  // the last form shown stays for the tests.
  void press_form_button() { form_pressed_ = true; }
  void close_form() { form_closing_ = true; }
  bool form_open = false;
  std::vector<std::string> forms_shown;  // captions, CP932
  std::unique_ptr<FormImage> last_form;

  int beeps = 0;
  LocalTime clock_start{2026, 12, 14, 9, 0, 0, 1};

  // --- Env
  void maximize_window() override;
  void outer_size(int& w, int& h) override;
  void drawing_area_size(int& w, int& h) override;
  void resize_drawing_area(int w, int h) override;
  void set_window_title(std::string_view cp932) override { title = std::string(cp932); }
  void show_main_window() override { window_shown = true; }
  bool save_window_png(const std::string& path) override;
  bool window_rect(int& x, int& y, int& w, int& h) override;
  void show_modal_form(const FormDef& form, const FormPainter& paint) override;
  bool escape_down() override { return escape_; }
  LocalTime now() override;
  void sleep10(int n) override;
  int64_t ticks() override { return tick_; }
  void beep() override { ++beeps; }
  int message_box(std::string_view text, Buttons buttons, Icon icon,
                  std::string_view caption) override;
  std::optional<std::string> file_dialog(const FileDialogRequest& request) override;
  int run_and_wait(const std::string& program, const std::vector<std::string>& args) override;
  bool open_document(const std::string& path, bool wait, PathKind kind = PathKind::Program) override;

  std::string title;
  bool window_shown = false;
  // Where the main window stands on the screen; positions_known false acts as a display server
  // that does not tell.
  int window_x = 100, window_y = 80;
  bool positions_known = true;
  int max_w = 1024, max_h = 720;    // drawing area when maximised
  int frame_w = 8, frame_h = 26;    // outer size minus drawing area
  bool maximized = false;

  // Advances the virtual clock by one tick, running due actions (and checking the guard).
  void tick();

 protected:
  // A look at the input stream that took nothing; a million of them in a row without a tick of
  // the clock is a loop that never waits: ScriptExhausted.
  void idle_poll() override;
  // Runs the clock until something arrives (or the time is up).
  void block_for_input(uint64_t since, int timeout_ms) override;

 private:
  bool script_moving();
  void count_idle();
  int answer_with_keys(Buttons buttons);
  int box_arrival_ = -1;  // -1: boxes without an answer take the first button
  uint64_t seen_taken_ = 0;
  int pointer_x_ = 0, pointer_y_ = 0, buttons_ = 0;  // as the user holds them
  int64_t spins_ = 0;
  int64_t tick_ = 0;
  int64_t idle_ticks_ = 0;
  int64_t idle_limit_ = 6000;
  bool real_time_sleeps_ = false;
  int64_t real_ms_ = 0;  // real time slept and not yet counted as a tick
  std::multimap<int64_t, std::function<void()>> actions_;
  std::vector<int> box_answers_;
  struct DialogAnswer {
    std::optional<std::string> path;
    bool system = false;  // UTF-8, as the system names it
  };
  std::vector<DialogAnswer> dialog_answers_;
  std::map<std::string, FakeProgram> programs_;
  bool escape_ = false;
  bool form_closing_ = false;
  bool form_pressed_ = false;
  bool helper_running_ = false;  // a fake helper program runs (run_and_wait)
};

}  // namespace plat
