/*
 * Paints boxes in numbered frame styles, and text on the cell grid over a filled background, onto
 * the surface given by plat::env(). VMR_MAKE_BOX puts the corners in order and wraps them with the
 * surface in a Box. Box draws edge lines on the outer ring or one pixel inside it. A switch on the
 * style then combines those lines with fills, arcs and sectors, and shared helpers paint the edges
 * that several styles reuse. VMR_PRINT and VMR_PRINT2 first paint the text's background through
 * VMR_MAKE_BOX with style 0, then draw the text in back. Cell sizes and WINDOW_FORE come from
 * vmrgui::state().
 */
#include "vmrgui/input/draw.h"

#include <utility>

#include "platform/env.h"
#include "vmrgui/input/state.h"

namespace {

using vmrgui::round_away;

// One box being painted: its corners put in order, and the surface.
struct Box {
  // Holds a reference, so a Box must not outlive the surface it paints.
  plat::Surface& s;
  int x1, y1, x2, y2;

  void fill(int a, int b, int c, int d, int k) { s.fill_box(a, b, c, d, k); }
  void fill(int k) { s.fill_box(x1, y1, x2, y2, k); }
  void line(int a, int b, int c, int d, int k) { s.line(a, b, c, d, k); }
  void outline(int k) { s.outline_box(x1, y1, x2, y2, k); }

  void top(int k) { line(x1, y1, x2, y1, k); }
  void left(int k) { line(x1, y1, x1, y2, k); }
  void bottom(int k) { line(x1, y2, x2, y2, k); }
  void right(int k) { line(x2, y1, x2, y2, k); }
  // The inner lines sit one pixel inside the box and are one pixel shorter at each end, so they
  // start inside the outer lines; for x1 = 10, x2 = 30, top1 runs from (11, y1 + 1) to (29, y1 +
  // 1).
  void top1(int k) { line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, k); }
  void left1(int k) { line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, k); }
  void bottom1(int k) { line(x1 + 1, y2 - 1, x2 - 1, y2 - 1, k); }
  void right1(int k) { line(x2 - 1, y1 + 1, x2 - 1, y2 - 1, k); }

  // Top and Left in a, Bottom and Right in b.
  void edge(int a, int b) { top(a); left(a); bottom(b); right(b); }
  // Pairs with edge to make the double edges of styles 41, 42 and 62.
  void edge1(int a, int b) { top1(a); left1(a); bottom1(b); right1(b); }
};

// Styles 1 and 107, and 307 without the fill.
void raised_two(Box& b, bool filled, int fore) {
  // The fill comes first so the edges paint over it. Bottom and right are drawn last, so the
  // corners (x2, y1) and (x1, y2) end up in their colour.
  if (filled) b.fill(fore);
  b.top(COLOUR_BLACK); b.left(COLOUR_BLACK);
  b.top1(COLOUR_WHITE); b.left1(COLOUR_WHITE);
  b.bottom(COLOUR_GREY); b.right(COLOUR_GREY);
  b.bottom1(COLOUR_BLACK); b.right1(COLOUR_BLACK);
}

// Style 108, and 308 without the fill.
void button_edge(Box& b, bool filled, int fore) {
  // Differs from raised_two only in the top and left: the outer and inner lines there are both
  // white.
  if (filled) b.fill(fore);
  b.top(COLOUR_WHITE); b.left(COLOUR_WHITE);
  b.top1(COLOUR_WHITE); b.left1(COLOUR_WHITE);
  b.bottom(COLOUR_GREY); b.right(COLOUR_GREY);
  b.bottom1(COLOUR_BLACK); b.right1(COLOUR_BLACK);
}

// Styles 2, 207 and 208: the sunken two-pixel edge.
void sunken_two(Box& b) {
  // Never fills; BOX_SUNKEN fills before calling it, while the pressed styles keep whatever is
  // inside.
  b.top(COLOUR_GREY); b.left(COLOUR_GREY);
  b.top1(COLOUR_BLACK); b.left1(COLOUR_BLACK);
  b.bottom(COLOUR_WHITE); b.right(COLOUR_WHITE);
  b.bottom1(COLOUR_SILVER); b.right1(COLOUR_SILVER);
}

