// The mouse hit test, and the window drag that a press on a title band starts.
#include <algorithm>
#include <string>

#include "platform/env.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace {

bool inside(int x1, int y1, int x2, int y2, const plat::MouseState& m) {
  return m.x >= x1 && m.x <= x2 && m.y >= y1 && m.y <= y2;
}

// Queues the mouse-down of a press once, however often the press is hit-tested.
void mouse_down(int id) {
  auto& st = state();
  if (st.MOUSE_DOWN_SENT != 0) return;
  if (id < vmrgui::CLOSE_BOX_ID) VMR_INSERT_EVENT(static_cast<int16_t>(id), VMR_EV_MOUSEDOWN);
  st.MOUSE_DOWN_SENT = 1;
}

// Raises open level t, found in slot s of LEVEL_ORDER, over the current one.
void activate_level(int t, int s) {
  auto& st = state();
  {
    const ObjectRecord o = st.OBJECT_TABLE[0];
    if (o.KIND == vmrgui::KIND_DIALOG)
      VMR_DEACTIVE(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE, st.CONTROL_TEXT[0]);
  }
  VMR_PUSH_INF(st.CURRENT_LEVEL);
  st.CURRENT_LEVEL = static_cast<int16_t>(t);
  auto& order = st.LEVEL_ORDER;
  for (int i = s; i < vmrgui::LEVEL_COUNT - 1; ++i) order[i] = order[i + 1];
  order[vmrgui::LEVEL_COUNT - 1] = 0;
  for (auto& e : order) {
    if (e == 0) {
      e = static_cast<int16_t>(t);
      break;
    }
  }
  const int16_t r = VMR_PUL_INF(st.CURRENT_LEVEL);
  const ObjectRecord o = st.OBJECT_TABLE[0];
  const std::string title = st.CONTROL_TEXT[0];
  if (r == vmrgui::LEVEL_RESTORED) {
    st.REDRAW_FLAG = 1;
    VMR_CREATEDIALOG(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE, title);
    VMR_DIALOG_REFRESH();
  } else if (r == vmrgui::LEVEL_RESTORED_WITH_PICTURE) {
    VMR_ACTIVE(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE, title);
  }
  VMR_INSERT_EVENT(0, VMR_EV_GOTFOCUS);
  VMR_INSERT_EVENT(st.FOCUS_ID, VMR_EV_GOTFOCUS);
  st.REDRAW_FLAG = 0;
}

