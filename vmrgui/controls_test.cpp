// The creators: per kind, the arguments, the record they fill and the picture they paint.
#include <functional>
#include <string>
#include <vector>

#include "vmrgui/controls_fixture.h"

namespace vmrgui::testing {
namespace {

struct RecordWant {
  int kind, protect, col, row, width, x1, y1, x2, y2, style, mode;
};

void expect_record(int id, const RecordWant& w) {
  const ObjectRecord& o = state().OBJECT_TABLE[id];
  EXPECT_EQ(o.IN_USE, 1);
  EXPECT_EQ(o.KIND, w.kind);
  EXPECT_EQ(o.PROTECT, w.protect);
  EXPECT_EQ(o.COL, w.col);
  EXPECT_EQ(o.ROW, w.row);
  EXPECT_EQ(o.WIDTH, w.width);
  EXPECT_EQ(o.X1, w.x1);
  EXPECT_EQ(o.Y1, w.y1);
  EXPECT_EQ(o.X2, w.x2);
  EXPECT_EQ(o.Y2, w.y2);
  EXPECT_EQ(o.STYLE, w.style);
  EXPECT_EQ(o.MODE, w.mode);
}

struct CreatorCase {
  const char* name;
  int id;
  std::function<void()> create;
  RecordWant record;
  std::function<void()> picture;  // the same picture through the drawing primitives
};

// Cells of 8 x 20 pixels; no dialog is open, so cells are screen cells. Object 0 fills with 0,
// WINDOW_FORE is 14 as start-up leaves it.
std::vector<CreatorCase> creator_cases() {
  return {
      {"field", 1,
       [] { int16_t c = 2, r = 3; VMR_CREATE_FIELD(1, c, r, 10, 15, 0, 2, 4); },
       {KIND_FIELD, 0, 2, 3, 10, 16, 60, 104, 79, 2, 4},
       [] { VMR_MAKE_BOX(16, 60, 103, 79, COLOUR_WHITE, COLOUR_BLACK, BOX_SUNKEN); }},
      {"label, text longer than its width shown whole", 2,
       [] { int16_t c = 2, r = 5; VMR_CREATE_LABEL(2, c, r, 4, 14, 0, "ABCDEFG"); },
       {KIND_LABEL, 1, 2, 5, 4, 16, 100, 48, 119, 61, 0},
       [] {
         VMR_MAKE_BOX(16, 100, 55, 119, COLOUR_SILVER, COLOUR_BLACK, BOX_FILL_PLAIN);
         VMR_PRINT2(2, 5, "ABCDEFG", 14, 0);
       }},
      {"extended label", 3,
       [] { int16_t c = 2, r = 7; VMR_CREATE_EXTLABEL(3, c, r, 6, 8, 15, 2, sj("総務")); },
       {KIND_EXTLABEL, 1, 2, 7, 6, 16, 140, 64, 159, 2, 0},
       [] {
         VMR_MAKE_BOX(16, 140, 71, 159, COLOUR_GREEN, COLOUR_WHITE, BOX_SUNKEN);
         VMR_PRINT2(2, 7, sj("総務"), 8, 15);
       }},
      {"check box: width becomes the caption's bytes", 4,
       [] {
         int16_t c = 2, r = 9, w = 16;
         VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, sj("ログイン許可"));
         EXPECT_EQ(w, 12);
       },
       {KIND_CHECKBOX, 0, 2, 9, 12, 16, 180, 144, 199, 6, 0},
       [] {
         VMR_MAKE_BOX(16, 180, 33, 199, COLOUR_WHITE, COLOUR_BLACK, BOX_CHECK);
         VMR_PRINT2(5, 9, sj("ログイン許可"), 14, 0);
       }},
      {"radio button", 5,
       [] {
         int16_t c = 2, r = 11, w = 0;
         VMR_CREATE_RADIO(5, c, r, w, 15, 0, sj("A型"), 2);
         EXPECT_EQ(state().OBJECT_TABLE[5].GROUP, 2);
       },
       {KIND_RADIO, 0, 2, 11, 3, 16, 220, 72, 239, 11, 0},
       [] {
         VMR_MAKE_BOX(16, 220, 31, 239, COLOUR_WHITE, COLOUR_BLACK, BOX_RADIO);
         VMR_PRINT2(5, 11, sj("A型"), 14, 0);
       }},
      {"group: lines through the middle of its first and last rows", 6,
       [] { int16_t c = 1, r = 13; VMR_CREATE_GROUP(6, c, r, 20, 7, 12, 0, sj("区分")); },
       {KIND_GROUP, 1, 1, 13, 20, 8, 270, 167, 389, 62, 7},
       [] {
         VMR_MAKE_BOX(8, 270, 167, 389, COLOUR_OLIVE, COLOUR_BLACK, BOX_ETCHED);
         VMR_PRINT2(2, 13, sj("区分"), 12, 0);
       }},
      {"group without a caption paints its frame only", 7,
       [] { int16_t c = 1, r = 13; VMR_CREATE_GROUP(7, c, r, 20, 3, 12, 0, ""); },
       {KIND_GROUP, 1, 1, 13, 20, 8, 270, 167, 309, 62, 3},
       [] { VMR_MAKE_BOX(8, 270, 167, 309, COLOUR_OLIVE, COLOUR_BLACK, BOX_ETCHED); }},
      {"button: caption centred, half a cell in where the free cells are odd", 8,
       [] { int16_t c = 30, r = 3; VMR_CREATE_BUTTON(8, c, r, 9, 13, 0, 128, sj("登録")); },
       {KIND_BUTTON, 0, 30, 3, 9, 240, 55, 319, 84, 128, 0},
       [] {
         VMR_MAKE_BOX(240, 55, 319, 84, COLOUR_YELLOW, COLOUR_BLACK, BOX_BUTTON);
         VMR_PRINT2(32.5f, 3, sj("登録"), 13, 0);
       }},
      {"button: a caption too wide is cut at a character", 9,
       [] { int16_t c = 30, r = 6; VMR_CREATE_BUTTON(9, c, r, 3, 15, 0, 190, sj("あい")); },
       {KIND_BUTTON, 0, 30, 6, 3, 240, 120, 271, 139, 190, 0},
       [] { VMR_PRINT2(30, 6, sj("あ") + " ", 15, 0); }},
      {"scroll bar: upright, two cells wide, no thumb", 10,
       [] {
         state().CONTROL_TEXT[10] = "old";
         int16_t c = 50, r = 3;
         VMR_CREATE_HSCROLL(10, c, r, 10, 15, 0);
         EXPECT_EQ(state().CONTROL_TEXT[10], "");
       },
       {KIND_HSCROLL, 0, 50, 3, 10, 400, 60, 415, 259, 31, 0},
       [] { VMR_MAKE_BOX(400, 60, 415, 259, COLOUR_WHITE, COLOUR_BLACK, BOX_SCROLL_BAR); }},
      {"user box: exactly its cells", 11,
       [] { int16_t c = 50, r = 15; VMR_CREATE_USERBOX(11, c, r, 6, 3, 11, 0); },
       {KIND_USERBOX, 0, 50, 15, 6, 400, 300, 447, 359, 2, 3},
       [] { VMR_MAKE_BOX(400, 300, 447, 359, COLOUR_CYAN, COLOUR_BLACK, BOX_SUNKEN); }},
      {"list box with its scroll bar at the top", 12,
       [] { int16_t c = 60, r = 3; VMR_CREATE_LISTBOX(12, c, r, 20, 5, 15, 0); },
       {KIND_LISTBOX, 0, 60, 3, 20, 480, 60, 647, 159, 2, 5},
       [] {
         VMR_MAKE_BOX(480, 60, 647, 159, COLOUR_WHITE, COLOUR_BLACK, BOX_SUNKEN);
         VMR_MAKE_BOX(648, 60, 663, 159, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_BAR);
         VMR_MAKE_BOX(648, 60, 663, 159, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_TRACK);
         VMR_MAKE_BOX(648, 76, 663, 91, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_THUMB);
       }},
      {"combo: hit box one pixel right of its frame", 13,
       [] { int16_t c = 60, r = 10; VMR_CREATE_COMBO(13, c, r, 10, 15, 0, 2, 4); },
       {KIND_COMBO, 0, 60, 10, 10, 480, 200, 584, 219, 2, 4},
       [] {
         VMR_MAKE_BOX(480, 200, 583, 219, COLOUR_WHITE, COLOUR_BLACK, BOX_SUNKEN);
         VMR_MAKE_BOX(566, 202, 581, 217, COLOUR_SILVER, COLOUR_BLACK, BOX_DROP_BUTTON);
       }},
  };
}

class Creators : public ControlTest {};

TEST_F(Creators, RecordAndPicturePerKind) {
  for (const CreatorCase& c : creator_cases()) {
    SCOPED_TRACE(c.name);
    clear();
    c.create();
    expect_record(c.id, c.record);
    expect_picture(c.picture);
  }
}

TEST_F(Creators, ListAndComboStartEmptyWithLinkedScrollBar) {
  int16_t c = 60, r = 3;
  VMR_CREATE_LISTBOX(12, c, r, 20, 5, 15, 0);
  const ObjectRecord& list = state().OBJECT_TABLE[12];
  const ObjectRecord& bar = state().OBJECT_TABLE[301];
  EXPECT_EQ(list.FIRST, 1);
  EXPECT_EQ(list.LAST, 1);
  EXPECT_EQ(list.POSITION, 1);
  EXPECT_EQ(list.LINK, 301);
  EXPECT_EQ(bar.LINK, 12);
  EXPECT_EQ(bar.COL, 81);
  EXPECT_EQ(bar.WIDTH, 5);
  EXPECT_EQ(bar.FIRST, 1);
  EXPECT_EQ(bar.LAST, 1);
  EXPECT_EQ(bar.POSITION, 1);
  EXPECT_EQ(state().CONTROL_TEXT[12], row_file(-1, 12));
  EXPECT_FALSE(plat::file_exists(state().CONTROL_TEXT[12]));
}

// The buttons' frames by style code, at cell (2, 10), width 10: the base frame the style
// names, and how far the frame reaches beyond the row (halves to even).
TEST_F(Creators, ButtonFrames) {
  struct Case {
    int style, base, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {108, 108, 16, 200, 103, 219}, {106, 106, 16, 200, 103, 219},
      {102, 102, 13, 197, 106, 222}, {111, 101, 16, 198, 103, 222},
      {112, 102, 13, 194, 106, 224}, {118, 108, 16, 198, 103, 222},
      {122, 102, 13, 192, 106, 227}, {128, 108, 16, 195, 103, 224},
      {132, 102, 13, 187, 106, 232}, {138, 108, 16, 190, 103, 229},
      {190, 190, 16, 200, 103, 219}, {5, 5, 16, 200, 103, 219},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    clear();
    int16_t c = 2, r = 10;
    VMR_CREATE_BUTTON(1, c, r, 10, 13, 0, static_cast<int16_t>(k.style), "OK");
    expect_record(1, {KIND_BUTTON, 0, 2, 10, 10, k.x1, k.y1, k.x2, k.y2, k.style, 0});
    expect_picture([&] {
      VMR_MAKE_BOX(k.x1, k.y1, k.x2, k.y2, COLOUR_YELLOW, COLOUR_BLACK, k.base);
      VMR_PRINT2(6, 10, "OK", 13, 0);
    });
  }
}

// The check box's mark box reaches m pixels right of its left edge at creation and R pixels
// when VMR_SETCHECK repaints it (2.3 held in single precision, just below 2.3).
TEST_F(Creators, CheckMarkWidthPerCellWidth) {
  const int m[] = {10, 13, 15, 17, 20, 22, 24, 27};
  const int R[] = {11, 14, 16, 18, 21, 23, 25, 28};
  for (int cw = 5; cw <= 12; ++cw) {
    SCOPED_TRACE(cw);
    state().CELL_WIDTH = static_cast<int16_t>(cw);
    state().CELL_HEIGHT = static_cast<int16_t>(2 * cw + 4);
    const int mid = cw + 2;
    clear();
    int16_t c = 0, r = 0, w = 0;
    VMR_CREATE_CHECKBOX(1, c, r, w, 15, 0, "");
    // Style 6's right edge line stands two pixels inside the box.
    EXPECT_EQ(at(m[cw - 5] - 2, mid), 15);
    EXPECT_EQ(at(m[cw - 5] - 1, mid), BG);
    clear();
    VMR_SETCHECK(1, 0);
    EXPECT_EQ(at(R[cw - 5] - 2, mid), 15);
    EXPECT_EQ(at(R[cw - 5] - 1, mid), BG);
  }
}

TEST_F(Creators, DialogCellsAreWrittenBack) {
  VMR_CREATEDIALOG(10, 4, 40, 12, 14, 0, 8, "T");
  int16_t c = 2, r = 3;
  VMR_CREATE_FIELD(1, c, r, 5, 15, 0, 2, 2);
  EXPECT_EQ(c, 12);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(state().OBJECT_TABLE[1].COL, 12);
  EXPECT_EQ(state().OBJECT_TABLE[1].ROW, 7);
  // A list box's scroll bar is placed from the dialog-relative cell, as the list box is.
  int16_t lc = 2, lr = 5;
  VMR_CREATE_LISTBOX(2, lc, lr, 20, 4, 15, 0);
  EXPECT_EQ(state().OBJECT_TABLE[301].COL, 12 + 21);
  EXPECT_EQ(state().OBJECT_TABLE[301].ROW, 9);
  EXPECT_EQ(state().OBJECT_TABLE[301].FORE, 14);  // the dialog's fill colour
}

TEST_F(Creators, SecondCreationKeepsWhatItDoesNotWrite) {
  state().CONTROL_MASK[1] = "####";
  state().CONTROL_TEXT[1] = "12";
  state().OBJECT_TABLE[1].LINK = 77;
  int16_t c = 1, r = 1;
  VMR_CREATE_FIELD(1, c, r, 4, 15, 0, 2, 2);
  EXPECT_EQ(state().CONTROL_MASK[1], "");  // a new field loses its picture
  EXPECT_EQ(state().CONTROL_TEXT[1], "12");
  EXPECT_EQ(state().OBJECT_TABLE[1].LINK, 77);

  // A radio button created again on a checked one starts unchecked.
  int16_t w = 0;
  c = 1; r = 3;
  VMR_CREATE_RADIO(2, c, r, w, 15, 0, "A", 1);
  VMR_SETCHECK(2, 1);
  c = 1; r = 3;
  VMR_CREATE_RADIO(2, c, r, w, 15, 0, "A", 1);
  EXPECT_EQ(state().OBJECT_TABLE[2].CHECK, 0);

  // Bytes that do not fit keep their old value; the picture uses the value itself.
  c = 300; r = 2;
  VMR_CREATE_LABEL(3, c, r, 4, 14, 0, "X");
  EXPECT_EQ(state().OBJECT_TABLE[3].COL, 0);
  EXPECT_EQ(state().OBJECT_TABLE[3].ROW, 2);
}

TEST_F(Creators, RedrawKeepsStateAndCutsLabels) {
  state().CONTROL_MASK[1] = "#,###,###";
  state().REDRAW_FLAG = 1;
  int16_t c = 2, r = 2, w = 0;
  VMR_CREATE_FIELD(1, c, r, 9, 15, 0, 2, 2);
  EXPECT_EQ(state().CONTROL_MASK[1], "#,###,###");
  state().OBJECT_TABLE[4].CHECK = 1;
  c = 2; r = 4;
  VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, "C");
  EXPECT_EQ(state().OBJECT_TABLE[4].CHECK, 1);