// The pressed shadow of rounded buttons (201/202) or its removal (301/302).
void rounded_shadow(Box& b, int inset, int k) {
  b.s.arc(b.x1 + inset, b.y1 + inset, 3, 0.5, 0.75, k);
  b.line(b.x1 + inset, b.y1 + inset - 3, b.x2 - inset, b.y1 + inset - 3, k);
  b.line(b.x1 + inset - 3, b.y1 + inset, b.x1 + inset - 3, b.y2 - inset, k);
}

// The four corner quarters of a rounded box: centres inset by c, radius r.
void corner_sectors(Box& b, int c, int fore, int back) {
  // The radius is always 4 whatever c is; each corner centre gets its own quarter turn of the
  // sector.
  b.s.sector(b.x1 + c, b.y1 + c, 4, 0.5, 0.75, fore, back);
  b.s.sector(b.x2 - c, b.y1 + c, 4, 0.75, 1.0, fore, back);
  b.s.sector(b.x1 + c, b.y2 - c, 4, 0.25, 0.5, fore, back);
  b.s.sector(b.x2 - c, b.y2 - c, 4, 0.0, 0.25, fore, back);
}

// Fills from (x1 + 2, y1 + 2) to (x2 - 2, y2), then draws a line on every second row from y1 + 5
// to y2 - 3. With cw 8, a box 0..100 and from_cells 3, the lines run from x 24 to 92 on rows 5, 7,
// ... 17.
void stripes(Box& b, int fore, int back, int from_cells) {
  int cw = vmrgui::state().CELL_WIDTH;
  b.fill(b.x1 + 2, b.y1 + 2, b.x2 - 2, b.y2, fore);
  for (int y = b.y1 + 5; y <= b.y2 - 3; y += 2) b.line(b.x1 + from_cells * cw, y, b.x2 - cw, y, back);
}

}  // namespace

