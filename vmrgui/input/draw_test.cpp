#include "vmrgui/input/draw.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/scripted.h"
#include "vmrgui/input/state.h"

namespace {

constexpr int BG = COLOUR_LIME;  // a colour no frame style uses of its own
// The colours of the pixel tables: the frames' own, and the two each box is given.
constexpr int BLACK = COLOUR_BLACK, GREY = COLOUR_GREY, SILVER = COLOUR_SILVER, WHITE = COLOUR_WHITE;
constexpr int FORE = COLOUR_MAROON, BACK = COLOUR_RED;

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    vmrgui::reset_state();
    vmrgui::state().CELL_WIDTH = 8;
    vmrgui::state().CELL_HEIGHT = 20;
    vmrgui::state().WINDOW_FORE = 14;
    plat::set_env(&env);
    clear();
  }
  void TearDown() override { plat::set_env(nullptr); }
  void clear() { env.surface().fill_box(0, 0, 199, 99, BG); }
  int at(int x, int y) { return env.surface().pixel(x, y); }

  plat::ScriptedEnv env{200, 100};
};

struct Px {
  int x, y, colour;
};

struct StyleCase {
  int style, x1, y1, x2, y2;
  std::vector<Px> pixels;
};

TEST_F(Drawing, FrameStylesPaintTheirPixels) {
  const StyleCase cases[] = {
      {BOX_FILL, 10, 10, 30, 25, {{10, 10, FORE}, {30, 25, FORE}, {9, 10, BG}, {31, 25, BG},
                                  {30, 26, BG}}},
      {BOX_FILL_PLAIN, 10, 10, 30, 25, {{10, 10, FORE}, {30, 25, FORE}, {9, 9, BG}}},
      // raised: outer 0 / 1, inner 15 / 0
      {BOX_RAISED, 10, 10, 30, 25, {{20, 10, BLACK}, {10, 20, BLACK}, {20, 11, WHITE},
                                    {11, 20, WHITE}, {20, 25, GREY}, {30, 20, GREY},
                                    {20, 24, BLACK}, {29, 20, BLACK}, {20, 18, FORE},
                                    {30, 10, GREY}}},
      {BOX_RAISED_BUTTON, 10, 10, 30, 25, {{20, 10, BLACK}, {20, 11, WHITE}, {20, 25, GREY},
                                           {20, 24, BLACK}, {20, 18, FORE}}},
      {BOX_RAISED_BUTTON_RELEASED, 10, 10, 30, 25, {{20, 10, BLACK}, {20, 11, WHITE},
                                                    {20, 25, GREY}, {20, 24, BLACK}, {20, 18, BG}}},
      // sunken: outer 1 / 15, inner 0 / 14
      {BOX_SUNKEN, 10, 10, 30, 25, {{20, 10, GREY}, {10, 20, GREY}, {20, 11, BLACK},
                                    {11, 20, BLACK}, {20, 25, WHITE}, {30, 20, WHITE},
                                    {20, 24, SILVER}, {29, 20, SILVER}, {20, 18, FORE}}},
      {BOX_RAISED_BUTTON_PRESSED, 10, 10, 30, 25, {{20, 10, GREY}, {20, 11, BLACK}, {20, 25, WHITE},
                                                   {20, 24, SILVER}, {20, 18, BG}}},
      {BOX_BUTTON_PRESSED, 10, 10, 30, 25, {{20, 10, GREY}, {20, 11, BLACK}, {20, 25, WHITE},
                                            {20, 24, SILVER}, {20, 18, BG}}},
      // flat with a contrasting outline (WINDOW_FORE 14: black); style 4 one pixel larger
      {BOX_OUTLINED, 10, 10, 30, 25, {{10, 10, BLACK}, {30, 25, BLACK}, {20, 18, FORE},
                                      {31, 26, BG}}},
      {BOX_OUTLINED_WIDER, 10, 10, 30, 25, {{31, 26, BLACK}, {30, 25, FORE}, {31, 18, BLACK},
                                            {32, 27, BG}}},
      // the check-box square, inset 2 left/right/below and 3 above, with the sunken edge
      {BOX_CHECK, 10, 10, 30, 25, {{11, 13, BG}, {12, 12, BG}, {20, 13, GREY}, {12, 18, GREY},
                                   {20, 14, BLACK}, {13, 18, BLACK}, {20, 23, WHITE},
                                   {28, 18, WHITE}, {20, 22, SILVER}, {27, 18, SILVER},
                                   {20, 18, FORE}, {29, 18, BG}, {20, 24, BG}}},
      // the tick: strokes from (x1 + 4, y2 - 6) and (x2 - 4, y1 + 5) to (x1 + 5..7, y2 - 4)
      {BOX_CHECK_TICK, 0, 0, 17, 19, {{4, 13, BACK}, {13, 5, BACK}, {5, 15, BACK}, {7, 15, BACK},
                                      {2, 2, BG}, {8, 16, BG}}},
      {BOX_CHECK_UNTICK, 0, 0, 17, 19, {{4, 5, FORE}, {13, 15, FORE}, {3, 5, BG}, {4, 16, BG}}},
      // radio circle: W 16, centre (10, 10), radius 7 and 6, dark upper left, light lower right
      {BOX_RADIO, 0, 0, 16, 16, {{10, 10, FORE}, {3, 10, GREY}, {10, 3, GREY}, {17, 10, WHITE},
                                 {10, 17, WHITE}, {4, 10, BLACK}, {10, 4, BLACK}, {16, 10, SILVER},
                                 {10, 16, SILVER}, {2, 10, BG}}},
      {BOX_RADIO_DOT, 0, 0, 16, 16, {{10, 10, BACK}, {10, 14, BACK}, {6, 10, BACK}, {10, 15, BG},
                                     {3, 10, BG}}},
      {BOX_RADIO_UNDOT, 0, 0, 16, 16, {{10, 10, FORE}, {10, 14, FORE}, {10, 15, BG}}},
      // the drop button: outline 15, bottom and right 0, a black triangle
      {BOX_DROP_BUTTON, 0, 0, 16, 12, {{0, 0, WHITE}, {16, 12, BLACK}, {0, 12, BLACK},
                                       {16, 0, BLACK}, {8, 9, BLACK}, {3, 3, BLACK}, {13, 3, BLACK},
                                       {2, 3, FORE}, {8, 10, FORE}, {1, 11, FORE}}},
      // the scroll bar: outline 1, arrow boxes W = 16 high with triangles in back
      {BOX_SCROLL_BAR, 0, 0, 16, 60, {{8, 30, FORE}, {0, 30, GREY}, {16, 30, GREY}, {0, 0, WHITE},
                                      {0, 8, WHITE}, {5, 16, BLACK}, {16, 5, BLACK}, {8, 3, BACK},
                                      {3, 13, BACK}, {13, 13, BACK}, {5, 44, WHITE}, {0, 50, WHITE},
                                      {16, 50, BLACK}, {5, 60, BLACK}, {8, 57, BACK}, {3, 47, BACK},
                                      {13, 47, BACK}, {8, 20, FORE}}},
      {BOX_SCROLL_TRACK, 0, 0, 16, 60, {{8, 17, FORE}, {8, 43, FORE}, {0, 30, GREY}, {16, 30, GREY},
                                        {8, 16, BG}, {8, 44, BG}}},
      {BOX_SCROLL_THUMB, 10, 10, 30, 25, {{20, 10, WHITE}, {10, 20, WHITE}, {20, 25, BLACK},
                                          {30, 20, BLACK}, {20, 18, BG}}},
      {BOX_RAISED_THIN_RELEASED, 10, 10, 30, 25, {{20, 10, WHITE}, {20, 25, BLACK}, {20, 18, BG}}},
      // double raised / sunken
      {BOX_RAISED_DOUBLE, 10, 10, 30, 25, {{20, 10, WHITE}, {20, 11, WHITE}, {11, 20, WHITE},
                                           {20, 25, BLACK}, {20, 24, BLACK}, {29, 20, BLACK},
                                           {20, 18, FORE}}},
      {BOX_SUNKEN_DOUBLE, 10, 10, 30, 25, {{20, 10, BLACK}, {20, 11, BLACK}, {20, 25, WHITE},
                                           {20, 24, WHITE}, {20, 18, FORE}}},
      // flat body: one dark pixel top and left, two right and bottom; 44 open at the bottom
      {BOX_BLACK_FRAME, 10, 10, 30, 25, {{10, 10, BLACK}, {20, 10, BLACK}, {11, 11, FORE},
                                         {28, 23, FORE}, {29, 23, BLACK}, {28, 24, BLACK},
                                         {30, 25, BLACK}}},
      {BOX_BLACK_TAB, 10, 10, 30, 25, {{10, 10, BLACK}, {11, 11, FORE}, {28, 25, FORE},
                                       {29, 25, BLACK}, {10, 25, BLACK}, {28, 26, FORE},
                                       {28, 27, BG}}},
      // the dotted close box: white dots on every second pixel, a white top and left line
      {BOX_DOTTED, 0, 0, 19, 20, {{7, 6, WHITE}, {6, 6, BG}, {18, 4, WHITE}, {19, 4, BG},
                                  {5, 17, WHITE}, {17, 16, WHITE}, {17, 17, BG}, {4, 4, BG},
                                  {6, 5, BG}}},
      // striped bands: stripes from 3 cells (46) or 1 cell (47) to 1 cell before the right
      {BOX_TITLE_STRIPES, 0, 0, 100, 20, {{24, 5, BACK}, {23, 5, FORE}, {92, 5, BACK},
                                          {93, 5, FORE}, {30, 6, FORE}, {24, 17, BACK},
                                          {24, 19, FORE}, {1, 1, BG}, {2, 2, FORE}, {99, 10, BG},
                                          {98, 20, FORE}}},
      {BOX_TITLE_STRIPES_LONG, 0, 0, 100, 20, {{8, 5, BACK}, {7, 5, FORE}, {92, 7, BACK},
                                               {93, 7, FORE}}},
      {BOX_SUNKEN_THIN, 10, 10, 30, 25, {{20, 10, BLACK}, {20, 25, WHITE}, {20, 11, FORE}}},
      // the etched group frame, not filled
      {BOX_ETCHED, 10, 10, 30, 25, {{20, 10, GREY}, {10, 20, GREY}, {20, 11, WHITE},
                                    {11, 20, WHITE}, {20, 25, WHITE}, {30, 20, WHITE},
                                    {20, 24, GREY}, {29, 20, GREY}, {20, 18, BG}}},
      // rounded buttons
      {BOX_ROUNDED, 0, 0, 30, 20, {{15, 0, BACK}, {0, 10, BACK}, {15, 20, BACK}, {30, 10, BACK},
                                   {15, 10, FORE}, {0, 0, BG}, {30, 20, BG}, {2, 2, FORE}}},
      {BOX_ROUNDED_DOUBLE, 0, 0, 40, 30, {{20, 0, BACK}, {0, 15, BACK}, {20, 3, BACK},
                                          {3, 15, BACK}, {20, 1, BG}, {20, 15, FORE}, {0, 0, BG}}},
      {BOX_ROUNDED_PRESSED, 0, 0, 30, 20, {{15, 1, BACK}, {1, 10, BACK}, {15, 10, BG},
                                           {15, 0, BG}}},
      {BOX_ROUNDED_RELEASED, 0, 0, 30, 20, {{15, 1, FORE}, {1, 10, FORE}, {15, 10, BG}}},
      {BOX_ROUNDED_DOUBLE_PRESSED, 0, 0, 40, 30, {{20, 4, BACK}, {4, 15, BACK}, {20, 10, BG}}},
      {BOX_ROUNDED_DOUBLE_RELEASED, 0, 0, 40, 30, {{20, 4, FORE}, {4, 15, FORE}}},
      {BOX_RAISED_THIN, 10, 10, 30, 25, {{20, 10, WHITE}, {10, 20, WHITE}, {20, 25, BLACK},
                                         {30, 20, BLACK}, {20, 11, FORE}}},
      {BOX_RAISED_THIN_PRESSED, 10, 10, 30, 25, {{20, 10, BLACK}, {20, 25, WHITE}, {20, 11, BG}}},
      {BOX_BUTTON, 10, 10, 30, 25, {{20, 10, WHITE}, {20, 11, WHITE}, {20, 25, GREY},
                                    {20, 24, BLACK}, {29, 20, BLACK}, {20, 18, FORE}}},
      {BOX_BUTTON_RELEASED, 10, 10, 30, 25, {{20, 10, WHITE}, {20, 11, WHITE}, {20, 25, GREY},
                                             {20, 24, BLACK}, {20, 18, BG}}},
      {BOX_UNDERLINE, 10, 10, 30, 25, {{20, 25, BACK}, {20, 10, BG}, {20, 24, BG}}},
      {BOX_OUTLINE, 10, 10, 30, 25, {{20, 10, BACK}, {30, 20, BACK}, {20, 18, BG}}},
      {BOX_FILLED_OUTLINE, 10, 10, 30, 25, {{20, 10, BACK}, {30, 20, BACK}, {20, 18, FORE}}},
      // styles the table does not list paint nothing
      {5, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}, {30, 25, BG}}},
      {9, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}}},
      {190, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}}},
  };
  for (const StyleCase& c : cases) {
    clear();
    VMR_MAKE_BOX(c.x1, c.y1, c.x2, c.y2, FORE, BACK, c.style);
    for (const Px& p : c.pixels)
      EXPECT_EQ(at(p.x, p.y), p.colour) << "style " << c.style << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST_F(Drawing, CornerOrderDoesNotMatterButALineKeepsItsDirection) {
  for (int style : {BOX_RAISED, BOX_SUNKEN, BOX_CHECK, BOX_RADIO, BOX_DROP_BUTTON, BOX_SCROLL_BAR,
                    BOX_BLACK_FRAME, BOX_DOTTED, BOX_TITLE_STRIPES, BOX_ETCHED, BOX_ROUNDED,
                    BOX_ROUNDED_DOUBLE, BOX_BUTTON}) {
    clear();
    VMR_MAKE_BOX(10, 5, 60, 80, FORE, BACK, style);
    const auto want = env.surface().pixels();
    clear();
    VMR_MAKE_BOX(60, 80, 10, 5, FORE, BACK, style);
    EXPECT_EQ(env.surface().pixels(), want) << "style " << style;
  }
  clear();
  VMR_MAKE_BOX(30, 25, 10, 10, FORE, BACK, BOX_LINE);
  EXPECT_EQ(at(30, 25), BACK);
  EXPECT_EQ(at(10, 10), BACK);
  EXPECT_EQ(at(20, 10), BG);
}

TEST_F(Drawing, OutlineOfStyle3FollowsTheWindowColour) {
  vmrgui::state().WINDOW_FORE = COLOUR_BLACK;
  VMR_MAKE_BOX(10, 10, 30, 25, FORE, BACK, BOX_OUTLINED);
  EXPECT_EQ(at(10, 10), WHITE);
  EXPECT_EQ(at(20, 18), FORE);
}

// Text geometry: the background box starts half a cell right of the column and 2 pixels below
// the row's top and ends 3 pixels above the next row; characters sit one or two cells apart.
TEST_F(Drawing, PrintPlacesEveryCharacterOnItsCells) {
  env.surface().set_font(plat::from_utf8("ＭＳ ゴシック"), 16);
  const std::string text = plat::from_utf8("あA");
  VMR_PRINT(2, 1, text, 3, 7);
  // box (20, 22) to ((2 + 3) x 8 + 4 - 1, 2 x 20 - 3) = (43, 37)
  int ink = 0;
  for (int y = 22; y <= 37; ++y)
    for (int x = 20; x <= 43; ++x) {
      ASSERT_TRUE(at(x, y) == 3 || at(x, y) == 7) << x << "," << y;
      ink += at(x, y) == 7;
    }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(at(19, 30), BG);
  EXPECT_EQ(at(44, 30), BG);
  EXPECT_EQ(at(30, 21), BG);
  EXPECT_EQ(at(30, 38), BG);

  plat::ScriptedEnv ref_env{200, 100};
  plat::Surface& ref = ref_env.surface();
  ref.fill_box(0, 0, 199, 99, BG);
  ref.set_font(plat::from_utf8("ＭＳ ゴシック"), 16);
  ref.fill_box(20, 22, 43, 37, 3);
  ref.text(20, 22, text.substr(0, 2), 7);
  ref.text(36, 22, text.substr(2), 7);
  EXPECT_EQ(env.surface().pixels(), ref.pixels());

  // The one text call of VMR_PRINT2 gives the same picture with the screen font.
  clear();
  VMR_PRINT2(2, 1, text, 3, 7);
  EXPECT_EQ(env.surface().pixels(), ref.pixels());
}

TEST_F(Drawing, PrintEdgeCases) {
  env.surface().set_font(plat::from_utf8("ＭＳ ゴシック"), 16);
  // An empty text paints the two pixel columns x0 - 1 and x0.
  VMR_PRINT(1, 0, "", 3, 7);
  EXPECT_EQ(at(11, 10), 3);
  EXPECT_EQ(at(12, 10), 3);
  EXPECT_EQ(at(10, 10), BG);
  EXPECT_EQ(at(13, 10), BG);
  // A fractional column: 1.5 starts the text at 2 cells.
  clear();
  VMR_PRINT(1.5f, 0.2f, " ", 3, 7);
  EXPECT_EQ(at(15, 10), BG);
  EXPECT_EQ(at(16, 10), 3);
  EXPECT_EQ(at(23, 10), 3);
  EXPECT_EQ(at(24, 10), BG);
  EXPECT_EQ(at(16, 5), BG);  // row 0.2 of 20-pixel rows: top at 4 + 2 = 6
  EXPECT_EQ(at(16, 6), 3);
  // A lone lead byte at the end draws nothing; its box is one byte, one cell wide.
  clear();
  VMR_PRINT(0, 0, "\x82", 3, 7);
  for (int x = 4; x <= 11; ++x) EXPECT_EQ(at(x, 10), 3) << x;
  EXPECT_EQ(at(12, 10), BG);
}

// A cell position whose pixel no int holds (a column of 1e30, or not a number) is run-time
// error 6 before anything is painted, never an undefined conversion.
TEST_F(Drawing, PositionsWithoutAPixelAreRuntimeError6) {
  const auto before = env.surface().pixels();
  for (float col : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    for (auto print : {VMR_PRINT, VMR_PRINT2}) {
      try {
        print(col, 0, "AB", 3, 7);
        ADD_FAILURE() << col << " printed";
      } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number, vmrgui::ERR_OVERFLOW);
        EXPECT_EQ(e.place, "VMRGUI");
      }
    }
  }
  EXPECT_EQ(env.surface().pixels(), before);
  EXPECT_EQ(vmrgui::round_even(2.5), 2);
  EXPECT_EQ(vmrgui::round_away(2.5), 3);
  EXPECT_EQ(vmrgui::round_away(-2.5), -3);
}

}  // namespace
