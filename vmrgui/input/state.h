// The screen library's shared state: the object table of the current level with its three
// string tables, the window table of open levels, the level bookkeeping, the cell metrics, the
// event queue and the flags. Every procedure of the library (drawing, editors, creators, the
// level files, the pump) reads and writes this one struct; it lives in the lower layer so the
// drawing primitives and the editors can reach it without depending on the upper one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vmrgui {

constexpr int OBJECT_COUNT = 351;     // ids 0 to 350
constexpr int LEVEL_COUNT = 32;       // the main window and up to 31 dialogs
constexpr int EVENT_SLOTS = 33;       // 32 events and the always-empty slot 32

// Object ids with a fixed meaning.
constexpr int FIRST_LIST_SCROLL_ID = 301;  // scroll bars that list boxes take, 301 to 339
constexpr int LAST_REFRESH_ID = 339;
constexpr int CLOSE_BOX_ID = 340;
constexpr int FIRST_MENU_ID = 343;         // menu-bar entries 0 to 7 are 343 to 350

// The run-time errors the library raises (plat::RuntimeError::number), by what they mean.
constexpr int ERR_TOO_LONG = 5;         // a row or menu text longer than its record holds
constexpr int ERR_OVERFLOW = 6;         // a value or position too large for its field
constexpr int ERR_OUT_OF_TABLE = 9;     // an id, level or menu number outside its table; a 33rd level
constexpr int ERR_NOT_A_NUMBER = 13;    // a number of a level file that is no number
constexpr int ERR_NOT_IN_USE = 1000;    // an object that does not exist on the current level
constexpr int ERR_WRONG_KIND = 1002;    // an object of another kind than the procedure takes
constexpr int ERR_LIST_FULL = 1004;     // a 40th list box on a level, a row past a list's last
constexpr int ERR_BAD_CHECK = 1005;     // a check state other than 0 and 1

// Object kinds (KIND of the object record).
enum Kind : uint8_t {
  KIND_FIELD = 1,
  KIND_LABEL = 2,
  KIND_BUTTON = 3,
  KIND_CHECKBOX = 4,
  KIND_RADIO = 5,
  KIND_HSCROLL = 6,
  KIND_VSCROLL = 7,
  KIND_LISTBOX = 8,
  KIND_GROUP = 9,
  KIND_COMBO = 10,
  KIND_WINDOW = 11,
  KIND_DIALOG = 12,
  KIND_USERBOX = 21,
  KIND_LINE = 22,
  KIND_EXTLABEL = 23,
};

// One object of the current level: the window or dialog itself (id 0), a control, the close
// box or a menu-bar entry. Bytes are unsigned, 16-bit fields signed. The level files store it
// as a packed 29-byte record (see vmrgui/levels.cpp).
struct ObjectRecord {
  uint8_t IN_USE = 0;    // 1 = the object exists on the current level
  uint8_t PROTECT = 0;   // 1 = the focus skips it; drawn in its protected colours
  uint8_t KIND = 0;
  uint8_t COL = 0;       // top-left screen cell (absolute)
  uint8_t ROW = 0;
  uint8_t WIDTH = 0;     // cells; per kind (caption length, bar length, end column...)
  int16_t X1 = 0;        // hit box in pixels, both edges included
  int16_t Y1 = 0;
  int16_t X2 = 0;
  int16_t Y2 = 0;
  uint8_t FORE = 0;      // fill colour
  uint8_t BACK = 0;      // text, mark and line colour
  int16_t STYLE = 0;     // frame style; for object 0 the window's or dialog's style
  uint8_t MODE = 0;      // input mode, rows, height... per kind
  uint8_t CHECK = 0;
  uint8_t GROUP = 0;
  int16_t FIRST = 0;     // scroll bar minimum; list: first visible row
  int16_t LAST = 0;      // scroll bar maximum; list: rows + 1
  int16_t POSITION = 0;  // scroll position; list: selected row; object 0: the modal mode
  int16_t LINK = 0;      // list box <-> its scroll bar

  bool operator==(const ObjectRecord&) const = default;
};

