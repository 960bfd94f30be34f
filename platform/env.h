// The platform seam. Everything of the window system that the libraries use goes through the
// one Env in force: the main window's drawing surface and its services, the key queue and the
// mouse, program events, the input method, message boxes and file dialogs, helper programs,
// the clock, sleeping and beeps.
//
// Two implementations: the desktop one (desktop.h, Qt) and the scripted one (scripted.h,
// tests). What both share (the surface, the key queue with its function-key strings, the
// mouse record, the queue of program events) lives here in Env itself; the implementations
// fill it and supply the virtual services.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "surface.h"

namespace plat {

// Key bytes that the platform puts into the key queue. Characters are CP932 bytes (both bytes
// of a two-byte character together); a function key Fn is its defined string, by default the
// two bytes 1, 100 + n. Ctrl or Alt with a letter gives nothing.
enum KeyCode : int {
  KEY_BS = 8,
  KEY_TAB = 9,        // Tab and Shift+Tab
  KEY_HOME = 11,
  KEY_CLEAR = 12,     // Shift+Home and Clear
  KEY_ENTER = 13,
  KEY_INSERT = 18,
  KEY_PAGEUP = 19,
  KEY_PAGEDOWN = 20,
  KEY_END = 21,
  KEY_ESC = 27,
  KEY_RIGHT = 28,
  KEY_LEFT = 29,
  KEY_UP = 30,
  KEY_DOWN = 31,
  KEY_DELETE = 127,
  KEY_FN_PREFIX = 1,
  KEY_FN_BASE = 100,  // the second byte of Fn's default string is KEY_FN_BASE + n
};

enum MouseButton : int { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };

struct MouseState {
  int x = 0, y = 0;  // drawing-area pixels
  int buttons = 0;   // MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE
  int dx = 0, dy = 0;  // movement since the previous reading
};

// Menu commands, close requests and timers: queued, delivered only when the caller asks.
struct ProgramEvent {
  enum Kind { Menu, Close, Timer, Other } kind = Other;
  std::string name;  // menu item name, timer name
};

// The main window's native menu bar. Captions are CP932; "&" before a letter marks its access
// key. Choosing an item posts the program event (Menu, item name); a separator is a plain line.
struct MenuItemDef {
  std::string name;
  std::string caption;
  bool separator = false;
};
struct MenuDef {
  std::string name;
  std::string caption;
  std::vector<MenuItemDef> items;
};

// A native modal form over the main window: a picture area of the given client size painted
// once by the caller, and one push button that closes it (as does the window's close box).
// The main window and its menu cannot be used while it is open.
struct FormButtonDef {
  std::string caption;      // CP932
  int x = 0, y = 0, w = 0, h = 0;  // pixels of the client area
  std::string font;         // system face name (CP932), see font_family_for
  int points = 9;
  // The button's procedure; the form closes when it returns true.
  std::function<bool()> on_press;
};
struct FormDef {
  std::string caption;        // CP932
  int width = 0, height = 0;  // client area, pixels; the form is centred on the main window
  FormButtonDef button;
};
// What a form's painter draws with: true colours (a form keeps no palette of its own; the
// caller mixes each colour when it draws), the face by its system name, sizes in points.
class FormCanvas {
 public:
  virtual ~FormCanvas() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void line(int x1, int y1, int x2, int y2, Rgb colour) = 0;  // both end points drawn
  // Text with its top-left corner at (x, y).
  virtual void text(int x, int y, std::string_view font_cp932, int points, Rgb colour,
                    std::string_view text_cp932) = 0;
};
using FormPainter = std::function<void(FormCanvas&)>;

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int weekday = 0;  // 0 Sunday .. 6 Saturday
};

// Message boxes. The text is CP932 with lines separated by CR; the caption is CP932.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Stop, Question, Exclamation, Information };
enum Answer : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7 };

