/*
 * Opens dialogs and repaints their title rows. VMR_CREATEDIALOG does four things in order. Unless
 * REDRAW_FLAG is 1, it takes a level slot. It centres the dialog when left and top are both 0. It
 * greys the title of the dialog it covers. It then paints the body and the title, and records the
 * dialog in OBJECT_TABLE[0], plus a close-box button at CLOSE_BOX_ID for styles 6, 7 and 8.
 * paint_title_row turns cell coordinates into pixels with the shared cell size. VMR_ACTIVE and
 * VMR_DEACTIVE call it in the title colour or in grey and leave the tables alone.
 */
#include <string>

#include "platform/env.h"
#include "platform/errors.h"
#include "vmrgui/vmrgui.h"

using vmrgui::round_away;
using vmrgui::round_even;
using vmrgui::state;

namespace {

// Pixel of a fractional cell column / row, rounded half away from zero.
int px(double col) { return round_away(col * state().CELL_WIDTH); }
int py(double row) { return round_away(row * state().CELL_HEIGHT); }
// The bottom pixel of a bar that ends at row r: r x ch - 1.
int py_less1(double row) { return round_away(row * state().CELL_HEIGHT - 1); }

// The column of a centred title of n bytes padded with one blank on each side.
int centred_column(int left, int width, size_t n) {
  // Example: left 10, width 60 and a 4-byte title give (60 - 4) / 2 + 10 - 2 = 36.
  return round_even((width - static_cast<double>(n)) / 2 + left - 2);
}

std::string padded(std::string_view title) { return " " + std::string(title) + " "; }

// The title row of a dialog in colour k (COLOUR_TITLE active, COLOUR_GREY inactive); `opening`
// gives the close box and "Exit" of style 6 the dialog's fill colour, as the dialog is painted
// when it opens.
void paint_title_row(int L, int T, int W, int fore, int back, int style, std::string_view title,
                     int k, bool opening) {
  const int R = L + W;
  const auto n = static_cast<int>(title.size());
  switch (style) {
    case 1:
      VMR_MAKE_BOX(px(L + 0.5), py(T + 0.2), px(R - 0.5), py_less1(T + 1.2), k, COLOUR_WHITE, BOX_SUNKEN_DOUBLE);
      VMR_PRINT(L + 0.5f, T + 0.2f, title, k, back);
      break;
    case 6: {
      // Only a dialog that is opening draws its close box in fore; a repaint through VMR_ACTIVE or
      // VMR_DEACTIVE draws it in COLOUR_GREY.
      const int box = opening ? fore : COLOUR_GREY;
      // The close box spans from five columns before the right edge to half a column before it,
      // and the title bar ends half a column short of the close box.
      VMR_MAKE_BOX(px(R - 5), py(T + 0.2), px(R - 0.5), py_less1(T + 1.2), box, back, BOX_RAISED_THIN);
      VMR_MAKE_BOX(px(L + 0.5), py(T + 0.2), px(R - 5.5), py_less1(T + 1.2), k, back, BOX_SUNKEN_DOUBLE);
      VMR_PRINT(L + 0.5f, T + 0.2f, title, k, back);
      VMR_PRINT(R - 5.0f, T + 0.2f, "Exit", box, COLOUR_BLACK);
      break;
    }
    case 2:
    case 7:
      VMR_MAKE_BOX(px(L), py(T), px(R), py(T + 1), k, back, BOX_BLACK_TAB);
      // A black tab as wide as the title plus five columns is drawn over the full-width bar in
      // colour k.
      VMR_MAKE_BOX(px(L), py(T), px(L + n + 5), py(T + 1), COLOUR_BLACK, back, BOX_BLACK_TAB);
      // Style 7 puts a dotted box at the left edge, where VMR_CREATEDIALOG records its close
      // button, and moves the title to the right of it.
      if (style == 7) {
        VMR_MAKE_BOX(px(L), py(T), px(L + 2.4), py(T + 1), COLOUR_BLACK, COLOUR_WHITE, BOX_DOTTED);
        VMR_PRINT(L + 3.0f, T, title, COLOUR_BLACK, back);
      } else {
        VMR_PRINT(L + 1.0f, T, title, COLOUR_BLACK, back);
      }
      break;
    case 3:
    case 8:
      VMR_MAKE_BOX(px(L), py(T), px(R), py(T + 1), k, back, style == 3 ? BOX_TITLE_STRIPES_LONG : BOX_TITLE_STRIPES);
      if (style == 8) VMR_MAKE_BOX(px(L), py(T), px(L + 2.4), py(T + 1), COLOUR_BLACK, COLOUR_WHITE, BOX_DOTTED);
      VMR_PRINT(static_cast<float>(centred_column(L, W, title.size())), T + 0.1f, padded(title),
                k, back);
      break;
    default:
      break;
  }
}

bool is_dialog_style(int style) {
  // Style 12 gets a black frame but no title row; a style outside this set leaves o.STYLE at its
  // earlier value.
  return style == 1 || style == 2 || style == 3 || style == 6 || style == 7 || style == 8 ||
         style == 12;
}

}  // namespace

