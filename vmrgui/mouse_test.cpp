// Sessions through the event pump with the mouse: presses on every kind of control, the combo's
// drop-down, scroll bars, raising another level and dragging a dialog.
#include <functional>
#include <string>
#include <vector>

#include "vmrgui/pump_fixture.h"

namespace vmrgui::testing {
namespace {

// A dialog at cell (10, 5) with fields 1 and 2, button 3, check box 4, radios 5 and 6 of one
// group, a list box 7 of 20 rows showing 6, a combo 8 of three rows and scroll bar 9 (1..10).
class Mouse : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    open_dialog();
    field(1, 2);
    field(2, 4);
    int16_t c = 5, r = 6, w = 0;
    VMR_CREATE_BUTTON(3, c, r, 8, 15, 0, 108, "OK");
    c = 5, r = 8;
    VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, "Check");
    c = 5, r = 10;
    VMR_CREATE_RADIO(5, c, r, w, 15, 0, "One", 1);
    c = 20, r = 10;
    VMR_CREATE_RADIO(6, c, r, w, 15, 0, "Two", 1);
    c = 30, r = 2;
    VMR_CREATE_LISTBOX(7, c, r, 16, 6, 15, 0);
    for (int i = 1; i <= 20; ++i) VMR_ADDSTRING(7, "row " + std::to_string(i));
    VMR_DISP_LISTBOX(7);
    c = 5, r = 12;
    VMR_CREATE_COMBO(8, c, r, 10, 15, 0, 2, 3);
    for (const char* s : {"A", "B", "C"}) VMR_ADDSTRING(8, s);
    VMR_SETCURSEL(8, 0);
    c = 54, r = 2;
    VMR_CREATE_HSCROLL(9, c, r, 8, 15, 0);
    VMR_SETSCROLLRANGE(9, 1, 10);
    open_and_focus(1);
  }

  // The pixel row of line k (from 0) of list 7.
  int list_line_y(int k) { return state().OBJECT_TABLE[7].Y1 + k * 20 + 10; }
};

// A click whose press and release both fall between two polls of the library (a tap on a
// touchpad, a click over a remote desktop) acts as any click does.
TEST_F(Mouse, ShortClicksBetweenTwoPollsAct) {
  auto tap = [this](int id) {
    env.at(env.ticks() + 1, [this, id] {
      env.mouse_move(cx(id), cy(id));
      env.mouse_buttons(plat::MOUSE_LEFT);
      env.mouse_buttons(0);
    });
  };
  tap(3);
  EXPECT_EQ(pump(5), (Trace{{1, VMR_EV_LOSTFOCUS, -1},
                            {3, VMR_EV_GOTFOCUS},
                            {3, VMR_EV_MOUSEDOWN},
                            {3, VMR_EV_CLICK},
                            {3, VMR_EV_MOUSEUP}}));
  tap(4);
  pump(5);
  EXPECT_EQ(VMR_GETCHECK(4), 1);
  tap(2);
  pump(4);
  EXPECT_EQ(state().FOCUS_ID, 2);
}

