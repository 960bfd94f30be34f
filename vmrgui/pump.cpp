// The event pump.
//
// The focus walks the controls 1 to 300 in id order, wrapping both ways, over every control in
// use and not protected. After an input step the ending key moves it:
//
//   key          field  button  check/radio/bar/combo  list   user box
//   Enter 13     next   stay    next                   next   stay
//   Tab 9        next   next    next                   next   next
//   Down 31      next   next    next                   stay   stay
//   Right 28     stay   next    next                   next   stay
//   BS 8         prev   prev    prev                   prev   prev
//   Up 30        prev   prev    prev                   stay   stay
//   Left 29      stay   prev    prev                   prev   stay
//   other >= 1   stay (a function key too)
//   -1           a mouse step: the press is hit-tested
//   -2 -3 -4, 0  no focus event
//
// A field with a display mask holds a number: it is edited as wide as the mask's digits and
// point, takes only what a number is written with (VMR_LINEINPUT's number), and is shown through
// the mask once its input ends.
#include "platform/env.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace {

constexpr int LAST_FOCUS_ID = 300;
constexpr int MAX_FOCUS_STEPS = 500;

int handling_pause_ms = 0;

enum Move { NEXT, PREVIOUS, STAY, NO_MOVE };

enum Column { FIELD, BUTTON, MARKS, LIST, USER };

Move move_for(Column c, int key) {
  switch (key) {
    case VMR_KEY_ENTER:
      return c == BUTTON || c == USER ? STAY : NEXT;
    case VMR_KEY_TAB:
      return NEXT;
    case VMR_KEY_DOWN:
      return c == LIST || c == USER ? STAY : NEXT;
    case VMR_KEY_RIGHT:
      return c == FIELD || c == USER ? STAY : NEXT;
    case VMR_KEY_BS:
      return PREVIOUS;
    case VMR_KEY_UP:
      return c == LIST || c == USER ? STAY : PREVIOUS;
    case VMR_KEY_LEFT:
      return c == FIELD || c == USER ? STAY : PREVIOUS;
    default:
      return key >= 1 ? STAY : NO_MOVE;
  }
}

bool can_take_focus(int id) {
  if (id < 1 || id > LAST_FOCUS_ID) return false;
  const ObjectRecord& o = state().OBJECT_TABLE[id];
  return o.IN_USE == 1 && o.PROTECT == 0;
}

// Moves the focus from id along the focus order and queues its focus event.
void move_focus(int id, Move move) {
  auto& st = state();
  if (move == NO_MOVE) return;
  int at = id;
  if (move != STAY) {
    at = move == NEXT ? id + 1 : id - 1;
    for (int steps = 0; steps < MAX_FOCUS_STEPS; ++steps) {
      if (at > LAST_FOCUS_ID) at = 1;
      if (at < 1) at = LAST_FOCUS_ID;
      if (can_take_focus(at)) break;
      at += move == NEXT ? 1 : -1;
    }
    st.FOCUS_ID = static_cast<int16_t>(at);
  }
  VMR_INSERT_EVENT(static_cast<int16_t>(at), VMR_EV_GOTFOCUS);
}

bool modal() { return state().OBJECT_TABLE[0].POSITION > 1; }

// A press on menu-bar entry id: its press is shown, and the entry is reported.
void menu_bar_press(int id) {
  auto& st = state();
  VMR_EXTINPUT(static_cast<int16_t>(id));
  if (VMR_GETEVENTCODE() == VMR_EV_GOTFOCUS) VMR_DELETE_EVENT();
  VMR_INSERT_EVENT(static_cast<int16_t>(id - vmrgui::FIRST_MENU_ID), VMR_EV_MENUBAR);
  st.LAST_MENU = static_cast<int16_t>(id - vmrgui::FIRST_MENU_ID);
}

// No control can take the focus: only presses on the menu bar do anything. Keys are passed
// over as they come; a press seen before is let go.
int16_t idle() {
  plat::Env& env = plat::env();
  for (;;) {
    vmrgui::follow_area();
    if (env.program_event_pending()) return 0;
    if (env.read_key() >= 0) continue;
    env.follow_pointer();
    const int pressed = env.take_press();
    if (pressed == plat::MOUSE_LEFT) break;
    if (pressed == 0) env.wait_for_input(-1);
  }
  const int hit = VMR_MAKE_EVENT();
  if (hit >= vmrgui::FIRST_MENU_ID && !modal()) menu_bar_press(hit);
  return 0;
}

