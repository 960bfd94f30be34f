#include <algorithm>

#include <vector>

#include "platform/env.h"
#include "platform/errors.h"
#include "vmrgui/control_util.h"
#include "vmrgui/vmrgui.h"

using vmrgui::state;

namespace vmrgui {

// The main window took a new size after its levels were painted (a window manager may give a
// maximised window its last size some time after it showed): what the larger size uncovered is
// painted from the levels' records, bottom level first, and nothing else is touched, so a field
// being edited keeps what is typed in it. A smaller size uncovers nothing.
void follow_drawing_area() {
  auto& st = state();
  plat::Env& env = plat::env();
  plat::Surface& surface = env.surface();
  int dw = 0, dh = 0;
  env.drawing_area_size(dw, dh);
  const int was_w = st.AREA_WIDTH, was_h = st.AREA_HEIGHT;
  st.AREA_WIDTH = dw;
  st.AREA_HEIGHT = dh;
  if (st.CURRENT_LEVEL < 1) return;
  std::vector<plat::Rect> uncovered;
  if (dw > was_w) uncovered.push_back(plat::Rect{was_w, 0, dw - 1, dh - 1});
  if (dh > was_h) uncovered.push_back(plat::Rect{0, was_h, std::min(was_w, dw) - 1, dh - 1});
  if (uncovered.empty()) return;

  VMR_PUSH_INF(st.CURRENT_LEVEL);
  st.REDRAW_FLAG = 1;
  const auto order = st.LEVEL_ORDER;
  for (const plat::Rect& r : uncovered) {
    surface.set_clip(r);
    for (int i = 0; i < LEVEL_COUNT; ++i) {
      if (order[i] < 1) continue;
      const bool covered = i + 1 < LEVEL_COUNT && order[i + 1] >= 1;
      // A saved picture holds nothing of the new strip: the level is drawn from its records.
      if (VMR_PUL_INF(order[i]) != LEVEL_NOT_SAVED) repaint_level(covered);
    }
  }
  surface.clear_clip();
  st.REDRAW_FLAG = 0;
}

int free_level_slot() {
  for (int i = 0; i < LEVEL_COUNT; ++i)
    if (state().WINDOW_TABLE[i].IN_USE == 0) return i;
  return -1;
}

void take_level_slot(int i, int x1, int y1, int x2, int y2) {
  auto& st = state();
  WindowSlot& w = st.WINDOW_TABLE[i];
  w.IN_USE = 1;
  w.RESERVED1 = 0;
  w.RESERVED2 = 2;
  store_word(w.X1, x1);
  store_word(w.Y1, y1);
  store_word(w.X2, x2);
  store_word(w.Y2, y2);
  st.CURRENT_LEVEL = static_cast<int16_t>(i + 1);
  // A button clicked on a level closed since gives nothing back to the new one.
  if (st.CLICK_LEVEL == st.CURRENT_LEVEL) st.CLICK_LEVEL = 0;
  ++st.OPEN_LEVEL_COUNT;
  for (auto& e : st.LEVEL_ORDER) {
    if (e == 0) {
      e = st.CURRENT_LEVEL;
      break;
    }
  }
}

}  // namespace vmrgui

void VMR_CREATEWINDOW(int16_t left, int16_t top, int16_t& right, int16_t& bottom, int16_t fore,
                      int16_t back, int16_t style) {
  auto& st = state();
  plat::Env& env = plat::env();
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;

  if (st.REDRAW_FLAG != 1) {
    const int slot = vmrgui::free_level_slot();
    // A 33rd level would be recorded over the one just saved; refuse it before anything moves.
    if (slot < 0) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_CREATEWINDOW");
    // The counts must fit the byte fields of object 0, and boxes reach at most to pixel 2000:
    // a larger area is cut to what the cells cover, so no strip stays unpainted.
    const int max_cols = std::min(255, 2000 / cw), max_rows = std::min(255, 2000 / ch);
    if (right >= 256) {
      env.maximize_window();
      int dw = 0, dh = 0;
      env.drawing_area_size(dw, dh);
      int cols = std::min(dw / cw, max_cols), rows = std::min(dh / ch, max_rows);
      if (dw > max_cols * cw || dh > max_rows * ch)
        env.resize_drawing_area(std::min(dw, cols * cw), std::min(dh, rows * ch));
      right = static_cast<int16_t>(cols);
      bottom = static_cast<int16_t>(rows);
    } else {
      right = static_cast<int16_t>(std::min<int>(right, max_cols));
      bottom = static_cast<int16_t>(std::min<int>(bottom, max_rows));
      env.resize_drawing_area(right * cw, bottom * ch);
    }
    vmrgui::take_level_slot(slot, left * cw, top * ch, right * cw, bottom * ch - 1);
    st.AREA_FOLLOWER = vmrgui::follow_drawing_area;
  }

  bool known = true;
  switch (style) {
    case 0: {
      // The whole drawing area and 8 pixels beyond the cells; a maximised area can exceed the
      // cells by more than 8 pixels, and that strip must not stay unpainted.
      int dw = 0, dh = 0;
      env.drawing_area_size(dw, dh);
      VMR_MAKE_BOX(0, 0, std::max(right * cw + 8, dw - 1), std::max(bottom * ch + 8, dh - 1), fore,
                   back, BOX_FILL);
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      static const int frame[] = {BOX_FILL, BOX_RAISED_DOUBLE, BOX_SUNKEN_DOUBLE, BOX_RAISED, BOX_SUNKEN};
      VMR_MAKE_BOX(left * cw, top * ch, right * cw, bottom * ch - 1, fore, back, frame[style]);
      break;
    }
    case 11:
      VMR_MAKE_BOX(left * cw, top * ch, 2000, (top + 1) * ch - 1, COLOUR_GREY, back, BOX_FILL);
      VMR_MAKE_BOX(left * cw, (top + 1) * ch, 2000, 2000, COLOUR_SILVER, back, BOX_FILL);
      break;
    default:
      known = false;
      break;
  }

  vmrgui::ObjectRecord& o = st.OBJECT_TABLE[0];
  o.KIND = vmrgui::KIND_WINDOW;
  o.COL = 0;
  o.ROW = 0;
  vmrgui::store_byte(o.WIDTH, right);
  vmrgui::store_byte(o.MODE, bottom);
  vmrgui::store_word(o.X1, left * cw);
  vmrgui::store_word(o.Y1, top * ch);
  o.X2 = 2000;
  o.Y2 = 2000;
  vmrgui::store_byte(o.FORE, fore);
  vmrgui::store_byte(o.BACK, back);
  if (known) o.STYLE = style;
  st.WINDOW_FORE = fore;
  st.WINDOW_BACK = back;
  env.drawing_area_size(st.AREA_WIDTH, st.AREA_HEIGHT);
}