void VMR_CREATEDIALOG(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fore,
                      int16_t back, int16_t style, std::string_view title) {
  auto& st = state();
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  // A redraw repaints and re-records the dialog. It takes no slot, posts no event and leaves the
  // focus alone.
  const bool redraw = st.REDRAW_FLAG == 1;

  int slot = -1;
  if (!redraw) {
    slot = vmrgui::free_level_slot();
    // Without a free slot the new dialog would be recorded under the level just saved, and
    // closing it would discard that level: refuse before anything is touched.
    if (slot < 0) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_CREATEDIALOG");
  }

  int L = left, T = top;
  // Both values 0 centre the dialog in the drawing area. For example, an 800-pixel area with
  // 8-pixel cells is 100 columns, so a width of 60 gives L = 20. The result is then held at column
  // 1 or more and row 2 or more.
  if (L == 0 && T == 0) {
    int dw = 0, dh = 0;
    plat::env().drawing_area_size(dw, dh);
    const double cols = static_cast<double>(dw) / cw, rows = static_cast<double>(dh) / ch;
    L = round_even((cols - width) / 2);
    T = round_even((rows - height) / 2);
    if (L <= 0) L = 1;
    if (T <= 1) T = 2;
  }
  const int R = L + width, B = T + height;

  if (!redraw) {
    for (int i = 0; i < 5; ++i) VMR_DELETE_EVENT();
    VMR_INSERT_EVENT(0, VMR_EV_OPEN);
    // The level being covered is pushed. If it is a dialog and LEVEL_ORDER[1] is non-zero, its
    // title is first repainted grey.
    if (st.CURRENT_LEVEL != -1) {
      const vmrgui::ObjectRecord o = st.OBJECT_TABLE[0];
      if (o.KIND == vmrgui::KIND_DIALOG && st.LEVEL_ORDER[1] != 0)
        VMR_DEACTIVE(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE,
                     st.CONTROL_TEXT[0]);
      VMR_PUSH_INF(st.CURRENT_LEVEL);
    }
    // The slot takes the dialog's pixel rectangle, whose bottom is one pixel above row B.
    vmrgui::take_level_slot(slot, L * cw, T * ch, R * cw, B * ch - 1);
  }

  // The body, then the title row in the active look.
  const int bx1 = L * cw, by1 = T * ch, bx2 = R * cw, by2 = B * ch - 1;
  switch (style) {
    case 1:
    case 3:
    case 6:
    case 8:
      VMR_MAKE_BOX(bx1, by1, bx2, by2, fore, back, BOX_RAISED);
      break;
    case 2:
    case 7:
    case 12:
      VMR_MAKE_BOX(bx1, by1, bx2, by2, fore, back, BOX_BLACK_FRAME);
      break;
    default:
      break;
  }
  paint_title_row(L, T, width, fore, back, style, title, COLOUR_TITLE, true);

  // OBJECT_TABLE[0] holds the current dialog. MODE keeps its height in rows and is passed back as
  // the height argument, which VMR_DEACTIVE ignores.
  vmrgui::ObjectRecord& o = st.OBJECT_TABLE[0];
  o.KIND = vmrgui::KIND_DIALOG;
  vmrgui::store_byte(o.COL, L);
  vmrgui::store_byte(o.ROW, T);
  vmrgui::store_byte(o.WIDTH, width);
  vmrgui::store_byte(o.MODE, height);
  vmrgui::store_word(o.X1, L * cw);
  vmrgui::store_word(o.Y1, T * ch);
  vmrgui::store_word(o.X2, R * cw);
  vmrgui::store_word(o.Y2, B * ch);
  vmrgui::store_byte(o.FORE, fore);
  vmrgui::store_byte(o.BACK, back);
  if (is_dialog_style(style)) o.STYLE = style;
  st.CONTROL_TEXT[0] = std::string(title);

  // The close button's rectangle follows the title row's drawing: for style 6 it is the Exit box,
  // and for styles 7 and 8 it is the dotted box inset by a few pixels.
  if (style == 6 || style == 7 || style == 8) {
    vmrgui::ObjectRecord& c = st.OBJECT_TABLE[vmrgui::CLOSE_BOX_ID];
    c.IN_USE = 1;
    c.PROTECT = 0;
    c.KIND = vmrgui::KIND_BUTTON;
    c.STYLE = 106;
    if (style == 6) {
      vmrgui::store_word(c.X1, (R - 5) * cw);
      vmrgui::store_word(c.Y1, round_even((T + 0.2) * ch));
      vmrgui::store_word(c.X2, round_even((R - 0.5) * cw));
      vmrgui::store_word(c.Y2, round_even((T + 1.2) * ch - 1));
    } else {
      vmrgui::store_word(c.X1, L * cw + 5);
      vmrgui::store_word(c.Y1, T * ch + 4);
      vmrgui::store_word(c.X2, round_even((L + 2.4) * cw - 1));
      vmrgui::store_word(c.Y2, (T + 1) * ch - 3);
    }
  }

  st.WINDOW_FORE = fore;
  st.WINDOW_BACK = back;

  if (!redraw) {
    VMR_INSERT_EVENT(0, VMR_EV_LOAD);
    VMR_INSERT_EVENT(0, VMR_EV_GOTFOCUS);
    st.FOCUS_ID = 0;
  }
}

// Repaints only the title row, in the active colour, from the values passed in; height is unused.
void VMR_ACTIVE(int16_t left, int16_t top, int16_t width, int16_t /*height*/, int16_t fore,
                int16_t back, int16_t style, std::string_view title) {
  paint_title_row(left, top, width, fore, back, style, title, COLOUR_TITLE, false);
}

void VMR_DEACTIVE(int16_t left, int16_t top, int16_t width, int16_t /*height*/, int16_t fore,
                  int16_t back, int16_t style, std::string_view title) {
  paint_title_row(left, top, width, fore, back, style, title, COLOUR_GREY, false);
}
