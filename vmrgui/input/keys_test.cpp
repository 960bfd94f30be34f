#include "vmrgui/input/keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/scripted.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/state.h"

namespace {

std::string sj(const char* utf8) { return plat::from_utf8(utf8); }

class Waits : public ::testing::Test {
 protected:
  void SetUp() override {
    vmrgui::reset_state();
    vmrgui::state().CELL_WIDTH = 8;
    vmrgui::state().CELL_HEIGHT = 20;
    plat::set_env(&env);
    env.surface().fill_box(0, 0, 399, 199, 9);
  }
  void TearDown() override { plat::set_env(nullptr); }

  plat::ScriptedEnv env{400, 200};
};

// A key typed while the left button is held comes first; the button is reported at every look
// until its release is taken. The right and middle buttons are reported at their press.
TEST_F(Waits, AKeyWinsOverAHeldButtonAndAFunctionKeyLeavesItsCode) {
  env.mouse_buttons(plat::MOUSE_LEFT);
  env.keys("a");
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_MOUSE);
  EXPECT_EQ(VMR_GETUSERINKEY(), 'a');
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_MOUSE);
  env.mouse_buttons(0);
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_MOUSE);
  vmrgui::wait_left_button_up();
  env.mouse_buttons(plat::MOUSE_RIGHT);
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_MOUSE_RIGHT);
  env.mouse_buttons(plat::MOUSE_MIDDLE);
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_MOUSE_MIDDLE);
  env.mouse_buttons(0);
  env.fkey(12);
  EXPECT_EQ(VMR_GETEXTINKEY(0), VMR_KEY_FN);
  EXPECT_EQ(env.read_key(), 112);
}

// A program event that came before any key ends the waits before they read a key; keys typed
// before it are read first.
TEST_F(Waits, AProgramEventEndsTheWaitInItsPlaceAmongTheKeys) {
  env.keys("a");
  env.program_event({plat::ProgramEvent::Menu, "EndProgram"});
  env.keys("b");
  const int64_t before = env.ticks();
  EXPECT_EQ(VMR_GETINKEY(1, 1, 1, 0, 0), 'a');
  EXPECT_EQ(VMR_GETINKEY(1, 1, 1, 0, 0), VMR_KEY_EVENT);
  EXPECT_EQ(VMR_GETEXTINKEY(0), VMR_KEY_EVENT);
  EXPECT_EQ(VMR_GETUSERINKEY(), VMR_KEY_EVENT);
  EXPECT_EQ(env.ticks(), before);
  EXPECT_TRUE(env.key_pending());
  EXPECT_TRUE(env.take_program_event().has_value());
  EXPECT_EQ(VMR_GETUSERINKEY(), 'b');
}

// A wait answers at the tick its input comes, whatever that tick is.
TEST_F(Waits, AWaitAnswersAtTheTickItsInputComes) {
  for (int tick : {1, 7, 52, 130}) {
    const int64_t start = env.ticks();
    env.at(start + tick, [&] { env.keys("x"); });
    EXPECT_EQ(VMR_GETINKEY(3, 2, 2, 0, 1), 'x');
    EXPECT_EQ(env.ticks(), start + tick);
  }
}

TEST_F(Waits, TheBlinkingCursorIsGoneWhateverItsPhase) {
  const std::vector<uint8_t> before = env.surface().pixels();
  for (int tick : {20, 60, 120}) {
    std::vector<uint8_t> during;
    env.at(env.ticks() + 1, [&] { during = env.surface().pixels(); });
    env.at(env.ticks() + tick, [&] { env.keys("x"); });
    EXPECT_EQ(VMR_GETINKEY(3, 2, 2, 0, 1), 'x');
    EXPECT_EQ(env.surface().pixels(), before) << "key at tick " << tick;
    // While it waits, the underline of two cells lies under the text of cell (3, 2).
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during[56 * 400 + 28], 9 ^ 15);
    EXPECT_EQ(during[56 * 400 + 43], 9 ^ 15);
    EXPECT_EQ(during[56 * 400 + 44], 9);
    EXPECT_EQ(during[53 * 400 + 28], 9);
  }
}

TEST_F(Waits, TheCompositionFollowsTheCursorCell) {
  env.keys("x");
  VMR_GETINKEY(10, 4, 1, 0, 0);
  // The platform's overlay is placed on the text cell: x of the cell plus half a cell, y of the
  // row plus 2, in the screen font's height.
  env.keys("y");
  struct Probe : plat::ScriptedEnv {
    using plat::ScriptedEnv::ScriptedEnv;
    int x = -1, y = -1, h = -1;
    void set_ime_cursor(int ax, int ay, int ah) override { x = ax, y = ay, h = ah; }
  } probe{400, 200};
  plat::set_env(&probe);
  probe.keys("z");
  VMR_GETINKEY(10, 4, 1, 0, 0);
  EXPECT_EQ(probe.x, 84);
  EXPECT_EQ(probe.y, 82);
  EXPECT_EQ(probe.h, 16);
  plat::set_env(&env);
}

