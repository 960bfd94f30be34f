// The pull-down menu and the library's message box, driven through the event pump.
#include <string>
#include <vector>

#include "vmrgui/pump_fixture.h"

namespace vmrgui::testing {
namespace {

// Menu-bar entries "File" (0) and "Edit" (1, pixels 56..127 of row 0) with three items, and a
// dialog with one field being edited.
class PullDown : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    VMR_CREATE_MENU(0, "File");
    VMR_CREATE_MENU(1, "Edit");
    VMR_INSERT_MENU(1, 1, "Open");
    VMR_INSERT_MENU(1, 2, "Save");
    VMR_INSERT_MENU(1, 3, "Close");
    VMR_INSERT_MENU(1, 5, "Hidden");  // after a gap: never shown
    open_dialog();
    field(1, 2);
    open_and_focus(1);
  }

  // Presses menu-bar entry 1 while field 1 is edited, up to the pump call that drops it down.
  void open_edit_menu() {
    env.click(80, 10);
    EXPECT_EQ(pump(3), (Trace{{1, VMR_EV_LOSTFOCUS, -1}, {FIRST_MENU_ID + 1, VMR_EV_GOTFOCUS}, {1, VMR_EV_MENUBAR}}));
    EXPECT_EQ(VMR_GETLASTMENUSTATE(), 1);
  }
};

TEST_F(PullDown, AnItemChosenWithTheKeys) {
  open_edit_menu();
  std::vector<int> shown;  // level, rows, width, items in use
  env.at(env.ticks() + 3, [&] {
    const auto& t = state().OBJECT_TABLE;
    shown = {VMR_GETHWND(), t[0].MODE, t[0].WIDTH, t[0].COL, t[0].ROW, t[1].IN_USE, t[3].IN_USE,
             t[4].IN_USE, t[1].WIDTH};
    env.keys("\x1c\x1f\x1f\x1f\x1e\r");  // Right does nothing; Down and Up wrap round
  });
  EXPECT_EQ(next(), (Seen{3, VMR_EV_MENUITEM}));
  EXPECT_EQ(shown, (std::vector<int>{3, 3, 8, 7, 1, 1, 1, 0, 5}));
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(VMR_GETLASTMENUSTATE(), 1);
  EXPECT_EQ(VMR_GETEVENTFIELD(), 3);
}

TEST_F(PullDown, AnItemChosenWithTheMouse) {
  open_edit_menu();
  // Items stand at column 8, rows 1 to 3: "Save" is pixels 64..111 x 40..59.
  env.at(env.ticks() + 5, [&] { env.mouse_move(80, 30); });
  env.at(env.ticks() + 10, [&] { env.mouse_move(80, 50); });  // the bar follows the pointer
  env.at(env.ticks() + 15, [&] { env.click(80, 50); });
  Trace t = pump_until({2, VMR_EV_MENUITEM});
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(VMR_GETHWND(), 2);
}

TEST_F(PullDown, EscapeAClickOutsideOrAProgramEventCloseItWithoutAChoice) {
  for (int how = 0; how < 3; ++how) {
    if (how > 0) {
      env.keys("\t");
      pump(2);
    }
    open_edit_menu();
    env.at(env.ticks() + 5, [&, how] {
      if (how == 0) env.keys("\x1b");
      if (how == 1) env.click(600, 500);
      if (how == 2) env.program_event({plat::ProgramEvent::Timer, "t"});
    });
    const Seen s = next();
    EXPECT_NE(s.code, VMR_EV_MENUITEM) << how;
    EXPECT_EQ(VMR_GETHWND(), 2) << how;
    while (state().EVENT_QUEUE[1].CODE != 0) next();
    if (how == 2) {
      ASSERT_TRUE(env.take_program_event().has_value());
    }
    env.sleep10(5);
  }
}

// The right button held on an open menu is waited out, not polled without end.
TEST_F(PullDown, AHeldRightButtonIsWaitedOut) {
  open_edit_menu();
  env.at(env.ticks() + 5, [&] {
    env.mouse_move(80, 30);  // on "Open"
    env.mouse_buttons(plat::MOUSE_RIGHT);
  });
  env.at(env.ticks() + 20, [&] { env.mouse_buttons(0); });
  env.at(env.ticks() + 25, [&] { env.keys("\r"); });
  EXPECT_EQ(next(), (Seen{1, VMR_EV_MENUITEM}));
  EXPECT_EQ(VMR_GETHWND(), 2);
}

class MessageBox : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    open_dialog();
    field(1, 2);
    open_and_focus(1);
  }
  // What the box holds while it is open: its level, size, title-bar style and buttons in use.
  std::vector<int> look;
  void look_at_box(int64_t tick, const char* keys) {
    env.at(env.ticks() + tick, [this, keys] {
      const auto& t = state().OBJECT_TABLE;
      look = {VMR_GETHWND(), t[0].WIDTH, t[0].MODE, t[0].STYLE, t[1].IN_USE, t[2].IN_USE,
              t[1].COL - t[0].COL, t[1].ROW - t[0].ROW};
      if (keys) env.keys(keys);
    });
  }
};

