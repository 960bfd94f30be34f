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

constexpr int BLACK = COLOUR_BLACK, GREY = COLOUR_GREY, SILVER = COLOUR_SILVER, WHITE = COLOUR_WHITE;

struct CreatorCase {
  const char* name;
  int id;
  std::function<void()> create;
  RecordWant record;
  Picture picture;
};

// Cells of 8 x 20 pixels; no dialog is open, so cells are screen cells. Object 0 fills with 0,
// WINDOW_FORE is 14 as start-up leaves it. A text is drawn from half a cell right of its
// column, on a band two pixels inside its row. The frames: a sunken one is 1 (top and left) and
// 15 (bottom and right) outside, 0 and 14 inside; a raised button 15 and 15 top and left, 1
// then 0 bottom and right; an etched one 1 then 15 top and left, 15 then 1 bottom and right.
std::vector<CreatorCase> creator_cases() {
  return {
      {"field", 1,
       [] { int16_t c = 2, r = 3; VMR_CREATE_FIELD(1, c, r, 10, 15, 0, 2, 4); },
       {KIND_FIELD, 0, 2, 3, 10, 16, 60, 104, 79, 2, 4},
       {{16, 60, 103, 79},
        {{16, 60, GREY}, {16, 78, GREY}, {17, 61, BLACK}, {101, 61, BLACK}, {102, 61, SILVER}, {17, 78, SILVER},
         {103, 60, WHITE}, {103, 79, WHITE}, {16, 79, WHITE}, {18, 62, WHITE}, {101, 77, WHITE}},
        {}}},
      {"label, text longer than its width shown whole", 2,
       [] { int16_t c = 2, r = 5; VMR_CREATE_LABEL(2, c, r, 4, 14, 0, "ABCDEFG"); },
       {KIND_LABEL, 1, 2, 5, 4, 16, 100, 48, 119, 61, 0},
       {{16, 100, 75, 119},
        {{16, 100, SILVER}, {55, 119, SILVER}, {56, 101, BG}, {56, 118, BG}, {75, 102, SILVER}},
        {{{16, 102, 75, 117}, 14, 0, 20, 75}}}},
      {"extended label", 3,
       [] { int16_t c = 2, r = 7; VMR_CREATE_EXTLABEL(3, c, r, 6, 8, 15, 2, sj("総務")); },
       {KIND_EXTLABEL, 1, 2, 7, 6, 16, 140, 64, 159, 2, 0},
       {{16, 140, 71, 159},
        {{16, 140, GREY}, {17, 141, BLACK}, {70, 158, SILVER}, {71, 159, WHITE}, {60, 150, COLOUR_GREEN}},
        {{{18, 142, 69, 157}, COLOUR_GREEN, WHITE, 20, 51}}}},
      {"check box: width becomes the caption's bytes", 4,
       [] {
         int16_t c = 2, r = 9, w = 16;
         VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, sj("ログイン許可"));
         EXPECT_EQ(w, 12);
       },
       {KIND_CHECKBOX, 0, 2, 9, 12, 16, 180, 144, 199, 6, 0},
       // The square two pixels in from the left and three from the top of its two cells.
       {{18, 182, 139, 197},
        {{18, 183, GREY}, {19, 184, BLACK}, {30, 196, SILVER}, {31, 197, WHITE}, {25, 190, WHITE},
         {17, 190, BG}, {32, 190, BG}, {43, 190, BG}},
        {{{44, 182, 139, 197}, 14, 0, 44, 139}}}},
      {"radio button", 5,
       [] {
         int16_t c = 2, r = 11, w = 0;
         VMR_CREATE_RADIO(5, c, r, w, 15, 0, sj("A型"), 2);
         EXPECT_EQ(state().OBJECT_TABLE[5].GROUP, 2);
       },
       {KIND_RADIO, 0, 2, 11, 3, 16, 220, 72, 239, 11, 0},
       // The circle about (26, 230): dark rings upper left, light lower right.
       {{19, 222, 67, 237},
        {{26, 230, WHITE}, {19, 230, GREY}, {20, 230, BLACK}, {26, 223, GREY}, {33, 230, WHITE},
         {32, 230, SILVER}, {26, 237, WHITE}, {19, 223, BG}, {33, 223, BG}, {43, 230, BG}},
        {{{44, 222, 67, 237}, 14, 0, 44, 67}}}},
      {"group: lines through the middle of its first and last rows", 6,
       [] { int16_t c = 1, r = 13; VMR_CREATE_GROUP(6, c, r, 20, 7, 12, 0, sj("区分")); },
       {KIND_GROUP, 1, 1, 13, 20, 8, 270, 167, 389, 62, 7},
       {{8, 262, 167, 389},
        {{8, 270, GREY}, {9, 271, WHITE}, {100, 270, GREY}, {100, 271, WHITE}, {166, 300, GREY},
         {167, 300, WHITE}, {100, 388, GREY}, {100, 389, WHITE}, {100, 300, BG}, {8, 262, BG}, {19, 265, BG}},
        {{{20, 262, 51, 277}, COLOUR_OLIVE, 0, 20, 51}}}},
      {"group without a caption paints its frame only", 7,
       [] { int16_t c = 1, r = 13; VMR_CREATE_GROUP(7, c, r, 20, 3, 12, 0, ""); },
       {KIND_GROUP, 1, 1, 13, 20, 8, 270, 167, 309, 62, 3},
       {{8, 270, 167, 309}, {{8, 270, GREY}, {30, 270, GREY}, {30, 271, WHITE}, {167, 309, WHITE}, {30, 290, BG}}, {}}},
      {"button: caption centred, half a cell in where the free cells are odd", 8,
       [] { int16_t c = 30, r = 3; VMR_CREATE_BUTTON(8, c, r, 9, 13, 0, 128, sj("登録")); },
       {KIND_BUTTON, 0, 30, 3, 9, 240, 55, 319, 84, 128, 0},
       // 登録 at column 32.5: its band from 264, a whole half cell right of 256.
       {{240, 55, 319, 84},
        {{240, 55, WHITE}, {241, 82, WHITE}, {318, 56, BLACK}, {241, 83, BLACK}, {319, 55, GREY}, {240, 84, GREY},
         {245, 70, COLOUR_YELLOW}, {260, 70, COLOUR_YELLOW}, {300, 70, COLOUR_YELLOW}},
        {{{242, 62, 317, 77}, COLOUR_YELLOW, 0, 264, 295}}}},
      {"button: a caption too wide is cut at a character", 9,
       [] { int16_t c = 30, r = 6; VMR_CREATE_BUTTON(9, c, r, 3, 15, 0, 190, sj("あい")); },
       {KIND_BUTTON, 0, 30, 6, 3, 240, 120, 271, 139, 190, 0},
       // Style 190 paints no frame: only あ and a blank, in three cells.
       {{244, 122, 267, 137}, {{263, 130, WHITE}}, {{{244, 122, 267, 137}, WHITE, 0, 244, 259}}}},
      {"scroll bar: upright, two cells wide, no thumb", 10,
       [] {
         state().CONTROL_TEXT[10] = "old";
         int16_t c = 50, r = 3;
         VMR_CREATE_HSCROLL(10, c, r, 10, 15, 0);
         EXPECT_EQ(state().CONTROL_TEXT[10], "");
       },
       {KIND_HSCROLL, 0, 50, 3, 10, 400, 60, 415, 259, 31, 0},
       // Arrow boxes of 16 pixels at both ends, black triangles in them, the track between.
       {{400, 60, 415, 259},
        {{400, 60, WHITE}, {415, 60, BLACK}, {408, 75, BLACK}, {400, 150, GREY}, {415, 150, GREY},
         {408, 150, WHITE}, {400, 244, WHITE}, {408, 250, BLACK}, {408, 256, BLACK}, {401, 250, WHITE},
         {408, 259, BLACK}},
        {}}},
      {"user box: exactly its cells", 11,
       [] { int16_t c = 50, r = 15; VMR_CREATE_USERBOX(11, c, r, 6, 3, 11, 0); },
       {KIND_USERBOX, 0, 50, 15, 6, 400, 300, 447, 359, 2, 3},
       {{400, 300, 447, 359},
        {{400, 300, GREY}, {401, 301, BLACK}, {446, 358, SILVER}, {447, 359, WHITE}, {420, 330, COLOUR_CYAN}},
        {}}},
      {"list box with its scroll bar at the top", 12,
       [] { int16_t c = 60, r = 3; VMR_CREATE_LISTBOX(12, c, r, 20, 5, 15, 0); },
       {KIND_LISTBOX, 0, 60, 3, 20, 480, 60, 647, 159, 2, 5},
       // The bar over the list's right edge, from 647: black, its thumb right under the arrow box.
       {{480, 60, 663, 159},
        {{480, 60, GREY}, {481, 61, BLACK}, {600, 100, WHITE}, {646, 158, SILVER}, {663, 60, BLACK},
         {655, 120, BLACK}, {660, 76, WHITE}, {663, 91, BLACK}, {648, 92, GREY}, {663, 92, GREY}},
        {}}},
      {"combo: hit box one pixel right of its frame", 13,
       [] { int16_t c = 60, r = 10; VMR_CREATE_COMBO(13, c, r, 10, 15, 0, 2, 4); },
       {KIND_COMBO, 0, 60, 10, 10, 480, 200, 584, 219, 2, 4},
       // The drop button from (566, 202) to (581, 217): outlined, a black triangle pointing down.
       {{480, 200, 583, 219},
        {{480, 200, GREY}, {583, 219, WHITE}, {500, 210, WHITE}, {568, 210, SILVER}, {581, 210, BLACK},
         {566, 217, BLACK}, {574, 214, BLACK}, {565, 210, WHITE}},
        {}}},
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
// names, and how far the frame reaches beyond the row (halves to even). The caption "OK" is
// drawn from pixel 52 (half a cell right of column 6) in every style.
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
  // On a framed button the caption's row is the face's fill or the caption's ink from 40 to 79.
  const Text caption{{52, 202, 67, 217}, COLOUR_YELLOW, BLACK, 52, 67};
  const Text on_face{{40, 202, 79, 217}, COLOUR_YELLOW, BLACK, 52, 67};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    clear();
    int16_t c = 2, r = 10;
    VMR_CREATE_BUTTON(1, c, r, 10, 13, 0, static_cast<int16_t>(k.style), "OK");
    expect_record(1, {KIND_BUTTON, 0, 2, 10, 10, k.x1, k.y1, k.x2, k.y2, k.style, 0});
    // A pixel of the top edge, of each side and of the face, clear of the caption.
    const int mx = 30, my = (k.y1 + k.y2) / 2, face = COLOUR_YELLOW;
    std::vector<Px> pixels;
    switch (k.base) {
      case BOX_BUTTON:  // 15 and 15 top and left, 1 then 0 bottom and right
        pixels = {{k.x1, k.y1, WHITE}, {k.x1 + 1, k.y1 + 1, WHITE}, {k.x1 + 2, my, face},
                  {k.x2, k.y2, GREY},  {k.x2 - 1, k.y2 - 1, BLACK}, {k.x2, my, GREY}};
        break;
      case BOX_RAISED_THIN:  // 15 top and left, 0 bottom and right, one pixel
        pixels = {{k.x1, k.y1, WHITE}, {k.x1 + 1, k.y1 + 1, face}, {k.x2, k.y2, BLACK}, {k.x2 - 1, k.y2 - 1, face}};
        break;
      case BOX_ROUNDED:  // a black outline, the corners rounded
        pixels = {{k.x1, k.y1, BG},   {mx, k.y1, BLACK},   {mx, k.y1 + 1, face}, {k.x1, my, BLACK},
                  {k.x2, my, BLACK}, {mx, k.y2, BLACK},   {k.x2, k.y2, BG}};
        break;
      case BOX_ROUNDED_DOUBLE:  // a black outline, then three pixels in the rounded face
        pixels = {{k.x1, k.y1, BG},       {mx, k.y1, BLACK}, {mx, k.y1 + 1, BG}, {mx, k.y1 + 3, BLACK},
                  {k.x1 + 6, my, face}, {k.x2, my, BLACK}, {k.x2, k.y2, BG}};
        break;
      default:  // no frame: the caption alone
        break;
    }
    if (pixels.empty()) expect_picture(Picture{caption.band, {}, {caption}});
    else expect_picture(Picture{{k.x1, k.y1, k.x2, k.y2}, pixels, {on_face}});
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
  // あ and a blank on the label's face.
  expect_picture(Picture{{16, 120, 47, 139},
                         {{16, 120, SILVER}, {47, 139, SILVER}, {40, 130, SILVER}},
                         {{{16, 122, 47, 137}, SILVER, BLACK, 20, 35}}});
  clear();
  state().CONTROL_MASK[6] = "#,###,###";
  c = 2; r = 8;
  VMR_CREATE_EXTLABEL(6, c, r, 9, 15, 0, 2, "1234567");
  // 1,234,567 over all nine cells of the sunken frame.
  expect_picture(Picture{{16, 160, 95, 179},
                         {{16, 160, GREY}, {17, 161, BLACK}, {94, 178, SILVER}, {95, 179, WHITE}},
                         {{{18, 162, 93, 177}, WHITE, BLACK, 20, 91}}});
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
