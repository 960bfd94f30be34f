// Push buttons, scroll bars and user boxes. None of them reads REDRAW_FLAG: a repaint runs
// every step of a first creation.
#include <string>
#include <utility>

#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

// Paints a push button one cell wider than width (cells col to col + width) and fills its record;
// col and row come back as screen cells. At 8-pixel cells, col 30 and width 9 give x1 240 and x2
// 319.
void VMR_CREATE_BUTTON(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                       int16_t back, int16_t style, std::string_view caption) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_BUTTON");
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  VMR_OFSET_DIALOG(col, row);
  int x1 = col * cw, y1 = row * ch, x2 = (col + width + 1) * cw - 1, y2 = (row + 1) * ch - 1;
  // The frame style under a taller look: 111 to 120 an eighth, 121 to 130 a quarter, 131 to 140
  // half a cell taller.
  int base = style;
  double grow = 0;
  const std::pair<int, double> taller[] = {
      {BUTTON_TALLER_EIGHTH, 0.125}, {BUTTON_TALLER_QUARTER, 0.25}, {BUTTON_TALLER_HALF, 0.5}};
  // Each taller look owns the band of style codes that starts at BOX_ROUNDED plus its offset and
  // is BUTTON_TALLER_EIGHTH long. A style in that band takes the look's growth and the base frame
  // below it: style 128 on 20-pixel cells grows 5 pixels above and below, with base 108.
  for (const auto& [look, cells] : taller) {
    if (style < BOX_ROUNDED + look || style >= BOX_ROUNDED + look + BUTTON_TALLER_EIGHTH) continue;
    grow = ch * cells;
    base = style - look;
  }
  // The rounded double outline reaches three pixels beyond the cells on every side.
  if (base == BOX_ROUNDED_DOUBLE) {
    x1 -= 3;
    y1 -= 3;
    x2 += 3;
    y2 += 3;
  }
  // The edges are whole pixels; a half goes to the even one.
  y1 = vmrgui::round_even(y1 - grow);
  y2 = vmrgui::round_even(y2 + grow);
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, base);
  // The record keeps the style as given (128, not 108) while the box is drawn with the base frame.
  // The stored hit box includes the growth and any outline.
  vmrgui::write_common(o, vmrgui::KIND_BUTTON, 0, col, row, width, x1, y1, x2, y2, fore, back,
                       style);
  vmrgui::draw_button_caption(o, caption, fore, back);
  // Stored after painting, as given, even when the face shows the caption cut to the width.
  st.CONTROL_TEXT[id] = std::string(caption);
}

// The range and position fields are not written, so a bar created again on the same slot keeps
// them; only its stored text is emptied.
void VMR_CREATE_HSCROLL(int16_t id, int16_t& col, int16_t& row, int16_t length, int16_t fore,
                        int16_t back) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_HSCROLL");
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  VMR_OFSET_DIALOG(col, row);
  const int x1 = col * cw, y1 = row * ch, x2 = (col + 2) * cw - 1, y2 = (row + length) * ch - 1;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, BOX_SCROLL_BAR);
  vmrgui::write_common(o, vmrgui::KIND_HSCROLL, 0, col, row, length, x1, y1, x2, y2, fore, back,
                       BOX_SCROLL_BAR);
  st.CONTROL_TEXT[id].clear();
}

void VMR_CREATE_USERBOX(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t height,
                        int16_t fore, int16_t back) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_USERBOX");
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  VMR_OFSET_DIALOG(col, row);
  const int x1 = col * cw, y1 = row * ch, x2 = (col + width) * cw - 1, y2 = (row + height) * ch - 1;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, BOX_SUNKEN);
  vmrgui::write_common(o, vmrgui::KIND_USERBOX, 0, col, row, width, x1, y1, x2, y2, fore, back, BOX_SUNKEN);
  // The height has no field of its own and is kept in MODE.
  vmrgui::store_byte(o.MODE, height);
}

int16_t VMR_GETSCROLLPOS(int16_t id) {
  static const char* const place = "VMR_GETSCROLLPOS";
  const ObjectRecord& o = vmrgui::used_object(id, place);
  // Only a scroll bar in use has a position; any other kind raises ERR_WRONG_KIND.
  if (o.KIND != vmrgui::KIND_HSCROLL) plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  return o.POSITION;
}

void VMR_SETSCROLLRANGE(int16_t id, int16_t min, int16_t max) {
  static const char* const place = "VMR_SETSCROLLRANGE";
  ObjectRecord& o = vmrgui::used_object(id, place);
  if (o.KIND != vmrgui::KIND_HSCROLL) plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  o.FIRST = min;
  o.LAST = max;
  // When max lies below min, every position fails one of the two tests, so POSITION becomes min.
  if (o.POSITION < min || o.POSITION > max) o.POSITION = min;
  VMR_CHANGE_HSCROLL_VALUE(id);
}

void VMR_SETSCROLLPOS(int16_t id, int16_t pos) {
  static const char* const place = "VMR_SETSCROLLPOS";
  ObjectRecord& o = vmrgui::used_object(id, place);
  if (o.KIND != vmrgui::KIND_HSCROLL) plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  o.POSITION = pos;
  // FIRST is tested before LAST. With LAST below FIRST, a position at or above FIRST ends at LAST.
  if (o.POSITION < o.FIRST) {
    o.POSITION = o.FIRST;
  } else if (o.POSITION > o.LAST) {
    o.POSITION = o.LAST;
  }
  VMR_CHANGE_HSCROLL_VALUE(id);
}

void VMR_CHANGE_HSCROLL_VALUE(int16_t id) {
  const ObjectRecord& o = vmrgui::object_at(id, "VMR_CHANGE_HSCROLL_VALUE");
  const int w = o.X2 - o.X1;
  // Painting the whole track first erases the old thumb. The thumb is then a square w + 1 pixels
  // tall, where w is the bar's width minus one.
  VMR_MAKE_BOX(o.X1, o.Y1, o.X2, o.Y2, o.FORE, o.BACK, BOX_SCROLL_TRACK);
  // top is the first pixel below the upper arrow box. span keeps a thumb whose position lies
  // within the range above the lower arrow box. A bar from 60 to 259 with w 15 has top 76 and span
  // 152; position 10 in 1 to 10 gives r 0.9, so ty = 76 + 136.8, rounded to 213.
  const int top = o.Y1 + w + 1;
  const int span = o.Y2 - o.Y1 - 3 * w - 2;
  // A range whose maximum lies below its minimum has no positions: the thumb stays on top
  // rather than dividing by zero.
  const int n = o.LAST - o.FIRST + 1;
  const float r = o.LAST != o.FIRST && n > 0 ? static_cast<float>(o.POSITION - o.FIRST) / n : 0.0f;
  const int ty = vmrgui::round_away(top + span * r);
  VMR_MAKE_BOX(o.X1, ty, o.X2, ty + w, o.FORE, o.BACK, BOX_SCROLL_THUMB);
}
