// The simple controls: input fields, labels, extended labels, check boxes, radio buttons and
// group frames. Hit boxes differ from the painted boxes where the table of each kind says so:
// a field's reaches one pixel past its box, a label's ends one pixel short of its last cell.
#include <string>

#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;
using vmrgui::store_byte;
using vmrgui::store_word;

namespace vmrgui {

// Writes the fields every creator writes. Values that do not fit a byte leave it as it was.
void write_common(ObjectRecord& o, int kind, int protect, int col, int row, int width, int x1,
                  int y1, int x2, int y2, int fore, int back, int style) {
  o.IN_USE = 1;
  o.PROTECT = static_cast<uint8_t>(protect);
  o.KIND = static_cast<uint8_t>(kind);
  store_byte(o.COL, col);
  store_byte(o.ROW, row);
  store_byte(o.WIDTH, width);
  store_word(o.X1, x1);
  store_word(o.Y1, y1);
  store_word(o.X2, x2);
  store_word(o.Y2, y2);
  store_byte(o.FORE, fore);
  store_byte(o.BACK, back);
  store_word(o.STYLE, style);
}

}  // namespace vmrgui

namespace {

int cw() { return state().CELL_WIDTH; }
int ch() { return state().CELL_HEIGHT; }

// A label's text on a redraw: its picture's form when it has one, else cut to its width.
std::string label_text(int id, std::string_view text, int width) {
  const std::string& mask = state().CONTROL_MASK[id];
  if (!mask.empty()) return vmrgui::NUMBER_PICTURE(text, mask);
  return vmrgui::fitted(text, width);
}

// The box of a field, label or extended label: one cell wider than its text.
void text_box(int col, int row, int width, int fore, int back, int style) {
  VMR_MAKE_BOX(col * cw(), row * ch(), (col + width + 1) * cw() - 1, (row + 1) * ch() - 1, fore,
               back, style);
}

void create_label(const char* place, int16_t id, int16_t& col, int16_t& row, int16_t width,
                  int16_t fore, int16_t back, int16_t style, std::string_view text, int kind) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, place);
  VMR_OFSET_DIALOG(col, row);
  text_box(col, row, width, fore, back, style);
  if (st.REDRAW_FLAG == 1) {
    VMR_PRINT2(col, row, label_text(id, text, width), fore, back);
  } else {
    VMR_PRINT2(col, row, text, fore, back);
  }
  vmrgui::write_common(o, kind, 1, col, row, width, col * cw(), row * ch(), (col + width) * cw(),
                       (row + 1) * ch() - 1, fore, back, style);
  st.CONTROL_TEXT[id] = std::string(text);
}

// Check boxes and radio buttons: the mark, then the caption on the window's own fill colour.
void create_mark(const char* place, int16_t id, int16_t& col, int16_t& row, int16_t& width,
                 int16_t fore, int16_t back, std::string_view caption, int kind) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, place);
  VMR_OFSET_DIALOG(col, row);
  width = static_cast<int16_t>(caption.size());
  const int x1 = col * cw(), y1 = row * ch(), y2 = (row + 1) * ch() - 1;
  if (kind == vmrgui::KIND_CHECKBOX) {
    // 2.3 as single precision, just below 2.3, times the cell width in double precision.
    const double m = static_cast<double>(2.3f) * cw() - 1;
    VMR_MAKE_BOX(x1, y1, x1 + vmrgui::round_away(m), y2, fore, back, BOX_CHECK);
  } else {
    VMR_MAKE_BOX(x1, y1, (col + 2) * cw() - 1, y2, fore, back, BOX_RADIO);
  }
  VMR_PRINT2(col + 3, row, caption, st.WINDOW_FORE, back);
  vmrgui::write_common(o, kind, 0, col, row, static_cast<int>(caption.size()), x1, y1,
                       (col + static_cast<int>(caption.size()) + 4) * cw(), y2, fore, back,
                       kind == vmrgui::KIND_CHECKBOX ? BOX_CHECK : BOX_RADIO);
  if (st.REDRAW_FLAG != 1) o.CHECK = 0;
  st.CONTROL_TEXT[id] = std::string(caption);
}

}  // namespace

void VMR_CREATE_FIELD(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, int16_t style, int16_t mode) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_FIELD");
  VMR_OFSET_DIALOG(col, row);
  text_box(col, row, width, fore, back, style);
  vmrgui::write_common(o, vmrgui::KIND_FIELD, 0, col, row, width, col * cw(), row * ch(),
                       (col + width + 1) * cw(), (row + 1) * ch() - 1, fore, back, style);
  store_byte(o.MODE, mode);
  if (st.REDRAW_FLAG != 1) st.CONTROL_MASK[id].clear();
}

void VMR_CREATE_LABEL(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, std::string_view text) {
  create_label("VMR_CREATE_LABEL", id, col, row, width, fore, back, BOX_FILL_PLAIN, text,
               vmrgui::KIND_LABEL);
}

void VMR_CREATE_EXTLABEL(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                         int16_t back, int16_t style, std::string_view text) {
  create_label("VMR_CREATE_EXTLABEL", id, col, row, width, fore, back, style, text,
               vmrgui::KIND_EXTLABEL);
}

void VMR_CREATE_CHECKBOX(int16_t id, int16_t& col, int16_t& row, int16_t& width, int16_t fore,
                         int16_t back, std::string_view caption) {
  create_mark("VMR_CREATE_CHECKBOX", id, col, row, width, fore, back, caption,
              vmrgui::KIND_CHECKBOX);
}

void VMR_CREATE_RADIO(int16_t id, int16_t& col, int16_t& row, int16_t& width, int16_t fore,
                      int16_t back, std::string_view caption, int16_t group) {
  create_mark("VMR_CREATE_RADIO", id, col, row, width, fore, back, caption, vmrgui::KIND_RADIO);
  store_byte(state().OBJECT_TABLE[id].GROUP, group);
}

void VMR_CREATE_GROUP(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t height,
                      int16_t fore, int16_t back, std::string_view text) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_GROUP");
  VMR_OFSET_DIALOG(col, row);
  // The cell height is even, so the middle of a row is a whole pixel.
  const int x1 = col * cw(), y1 = row * ch() + ch() / 2;
  const int x2 = (col + width) * cw() - 1, y2 = (row + height) * ch() - ch() / 2 - 1;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, BOX_ETCHED);
  if (!text.empty()) VMR_PRINT2(col + 1, row, text, fore, back);
  vmrgui::write_common(o, vmrgui::KIND_GROUP, 1, col, row, width, x1, y1, x2, y2, fore, back, BOX_ETCHED);
  store_byte(o.MODE, height);
  st.CONTROL_TEXT[id] = std::string(text);
}