// The mouse step after an input step that a left press ended.
int16_t mouse_step() {
  auto& st = state();
  const int hit = VMR_MAKE_EVENT();
  if (hit < 1) return static_cast<int16_t>(hit);
  int16_t result = static_cast<int16_t>(hit);
  const ObjectRecord o = st.OBJECT_TABLE[hit];
  if (o.LINK >= 1 && o.LINK < vmrgui::OBJECT_COUNT &&
      st.OBJECT_TABLE[o.LINK].KIND == vmrgui::KIND_LISTBOX && o.KIND == vmrgui::KIND_HSCROLL) {
    VMR_SETFOCUS(o.LINK);
    return 0;
  }
  if (o.KIND >= vmrgui::KIND_BUTTON && o.KIND <= vmrgui::KIND_HSCROLL && hit <= LAST_FOCUS_ID) {
    if (o.KIND == vmrgui::KIND_BUTTON) {
      st.CLICK_LEVEL = st.CURRENT_LEVEL;
      st.CLICKED_BUTTON = static_cast<int16_t>(hit);
      st.FOCUS_BEFORE_CLICK = st.FOCUS_ID;
    }
    result = VMR_EXTINPUT(static_cast<int16_t>(hit));
  } else if (hit == vmrgui::CLOSE_BOX_ID) {
    result = VMR_EXTINPUT(static_cast<int16_t>(hit));
    VMR_INSERT_EVENT(0, VMR_EV_QUERYCLOSE);
    VMR_INSERT_EVENT(0, VMR_EV_DESTROY);
    st.CANCEL_DESTROY_FLAG = 0;
  } else if (hit >= vmrgui::FIRST_MENU_ID && !modal()) {
    menu_bar_press(hit);
  }
  if (hit <= LAST_FOCUS_ID) st.FOCUS_ID = static_cast<int16_t>(hit);
  return result;
}

// A push button pressed with the mouse acts as its key would: once its click has been handled,
// a focus it still holds goes back to the control the press took it from, so a question
// answered No leaves the caret where it was. Whatever moved the focus meanwhile (the screen
// setting it, another level) keeps it.
bool give_focus_back() {
  auto& st = state();
  // A level opened over the click's own (a box of the library, a screen) runs its pump first.
  if (st.CLICK_LEVEL == 0 || st.CLICK_LEVEL != st.CURRENT_LEVEL) return false;
  st.CLICK_LEVEL = 0;
  const int back = st.FOCUS_BEFORE_CLICK;
  if (st.FOCUS_ID != st.CLICKED_BUTTON || back == st.FOCUS_ID || !can_take_focus(back)) return false;
  st.FOCUS_ID = static_cast<int16_t>(back);
  VMR_INSERT_EVENT(st.FOCUS_ID, VMR_EV_GOTFOCUS);
  return true;
}

// A function key's prefix is followed by its code 101 to 112 in the input stream.
int function_key(int key) {
  if (key != VMR_KEY_FN) return key;
  const int second = plat::env().read_key();
  return second > 0 ? second : key;
}

}  // namespace

void vmrgui::testing::set_handling_pause(int ms) { handling_pause_ms = ms; }

