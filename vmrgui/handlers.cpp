// The input handlers of the controls that are not typed into: buttons (with the close box, the
// menu-bar entries and the pull-down items), check boxes, radio buttons, scroll bars, combos
// with their drop-down list, list boxes and user boxes.
//
// None of them takes a typed character but Space: a letter or a two-byte character is refused
// whole with a beep, as the field editor refuses a key, so that a byte such as "p" (112) can
// never come back as the ending key that F12 gives, and so that the user hears that what was
// typed went nowhere (typed on after a full field handed the focus on to a button).
#include <string>

#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::round_away;
using vmrgui::round_even;
using vmrgui::state;

namespace {

// What a handler step gives back when the control waits for the next key instead of ending.
constexpr int WAIT_AGAIN = -1000;

bool inside(const ObjectRecord& o, const plat::MouseState& m) {
  return m.x >= o.X1 && m.x <= o.X2 && m.y >= o.Y1 && m.y <= o.Y2;
}

void remember_pointer() {
  const plat::MouseState m = plat::env().peek_mouse();
  state().LAST_MOUSE_X = static_cast<int16_t>(m.x);
  state().LAST_MOUSE_Y = static_cast<int16_t>(m.y);
}

// A character that the control does not act on: refused with a beep, and the wait goes on.
int refuse_char(int k) {
  if (k == VMR_KEY_SPACE || !vmrgui::is_char_byte(k)) return k;
  vmrgui::pass_over_char(k);
  plat::env().beep();
  return WAIT_AGAIN;
}

// floor(a / b) for b > 0, also for a below 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int base_style(int style) {
  if (style == 190) return style;
  if (style >= 131) style -= 30;
  if (style >= 121) style -= 20;
  if (style >= 111) style -= 10;
  return style;
}

int button(int16_t id, const ObjectRecord& o, int k) {
  if (k != VMR_KEY_SPACE && k != VMR_KEY_ENTER) return k;
  const int base = base_style(o.STYLE);
  if (base == 190) {
    if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(id, VMR_EV_CLICK);
    remember_pointer();
    return k;
  }
  VMR_MAKE_BOX(o.X1, o.Y1, o.X2, o.Y2, o.FORE, o.BACK, base + BOX_PRESSED_LOOK);
  vmrgui::wait_left_button_up();
  if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(id, VMR_EV_CLICK);
  VMR_MAKE_BOX(o.X1, o.Y1, o.X2, o.Y2, o.FORE, o.BACK, base + BOX_RELEASED_LOOK);
  remember_pointer();
  return k;
}

int checkbox(int16_t id, ObjectRecord& o, int k) {
  if (k != VMR_KEY_SPACE) return k;
  vmrgui::wait_left_button_up();
  const int cw = state().CELL_WIDTH, ch = state().CELL_HEIGHT;
  const int x1 = o.COL * cw, y1 = o.ROW * ch, x2 = round_away((o.COL + 2.3) * cw);
  const int y2 = (o.ROW + 1) * ch - 1;
  if (o.CHECK == 1) {
    VMR_MAKE_BOX(x1, y1, x2, y2, o.FORE, o.BACK, BOX_CHECK_UNTICK);
    o.CHECK = 0;
  } else {
    VMR_MAKE_BOX(x1, y1, x2, y2, o.FORE, o.BACK, BOX_CHECK_TICK);
    o.CHECK = 1;
  }
  if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(id, VMR_EV_CLICK);
  remember_pointer();
  return k;
}

void radio_mark(const ObjectRecord& o, int style) {
  const int cw = state().CELL_WIDTH, ch = state().CELL_HEIGHT;
  VMR_MAKE_BOX(o.COL * cw, o.ROW * ch, (o.COL + 2) * cw, (o.ROW + 1) * ch - 1, o.FORE, o.BACK,
               style);
}

int radio(int16_t id, ObjectRecord& o, int k) {
  if (k != VMR_KEY_SPACE) return k;
  vmrgui::wait_left_button_up();
  radio_mark(o, BOX_RADIO_DOT);
  o.CHECK = 1;
  for (int i = 1; i < vmrgui::OBJECT_COUNT; ++i) {
    ObjectRecord& r = state().OBJECT_TABLE[i];
    if (i == id || r.IN_USE != 1 || r.KIND != vmrgui::KIND_RADIO || r.GROUP != o.GROUP) continue;
    r.CHECK = 0;
    radio_mark(r, BOX_RADIO_UNDOT);
  }
  if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(id, VMR_EV_CLICK);
  remember_pointer();
  return k;
}