TEST_F(MessageBox, AnsweredWithTheKeys) {
  look_at_box(3, "\x1b");
  env.at(env.ticks() + 6, [&] { env.fkey(5); });
  env.at(env.ticks() + 9, [&] { env.keys("\t\r"); });
  EXPECT_EQ(VMR_MESSAGEBOX("Title", "0123456789", 1), 2.0f);
  // 40 x 6 cells, style 3 over a dialog of style 8, "はい" at column 10 and "いいえ" beside it.
  EXPECT_EQ(look, (std::vector<int>{3, 40, 6, 3, 1, 1, 10, 4}));
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(env.beeps, 1);
  // The level below is back with its open and focus events; the click stayed inside.
  EXPECT_EQ(head(), (Seen{0, VMR_EV_OPEN}));
  EXPECT_EQ(pump(2), (Trace{{0, VMR_EV_GOTFOCUS}, {1, VMR_EV_GOTFOCUS}}));
}

TEST_F(MessageBox, AnsweredWithTheMouse) {
  env.at(env.ticks() + 5, [&] { env.click(cx(1), cy(1)); });
  EXPECT_EQ(VMR_MESSAGEBOX("", "Saved.", 0), 1.0f);
  env.at(env.ticks() + 5, [&] { env.click(cx(2), cy(2)); });
  EXPECT_EQ(VMR_MESSAGEBOX("", "Sure?", 1), 2.0f);
}

// A button held outside the box or on it does not keep the box from seeing it let go.
TEST_F(MessageBox, AHeldButtonIsWaitedOut) {
  const struct {
    int x, y, buttons;
  } cases[] = {{5, 700, plat::MOUSE_LEFT}, {500, 360, plat::MOUSE_RIGHT}, {5, 700, plat::MOUSE_MIDDLE}};
  for (const auto& c : cases) {
    env.at(env.ticks() + 5, [&] {
      env.mouse_move(c.x, c.y);
      env.mouse_buttons(c.buttons);
    });
    env.at(env.ticks() + 20, [&] { env.mouse_buttons(0); });
    env.at(env.ticks() + 25, [&] { env.keys("\r"); });
    EXPECT_EQ(VMR_MESSAGEBOX("", "Saved.", 0), 1.0f) << c.buttons;
    EXPECT_EQ(VMR_GETHWND(), 2);
  }
}

// The box's width and height, and the dialog-relative columns of its lines (centred, halves
// away from zero) and buttons (halves to the even column).
TEST_F(MessageBox, LinesAndButtonsCentred) {
  struct Case {
    std::string title, text;
    int kind;
    std::vector<int> want;  // width, rows, first line's column and row, button 1's column and
                            // row, then the other lines' or button 2's columns
  };
  const Case cases[] = {
      {"12345678", "0123456789", 0, {40, 6, 15, 2, 16, 4}},
      {"", "abcdefg", 0, {40, 6, 17, 2, 16, 4}},                             // 16.5 -> 17
      {"", std::string(35, 'a') + "\r" + std::string(9, 'b') + "\r" + std::string(10, 'c'), 0,
       {41, 8, 3, 2, 16, 6, 16, 16}},                                        // 16.5 -> 16; 15.5 -> 16
      {std::string(37, 't'), "x", 0, {43, 6, 21, 2, 18, 4}},                 // 17.5 -> 18
      {"", "0123456789", 1, {40, 6, 15, 2, 10, 4, 22}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    env.at(env.ticks() + 3, [&] {
      const auto& t = state().OBJECT_TABLE;
      got = {t[0].WIDTH, t[0].MODE, t[100].COL - t[0].COL, t[100].ROW - t[0].ROW,
             t[1].COL - t[0].COL, t[1].ROW - t[0].ROW};
      if (c.kind == 1) got.push_back(t[2].COL - t[0].COL);
      for (int id = 101; t[id].IN_USE == 1 && t[id].KIND == KIND_LABEL; ++id)
        got.push_back(t[id].COL - t[0].COL);
      env.keys("\r");
    });
    EXPECT_EQ(VMR_MESSAGEBOX(c.title, c.text, static_cast<int16_t>(c.kind)), 1.0f);
    EXPECT_EQ(got, c.want) << c.text.size();
  }
}

TEST_F(MessageBox, OtherKindsHaveOneButtonAndLongTextsElevenLines) {
  look_at_box(3, "\r");
  std::string text = "1";
  for (int i = 2; i <= 14; ++i) text += "\r" + std::to_string(i);
  EXPECT_EQ(VMR_MESSAGEBOX("", text, 7), 1.0f);
  EXPECT_EQ(look, (std::vector<int>{3, 40, 16, 3, 1, 0, 16, 14}));
}

TEST_F(MessageBox, ProgramEventsWaitForTheBoxOrRunInTheHandler) {
  env.at(env.ticks() + 3, [&] { env.program_event({plat::ProgramEvent::Menu, "About"}); });
  env.at(env.ticks() + 6, [&] { env.keys("\r"); });
  EXPECT_EQ(VMR_MESSAGEBOX("", "Wait", 0), 1.0f);
  auto e = env.take_program_event();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->name, "About");

  std::vector<std::string> ran;
  set_program_event_handler([&](const plat::ProgramEvent& ev) { ran.push_back(ev.name); });
  env.at(env.ticks() + 3, [&] { env.program_event({plat::ProgramEvent::Timer, "Tick"}); });
  env.at(env.ticks() + 6, [&] { env.keys("\r"); });
  EXPECT_EQ(VMR_MESSAGEBOX("", "Wait", 0), 1.0f);
  set_program_event_handler(nullptr);
  EXPECT_EQ(ran, std::vector<std::string>{"Tick"});
  EXPECT_FALSE(env.program_event_pending());
}

}  // namespace
}  // namespace vmrgui::testing