struct FileDialogRequest {
  bool save = false;
  std::string title;         // CP932
  std::string filter;        // "CSV ファイル (*.csv)|*.csv|すべて (*.*)|*.*" (CP932), any letter case matches
  std::string initial_dir;   // CP932 path, may be empty
  std::string initial_name;  // CP932
  bool overwrite_prompt = true;
};

// Input-method modes as the field editor passes them: 0 re-enable, 1 on, 2 off, 3 disabled,
// 4 hiragana, 5 full-width katakana, 6 half-width katakana.
enum ImeMode : int { IME_ENABLE = 0, IME_ON = 1, IME_OFF = 2, IME_DISABLE = 3, IME_HIRAGANA = 4,
                     IME_KATAKANA = 5, IME_HALF_KATAKANA = 6 };

class Env {
 public:
  Env();
  virtual ~Env();

  // --- the main window's drawing surface and window services
  Surface& surface() { return surface_; }
  // Makes what was drawn visible (desktop: schedules a repaint of the changed area).
  virtual void flush() {}
  // The main window: maximise; outer size and drawing-area size in pixels; resize so that the
  // drawing area is w x h keeping the position; the window caption (CP932).
  virtual void maximize_window() = 0;
  virtual void outer_size(int& w, int& h) = 0;
  virtual void drawing_area_size(int& w, int& h) = 0;
  virtual void resize_drawing_area(int w, int h) = 0;
  virtual void set_window_title(std::string_view cp932) = 0;
  // Shows the main window (it starts hidden). Its outer rectangle on the screen; false where
  // the display server does not tell windows where they are (the caller then centres).
  virtual void show_main_window() = 0;
  // A picture of the main window as the user sees it (the desktop's with its menu bar) as a
  // PNG file, for a person to look at; false when it cannot be written.
  virtual bool save_window_png(const std::string& path) = 0;
  virtual bool window_rect(int& x, int& y, int& w, int& h) = 0;
  // The main window's mapping mode and logical screen, read by the screen library at start-up.
  // Our windows report mapping mode 1 (so the settings choose the cell size and the font) and
  // a logical screen of 80 x 24 cells of an 8 x 16 font: 640 x 384 pixels.
  int mapping_mode() const { return 1; }
  void logical_screen(int& w, int& h) const { w = 640; h = 384; }

  // --- keys
  // The next byte of the key queue, or -1 when it is empty. Never waits.
  int read_key();
  bool key_pending() const { return !keys_.empty(); }
  // Defines function key n (1 to 12) as a key string of up to 15 bytes.
  void define_function_key(int n, std::string_view bytes);
  const std::string& function_key(int n) const;
  // Physical state of the Escape key.
  virtual bool escape_down() = 0;

  // --- mouse: position, buttons, and movement since the previous reading. A press is latched:
  // one let go before anyone looked (a tap on a touchpad, a click over a remote desktop, both
  // inside one 10 ms poll) is still reported as held by every reading until the code next
  // sleeps after having seen it, so a loop that polls the buttons never misses a short click.
  MouseState read_mouse();
  MouseState peek_mouse() const;

  // --- program events (menu commands, close requests, timers)
  bool program_event_pending() const { return !program_events_.empty(); }
  std::optional<ProgramEvent> take_program_event();
  void post_program_event(ProgramEvent e) { program_events_.push_back(std::move(e)); }

  // --- the main window's menu bar (see MenuDef). Whole menus are greyed or enabled by name;
  // the whole bar is made unusable while a modal dialog of the screen library is current.
  virtual void set_menu_bar(const std::vector<MenuDef>& menus) { menus_ = menus; }
  virtual void enable_menu(std::string_view name, bool enabled);
  bool menu_enabled(std::string_view name) const;
  virtual void set_menu_bar_usable(bool usable) { menu_bar_usable_ = usable; }
  bool menu_bar_usable() const { return menu_bar_usable_; }
  const std::vector<MenuDef>& menus() const { return menus_; }
  // The menu that holds an item, nullptr when no menu does.
  const MenuDef* menu_of_item(std::string_view item) const;

  // --- native forms (see FormDef): shows the form modally and returns when it is closed.
  virtual void show_modal_form(const FormDef& form, const FormPainter& paint) = 0;

