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

constexpr int BG = 9;  // a colour no frame style uses of its own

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
  std::vector<Px> pixels;  // fore is 4, back is 5
};

TEST_F(Drawing, FrameStylesPaintTheirPixels) {
  const StyleCase cases[] = {
      {0, 10, 10, 30, 25, {{10, 10, 4}, {30, 25, 4}, {9, 10, BG}, {31, 25, BG}, {30, 26, BG}}},
      {61, 10, 10, 30, 25, {{10, 10, 4}, {30, 25, 4}, {9, 9, BG}}},
      // raised: outer 0 / 1, inner 15 / 0
      {1, 10, 10, 30, 25, {{20, 10, 0}, {10, 20, 0}, {20, 11, 15}, {11, 20, 15}, {20, 25, 1},
                           {30, 20, 1}, {20, 24, 0}, {29, 20, 0}, {20, 18, 4}, {30, 10, 1}}},
      {107, 10, 10, 30, 25, {{20, 10, 0}, {20, 11, 15}, {20, 25, 1}, {20, 24, 0}, {20, 18, 4}}},
      {307, 10, 10, 30, 25, {{20, 10, 0}, {20, 11, 15}, {20, 25, 1}, {20, 24, 0}, {20, 18, BG}}},
      // sunken: outer 1 / 15, inner 0 / 14
      {2, 10, 10, 30, 25, {{20, 10, 1}, {10, 20, 1}, {20, 11, 0}, {11, 20, 0}, {20, 25, 15},
                           {30, 20, 15}, {20, 24, 14}, {29, 20, 14}, {20, 18, 4}}},
      {207, 10, 10, 30, 25, {{20, 10, 1}, {20, 11, 0}, {20, 25, 15}, {20, 24, 14}, {20, 18, BG}}},
      {208, 10, 10, 30, 25, {{20, 10, 1}, {20, 11, 0}, {20, 25, 15}, {20, 24, 14}, {20, 18, BG}}},
      // flat with a contrasting outline (WINDOW_FORE 14: black); style 4 one pixel larger
      {3, 10, 10, 30, 25, {{10, 10, 0}, {30, 25, 0}, {20, 18, 4}, {31, 26, BG}}},
      {4, 10, 10, 30, 25, {{31, 26, 0}, {30, 25, 4}, {31, 18, 0}, {32, 27, BG}}},
      // the check-box square, inset 2 left/right/below and 3 above, with the sunken edge
      {6, 10, 10, 30, 25, {{11, 13, BG}, {12, 12, BG}, {20, 13, 1}, {12, 18, 1}, {20, 14, 0},
                           {13, 18, 0}, {20, 23, 15}, {28, 18, 15}, {20, 22, 14}, {27, 18, 14},
                           {20, 18, 4}, {29, 18, BG}, {20, 24, BG}}},
      // the tick: strokes from (x1 + 4, y2 - 6) and (x2 - 4, y1 + 5) to (x1 + 5..7, y2 - 4)
      {7, 0, 0, 17, 19, {{4, 13, 5}, {13, 5, 5}, {5, 15, 5}, {7, 15, 5}, {2, 2, BG}, {8, 16, BG}}},
      {8, 0, 0, 17, 19, {{4, 5, 4}, {13, 15, 4}, {3, 5, BG}, {4, 16, BG}}},
      // radio circle: W 16, centre (10, 10), radius 7 and 6, dark upper left, light lower right
      {11, 0, 0, 16, 16, {{10, 10, 4}, {3, 10, 1}, {10, 3, 1}, {17, 10, 15}, {10, 17, 15},
                          {4, 10, 0}, {10, 4, 0}, {16, 10, 14}, {10, 16, 14}, {2, 10, BG}}},
      {12, 0, 0, 16, 16, {{10, 10, 5}, {10, 14, 5}, {6, 10, 5}, {10, 15, BG}, {3, 10, BG}}},
      {13, 0, 0, 16, 16, {{10, 10, 4}, {10, 14, 4}, {10, 15, BG}}},
      // the drop button: outline 15, bottom and right 0, a black triangle
      {16, 0, 0, 16, 12, {{0, 0, 15}, {16, 12, 0}, {0, 12, 0}, {16, 0, 0}, {8, 9, 0}, {3, 3, 0},
                          {13, 3, 0}, {2, 3, 4}, {8, 10, 4}, {1, 11, 4}}},
      // the scroll bar: outline 1, arrow boxes W = 16 high with triangles in back
      {31, 0, 0, 16, 60, {{8, 30, 4}, {0, 30, 1}, {16, 30, 1}, {0, 0, 15}, {0, 8, 15},
                          {5, 16, 0}, {16, 5, 0}, {8, 3, 5}, {3, 13, 5}, {13, 13, 5},
                          {5, 44, 15}, {0, 50, 15}, {16, 50, 0}, {5, 60, 0}, {8, 57, 5},
                          {3, 47, 5}, {13, 47, 5}, {8, 20, 4}}},
      {32, 0, 0, 16, 60, {{8, 17, 4}, {8, 43, 4}, {0, 30, 1}, {16, 30, 1}, {8, 16, BG}, {8, 44, BG}}},
      {35, 10, 10, 30, 25, {{20, 10, 15}, {10, 20, 15}, {20, 25, 0}, {30, 20, 0}, {20, 18, BG}}},
      {306, 10, 10, 30, 25, {{20, 10, 15}, {20, 25, 0}, {20, 18, BG}}},
      // double raised / sunken
      {41, 10, 10, 30, 25, {{20, 10, 15}, {20, 11, 15}, {11, 20, 15}, {20, 25, 0}, {20, 24, 0},
                            {29, 20, 0}, {20, 18, 4}}},
      {42, 10, 10, 30, 25, {{20, 10, 0}, {20, 11, 0}, {20, 25, 15}, {20, 24, 15}, {20, 18, 4}}},
      // flat body: one dark pixel top and left, two right and bottom; 44 open at the bottom
      {43, 10, 10, 30, 25, {{10, 10, 0}, {20, 10, 0}, {11, 11, 4}, {28, 23, 4}, {29, 23, 0},
                            {28, 24, 0}, {30, 25, 0}}},
      {44, 10, 10, 30, 25, {{10, 10, 0}, {11, 11, 4}, {28, 25, 4}, {29, 25, 0}, {10, 25, 0},
                            {28, 26, 4}, {28, 27, BG}}},
      // the dotted close box: white dots on every second pixel, a white top and left line
      {45, 0, 0, 19, 20, {{7, 6, 15}, {6, 6, BG}, {18, 4, 15}, {19, 4, BG}, {5, 17, 15},
                          {17, 16, 15}, {17, 17, BG}, {4, 4, BG}, {6, 5, BG}}},
      // striped bands: stripes from 3 cells (46) or 1 cell (47) to 1 cell before the right
      {46, 0, 0, 100, 20, {{24, 5, 5}, {23, 5, 4}, {92, 5, 5}, {93, 5, 4}, {30, 6, 4}, {24, 17, 5},
                           {24, 19, 4}, {1, 1, BG}, {2, 2, 4}, {99, 10, BG}, {98, 20, 4}}},
      {47, 0, 0, 100, 20, {{8, 5, 5}, {7, 5, 4}, {92, 7, 5}, {93, 7, 4}}},
      {51, 10, 10, 30, 25, {{20, 10, 0}, {20, 25, 15}, {20, 11, 4}}},
      // the etched group frame, not filled
      {62, 10, 10, 30, 25, {{20, 10, 1}, {10, 20, 1}, {20, 11, 15}, {11, 20, 15}, {20, 25, 15},
                            {30, 20, 15}, {20, 24, 1}, {29, 20, 1}, {20, 18, BG}}},
      // rounded buttons
      {101, 0, 0, 30, 20, {{15, 0, 5}, {0, 10, 5}, {15, 20, 5}, {30, 10, 5}, {15, 10, 4},
                           {0, 0, BG}, {30, 20, BG}, {2, 2, 4}}},
      {102, 0, 0, 40, 30, {{20, 0, 5}, {0, 15, 5}, {20, 3, 5}, {3, 15, 5}, {20, 1, BG},
                           {20, 15, 4}, {0, 0, BG}}},
      {201, 0, 0, 30, 20, {{15, 1, 5}, {1, 10, 5}, {15, 10, BG}, {15, 0, BG}}},
      {301, 0, 0, 30, 20, {{15, 1, 4}, {1, 10, 4}, {15, 10, BG}}},
      {202, 0, 0, 40, 30, {{20, 4, 5}, {4, 15, 5}, {20, 10, BG}}},
      {302, 0, 0, 40, 30, {{20, 4, 4}, {4, 15, 4}}},
      {106, 10, 10, 30, 25, {{20, 10, 15}, {10, 20, 15}, {20, 25, 0}, {30, 20, 0}, {20, 11, 4}}},
      {206, 10, 10, 30, 25, {{20, 10, 0}, {20, 25, 15}, {20, 11, BG}}},
      {108, 10, 10, 30, 25, {{20, 10, 15}, {20, 11, 15}, {20, 25, 1}, {20, 24, 0}, {29, 20, 0},
                             {20, 18, 4}}},
      {308, 10, 10, 30, 25, {{20, 10, 15}, {20, 11, 15}, {20, 25, 1}, {20, 24, 0}, {20, 18, BG}}},
      {501, 10, 10, 30, 25, {{20, 25, 5}, {20, 10, BG}, {20, 24, BG}}},
      {1002, 10, 10, 30, 25, {{20, 10, 5}, {30, 20, 5}, {20, 18, BG}}},
      {1003, 10, 10, 30, 25, {{20, 10, 5}, {30, 20, 5}, {20, 18, 4}}},
      // styles the table does not list paint nothing
      {5, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}, {30, 25, BG}}},
      {9, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}}},
      {190, 10, 10, 30, 25, {{10, 10, BG}, {20, 18, BG}}},
  };
  for (const StyleCase& c : cases) {
    clear();
    VMR_MAKE_BOX(c.x1, c.y1, c.x2, c.y2, 4, 5, c.style);
    for (const Px& p : c.pixels)
      EXPECT_EQ(at(p.x, p.y), p.colour) << "style " << c.style << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST_F(Drawing, CornerOrderDoesNotMatterButALineKeepsItsDirection) {
  for (int style : {1, 2, 6, 11, 16, 31, 43, 45, 46, 62, 101, 102, 108}) {
    clear();
    VMR_MAKE_BOX(10, 5, 60, 80, 4, 5, style);
    const auto want = env.surface().pixels();
    clear();
    VMR_MAKE_BOX(60, 80, 10, 5, 4, 5, style);
    EXPECT_EQ(env.surface().pixels(), want) << "style " << style;
  }
  clear();
  VMR_MAKE_BOX(30, 25, 10, 10, 4, 5, 1001);
  EXPECT_EQ(at(30, 25), 5);
  EXPECT_EQ(at(10, 10), 5);
  EXPECT_EQ(at(20, 10), BG);
}

TEST_F(Drawing, OutlineOfStyle3FollowsTheWindowColour) {
  vmrgui::state().WINDOW_FORE = 0;
  VMR_MAKE_BOX(10, 10, 30, 25, 4, 5, 3);
  EXPECT_EQ(at(10, 10), 15);
  EXPECT_EQ(at(20, 18), 4);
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
        EXPECT_EQ(e.number, 6);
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