// A slot of the window table; slot i belongs to level i + 1.
struct WindowSlot {
  uint8_t IN_USE = 0;
  uint8_t RESERVED1 = 0;  // set to 0 when taken, never read
  uint8_t RESERVED2 = 0;  // set to 2 when taken, never read
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct EventSlot {
  int16_t FIELD = 0;
  int16_t CODE = 0;
};

struct State {
  // --- the current level
  std::array<ObjectRecord, OBJECT_COUNT> OBJECT_TABLE{};
  std::array<std::string, OBJECT_COUNT> CONTROL_TEXT{};
  std::array<std::string, OBJECT_COUNT> CONTROL_MASK{};
  std::array<std::string, OBJECT_COUNT> CONTROL_TAG{};

  // --- the levels
  std::array<WindowSlot, LEVEL_COUNT> WINDOW_TABLE{};
  int16_t CURRENT_LEVEL = 0;                   // -1 after start-up: no level open
  std::array<int16_t, LEVEL_COUNT> LEVEL_ORDER{};  // open levels, bottom first; 0 = empty
  int16_t OPEN_LEVEL_COUNT = 0;
  uint8_t REDRAW_FLAG = 0;     // 1 while restored levels are repainted: creators only draw
  // The texts of the password fields of the saved levels, by level: (id, text). A saved
  // level's string file never holds them.
  std::map<int16_t, std::vector<std::pair<int16_t, std::string>>> SAVED_PASSWORDS{};
  int16_t WINDOW_FORE = 14;    // colours of the most recent window or dialog creation
  int16_t WINDOW_BACK = 0;
  int16_t FOCUS_ID = 0;        // control with the input focus; 0 = the dialog itself

  // --- metrics and settings fixed at start-up
  int16_t CELL_WIDTH = 0;
  int16_t CELL_HEIGHT = 0;     // always 2 x CELL_WIDTH + 4
  int16_t SCREEN_WIDTH = 0;    // logical screen size less one, as read at start-up
  int16_t SCREEN_HEIGHT = 0;
  int16_t CLOCK_COLUMN = 0;
  int16_t BMP_REDRAW = 0;      // 1 = saved levels keep a picture of themselves

  // --- the event pump's own state
  std::array<EventSlot, EVENT_SLOTS> EVENT_QUEUE{};
  int16_t LAST_KEY = 0;             // ending key of the last input step
  int16_t LAST_MENU = 0;            // last menu-bar entry chosen (0 to 7)
  uint8_t CANCEL_DESTROY_FLAG = 0;  // set by VMR_CANCEL_DESTROY
  uint8_t MOUSE_DOWN_SENT = 0;      // a mouse-down was queued and awaits its mouse-up
  // A push button pressed with the mouse acts as its key: when its click left the focus on it
  // and the control that had the focus before can still take it, the focus goes back there.
  int16_t PRESS_LEVEL = 0;          // the current level when a wait last took a left press
  int16_t CLICK_LEVEL = 0;          // the level of the click; 0 = none to give back
  int16_t CLICKED_BUTTON = 0;
  int16_t FOCUS_BEFORE_CLICK = 0;

  // --- the drawing area the levels are painted for (it grows when the window manager resizes
  // the main window, and the strip it uncovers is painted then; see AREA_FOLLOWER)
  int AREA_WIDTH = 0;
  int AREA_HEIGHT = 0;
  void (*AREA_FOLLOWER)() = nullptr;  // set by the screen library's start-up

  // --- the editors
  uint8_t INSERT_MODE = 0;     // 1 = the field editor inserts; toggled by Insert, kept across fields
  int16_t LAST_MOUSE_X = 0;    // the pointer when the last edit or press ended
  int16_t LAST_MOUSE_Y = 0;
};

// The one state of the library.
State& state();
// Puts every field back to its value at program start (tests start from a clean library).
void reset_state();

// Stores v into a byte field when it fits 0 to 255; otherwise the field keeps its old value.
inline void store_byte(uint8_t& field, int v) {
  if (v >= 0 && v <= 255) field = static_cast<uint8_t>(v);
}
// Stores v into a 16-bit field, cut to its low 16 bits as the record holds them.
inline void store_word(int16_t& field, int v) { field = static_cast<int16_t>(v); }

// Rounding of computed pixel and cell positions: to the nearest integer with halves away from
// zero (pixels of boxes and texts) or halves to even (centring, close-box hit box). A value
// that no int holds is run-time error 6 at "VMRGUI".
int round_away(double v);
int round_even(double v);

}  // namespace vmrgui
