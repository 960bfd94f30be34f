/*
 * Repaints the current dialog's controls from their table records and creates line objects.
 * VMR_DIALOG_REFRESH walks table slots 1 to LAST_REFRESH_ID and calls each kind's creator again
 * with the stored cells, colours and text. It then puts back check marks, scroll ranges, list
 * selection and protection. Slot 0 holds the dialog, and VMR_OFSET_DIALOG adds its origin to the
 * cells any creator is given. The records already hold screen cells, so the refresh sets that
 * origin to 0 for the walk and restores it afterwards.
 */
#include <string>

#include "platform/errors.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

// Adds the origin of slot 0 to a cell pair in place, but only when slot 0 is a dialog; otherwise,
// as before any dialog exists, the cells are taken as screen cells.
void VMR_OFSET_DIALOG(int16_t& col, int16_t& row) {
  const ObjectRecord& o = state().OBJECT_TABLE[0];
  if (o.KIND != vmrgui::KIND_DIALOG) return;
  col = static_cast<int16_t>(col + o.COL);
  row = static_cast<int16_t>(row + o.ROW);
}

void VMR_DIALOG_REFRESH() {
  auto& st = state();
  ObjectRecord& dialog = st.OBJECT_TABLE[0];
  const uint8_t saved_col = dialog.COL, saved_row = dialog.ROW;
  // The records hold screen cells; with the origin at 0 the creators' conversion adds nothing.
  dialog.COL = 0;
  dialog.ROW = 0;

  for (int16_t id = 1; id <= vmrgui::LAST_REFRESH_ID; ++id) {
    // A copy: the creator called below rewrites the live record, so the stored PROTECT and GROUP
    // are read from here.
    const ObjectRecord o = st.OBJECT_TABLE[id];
    if (o.IN_USE != 1) continue;
    int16_t col = o.COL, row = o.ROW, width = o.WIDTH, mode = o.MODE;
    const int16_t fore = o.FORE, back = o.BACK, style = o.STYLE;
    const std::string text = st.CONTROL_TEXT[id];
    switch (o.KIND) {
      case vmrgui::KIND_FIELD:
        VMR_CREATE_FIELD(id, col, row, width, fore, back, style, mode);
        VMR_SETWINDOWTEXT(id, text);
        break;
      case vmrgui::KIND_LABEL:
        VMR_CREATE_LABEL(id, col, row, width, fore, back, text);
        break;
      case vmrgui::KIND_BUTTON:
        VMR_CREATE_BUTTON(id, col, row, width, fore, back, style, text);
        break;
      case vmrgui::KIND_CHECKBOX:
        VMR_CREATE_CHECKBOX(id, col, row, width, fore, back, text);
        VMR_SETCHECK(id, st.OBJECT_TABLE[id].CHECK);
        break;
      case vmrgui::KIND_RADIO:
        VMR_CREATE_RADIO(id, col, row, width, fore, back, text, o.GROUP);
        VMR_SETCHECK(id, st.OBJECT_TABLE[id].CHECK);
        break;
      case vmrgui::KIND_HSCROLL:
        VMR_CREATE_HSCROLL(id, col, row, width, fore, back);
        VMR_SETSCROLLRANGE(id, st.OBJECT_TABLE[id].FIRST, st.OBJECT_TABLE[id].LAST);
        VMR_SETSCROLLPOS(id, st.OBJECT_TABLE[id].POSITION);
        break;
      case vmrgui::KIND_LISTBOX:
        VMR_CREATE_LISTBOX(id, col, row, width, mode, fore, back);
        VMR_DISP_LISTBOX(id);
        break;
      case vmrgui::KIND_GROUP:
        VMR_CREATE_GROUP(id, col, row, width, mode, fore, back, text);
        break;
      case vmrgui::KIND_COMBO:
        VMR_CREATE_COMBO(id, col, row, width, fore, back, style, 0);
        // POSITION is one more than the index VMR_SETCURSEL takes: a stored 2 selects index 1.
        VMR_SETCURSEL(id, static_cast<int16_t>(st.OBJECT_TABLE[id].POSITION - 1));
        break;
      case vmrgui::KIND_LINE:
        // A line keeps its second column in WIDTH and its second row in MODE, so these go back as
        // its end cell.
        VMR_CREATE_LINE(id, col, row, width, mode, fore, back, style);
        break;
      case vmrgui::KIND_EXTLABEL:
        VMR_CREATE_EXTLABEL(id, col, row, width, fore, back, style, text);
        break;
      default:  // a user box is drawn by its screen
        continue;
    }
    VMR_SETPROTECT(id, o.PROTECT);
    // Each creator sets its kind's own protection; the control keeps the one it had.
    st.OBJECT_TABLE[id].PROTECT = o.PROTECT;
  }

  dialog.COL = saved_col;
  dialog.ROW = saved_row;
}

void VMR_CREATE_LINE(int16_t id, int16_t& col1, int16_t& row1, int16_t& col2, int16_t& row2,
                     int16_t fore, int16_t back, int16_t style) {
  auto& st = state();
  if (id < 0 || id >= vmrgui::OBJECT_COUNT) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_CREATE_LINE");
  VMR_OFSET_DIALOG(col1, row1);
  VMR_OFSET_DIALOG(col2, row2);
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  // Cells become pixels by the cell size: with 8 by 20 cells, column 3 and row 2 are x 24, y 40.
  const int x1 = col1 * cw, y1 = row1 * ch, x2 = col2 * cw, y2 = row2 * ch;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, style);

  // The cells are bytes of the record; one that does not fit cannot be kept.
  for (int v : {int(col1), int(row1), int(col2), int(row2)})
    if (v < 0 || v > 255) plat::raise_error(vmrgui::ERR_OVERFLOW, "VMR_CREATE_LINE");
  ObjectRecord& o = st.OBJECT_TABLE[id];
  o.IN_USE = 1;
  // A line is stored protected whatever its style.
  o.PROTECT = 1;
  o.KIND = vmrgui::KIND_LINE;
  o.COL = static_cast<uint8_t>(col1);
  o.ROW = static_cast<uint8_t>(row1);
  o.WIDTH = static_cast<uint8_t>(col2);
  o.MODE = static_cast<uint8_t>(row2);
  vmrgui::store_word(o.X1, x1);
  vmrgui::store_word(o.Y1, y1);
  vmrgui::store_word(o.X2, x2);
  vmrgui::store_word(o.Y2, y2);
  vmrgui::store_byte(o.FORE, fore);
  vmrgui::store_byte(o.BACK, back);
  o.STYLE = style;
}