// The nearest value to v in lo..hi (lo when the range is empty).
int nearest(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

int16_t VMR_MAKE_EVENT() {
  auto& st = state();
  plat::Env& env = plat::env();
  const plat::MouseState m = env.peek_mouse();
  const ObjectRecord& d = st.OBJECT_TABLE[0];
  const int last = d.POSITION == 2 ? vmrgui::FIRST_MENU_ID - 1 : vmrgui::OBJECT_COUNT - 1;

  for (int id = 1; id <= last; ++id) {
    const ObjectRecord& o = st.OBJECT_TABLE[id];
    if (o.IN_USE != 1 || o.PROTECT != 0 || !inside(o.X1, o.Y1, o.X2, o.Y2, m)) continue;
    if (o.KIND == vmrgui::KIND_FIELD) {
      mouse_down(id);
      VMR_INSERT_EVENT(static_cast<int16_t>(id), VMR_EV_GOTFOCUS);
      vmrgui::wait_left_button_up();
    } else {
      VMR_INSERT_EVENT(static_cast<int16_t>(id), VMR_EV_GOTFOCUS);
      mouse_down(id);
    }
    return static_cast<int16_t>(id);
  }

  // With no level open, object 0 still holds the record of the last level closed: there is no
  // window left to drag or click.
  if (st.CURRENT_LEVEL >= 1 && m.x >= d.X1 && m.x <= d.X2) {
    if (m.y >= d.Y1 && m.y <= d.Y1 + 1.2 * st.CELL_HEIGHT) {
      // A title that cannot be dragged takes the press as handled once it is let go: returned
      // held, it would come back to the hit test at every look until then.
      if (d.STYLE > 0 && d.STYLE <= 10) {
        VMR_MV_WINDOW();
      } else {
        vmrgui::wait_left_button_up();
      }
      return 0;
    }
    if (m.y >= d.Y1 && m.y <= d.Y2) {
      vmrgui::wait_left_button_up();
      VMR_DELETE_EVENT();
      VMR_INSERT_EVENT(0, VMR_EV_CLICK);
      return 0;
    }
  }

  // A press beside a modal dialog is passed over once let go: returned at once, a press that
  // is over still counts as held at the next look, and the caller would take it again and again.
  if (d.POSITION != 0) {
    vmrgui::wait_left_button_up();
    return 0;
  }
  for (int s = vmrgui::LEVEL_COUNT - 1; s >= 0; --s) {
    const int t = st.LEVEL_ORDER[s];
    if (t < 2 || t > vmrgui::LEVEL_COUNT) continue;
    const vmrgui::WindowSlot& w = st.WINDOW_TABLE[t - 1];
    if (w.IN_USE != 1 || !inside(w.X1, w.Y1, w.X2, w.Y2, m)) continue;
    activate_level(t, s);
    break;
  }
  vmrgui::wait_left_button_up();
  return 0;
}

void VMR_MV_WINDOW() {
  auto& st = state();
  plat::Env& env = plat::env();
  plat::Surface& surface = env.surface();
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  int dw = 0, dh = 0;
  env.drawing_area_size(dw, dh);
  surface.clear_clip();

  const ObjectRecord o0 = st.OBJECT_TABLE[0];
  int x1 = o0.X1, y1 = o0.Y1, x2 = o0.X2, y2 = o0.Y2;
  const plat::Rect old{o0.X1, o0.Y1, o0.X2, o0.Y2};
  const int outline = st.WINDOW_FORE & 15;
  env.read_mouse();
  surface.xor_box(x1, y1, x2, y2, outline, false);
  // The movement read with the release still counts, so the drop lands where the button was let go.
  for (;;) {
    const plat::MouseState m = env.read_mouse();
    if (m.dx != 0 || m.dy != 0) {
      surface.xor_box(x1, y1, x2, y2, outline, false);
      x1 += m.dx;
      x2 += m.dx;
      y1 += m.dy;
      y2 += m.dy;
      surface.xor_box(x1, y1, x2, y2, outline, false);
    }
    if ((m.buttons & plat::MOUSE_LEFT) == 0) break;
    env.wait_for_input(-1);
  }
  surface.xor_box(x1, y1, x2, y2, outline, false);

  if (x1 < cw && y1 < ch) {
    x1 = cw;
    y1 = ch;
  }
  if (x1 < 0) x1 = 0;
  if (y1 < ch) y1 = ch;
  int c = vmrgui::round_even(static_cast<double>(x1) / cw);
  int r = vmrgui::round_even(static_cast<double>(y1) / ch);

  // Every cell of the level must stay within the bytes of its record (0 to 255), and the title
  // band within the drawing area so the window can be taken again: the drop is kept at the
  // nearest place where both hold.
  // (The close box has no cells of its own.)
  int c_lo = 0, c_hi = std::min(255, dw / cw - 2);
  int r_lo = 1, r_hi = std::min(255, dh / ch - 1);
  auto keep_cell = [&](int col, int row) {
    c_lo = std::max(c_lo, o0.COL - col);
    c_hi = std::min(c_hi, o0.COL + 255 - col);
    r_lo = std::max(r_lo, o0.ROW - row);
    r_hi = std::min(r_hi, o0.ROW + 255 - row);
  };
  for (int id = 1; id < vmrgui::FIRST_MENU_ID; ++id) {
    const ObjectRecord& o = st.OBJECT_TABLE[id];
    if (o.IN_USE != 1 || id == vmrgui::CLOSE_BOX_ID) continue;
    keep_cell(o.COL, o.ROW);
    if (o.KIND == vmrgui::KIND_LINE) keep_cell(o.WIDTH, o.MODE);
  }
  c = nearest(c, c_lo, c_hi);
  r = nearest(r, r_lo, r_hi);
  const int dc = c - o0.COL, dr = r - o0.ROW;

  for (int id = 1; id < vmrgui::FIRST_MENU_ID; ++id) {
    ObjectRecord& o = st.OBJECT_TABLE[id];
    if (o.IN_USE != 1) continue;
    vmrgui::store_byte(o.COL, o.COL + dc);
    vmrgui::store_byte(o.ROW, o.ROW + dr);
    // A line keeps its far end in WIDTH and MODE: it moves with the rest.
    if (o.KIND == vmrgui::KIND_LINE) {
      vmrgui::store_byte(o.WIDTH, o.WIDTH + dc);
      vmrgui::store_byte(o.MODE, o.MODE + dr);
    }
    vmrgui::store_word(o.X1, o.X1 + dc * cw);
    vmrgui::store_word(o.X2, o.X2 + dc * cw);
    vmrgui::store_word(o.Y1, o.Y1 + dr * ch);
    vmrgui::store_word(o.Y2, o.Y2 + dr * ch);
  }

  st.REDRAW_FLAG = 1;
  vmrgui::WindowSlot& w = st.WINDOW_TABLE[st.CURRENT_LEVEL - 1];
  vmrgui::store_word(w.X1, c * cw);
  vmrgui::store_word(w.Y1, r * ch);
  vmrgui::store_word(w.X2, (c + o0.WIDTH) * cw - 1);
  vmrgui::store_word(w.Y2, (r + o0.MODE) * ch - 1);
  if (o0.KIND == vmrgui::KIND_DIALOG)
    VMR_CREATEDIALOG(static_cast<int16_t>(c), static_cast<int16_t>(r), o0.WIDTH, o0.MODE, o0.FORE,
                     o0.BACK, o0.STYLE, st.CONTROL_TEXT[0]);
  VMR_PUSH_INF(st.CURRENT_LEVEL);

  surface.set_clip(plat::Rect{nearest(old.x1, 0, dw), nearest(old.y1, 0, dh),
                              nearest(old.x2, 0, dw), nearest(old.y2, 0, dh)});
  const auto& order = st.LEVEL_ORDER;
  for (int i = 0; i < vmrgui::LEVEL_COUNT; ++i) {
    if (order[i] < 1) continue;
    const bool covered = i + 1 < vmrgui::LEVEL_COUNT && order[i + 1] >= 1;
    if (VMR_PUL_INF(order[i]) == vmrgui::LEVEL_RESTORED) vmrgui::repaint_level(covered);
  }
  surface.clear_clip();
  VMR_DIALOG_REFRESH();
  st.REDRAW_FLAG = 0;
  VMR_DELETE_EVENT();
  VMR_INSERT_EVENT(0, VMR_EV_MOVE);
}