void VMR_MAKE_BOX(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  plat::Surface& s = plat::env().surface();
  // Returns before the swap below, so a line keeps its given start and end.
  if (style == BOX_LINE) {  // a line object keeps its direction
    s.line(x1, y1, x2, y2, back);
    return;
  }
  // All later offsets assume x1 <= x2 and y1 <= y2.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Box b{s, x1, y1, x2, y2};
  // For a radio box 0..16, w is 16, so the centre px, py is (10, 10) and the ring radius w / 2 - 1
  // is 7.
  const double w = x2 - x1;  // W of the round and arrow styles; W / 2 may end in .5
  const double px = x1 + w / 2 + 2, py = y1 + w / 2 + 2;
  // The middle column of the arrows. For an odd width the half ends in .5 and rounds away from
  // zero, so 0..15 gives 8.
  const int mid = round_away(x1 + w / 2);
  // The scroll bar's arrow boxes are wi pixels tall, which makes them as tall as the bar is wide.
  const int wi = x2 - x1;

  switch (style) {
    case BOX_FILL:
    case BOX_FILL_PLAIN:
      b.fill(fore);
      break;
    case BOX_RAISED:
    case BOX_RAISED_BUTTON:
      raised_two(b, true, fore);
      break;
    case BOX_SUNKEN:
      b.fill(fore);
      sunken_two(b);
      break;
    case BOX_OUTLINED:
      b.fill(fore);
      // The outline contrasts with the window's text colour: white when that colour is black,
      // black otherwise.
      b.outline(vmrgui::state().WINDOW_FORE == COLOUR_BLACK ? COLOUR_WHITE : COLOUR_BLACK);
      break;
    case BOX_OUTLINED_WIDER: {
      int k = vmrgui::state().WINDOW_FORE == COLOUR_BLACK ? COLOUR_WHITE : COLOUR_BLACK;
      // Reaches one pixel past x2 and y2.
      s.fill_box(x1, y1, x2 + 1, y2 + 1, fore);
      s.outline_box(x1, y1, x2 + 1, y2 + 1, k);
      break;
    }
    case BOX_CHECK:
      b.fill(x1 + 2, y1 + 3, x2 - 2, y2 - 2, fore);
      b.line(x1 + 2, y1 + 3, x1 + 2, y2 - 2, COLOUR_GREY);
      b.line(x1 + 2, y1 + 3, x2 - 2, y1 + 3, COLOUR_GREY);
      b.line(x1 + 3, y1 + 4, x1 + 3, y2 - 3, COLOUR_BLACK);
      b.line(x1 + 3, y1 + 4, x2 - 3, y1 + 4, COLOUR_BLACK);
      b.line(x1 + 2, y2 - 2, x2 - 2, y2 - 2, COLOUR_WHITE);
      b.line(x2 - 2, y1 + 3, x2 - 2, y2 - 2, COLOUR_WHITE);
      b.line(x1 + 3, y2 - 3, x2 - 3, y2 - 3, COLOUR_SILVER);
      b.line(x2 - 3, y1 + 4, x2 - 3, y2 - 3, COLOUR_SILVER);
      break;
    case BOX_CHECK_TICK:
      // Three lines from each start to the end points x1 + 5..7 on row y2 - 4 give the tick
      // strokes a width of three pixels.
      for (int e = 5; e <= 7; ++e) b.line(x1 + 4, y2 - 6, x1 + e, y2 - 4, back);
      for (int e = 5; e <= 7; ++e) b.line(x2 - 4, y1 + 5, x1 + e, y2 - 4, back);
      break;
    case BOX_CHECK_UNTICK:
      b.fill(x1 + 4, y1 + 5, x2 - 4, y2 - 4, fore);
      break;
    case BOX_RADIO: {
      // The outer ring is drawn at r and the inner ring at r - 1. The turns 0.375..0.875 are dark
      // and the rest are light.
      double r = w / 2 - 1;
      s.disc(px, py, r, fore);
      s.arc(px, py, r, 0.375, 0.875, COLOUR_GREY);
      s.arc(px, py, r, 0.875, 1.0, COLOUR_WHITE);
      s.arc(px, py, r, 0.0, 0.375, COLOUR_WHITE);
      s.arc(px, py, r - 1, 0.375, 0.875, COLOUR_BLACK);
      s.arc(px, py, r - 1, 0.875, 1.0, COLOUR_SILVER);
      s.arc(px, py, r - 1, 0.0, 0.375, COLOUR_SILVER);
      break;
    }
    case BOX_RADIO_DOT:
      // The dot's radius is 4 pixels less than the half width, so 4 for w = 16.
      s.disc(px, py, w / 2 - 4, back);
      break;
    case BOX_RADIO_UNDOT:
      s.disc(px, py, w / 2 - 4, fore);
      break;
    case BOX_DROP_BUTTON:
      b.fill(fore);
      b.outline(COLOUR_WHITE);
      b.bottom(COLOUR_BLACK);
      b.right(COLOUR_BLACK);
      // Fans lines from each column of row y1 + 3 down to (mid, y2 - 3), filling a downward
      // triangle.
      for (int x = x1 + 3; x <= x2 - 3; ++x) b.line(x, y1 + 3, mid, y2 - 3, COLOUR_BLACK);
      break;
    case BOX_SCROLL_BAR:
      b.fill(fore);
      b.outline(COLOUR_GREY);
      // The top arrow box is refilled and given its own raised edge over the outline. Its arrow
      // fans up to the point (mid, y1 + 3).
      b.fill(x1, y1, x2, y1 + wi, fore);
      b.line(x1, y1, x2, y1, COLOUR_WHITE);
      b.line(x1, y1, x1, y1 + wi, COLOUR_WHITE);
      b.line(x1, y1 + wi, x2, y1 + wi, COLOUR_BLACK);
      b.line(x2, y1, x2, y1 + wi, COLOUR_BLACK);
      for (int x = x1 + 3; x <= x2 - 3; ++x) b.line(mid, y1 + 3, x, y1 + wi - 3, back);
      // The bottom arrow box mirrors the top one, with its point at (mid, y2 - 3).
      b.fill(x1, y2, x2, y2 - wi, fore);
      b.line(x1, y2 - wi, x2, y2 - wi, COLOUR_WHITE);
      b.line(x1, y2 - wi, x1, y2, COLOUR_WHITE);
      b.line(x2, y2, x2, y2 - wi, COLOUR_BLACK);
      b.line(x1, y2, x2, y2, COLOUR_BLACK);
      for (int x = x1 + 3; x <= x2 - 3; ++x) b.line(mid, y2 - 3, x, y2 - wi + 3, back);
      break;
    case BOX_SCROLL_TRACK:
      // Covers only the rows between the two arrow boxes, so a thumb can be erased without
      // touching the arrows.
      b.fill(x1, y1 + wi + 1, x2, y2 - wi - 1, fore);
      b.line(x1, y1 + wi + 1, x1, y2 - wi - 1, COLOUR_GREY);
      b.line(x2, y1 + wi + 1, x2, y2 - wi - 1, COLOUR_GREY);
      break;
    case BOX_SCROLL_THUMB:
    case BOX_RAISED_THIN_RELEASED:
      b.edge(COLOUR_WHITE, COLOUR_BLACK);
      break;
    case BOX_RAISED_DOUBLE:
      b.fill(fore);
      b.edge(COLOUR_WHITE, COLOUR_BLACK);
      b.edge1(COLOUR_WHITE, COLOUR_BLACK);
      break;
    case BOX_SUNKEN_DOUBLE:
      b.fill(fore);
      b.edge(COLOUR_BLACK, COLOUR_WHITE);
      b.edge1(COLOUR_BLACK, COLOUR_WHITE);
      break;
    case BOX_BLACK_FRAME:
      b.fill(COLOUR_BLACK);
      // The inner fill stops two pixels short on the right and bottom, leaving one black pixel on
      // the top and left and two on the right and bottom.
      b.fill(x1 + 1, y1 + 1, x2 - 2, y2 - 2, fore);
      break;
    case BOX_BLACK_TAB:
      b.fill(COLOUR_BLACK);
      // The fill runs to y2 + 1, covering the black bottom row and one row below the box, so the
      // tab is open at the bottom.
      b.fill(x1 + 1, y1 + 1, x2 - 2, y2 + 1, fore);
      break;
    case BOX_DOTTED:
      // Dots fall on columns x1 + 5, x1 + 7, ... and rows y1 + 4, y1 + 6, ...
      for (int y = y1 + 4; y <= y2 - 3; y += 2)
        for (int x = x1 + 5; x <= x2 - 1; x += 2) s.set_pixel(x, y, COLOUR_WHITE);
      b.line(x1 + 5, y1 + 4, x2 - 1, y1 + 4, COLOUR_WHITE);
      b.line(x1 + 5, y1 + 4, x1 + 5, y2 - 3, COLOUR_WHITE);
      break;
    case BOX_TITLE_STRIPES:
      stripes(b, fore, back, 3);
      break;
    case BOX_TITLE_STRIPES_LONG:
      stripes(b, fore, back, 1);
      break;
    case BOX_SUNKEN_THIN:
      b.fill(fore);
      b.edge(COLOUR_BLACK, COLOUR_WHITE);
      break;
    case BOX_ETCHED:
      b.edge(COLOUR_GREY, COLOUR_WHITE);
      b.edge1(COLOUR_WHITE, COLOUR_GREY);
      break;
    case BOX_ROUNDED:
      // The sectors round the corners. The two overlapping fills cover the cross between them, and
      // the straight edges are then drawn in back.
      corner_sectors(b, 4, fore, back);
      b.fill(x1 + 4, y1, x2 - 4, y2, fore);
      b.fill(x1, y1 + 4, x2, y2 - 4, fore);
      b.line(x1 + 4, y1, x2 - 4, y1, back);
      b.line(x1, y1 + 4, x1, y2 - 4, back);
      b.line(x1 + 4, y2, x2 - 4, y2, back);
      b.line(x2, y1 + 4, x2, y2 - 4, back);
      break;
    case BOX_ROUNDED_DOUBLE:
      s.arc(x1 + 7, y1 + 7, 7, 0.5, 0.75, back);
      s.arc(x2 - 7, y1 + 7, 7, 0.75, 1.0, back);
      s.arc(x1 + 7, y2 - 7, 7, 0.25, 0.5, back);
      s.arc(x2 - 7, y2 - 7, 7, 0.0, 0.25, back);
      corner_sectors(b, 7, fore, back);
      b.fill(x1 + 7, y1 + 3, x2 - 7, y2 - 3, fore);
      b.fill(x1 + 3, y1 + 7, x2 - 3, y2 - 7, fore);
      b.line(x1 + 7, y1 + 3, x2 - 7, y1 + 3, back);
      b.line(x1 + 3, y1 + 7, x1 + 3, y2 - 7, back);
      b.line(x1 + 7, y2 - 3, x2 - 7, y2 - 3, back);
      b.line(x2 - 3, y1 + 7, x2 - 3, y2 - 7, back);
      b.line(x1 + 7, y1, x2 - 7, y1, back);
      b.line(x1, y1 + 7, x1, y2 - 7, back);
      b.line(x1 + 7, y2, x2 - 7, y2, back);
      b.line(x2, y1 + 7, x2, y2 - 7, back);
      break;
    case BOX_RAISED_THIN:
      b.fill(fore);
      b.edge(COLOUR_WHITE, COLOUR_BLACK);
      break;
    case BOX_BUTTON:
      button_edge(b, true, fore);
      break;
    case BOX_ROUNDED_PRESSED:
      // Style 201 and style 301 paint the same shape, in back and in fore respectively.
      rounded_shadow(b, 4, back);
      break;
    case BOX_ROUNDED_DOUBLE_PRESSED:
      rounded_shadow(b, 7, back);
      break;
    case BOX_RAISED_THIN_PRESSED:
      b.edge(COLOUR_BLACK, COLOUR_WHITE);
      break;
    case BOX_RAISED_BUTTON_PRESSED:
    case BOX_BUTTON_PRESSED:
      sunken_two(b);
      break;
    case BOX_ROUNDED_RELEASED:
      rounded_shadow(b, 4, fore);
      break;
    case BOX_ROUNDED_DOUBLE_RELEASED:
      rounded_shadow(b, 7, fore);
      break;
    case BOX_RAISED_BUTTON_RELEASED:
      raised_two(b, false, fore);
      break;
    case BOX_BUTTON_RELEASED:
      button_edge(b, false, fore);
      break;
    case BOX_UNDERLINE:
      b.bottom(back);
      break;
    case BOX_OUTLINE:
      b.outline(back);
      break;
    case BOX_FILLED_OUTLINE:
      b.fill(fore);
      b.outline(back);
      break;
    // Unlisted styles paint nothing.
    default:
      break;
  }
}