  // On a redraw a label shows its text cut to its width, never half a character, or the
  // formatted number when it has a picture.
  clear();
  c = 2; r = 6;
  VMR_CREATE_LABEL(5, c, r, 3, 14, 0, sj("あいう"));
  expect_picture([] {
    VMR_MAKE_BOX(16, 120, 47, 139, COLOUR_SILVER, COLOUR_BLACK, BOX_FILL_PLAIN);
    VMR_PRINT2(2, 6, sj("あ") + " ", 14, 0);
  });
  clear();
  state().CONTROL_MASK[6] = "#,###,###";
  c = 2; r = 8;
  VMR_CREATE_EXTLABEL(6, c, r, 9, 15, 0, 2, "1234567");
  expect_picture([] {
    VMR_MAKE_BOX(16, 160, 95, 179, COLOUR_WHITE, COLOUR_BLACK, BOX_SUNKEN);
    VMR_PRINT2(2, 8, "1,234,567", 15, 0);
  });
}

TEST_F(Creators, IdsOutsideTheTableAreError9) {
  int16_t c = 0, r = 0, w = 0;
  EXPECT_EQ(error_of([&] { VMR_CREATE_FIELD(351, c, r, 1, 1, 1, 1, 1); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(error_of([&] { VMR_CREATE_LABEL(-1, c, r, 1, 1, 1, ""); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(error_of([&] { VMR_CREATE_CHECKBOX(400, c, r, w, 1, 1, ""); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(error_of([&] { VMR_CREATE_LISTBOX(351, c, r, 1, 1, 1, 1); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(error_of([&] { VMR_SETWINDOWTEXT(351, ""); }), ERR_OUT_OF_TABLE);
}

}  // namespace
}  // namespace vmrgui::testing
