// The platform seam. Everything of the window system that the libraries use goes through the
// one Env in force: the main window's drawing surface and its services, the key queue and the
// mouse, program events, the input method, message boxes and file dialogs, helper programs,
// the clock, sleeping and beeps.
//
// Two implementations: the desktop one (desktop.h, Qt) and the scripted one (scripted.h,
// tests). What both share (the surface, the function-key strings, the one input stream with the
// pointer as the code has seen it) lives here in Env itself; the implementations fill it and
// supply the virtual services.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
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
  bool double_click = false;  // the last press taken was the second press of a double click
};

// Menu commands, close requests and timers: they wait in the input stream, in their place among
// keys and clicks, and are run only when the caller's loop takes them. End is the system's
// request to end (an end signal, signals.h): it stands before everything else, and the program
// ends through its own end when its loop takes it.
struct ProgramEvent {
  enum Kind { Menu, Close, Timer, Other, End } kind = Other;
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
  std::string initial_dir;   // CP932, as the system names the folder (PathKind::Chosen), may be empty
  std::string initial_name;  // CP932
  bool overwrite_prompt = true;
};

// The text of the box with which a file dialog refuses a path that chosen_path does not take:
// which part holds the characters CP932 lacks (the file's name, a folder's or both) and the
// characters themselves, each as it looks and as its code (U+D55C), each once and at most eight.
// UTF-8 with lines separated by CR, since CP932 cannot carry the characters it names.
std::string refused_name_text(std::string_view system_path);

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

  // --- the input stream. Everything the user and the window system give the program waits in
  // one stream, in the order it arrived: key bytes, button presses and releases, pointer moves,
  // menu commands and close requests. The code takes it from the front, so a key typed after a
  // click is read after the click, however late the code looks. Nothing in it is dropped but
  // what a caller chooses to pass over.
  //
  // The pointer as the code sees it (peek_mouse) is where the inputs taken so far left it: the
  // left button is down from the taking of its press to the taking of its release. A press is
  // taken only from the front (take_press); its release and the moves around it are taken by the
  // code that follows the pointer (follow_pointer), which passes over the keys and program events
  // standing before them and leaves them in order. The right and middle buttons act at their
  // press only: their releases are not kept.
  //
  // Blocks until an input arrives that was not in the stream when the wait began, or the
  // drawing area takes a new size, or timeout_ms passes (-1: no limit); the windows repaint
  // meanwhile. Nothing polls: a waiting program costs nothing and answers at once.
  // An end signal that arrived before the wait ends it at once (see note_end_signal).
  void wait_for_input(int timeout_ms) {
    const uint64_t since = arrivals_;
    note_end_signal();
    block_for_input(since, timeout_ms);
  }

  // --- keys
  // The next key byte when a key stands at the front of the stream (pointer moves before it are
  // taken along), or -1. Never waits.
  int read_key();
  // A key byte waits somewhere in the stream.
  bool key_pending() const;
  // Defines function key n (1 to 12) as a key string of up to 15 bytes.
  void define_function_key(int n, std::string_view bytes);
  const std::string& function_key(int n) const;
  // Physical state of the Escape key.
  virtual bool escape_down() = 0;

  // --- mouse
  // The pointer as the inputs taken so far left it; while no button is down, the moves at the
  // front of the stream are taken first (a pointer that only hovers has no order to keep).
  MouseState peek_mouse();
  // Takes the press at the front of the stream: its button (MOUSE_LEFT, MOUSE_RIGHT or
  // MOUSE_MIDDLE), or 0 when the front holds something else. A release that ends no press the
  // code has seen is passed over on the way.
  int take_press();
  // Takes the moves and releases that come before the next left press, passing over keys and
  // program events (which keep their place), and stops once the left button is up again.
  void follow_pointer();
  // follow_pointer, then the pointer with its movement since the previous read_mouse.
  MouseState read_mouse();

  // --- a window in front of the main window (a message box, a file dialog, a native form): from
  // the moment it is up until it closes, it takes the keys of the stream, from the front and in
  // their order, as if they had been typed to it; keys typed ahead of it (while it was being
  // opened, while the program was busy) are so answered by it exactly as keys typed afterwards,
  // and what it leaves when it closes stays for the program. Program events keep their place;
  // presses and moves given to the main window meanwhile are passed over, as a window under a
  // modal one takes no clicks.
  struct WindowKey {
    std::string bytes;     // a function key's string, a two-byte character, or one byte
    int function_key = 0;  // 1 to 12 when the bytes are that function key's string
  };
  // Takes the next whole key for the window in front, or nothing when the stream holds none
  // (a key whose second byte has not arrived yet stays where it is).
  std::optional<WindowKey> take_key_for_window();

  // --- program events (menu commands, close requests, timers), in the same stream
  // A program event stands at the front of the stream (pointer moves before it aside).
  bool program_event_pending() const;
  // Takes the program event at the front, or nothing when something else stands there.
  std::optional<ProgramEvent> take_program_event();
  void post_program_event(ProgramEvent e);
  // Once an end signal has arrived (signals.h): puts (End) at the front of the stream, once, and
  // ends the wait under way. The implementations call it where they wait for the user, and
  // wait_for_input before it waits.
  void note_end_signal();

  // --- the drawing area's size changed (the window manager maximised or resized the window):
  // true once per change; the screen library then paints what the new size uncovered.
  bool take_area_change();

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
  // Pauses for n steps of 10 ms; meanwhile the windows repaint and what the user gives is taken
  // into the input stream, but no program event is run.
  virtual void sleep10(int n) = 0;
  // Waits for what the desktop has for a program's own windows (a helper program's preview): on
  // the desktop until something arrives (a key, a click, a repaint, a timer), so a window left
  // open costs no processor time; elsewhere two steps of the clock.
  virtual void wait_for_window_events() { sleep10(2); }
  // A monotonic count of 10 ms steps.
  virtual int64_t ticks() = 0;
  virtual void beep() = 0;

  // --- boxes and dialogs
  virtual int message_box(std::string_view text, Buttons buttons, Icon icon,
                          std::string_view caption) = 0;
  // The chosen path (CP932, PathKind::Chosen: only "/" separates folders), or nothing when the
  // dialog was cancelled. A path CP932 cannot hold (chosen_path) is never given: the dialog
  // refuses it with a box (refused_name_text, captioned with the dialog's title, stop icon) and
  // stays open for another name or a cancel, as it does for any name it cannot take.
  [[nodiscard]] virtual std::optional<std::string> file_dialog(const FileDialogRequest& request) = 0;

  // --- processes
  // Starts one of the system's helper programs at its full path with an argument vector and
  // waits until it ends while the windows keep repainting. The helper is in front of the main
  // window as a box is: the keys of the stream (those typed ahead of it, after the input that
  // started it, and those given to the main window while it runs) are handed over to it in
  // their order and never come back to the program, presses and moves given to the main window
  // are dropped, its menu bar and close box do nothing. Program events already in the stream
  // keep their place. The helper ends when this program ends, however it ends. The exit code,
  // or -1 when it could not start (or was killed, or the path is not a full one: nothing is
  // looked up on PATH). Path and arguments are CP932; the desktop hands them to the system as
  // UTF-8, so our helper programs read their argv back through from_utf8.
  [[nodiscard]] virtual int run_and_wait(const std::string& program, const std::vector<std::string>& args) = 0;
  // Opens a file with the program the desktop associates with its type (xdg-open).
  [[nodiscard]] virtual bool open_document(const std::string& path, bool wait,
                                           PathKind kind = PathKind::Program) = 0;

 protected:
  // One input of the stream.
  struct Input {
    enum Kind { KEY, PRESS, RELEASE, MOVE, PROGRAM } kind = KEY;
    uint8_t byte = 0;    // KEY
    int button = 0;      // PRESS, RELEASE
    bool second = false; // PRESS: the second press of a double click
    int x = 0, y = 0;    // PRESS, RELEASE, MOVE
    ProgramEvent event;  // PROGRAM
  };

  // Implementations feed the stream through these (dropped while input is blocked, but for
  // program events). A move right behind another move replaces it.
  void push_key_bytes(std::string_view bytes);
  void push_function_key(int n);
  // `second`: the window system took the press for the second of a double click.
  void push_press(int button, int x, int y, bool second = false);
  void push_release(int button, int x, int y);
  void push_move(int x, int y);
  // The drawing area took a new size: noted for take_area_change, and a waiting wait ends.
  void note_area_change();
  // While a program outside runs: presses and moves given to the main window are dropped, and
  // a press the code has seen counts as let go; keys too, unless `keep_keys` (a helper of ours
  // takes them from the stream).
  void set_input_blocked(bool blocked, bool keep_keys = false);
  bool input_blocked_ = false;
  bool keys_kept_ = false;
  std::vector<MenuDef> menus_;
  std::vector<std::string> greyed_menus_;
  bool menu_bar_usable_ = true;
  // Blocks until arrivals() is no longer `since`, an area change is noted, or timeout_ms passes
  // (-1: no limit); the windows keep repainting meanwhile.
  virtual void block_for_input(uint64_t since, int timeout_ms) = 0;
  // Called by every look at the stream that takes nothing: the scripted platform counts such
  // looks so that a loop spinning without ever waiting fails instead of hanging.
  virtual void idle_poll() {}
  // Called after every input that enters the stream, and at an area change.
  virtual void input_arrived() {}

  Surface surface_;
  std::string fkeys_[13];
  std::deque<Input> input_;
  uint64_t arrivals_ = 0;  // inputs that entered the stream, ever
  uint64_t taken_ = 0;     // inputs taken from it, ever
  bool area_changed_ = false;
  bool end_posted_ = false;  // (End) was put in the stream
  MouseState seen_;        // the pointer as the inputs taken so far left it
  int last_read_x_ = 0, last_read_y_ = 0;
  int ime_mode_ = IME_ENABLE;
  int ime_x_ = 0, ime_y_ = 0, ime_h_ = 16;
  bool password_input_ = false;

 private:
  void push(Input in);
  void take_front();
  void apply_pointer(const Input& in);
  // Takes the moves at the front.
  void take_front_moves();
  // The index of the first input that is not a move (input_.size() when there is none).
  size_t first_non_move() const;
  // Takes the input at index i out of the stream.
  void take_at(size_t i);
};

// The Env in force. set_env does not take ownership.
Env& env();
void set_env(Env* e);
bool has_env();

// Short forms used all over the code.
inline int msgbox(std::string_view text, Buttons b, Icon i, std::string_view caption) {
  return env().message_box(text, b, i, caption);
}

// The single-instance lock of this user for a program name: true when this process holds it
// now (released when the process ends, also by a crash).
[[nodiscard]] bool acquire_single_instance(const std::string& name);

namespace testing {
// Gives up the lock as the end of the holding process would (a test runs the program more
// than once in one process).
void release_single_instance(const std::string& name);
}  // namespace testing

}  // namespace plat