// Whatever the program was doing while the user typed and clicked, it takes the input in the
// order it came: keys typed after a click go where the click put the focus, keys typed after
// Return go to the next field, and nothing typed is lost. Each case is queued whole before the
// pump looks at any of it, as a busy program finds it; a menu command ends it.
TEST_F(Mouse, InputQueuedWhileTheProgramWasBusyIsTakenInItsOrder) {
  auto tap = [this](int id) {  // pressed and let go before the program looks
    env.mouse_move(cx(id), cy(id));
    env.mouse_buttons(plat::MOUSE_LEFT);
    env.mouse_buttons(0);
  };
  struct Case {
    const char* what;
    std::function<void()> queue;
    std::string field1, field2;
    int focus;
    int button_clicks;
  };
  const Case cases[] = {
      {"keys, a click on field 2, keys", [&] { env.keys("ab"), tap(2), env.keys("cd"); }, "ab", "cd", 2, 0},
      {"a click before the keys", [&] { tap(2), env.keys("xy"); }, "", "xy", 2, 0},
      {"keys, Return, keys", [&] { env.keys("ab\rcd"); }, "ab", "cd", 2, 0},
      {"two clicks before a key", [&] { tap(2), tap(1), env.keys("q"); }, "q", "", 1, 0},
      {"a key typed while the button is held on field 2",
       [&] {
         env.mouse_move(cx(2), cy(2));
         env.mouse_buttons(plat::MOUSE_LEFT);
         env.keys("x");
         env.mouse_buttons(0);
       },
       "", "x", 2, 0},
      // The focus the button took goes back to field 1, whose edit starts again at its start.
      {"keys, a click on the button, keys", [&] { env.keys("ab"), tap(3), env.keys("cd"); }, "cd", "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VMR_SETWINDOWTEXT(1, "");
    VMR_SETWINDOWTEXT(2, "");
    VMR_SETFOCUS(1);
    c.queue();
    env.program_event({plat::ProgramEvent::Menu, "End"});
    int clicks = 0;
    Seen seen;
    for (int i = 0; i < 100; ++i) {
      seen = next();
      if (seen == Seen{3, VMR_EV_CLICK}) ++clicks;
      if (seen.code == VMR_EV_LOSTFOCUS && seen.key == VMR_KEY_EVENT) break;
    }
    ASSERT_TRUE(env.take_program_event().has_value());
    EXPECT_EQ(seen.field, c.focus);
    EXPECT_EQ(plat::trim(state().CONTROL_TEXT[1]), c.field1);
    EXPECT_EQ(plat::trim(state().CONTROL_TEXT[2]), c.field2);
    EXPECT_EQ(clicks, c.button_clicks);
    EXPECT_FALSE(env.key_pending());
  }
}

TEST_F(Mouse, PressesOnFieldsButtonsAndMarks) {
  env.click(cx(2), cy(2));
  EXPECT_EQ(pump(4), (Trace{{1, VMR_EV_LOSTFOCUS, -1},
                            {2, VMR_EV_MOUSEDOWN},
                            {2, VMR_EV_GOTFOCUS},
                            {2, VMR_EV_MOUSEUP}}));
  EXPECT_EQ(state().FOCUS_ID, 2);

  // A push button acts as its key would: once its click is handled, the focus it took goes
  // back to the field the press took it from.
  env.click(cx(3), cy(3));
  EXPECT_EQ(pump(6), (Trace{{2, VMR_EV_LOSTFOCUS, -1},
                            {3, VMR_EV_GOTFOCUS},
                            {3, VMR_EV_MOUSEDOWN},
                            {3, VMR_EV_CLICK},
                            {3, VMR_EV_MOUSEUP},
                            {2, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(state().FOCUS_ID, 2);

  env.click(cx(4), cy(4));
  EXPECT_EQ(pump(5), (Trace{{2, VMR_EV_LOSTFOCUS, -1},
                            {4, VMR_EV_GOTFOCUS},
                            {4, VMR_EV_MOUSEDOWN},
                            {4, VMR_EV_CLICK},
                            {4, VMR_EV_MOUSEUP}}));
  EXPECT_EQ(VMR_GETCHECK(4), 1);

  env.click(cx(6), cy(6));
  pump(5);
  EXPECT_EQ(VMR_GETCHECK(6), 1);
  EXPECT_EQ(VMR_GETCHECK(5), 0);
  env.click(cx(5), cy(5));
  EXPECT_EQ(pump(5), (Trace{{6, VMR_EV_LOSTFOCUS, -1},
                            {5, VMR_EV_GOTFOCUS},
                            {5, VMR_EV_MOUSEDOWN},
                            {5, VMR_EV_CLICK},
                            {5, VMR_EV_MOUSEUP}}));
  EXPECT_EQ(VMR_GETCHECK(5), 1);
  EXPECT_EQ(VMR_GETCHECK(6), 0);
  // The selected radio's circle is drawn with its dot, the other's without.
  const ObjectRecord& one = state().OBJECT_TABLE[5];
  const ObjectRecord& two = state().OBJECT_TABLE[6];
  EXPECT_GT(count(one.X1, one.Y1, one.X1 + 15, one.Y2, 0), count(two.X1, two.Y1, two.X1 + 15, two.Y2, 0));

  // Tab goes on along the group and into the list.
  env.keys("\t");  // radio 5 -> 6
  pump(2);
  env.keys("\t");  // 6 -> list 7
  pump(2);
  EXPECT_EQ(state().FOCUS_ID, 7);
}

TEST_F(Mouse, ListRowsClickedAndChosenAgain) {
  // The press gives the list the focus, and its handler, which runs while the button is still
  // down, takes the same press as a click on the row.
  env.click(cx(7), list_line_y(2));
  EXPECT_EQ(pump(7), (Trace{{1, VMR_EV_LOSTFOCUS, -1},
                            {7, VMR_EV_GOTFOCUS},
                            {7, VMR_EV_MOUSEDOWN},
                            {7, VMR_EV_CLICK},
                            {7, VMR_EV_LOSTFOCUS, VMR_KEY_ROWCLICK},
                            {7, VMR_EV_GOTFOCUS},
                            {7, VMR_EV_MOUSEUP}}));
  EXPECT_EQ(VMR_GETCURSEL(7), 2);
  env.at(env.ticks() + 5, [&] { env.click(cx(7), list_line_y(2)); });
  EXPECT_EQ(pump(4), (Trace{{7, VMR_EV_CLICK},
                            {7, VMR_EV_DBLCLICK},
                            {7, VMR_EV_LOSTFOCUS, VMR_KEY_SPACE},
                            {7, VMR_EV_GOTFOCUS}}));
  // Below the last row nothing happens; Enter ends the step without an event.
  VMR_RESETCONTENT(7);
  VMR_ADDSTRING(7, "only");
  env.at(env.ticks() + 5, [&] { env.click(cx(7), list_line_y(4)); });
  env.at(env.ticks() + 10, [&] { env.keys("\r"); });
  EXPECT_EQ(pump(2), (Trace{{7, VMR_EV_LOSTFOCUS, 13}, {8, VMR_EV_GOTFOCUS}}));
}

TEST_F(Mouse, TwentyRowsPagedDownAndUp) {
  VMR_SETFOCUS(7);
  const ObjectRecord& list = state().OBJECT_TABLE[7];
  std::vector<std::pair<int, int>> seen;  // (selected row, top row), from 1
  const char PGDN = 20, PGUP = 19;
  int64_t t = env.ticks();
  for (char k : {PGDN, PGDN, PGDN, PGDN, PGUP}) {
    env.at(t += 5, [&, k] { env.keys(std::string(1, k)); });
    env.at(t + 3, [&] { seen.emplace_back(list.POSITION, list.FIRST); });
  }
  env.at(t + 5, [&] { env.keys("\t"); });
  EXPECT_EQ(next(), (Seen{7, VMR_EV_LOSTFOCUS, 9}));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{7, 7}, {13, 13}, {19, 15}, {20, 15}, {14, 9}}));
  EXPECT_EQ(VMR_GETSCROLLPOS(list.LINK), 9);
  // Row 14 is highlighted on the sixth line (from top row 9); the first line is plain.
  EXPECT_GT(count(list.X1 + 4, list_line_y(5) - 5, list.X2 - 4, list_line_y(5) + 5, 2), 0);
  EXPECT_EQ(count(list.X1 + 4, list_line_y(0) - 5, list.X2 - 4, list_line_y(0) + 5, 2), 0);
}

TEST_F(Mouse, ListScrollBarScrollsWithoutMovingTheSelection) {
  VMR_SETFOCUS(7);
  const int sb = state().OBJECT_TABLE[7].LINK;
  env.at(env.ticks() + 5, [&] { env.click(cx(sb), state().OBJECT_TABLE[sb].Y2 - 3); });
  env.at(env.ticks() + 15, [&] { env.keys("\t"); });
  EXPECT_EQ(next(), (Seen{7, VMR_EV_LOSTFOCUS, 9}));
  EXPECT_EQ(state().OBJECT_TABLE[7].FIRST, 2);
  EXPECT_EQ(VMR_GETCURSEL(7), 0);
}

TEST_F(Mouse, AComboChosenThroughItsDropDown) {
  VMR_SETFOCUS(8);
  const ObjectRecord combo = state().OBJECT_TABLE[8];
  // The drop-down's list lies under the combo; its second line is row "B".
  const int row_b_x = combo.X1 + 20, row_b_y = (combo.ROW + 1) * 20 + 30;
  std::vector<int> levels;
  env.at(env.ticks() + 5, [&] { env.click(cx(8), cy(8)); });
  env.at(env.ticks() + 15, [&] {
    levels.push_back(VMR_GETHWND());
    env.click(row_b_x, row_b_y);
  });
  env.at(env.ticks() + 25, [&] { env.click(row_b_x, row_b_y); });
  EXPECT_EQ(pump(3), (Trace{{8, VMR_EV_CLICK}, {8, VMR_EV_LOSTFOCUS, 32}, {8, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(levels, std::vector<int>{3});
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(VMR_GETCURSEL(8), 1);
  // Escape leaves the selection, and the keys choose too.
  env.keys(" \x1b");
  EXPECT_EQ(pump(2), (Trace{{8, VMR_EV_LOSTFOCUS, 32}, {8, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETCURSEL(8), 1);
  env.keys(" \x1f\x1f\r");
  EXPECT_EQ(pump(3), (Trace{{8, VMR_EV_CLICK}, {8, VMR_EV_LOSTFOCUS, 32}, {8, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETCURSEL(8), 2);
  // Down and Up change the row in place, quietly.
  env.keys("\x1e\t");
  EXPECT_EQ(next(), (Seen{8, VMR_EV_LOSTFOCUS, 9}));
  EXPECT_EQ(VMR_GETCURSEL(8), 1);
}

// A press outside the open drop-down, and a right button held on it, are passed over once let
// go: the list stays open and still takes its row.
TEST_F(Mouse, APressOutsideTheDropDownLeavesItOpen) {
  VMR_SETFOCUS(8);
  const ObjectRecord combo = state().OBJECT_TABLE[8];
  const int row_b_x = combo.X1 + 20, row_b_y = (combo.ROW + 1) * 20 + 30;
  env.at(env.ticks() + 5, [&] { env.click(cx(8), cy(8)); });
  env.at(env.ticks() + 15, [&] {
    env.mouse_move(700, 500);
    env.mouse_buttons(plat::MOUSE_LEFT);
  });
  env.at(env.ticks() + 30, [&] { env.mouse_buttons(0); });
  env.at(env.ticks() + 33, [&] {
    env.mouse_move(row_b_x, row_b_y);
    env.mouse_buttons(plat::MOUSE_RIGHT);
  });
  env.at(env.ticks() + 38, [&] { env.mouse_buttons(0); });
  env.at(env.ticks() + 40, [&] { env.click(row_b_x, row_b_y); });
  env.at(env.ticks() + 50, [&] { env.click(row_b_x, row_b_y); });
  EXPECT_EQ(pump(3), (Trace{{8, VMR_EV_CLICK}, {8, VMR_EV_LOSTFOCUS, 32}, {8, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(VMR_GETCURSEL(8), 1);
}

TEST_F(Mouse, ScrollBarArrowsAndTrack) {
  const ObjectRecord& bar = state().OBJECT_TABLE[9];  // pixels 480..495, 140..299
  env.click(cx(9), bar.Y2 - 5);
  EXPECT_EQ(pump(5), (Trace{{1, VMR_EV_LOSTFOCUS, -1},
                            {9, VMR_EV_GOTFOCUS},
                            {9, VMR_EV_MOUSEDOWN},
                            {9, VMR_EV_CHANGE},
                            {9, VMR_EV_MOUSEUP}}));
  EXPECT_EQ(VMR_GETSCROLLPOS(9), 2);
  env.at(env.ticks() + 5, [&] { env.click(cx(9), bar.Y1 + 5); });
  EXPECT_EQ(pump(3), (Trace{{9, VMR_EV_CHANGE}, {9, VMR_EV_LOSTFOCUS, 30}, {8, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETSCROLLPOS(9), 1);
  VMR_SETFOCUS(9);
  // The track: 114 pixels from y 162.5; y 220 is 58 / 114 of the range 10 from 1: 6.
  env.at(env.ticks() + 5, [&] { env.click(cx(9), 220); });
  EXPECT_EQ(pump(3), (Trace{{9, VMR_EV_CHANGE}, {9, VMR_EV_LOSTFOCUS, 32}, {9, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETSCROLLPOS(9), 6);
  // Down at the end of the range still reports a change.
  VMR_SETSCROLLPOS(9, 10);
  env.keys("\x1f");
  EXPECT_EQ(pump(2), (Trace{{9, VMR_EV_CHANGE}, {9, VMR_EV_LOSTFOCUS, 31}}));
  EXPECT_EQ(VMR_GETSCROLLPOS(9), 10);
}

// A bar of two rows at the smallest cells has no track between its arrow boxes: a press
// between them takes the nearer end instead of dividing by nothing.
TEST_F(PumpTest, AScrollBarWithoutATrack) {
  state().CELL_WIDTH = 5;
  state().CELL_HEIGHT = 14;
  open_dialog();
  int16_t c = 2, r = 2;
  VMR_CREATE_HSCROLL(1, c, r, 2, 15, 0);  // pixels 60..69, 98..125: 9 wide, 27 tall
  VMR_SETSCROLLRANGE(1, 1, 5);
  open_and_focus(1);
  const ObjectRecord& bar = state().OBJECT_TABLE[1];
  ASSERT_EQ((bar.Y2 - bar.Y1) - 3 * (bar.X2 - bar.X1), 0);
  for (auto [y, want] : {std::pair{113, 5}, std::pair{110, 1}}) {
    env.at(env.ticks() + 5, [&, y] { env.click(cx(1), y); });
    EXPECT_EQ(next(), (Seen{1, VMR_EV_CHANGE}));
    EXPECT_EQ(VMR_GETSCROLLPOS(1), want) << y;
    pump(2);
  }
}

// With every level closed, object 0 still holds the last one's record; a press where its title
// row stood must neither drag nor click a window that is gone.
TEST_F(PumpTest, APressAfterTheLastLevelClosedTouchesNoWindow) {
  open_dialog();
  VMR_DESTROYWINDOW(1);  // the main window under the dialog first
  VMR_DESTROYWINDOW(VMR_GETHWND());
  ASSERT_EQ(VMR_GETHWND(), -1);
  while (VMR_GETEVENTCODE() != 0) VMR_DELETE_EVENT();
  const auto screen = env.surface().pixels();
  const auto order = state().LEVEL_ORDER;
  env.at(env.ticks() + 3, [&] {
    env.mouse_move(300, 110);  // on the closed dialog's title band
    env.mouse_buttons(plat::MOUSE_LEFT);
  });
  env.at(env.ticks() + 8, [&] { env.mouse_move(330, 130); });
  env.at(env.ticks() + 12, [&] { env.mouse_buttons(0); });
  EXPECT_EQ(next(), (Seen{0, 0}));
  EXPECT_EQ(VMR_GETHWND(), -1);
  EXPECT_EQ(state().LEVEL_ORDER, order);
  for (const WindowSlot& w : state().WINDOW_TABLE) EXPECT_EQ(w.IN_USE, 0);
  EXPECT_EQ(env.surface().pixels(), screen);
  // A press inside the closed dialog's body is no click either.
  env.at(env.ticks() + 3, [&] { env.click(300, 300); });
  EXPECT_EQ(next(), (Seen{0, 0}));
}

TEST_F(Mouse, APressOnAnotherOpenLevelRaisesIt) {
  // A second modeless dialog beside the first; the first is saved under it.
  VMR_CREATEDIALOG(80, 5, 30, 10, 12, 0, 8, "B");
  field(1, 2);
  open_and_focus(1);
  ASSERT_EQ(VMR_GETHWND(), 3);
  const int title_y = 5 * 20 + 3;
  EXPECT_EQ(at(80 * 8 + 30 * 8 - 20, title_y), 10);  // B's title bar is active
  EXPECT_EQ(at(10 * 8 + 60 * 8 - 20, title_y), 1);   // A's is not
  env.click(300, 400);
  EXPECT_EQ(pump(3), (Trace{{1, VMR_EV_LOSTFOCUS, -1}, {0, VMR_EV_GOTFOCUS}, {1, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(state().LEVEL_ORDER[1], 3);
  EXPECT_EQ(state().LEVEL_ORDER[2], 2);
  EXPECT_EQ(state().OBJECT_TABLE[7].KIND, KIND_LISTBOX);  // A's objects are back
  EXPECT_EQ(at(80 * 8 + 30 * 8 - 20, title_y), 1);
  EXPECT_EQ(at(10 * 8 + 60 * 8 - 20, title_y), 10);
  // A modal dialog raises nothing.
  VMR_SETDIALOGMODAL(2);
  env.keys("\t");
  pump(2);
  env.click(80 * 8 + 50, 8 * 20);
  EXPECT_EQ(next(), (Seen{2, VMR_EV_LOSTFOCUS, -1}));
  EXPECT_EQ(VMR_GETHWND(), 2);
}

// A click beside a modal dialog does nothing, and the control that had the focus (a button, a
// list: they wait without the field editor's cursor) still takes the next key.
TEST_F(Mouse, AClickBesideAModalDialogLeavesTheFocusedControlListening) {
  VMR_SETDIALOGMODAL(2);
  for (int id : {3, 7}) {
    VMR_SETFOCUS(static_cast<int16_t>(id));
    env.at(env.ticks() + 3, [&] { env.click(700, 300); });
    env.at(env.ticks() + 10, [&] { env.keys("\t"); });
    const Trace t = pump_until(Seen{id, VMR_EV_LOSTFOCUS, 9});
    EXPECT_EQ(t.back(), (Seen{id, VMR_EV_LOSTFOCUS, 9})) << id;
  }
}

TEST_F(Mouse, ADialogDraggedByItsTitleBarLandsOnACell) {
  const std::string title = state().CONTROL_TEXT[0];
  env.at(env.ticks() + 3, [&] {
    env.mouse_move(300, 110);
    env.mouse_buttons(plat::MOUSE_LEFT);
  });
  env.at(env.ticks() + 8, [&] { env.mouse_move(330, 130); });
  env.at(env.ticks() + 12, [&] { env.mouse_move(353, 147); });
  env.at(env.ticks() + 14, [&] { env.mouse_buttons(0); });
  // The drag replaces the end of the interrupted input by the move.
  EXPECT_EQ(next(), (Seen{0, VMR_EV_MOVE}));
  // (80, 100) moved by (53, 37) is (133, 137): column 16.6 -> 17, row 6.85 -> 7.
  const State& st = state();
  EXPECT_EQ(st.OBJECT_TABLE[0].COL, 17);
  EXPECT_EQ(st.OBJECT_TABLE[0].ROW, 7);
  EXPECT_EQ(st.OBJECT_TABLE[0].X1, 136);
  EXPECT_EQ(st.OBJECT_TABLE[1].COL, 22);
  EXPECT_EQ(st.OBJECT_TABLE[1].ROW, 9);
  EXPECT_EQ(st.OBJECT_TABLE[1].X1, 15 * 8 + 56);
  EXPECT_EQ(st.OBJECT_TABLE[1].Y1, 7 * 20 + 40);
  EXPECT_EQ(st.OBJECT_TABLE[CLOSE_BOX_ID].X1, 136 + 5);
  const WindowSlot& w = st.WINDOW_TABLE[1];
  EXPECT_EQ(w.X1, 136);
  EXPECT_EQ(w.Y1, 140);
  EXPECT_EQ(w.X2, 77 * 8 - 1);
  EXPECT_EQ(w.Y2, 27 * 20 - 1);
  // The area the dialog left shows the main window again; the dialog stands at its new place.
  EXPECT_EQ(at(85, 105), 1);
  EXPECT_EQ(at(90, 490), 1);
  EXPECT_EQ(at(140, 300), 14);
  EXPECT_EQ(at(600, 520), 14);
  EXPECT_EQ(st.CONTROL_TEXT[0], title);
  // The moved level was saved where it now is, and input goes on in it.
  env.keys("x\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {2, VMR_EV_GOTFOCUS}}));
}

// With pictures of the levels, a dragged dialog that is covered and uncovered again, or left
// for another level and raised again, comes back with its controls, not as the bare frame
// that stood at its new place before its controls were drawn there.
TEST_F(Mouse, ADraggedDialogComesBackWithItsControls) {
  state().BMP_REDRAW = 1;
  env.at(env.ticks() + 3, [&] {
    env.mouse_move(300, 110);
    env.mouse_buttons(plat::MOUSE_LEFT);
  });
  env.at(env.ticks() + 6, [&] { env.mouse_move(340, 150); });
  env.at(env.ticks() + 8, [&] { env.mouse_buttons(0); });
  ASSERT_EQ(next(), (Seen{0, VMR_EV_MOVE}));
  const std::vector<uint8_t> dragged = env.surface().pixels();

  // A dialog over it, closed again.
  VMR_CREATEDIALOG(20, 10, 30, 8, 12, 0, 8, "B");
  field(1, 2);
  VMR_DESTROYWINDOW(state().CURRENT_LEVEL);
  EXPECT_TRUE(env.surface().pixels() == dragged) << "after a dialog over it closed";

  // A second dialog beside it raised by a press, then the dragged one raised again.
  VMR_CREATEDIALOG(90, 3, 30, 8, 12, 0, 8, "C");
  field(1, 2);
  open_and_focus(1);
  env.click(state().WINDOW_TABLE[1].X1 + 100, 300);  // in the dragged dialog's body
  EXPECT_EQ(pump(3), (Trace{{1, VMR_EV_LOSTFOCUS, -1}, {0, VMR_EV_GOTFOCUS}, {1, VMR_EV_GOTFOCUS}}));
  ASSERT_EQ(VMR_GETHWND(), 2);
  const vmrgui::WindowSlot w = state().WINDOW_TABLE[1];
  for (int y = w.Y1; y < w.Y2; ++y)
    for (int x = w.X1; x <= w.X2; ++x)
      if (env.surface().pixel(x, y) != dragged[static_cast<size_t>(y) * 1024 + x]) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") after the level was raised again";
        return;
      }
}

// On a drawing area 2000 pixels wide a drop far to the right would take a control past column
// 255: the dialog stops where its last control is still at column 255.
TEST_F(PumpTest, ADropFarRightKeepsEveryCellWithinItsByte) {
  env.surface().resize(2000, 720);
  open_dialog();
  field(1, 2);
  int16_t c = 50, r = 4;
  VMR_CREATE_BUTTON(2, c, r, 8, 15, 0, 108, "OK");
  open_and_focus(1);
  env.at(env.ticks() + 3, [&] {
    env.mouse_move(300, 110);
    env.mouse_buttons(plat::MOUSE_LEFT);
  });
  env.at(env.ticks() + 6, [&] { env.mouse_move(300 + 1900, 110); });
  env.at(env.ticks() + 8, [&] { env.mouse_buttons(0); });
  EXPECT_EQ(next(), (Seen{0, VMR_EV_MOVE}));
  EXPECT_EQ(state().OBJECT_TABLE[0].COL, 205);
  EXPECT_EQ(state().OBJECT_TABLE[2].COL, 255);
  env.keys("\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {2, VMR_EV_GOTFOCUS}}));
}

}  // namespace
}  // namespace vmrgui::testing