TEST_F(Waits, APullDownItemEndsWhenThePointerLeavesItInsideTheDialog) {
  auto& t = vmrgui::state().OBJECT_TABLE;
  t[0].X1 = 0, t[0].Y1 = 20, t[0].X2 = 200, t[0].Y2 = 80;
  t[1].IN_USE = 1, t[1].KIND = vmrgui::KIND_BUTTON, t[1].STYLE = 190;
  t[1].X1 = 8, t[1].Y1 = 20, t[1].X2 = 100, t[1].Y2 = 39;
  env.mouse_move(50, 30);
  env.at(5, [&] { env.mouse_move(300, 60); });  // outside the dialog: nothing
  env.at(10, [&] { env.mouse_move(50, 45); });  // the next row
  EXPECT_EQ(VMR_GETEXTINKEY(1), VMR_KEY_MOUSE);
  EXPECT_EQ(env.ticks(), 10);
}

TEST_F(Waits, ScrollBarMarkStaysOnTopOfTheTrackWithoutPositions) {
  auto& o = vmrgui::state().OBJECT_TABLE[5];
  o.IN_USE = 1, o.KIND = vmrgui::KIND_HSCROLL, o.FORE = 3;
  o.X1 = 100, o.Y1 = 20, o.X2 = 115, o.Y2 = 139;
  for (auto [first, last] : {std::pair{1, 1}, std::pair{4, 3}}) {
    o.FIRST = static_cast<int16_t>(first), o.LAST = static_cast<int16_t>(last), o.POSITION = 3;
    std::vector<uint8_t> during;
    env.at(env.ticks() + 1, [&] { during = env.surface().pixels(); });
    env.at(env.ticks() + 2, [&] { env.keys(" "); });
    EXPECT_EQ(VMR_GETEXTINKEY(5), ' ');
    // The thumb's outline starts right under the top arrow box: y1 + width + 1.
    EXPECT_EQ(during[36 * 400 + 100], 9 ^ 3);
    EXPECT_EQ(during[35 * 400 + 100], 9);
  }
}

// The mark must cover the thumb exactly, and the thumb's place is worked out in single
// precision: a position whose exact place is a half pixel may round either way.
TEST_F(Waits, ScrollBarMarkLiesOnTheThumb) {
  plat::ScriptedEnv tall{40, 620};
  plat::set_env(&tall);
  auto& o = vmrgui::state().OBJECT_TABLE[5];
  o.IN_USE = 1, o.KIND = vmrgui::KIND_HSCROLL, o.FORE = 3;
  struct Case {
    int y1, y2, first, last, pos, top;
  } cases[] = {
      // A bar of 10 rows at row 5 with four positions: the thumb steps 38 pixels.
      {100, 299, 1, 4, 1, 116}, {100, 299, 1, 4, 2, 154}, {100, 299, 1, 4, 4, 230},
      // 16 + 552 * 205 / 368 is 323.5 exactly, but 323.49997 in single precision.
      {0, 599, 1, 368, 206, 323},
  };
  for (const Case& c : cases) {
    tall.surface().fill_box(0, 0, 39, 619, 9);
    o.X1 = 10, o.X2 = 25, o.Y1 = static_cast<int16_t>(c.y1), o.Y2 = static_cast<int16_t>(c.y2);
    o.FIRST = static_cast<int16_t>(c.first), o.LAST = static_cast<int16_t>(c.last);
    o.POSITION = static_cast<int16_t>(c.pos);
    std::vector<uint8_t> during;
    tall.at(tall.ticks() + 1, [&] { during = tall.surface().pixels(); });
    tall.at(tall.ticks() + 2, [&] { tall.keys(" "); });
    EXPECT_EQ(VMR_GETEXTINKEY(5), ' ');
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during[c.top * 40 + 15], 9 ^ 3) << "position " << c.pos << " of " << c.last;
    EXPECT_EQ(during[(c.top - 1) * 40 + 15], 9) << "position " << c.pos << " of " << c.last;
  }
  plat::set_env(&env);
}

TEST(HalfWidth, FormsOfTypedFullWidthCharacters) {
  struct Case {
    const char* full;
    std::string half;
  } cases[] = {
      {"ガ", "\xB6\xDE"}, {"パ", "\xCA\xDF"}, {"ヴ", "\xB3\xDE"}, {"ア", "\xB1"},
      {"ン", "\xDD"},     {"ー", "\xB0"},     {"。", "\xA1"},     {"・", "\xA5"},
      {"ヲ", "\xA6"},     {"ッ", "\xAF"},     {"Ａ", "A"},        {"ｚ", "z"},
      {"９", "9"},        {"　", " "},        {"－", "-"},        {"～", "~"},
      {"￥", "\\"},       {"漢", ""},         {"あ", ""},         {"ヶ", ""},
  };
  for (const auto& c : cases) {
    const std::string full = sj(c.full);
    EXPECT_EQ(vmrgui::half_width_form(full), c.half.empty() ? full : c.half) << c.full;
  }
}

}  // namespace