int16_t VMR_INPUT() {
  auto& st = state();
  if (handling_pause_ms > 0) plat::env().sleep10((handling_pause_ms + 9) / 10);
  // The window's native menu bar follows the current dialog: a modal one (a picker, a form
  // opened from a list) keeps it unusable for as long as it is current.
  plat::env().set_menu_bar_usable(!modal());

  // The event the caller has just handled.
  switch (VMR_GETEVENTCODE()) {
    case VMR_EV_QUERYCLOSE:
      if (st.CANCEL_DESTROY_FLAG != 0) {
        VMR_DELETE_EVENT();
        VMR_DELETE_EVENT();
        if (VMR_GETEVENTCODE() != 0) return 0;
        break;
      }
      VMR_DELETE_EVENT();
      return 0;
    case VMR_EV_DESTROY:
      VMR_DESTROYWINDOW(st.CURRENT_LEVEL);
      if (VMR_GETEVENTCODE() != 0) return 0;
      break;
    case VMR_EV_MENUBAR: {
      const int16_t entry = VMR_GETEVENTFIELD();
      VMR_DELETE_EVENT();
      VMR_SHOW_MENU(entry);
      if (VMR_GETEVENTCODE() != 0) return 0;
      break;
    }
    default:
      break;
  }
  VMR_DELETE_EVENT();
  if (VMR_GETEVENTCODE() == VMR_EV_QUERYCLOSE) st.CANCEL_DESTROY_FLAG = 0;

  if (st.MOUSE_DOWN_SENT != 0 && !vmrgui::left_button_down()) {
    st.MOUSE_DOWN_SENT = 0;
    VMR_INSERT_EVENT(st.FOCUS_ID, VMR_EV_MOUSEUP);
    return -1;
  }
  if (VMR_GETEVENTCODE() != 0) return 0;

  if (give_focus_back()) return 0;

  int id = st.FOCUS_ID;
  int steps = 0;
  while (steps < MAX_FOCUS_STEPS) {
    if (id > LAST_FOCUS_ID) id = 1;
    if (can_take_focus(id)) break;
    ++steps;
    ++id;
  }
  if (steps == MAX_FOCUS_STEPS) return idle();
  if (steps > 0) {
    VMR_INSERT_EVENT(static_cast<int16_t>(id), VMR_EV_GOTFOCUS);
    st.FOCUS_ID = static_cast<int16_t>(id);
    return 0;
  }

  const ObjectRecord o = st.OBJECT_TABLE[id];
  const auto fid = static_cast<int16_t>(id);
  int key = 0;
  switch (o.KIND) {
    case vmrgui::KIND_FIELD: {
      std::string text = st.CONTROL_TEXT[id];
      const std::string mask = st.CONTROL_MASK[id];
      int16_t width = o.WIDTH;
      if (!mask.empty()) {
        VMR_PRINT(o.COL, o.ROW, std::string(o.WIDTH, ' '), o.FORE, o.BACK);
        width = 0;
        for (char c : mask)
          if (c == '#' || c == '.') ++width;
      }
      for (;;) {
        key = VMR_LINEINPUT(o.COL, o.ROW, text, width, o.FORE, o.BACK, o.MODE, !mask.empty());
        const plat::MouseState m = plat::env().peek_mouse();
        const bool in_field = m.x >= o.X1 && m.x <= o.X2 && m.y >= o.Y1 && m.y <= o.Y2;
        if (key != VMR_KEY_MOUSE || !in_field) break;
        // A press inside the field being edited is over once let go; the edit goes on.
        vmrgui::wait_left_button_up();
      }
      if (!mask.empty()) VMR_SETWINDOWTEXT(fid, text);
      st.CONTROL_TEXT[id] = text;
      const Move move = move_for(FIELD, key);
      key = function_key(key);
      st.LAST_KEY = static_cast<int16_t>(key);
      VMR_INSERT_EVENT(fid, VMR_EV_LOSTFOCUS);
      move_focus(id, move);
      break;
    }
    case vmrgui::KIND_BUTTON:
    case vmrgui::KIND_CHECKBOX:
    case vmrgui::KIND_RADIO:
    case vmrgui::KIND_HSCROLL:
    case vmrgui::KIND_COMBO: {
      key = VMR_EXTINPUT(fid);
      const Move move = move_for(o.KIND == vmrgui::KIND_BUTTON ? BUTTON : MARKS, key);
      key = function_key(key);
      st.LAST_KEY = static_cast<int16_t>(key);
      VMR_INSERT_EVENT(fid, VMR_EV_LOSTFOCUS);
      move_focus(id, move);
      break;
    }
    case vmrgui::KIND_LISTBOX:
    case vmrgui::KIND_USERBOX: {
      const bool list = o.KIND == vmrgui::KIND_LISTBOX;
      key = list ? VMR_LISTINPUT(fid) : VMR_USERINPUT(fid);
      const Move move = move_for(list ? LIST : USER, key);
      key = function_key(key);
      if (move != NO_MOVE) {
        VMR_INSERT_EVENT(fid, VMR_EV_LOSTFOCUS);
        move_focus(id, move);
      } else if (key == VMR_KEY_MOUSE || (list && key < VMR_KEY_MOUSE)) {
        VMR_INSERT_EVENT(fid, VMR_EV_LOSTFOCUS);
      }
      st.LAST_KEY = static_cast<int16_t>(key);
      break;
    }
    default:
      return 0;
  }

  if (key == VMR_KEY_MOUSE) return mouse_step();
  return static_cast<int16_t>(key);
}