void scroll_changed(int16_t id) {
  VMR_CHANGE_HSCROLL_VALUE(id);
  if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(id, VMR_EV_CHANGE);
}

// A press on the track puts the thumb where the pointer is, between the arrow boxes.
void scroll_track(int16_t id, ObjectRecord& o) {
  auto& st = state();
  plat::Env& env = plat::env();
  // A press held still where the last one ended waits until the pointer moves or is let go.
  for (;;) {
    env.follow_pointer();
    const plat::MouseState m = env.peek_mouse();
    if (m.x != st.LAST_MOUSE_X || m.y != st.LAST_MOUSE_Y || !vmrgui::left_button_down()) break;
    env.wait_for_input(-1);
  }
  const int y = env.peek_mouse().y;
  const double w = o.X2 - o.X1;
  const double range = o.LAST - o.FIRST + 1;
  const double track = (o.Y2 - o.Y1) - 3 * w;
  const double top = o.Y1 + 1.5 * w;
  double f = 0;
  if (track <= 0) {
    // No track between the arrow boxes: the lower half of the bar is the end of the range.
    f = y >= (o.Y1 + o.Y2) / 2.0 ? 1 : 0;
  } else if (y >= top) {
    f = round_even(y - top) / track;
  }
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  int pos = round_even(range * f + o.FIRST);
  if (pos > o.LAST) pos = o.LAST;
  if (pos < o.FIRST) pos = o.FIRST;
  o.POSITION = static_cast<int16_t>(pos);
  scroll_changed(id);
}

// A press held on a scroll bar repeats its step four times a second: a press let go within the
// quarter second has stepped once.
void pace_held_press() { vmrgui::wait_left_button_up_for(250); }

int scroll_bar(int16_t id, ObjectRecord& o, int k) {
  if (k == VMR_KEY_SPACE) {
    const int y = plat::env().peek_mouse().y;
    const int w = o.X2 - o.X1;
    if (y <= o.Y1 + w) {
      k = VMR_KEY_UP;
    } else if (y >= o.Y2 - w) {
      k = VMR_KEY_DOWN;
    } else {
      scroll_track(id, o);
      remember_pointer();
      pace_held_press();
      return VMR_KEY_SPACE;
    }
    remember_pointer();
  }
  if (k == VMR_KEY_UP) {
    if (o.POSITION - 1 >= o.FIRST) o.POSITION = static_cast<int16_t>(o.POSITION - 1);
    scroll_changed(id);
    pace_held_press();
  } else if (k == VMR_KEY_DOWN) {
    if (o.POSITION + 1 <= o.LAST) o.POSITION = static_cast<int16_t>(o.POSITION + 1);
    scroll_changed(id);
    pace_held_press();
  }
  return k;
}