  // --- input method: mode per field, the cursor it follows (pixels), hidden text for passwords
  virtual void set_ime_mode(int mode) { ime_mode_ = mode; }
  int ime_mode() const { return ime_mode_; }
  virtual void set_ime_cursor(int x, int y, int height) { ime_x_ = x; ime_y_ = y; ime_h_ = height; }
  virtual void set_password_input(bool on) { password_input_ = on; }

  // --- time
  virtual LocalTime now() = 0;
  // Sleeps n steps of 10 ms; meanwhile the windows repaint and keys and the mouse are taken
  // into their queues, but no program event is run.
  virtual void sleep10(int n) = 0;
  // A monotonic count of 10 ms steps.
  virtual int64_t ticks() = 0;
  virtual void beep() = 0;

  // --- boxes and dialogs
  virtual int message_box(std::string_view text, Buttons buttons, Icon icon,
                          std::string_view caption) = 0;
  // The chosen path (CP932), or nothing when the dialog was cancelled.
  [[nodiscard]] virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;

  // --- processes
  // Starts the program at its full path with an argument vector and waits until it ends while
  // the windows keep repainting. Keys and presses given to the main window meanwhile are
  // dropped (they were meant for a window that was not in front); menu commands and close
  // requests still wait in the program-event queue. The exit code, or -1 when it could not start
  // (or was killed, or the path is not a full one: nothing is looked up on PATH). Path and arguments are CP932; the desktop hands them to the system as
  // UTF-8, so our helper programs read their argv back through from_utf8.
  [[nodiscard]] virtual int run_and_wait(const std::string& program, const std::vector<std::string>& args) = 0;
  // Opens a file with the program the desktop associates with its type (xdg-open).
  [[nodiscard]] virtual bool open_document(const std::string& path, bool wait) = 0;

 protected:
  // Implementations feed the queues through these.
  void push_key_bytes(std::string_view bytes);
  void push_function_key(int n);
  void set_mouse(int x, int y, int buttons);
  // While a helper program runs: keys and button presses of the main window are dropped.
  void set_input_blocked(bool blocked);
  bool input_blocked_ = false;
  std::vector<MenuDef> menus_;
  std::vector<std::string> greyed_menus_;
  bool menu_bar_usable_ = true;
  // Called by sleep10 before it waits: latched presses that a reading has seen are let go.
  void release_seen_presses();
  // Called when read_key or take_program_event finds its queue empty, and at every reading of
  // the mouse: the scripted platform counts such polls so that a loop spinning without ever
  // sleeping fails instead of hanging.
  virtual void idle_poll() {}

  Surface surface_;
  std::deque<uint8_t> keys_;
  std::string fkeys_[13];
  MouseState mouse_;
  int latched_buttons_ = 0;                   // pressed, and not yet let go by a sleep after a reading
  mutable int seen_latched_buttons_ = 0;      // of those, the ones a reading has reported
  int last_mouse_x_ = 0, last_mouse_y_ = 0;
  std::deque<ProgramEvent> program_events_;
  int ime_mode_ = IME_ENABLE;
  int ime_x_ = 0, ime_y_ = 0, ime_h_ = 16;
  bool password_input_ = false;
};

// The Env in force. set_env does not take ownership.
Env& env();
void set_env(Env* e);
bool has_env();

// Short forms used all over the code.
inline int msgbox(std::string_view text, Buttons b, Icon i, std::string_view caption) {
  return env().message_box(text, b, i, caption);
}

// Switches off the ending of the program by the terminal's interrupt key (Ctrl+C).
void ignore_break_key();

// The single-instance lock of this user for a program name: true when this process holds it
// now (released when the process ends, also by a crash).
[[nodiscard]] bool acquire_single_instance(const std::string& name);

namespace testing {
// Gives up the lock as the end of the holding process would (a test runs the program more
// than once in one process).
void release_single_instance(const std::string& name);
}  // namespace testing

}  // namespace plat