namespace {

// The background box of a text of n bytes at (col, row); returns the text's top-left pixel.
void text_box(float col, float row, size_t n, int fore, int back, int& x0, int& y0) {
  const auto& st = vmrgui::state();
  const float cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  // For col 2, row 1, cw 8, ch 20 and 3 bytes, the box runs from (20, 22) to (5 * 8 + 4 - 1, 40 -
  // 3) = (43, 37). The width counts bytes, so a double-byte character gets two cells.
  const float fx0 = col * cw + cw / 2;
  const float fy0 = row * ch + 2;
  const float fx2 = (col + static_cast<float>(n)) * cw + cw / 2 - 1;
  const float fy2 = (row + 1) * ch - 3;
  // Both corners are rounded before anything is painted; the tests expect a column with no int
  // pixel to raise run-time error 6 here.
  x0 = round_away(fx0);
  y0 = round_away(fy0);
  // Style 0 fills the box in fore.
  VMR_MAKE_BOX(x0, y0, round_away(fx2), round_away(fy2), fore, back, 0);
}

}  // namespace

void VMR_PRINT(float col, float row, std::string_view text, int fore, int back) {
  int x0, y0;
  text_box(col, row, text.size(), fore, back, x0, y0);
  plat::Surface& s = plat::env().surface();
  const float cw = vmrgui::state().CELL_WIDTH;
  // x stays a float so fractional columns add up without drift and are rounded per character.
  float x = col * cw + cw / 2;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // CP932 lead bytes take two bytes and two cells. substr stops at the end of the text, so a
    // trailing lead byte is passed alone.
    if ((c >= 129 && c <= 159) || c >= 224) {
      s.text(round_away(x), y0, text.substr(i, 2), back);
      i += 2;
      x += 2 * cw;
    } else {
      s.text(round_away(x), y0, text.substr(i, 1), back);
      i += 1;
      x += cw;
    }
  }
}

void VMR_PRINT2(float col, float row, std::string_view text, int fore, int back) {
  int x0, y0;
  text_box(col, row, text.size(), fore, back, x0, y0);
  // x0 is the same start as VMR_PRINT's first character, so the whole string is drawn from the
  // text's left edge.
  plat::env().surface().text(x0, y0, text, back);
}