// The combo's rows in a list of their own, in a dialog level under the combo, until a row is
// chosen or the list is left with Escape (or a program event comes due, which closes it so
// that the caller's loop can run it).
int drop_down(int16_t id) {
  auto& st = state();
  vmrgui::wait_left_button_up();
  if (plat::trim(VMR_GETTEXT(id, 0)).empty()) return 0;
  const ObjectRecord combo = st.OBJECT_TABLE[id];
  const std::string rows = st.CONTROL_TEXT[id];

  VMR_CREATEDIALOG(combo.COL, static_cast<int16_t>(combo.ROW + 1),
                   static_cast<int16_t>(combo.WIDTH + 3), 6, st.OBJECT_TABLE[0].FORE, 0, 12, "");
  VMR_SETDIALOGMODAL(2);
  VMR_DELETE_EVENT();
  VMR_DELETE_EVENT();
  int16_t c = 0, r = 0;
  VMR_CREATE_LISTBOX(1, c, r, combo.WIDTH, 6, COLOUR_WHITE, COLOUR_BLACK);
  const std::string& list_rows = st.CONTROL_TEXT[1];
  // The copy replaces whatever is there, and a failed copy ends the program.
  static_cast<void>(plat::delete_file(list_rows));
  vmrgui::check_file(plat::copy_file(rows, list_rows), "VMR_EXTINPUT");
  st.OBJECT_TABLE[1].LAST = combo.LAST;
  VMR_DISP_LISTBOX(1);

  bool chosen = false;
  int16_t sel = 0;
  for (;;) {
    const int k = VMR_LISTINPUT(1);
    if (k == VMR_KEY_SPACE || k == VMR_KEY_ENTER) {
      sel = VMR_GETCURSEL(1);
      VMR_DELETE_EVENT();
      chosen = true;
      break;
    }
    if (k == VMR_KEY_ESC || k == VMR_KEY_EVENT) break;
    // A press outside the list is passed over once it is let go.
    if (k == VMR_KEY_MOUSE) vmrgui::wait_left_button_up();
  }
  VMR_DESTROYWINDOW(VMR_GETHWND());
  for (int i = 0; i < vmrgui::EVENT_SLOTS - 1; ++i) VMR_DELETE_EVENT();
  if (chosen) {
    VMR_SETCURSEL(id, sel);
    VMR_INSERT_EVENT(id, VMR_EV_CLICK);
  }
  return VMR_KEY_SPACE;
}

int combo(int16_t id, ObjectRecord& o, int k) {
  if (k == VMR_KEY_UP) {
    if (o.POSITION > 1) {
      o.POSITION = static_cast<int16_t>(o.POSITION - 1);
      VMR_SETCURSEL(id, static_cast<int16_t>(o.POSITION - 1));
    }
    return WAIT_AGAIN;
  }
  if (k == VMR_KEY_DOWN) {
    if (o.POSITION < o.LAST - 1) {
      o.POSITION = static_cast<int16_t>(o.POSITION + 1);
      VMR_SETCURSEL(id, static_cast<int16_t>(o.POSITION - 1));
    }
    return WAIT_AGAIN;
  }
  return k;
}

}  // namespace

int16_t VMR_EXTINPUT(int16_t id) {
  auto& st = state();
  vmrgui::object_at(id, "VMR_EXTINPUT");
  plat::env().set_ime_mode(plat::IME_OFF);
  for (;;) {
    int k = refuse_char(VMR_GETEXTINKEY(id));
    ObjectRecord& o = st.OBJECT_TABLE[id];
    if (k == VMR_KEY_MOUSE && inside(o, plat::env().peek_mouse())) k = VMR_KEY_SPACE;
    switch (o.KIND) {
      case vmrgui::KIND_BUTTON:
        k = button(id, o, k);
        break;
      case vmrgui::KIND_CHECKBOX:
        k = checkbox(id, o, k);
        break;
      case vmrgui::KIND_RADIO:
        k = radio(id, o, k);
        break;
      case vmrgui::KIND_HSCROLL:
        k = scroll_bar(id, o, k);
        break;
      case vmrgui::KIND_COMBO:
        if (k == VMR_KEY_SPACE) return static_cast<int16_t>(drop_down(id));
        k = combo(id, o, k);
        break;
      default:
        break;
    }
    // A key byte 0 is no key at all.
    if (k != WAIT_AGAIN && k != 0) return static_cast<int16_t>(k);
  }
}

int16_t VMR_LISTINPUT(int16_t id) {
  auto& st = state();
  vmrgui::object_at(id, "VMR_LISTINPUT");
  plat::Env& env = plat::env();
  for (;;) {
    const int k = refuse_char(VMR_GETEXTINKEY(id));
    ObjectRecord& o = st.OBJECT_TABLE[id];
    const int sb = o.LINK;
    const int count = o.LAST - 1;
    if (k == WAIT_AGAIN || k == 0) continue;
    if (k == VMR_KEY_SPACE) {
      VMR_INSERT_EVENT(id, VMR_EV_CLICK);
      return VMR_KEY_SPACE;
    }
    if (k == VMR_KEY_MOUSE && inside(o, env.peek_mouse())) {
      vmrgui::wait_left_button_up();
      const int y = env.peek_mouse().y;
      const int r = floor_div(y - o.Y1 + 2, st.CELL_HEIGHT) + 1;
      const int pick = o.FIRST + r - 1;
      if (pick < 1 || pick > count) continue;
      VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, o.FORE);
      VMR_CHANGECOLOR_LISTBOX(id, static_cast<int16_t>(pick), vmrgui::LIST_HIGHLIGHT);
      VMR_INSERT_EVENT(id, VMR_EV_CLICK);
      if (pick == o.POSITION) {
        VMR_INSERT_EVENT(id, VMR_EV_DBLCLICK);
        return VMR_KEY_SPACE;
      }
      o.POSITION = static_cast<int16_t>(pick);
      VMR_DISP_LISTBOX(id);
      return VMR_KEY_ROWCLICK;
    }
    if (k == VMR_KEY_DOWN) {
      if (o.POSITION < count) {
        VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, o.FORE);
        if (o.POSITION == o.FIRST + o.MODE - 1) {
          o.FIRST = static_cast<int16_t>(o.FIRST + 1);
          VMR_SETSCROLLPOS(static_cast<int16_t>(sb), o.FIRST);
        }
        o.POSITION = static_cast<int16_t>(o.POSITION + 1);
        VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, vmrgui::LIST_HIGHLIGHT);
        VMR_DISP_LISTBOX(id);
      }
      continue;
    }
    if (k == VMR_KEY_UP) {
      if (o.POSITION > 1) {
        VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, o.FORE);
        if (o.POSITION == o.FIRST) {
          o.FIRST = static_cast<int16_t>(o.FIRST - 1);
          VMR_SETSCROLLPOS(static_cast<int16_t>(sb), o.FIRST);
        }
        o.POSITION = static_cast<int16_t>(o.POSITION - 1);
        VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, vmrgui::LIST_HIGHLIGHT);
        VMR_DISP_LISTBOX(id);
      }
      continue;
    }
    if (k == VMR_KEY_PGDN || k == VMR_KEY_PGUP) {
      VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, o.FORE);
      int pos = o.POSITION, top = o.FIRST;
      if (k == VMR_KEY_PGDN) {
        pos += o.MODE;
        top += o.MODE;
        if (pos > count) pos = count;
        if (top + o.MODE - 1 > count) top = count + 1 - o.MODE;
      } else {
        pos -= o.MODE;
        top -= o.MODE;
      }
      o.POSITION = static_cast<int16_t>(pos < 1 ? 1 : pos);
      o.FIRST = static_cast<int16_t>(top < 1 ? 1 : top);
      VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, vmrgui::LIST_HIGHLIGHT);
      VMR_SETSCROLLPOS(static_cast<int16_t>(sb), o.FIRST);
      VMR_DISP_LISTBOX(id);
      continue;
    }
    if (k == VMR_KEY_MOUSE) {
      if (sb < 1 || sb >= vmrgui::OBJECT_COUNT || !inside(st.OBJECT_TABLE[sb], env.peek_mouse()))
        return VMR_KEY_MOUSE;
      VMR_EXTINPUT(static_cast<int16_t>(sb));
      VMR_DELETE_EVENT();
      VMR_DELETE_EVENT();
      st.OBJECT_TABLE[id].FIRST = VMR_GETSCROLLPOS(static_cast<int16_t>(sb));
      VMR_DISP_LISTBOX(id);
      continue;
    }
    return static_cast<int16_t>(k);
  }
}

int16_t VMR_USERINPUT(int16_t id) {
  auto& st = state();
  vmrgui::object_at(id, "VMR_USERINPUT");
  for (;;) {
    int k = VMR_GETUSERINKEY();
    const ObjectRecord& o = st.OBJECT_TABLE[id];
    if (k == VMR_KEY_MOUSE && inside(o, plat::env().peek_mouse())) {
      VMR_INSERT_EVENT(id, VMR_EV_CLICK);
      k = VMR_KEY_ENTER;
    } else if (vmrgui::is_char_byte(k)) {
      // A character becomes no event: its byte could be read as a function key's code.
      vmrgui::pass_over_char(k);
      plat::env().beep();
      k = 0;
    } else if (k >= 1) {
      VMR_INSERT_EVENT(id, VMR_EV_CHANGE);
    }
    vmrgui::wait_left_button_up();
    if (k == 0) continue;
    remember_pointer();
    return static_cast<int16_t>(k);
  }
}
