#include <string>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {
namespace {

class MainWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    env.surface().resize(640, 384);
    env.max_w = 1024;
    env.max_h = 720;
    VMR_SYSTEMINITIALIZE();
  }
};

TEST_F(MainWindow, MaximisedWindowCountsItsCells) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  EXPECT_TRUE(env.maximized);
  EXPECT_EQ(right, 128);
  EXPECT_EQ(bottom, 36);
  const State& st = state();
  EXPECT_EQ(st.CURRENT_LEVEL, 1);
  EXPECT_EQ(st.OPEN_LEVEL_COUNT, 1);
  EXPECT_EQ(st.LEVEL_ORDER[0], 1);
  EXPECT_EQ(st.LEVEL_ORDER[1], 0);
  const WindowSlot& w = st.WINDOW_TABLE[0];
  EXPECT_EQ(w.IN_USE, 1);
  EXPECT_EQ(w.RESERVED2, 2);
  EXPECT_EQ(w.X2, 1024);
  EXPECT_EQ(w.Y2, 719);
  const ObjectRecord& o = st.OBJECT_TABLE[0];
  EXPECT_EQ(o.KIND, KIND_WINDOW);
  EXPECT_EQ(o.WIDTH, 128);
  EXPECT_EQ(o.MODE, 36);
  EXPECT_EQ(o.X2, 2000);
  EXPECT_EQ(o.Y2, 2000);
  EXPECT_EQ(o.FORE, 1);
  EXPECT_EQ(o.BACK, 15);
  EXPECT_EQ(st.WINDOW_FORE, 1);
  // The whole drawing area is filled with colour 1.
  for (uint8_t p : env.surface().pixels()) ASSERT_EQ(p, 1);
}

TEST_F(MainWindow, SizedWindowWithARaisedFrame) {
  int16_t right = 60, bottom = 20;
  VMR_CREATEWINDOW(2, 1, right, bottom, 14, 0, 1);
  EXPECT_EQ(env.surface().width(), 480);
  EXPECT_EQ(env.surface().height(), 400);
  EXPECT_EQ(at(16, 20), 15);  // raised double edge of style 41
  EXPECT_EQ(at(17, 21), 15);
  EXPECT_EQ(at(100, 399), 0);
  EXPECT_EQ(at(100, 398), 0);
  EXPECT_EQ(at(100, 200), 14);
  EXPECT_EQ(at(15, 200), 14);  // left of the frame: start-up's clear
  const ObjectRecord& o = state().OBJECT_TABLE[0];
  EXPECT_EQ(o.COL, 0);
  EXPECT_EQ(o.ROW, 0);
  EXPECT_EQ(o.X1, 16);
  EXPECT_EQ(o.Y1, 20);
  EXPECT_EQ(o.STYLE, 1);
  EXPECT_EQ(state().WINDOW_TABLE[0].Y2, 399);
}

TEST_F(MainWindow, UnknownStylePaintsNothingButOpensTheLevel) {
  state().OBJECT_TABLE[0].STYLE = 77;
  int16_t right = 60, bottom = 20;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 5);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 480; ++x) ASSERT_EQ(at(x, y), 14);
  EXPECT_EQ(state().OBJECT_TABLE[0].STYLE, 77);
  EXPECT_EQ(state().CURRENT_LEVEL, 1);
}

TEST_F(MainWindow, RepaintDoesNotResizeOrTakeALevel) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  env.surface().fill_box(0, 0, 2000, 2000, 3);
  state().REDRAW_FLAG = 1;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  EXPECT_TRUE(env.maximized);
  EXPECT_EQ(state().OPEN_LEVEL_COUNT, 1);
  EXPECT_EQ(state().LEVEL_ORDER[1], 0);
  EXPECT_EQ(at(1023, 719), 1);
}

// A screen larger than 255 cells or 2000 pixels each way: the counts fit the byte fields and
// the drawing area is cut to what they cover, every pixel of it painted.
TEST_F(MainWindow, LargeScreenKeepsToTheByteFieldsAndPaintsEverything) {
  struct Case { const char* fontsize; int max_w, max_h, cols, rows; } cases[] = {
      {"2", 4000, 3000, 250, 100},  // 8 x 20 cells: 2000 pixels each way
      {"-1", 3000, 1500, 255, 107}, // 5 x 14 cells: 255 columns, 1498 pixels
      {"2", 1920, 1080, 240, 54},   // fits: stays maximised
      {"2", 1020, 796, 127, 39},    // 36 pixels of rows beyond the cells: painted too
  };
  for (auto c : cases) {
    GuiTest::SetUp();
    write_ini(std::string("[FONT]\r\nFONTSIZE=") + c.fontsize + "\r\n");
    env.max_w = c.max_w;
    env.max_h = c.max_h;
    VMR_SYSTEMINITIALIZE();
    int16_t right = 1000, bottom = 1000;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
    EXPECT_EQ(right, c.cols) << c.max_w;
    EXPECT_EQ(bottom, c.rows) << c.max_w;
    EXPECT_EQ(state().OBJECT_TABLE[0].WIDTH, c.cols);
    EXPECT_EQ(state().OBJECT_TABLE[0].MODE, c.rows);
    int dw = 0, dh = 0;
    env.drawing_area_size(dw, dh);
    EXPECT_LE(dw, 2000);
    EXPECT_LE(dh, 2000);
    EXPECT_LE(dw, c.cols * state().CELL_WIDTH + 8);
    for (uint8_t p : env.surface().pixels()) ASSERT_EQ(p, 1) << c.max_w;
  }
}

// A size asked for explicitly is held to the same limits: the counts fit the byte fields, the
// area reaches at most pixel 2000, and a band of style 11 covers it all.
TEST_F(MainWindow, ExplicitSizeKeepsToTheByteFieldsAndPaintsEverything) {
  struct Case { const char* fontsize; int16_t right, bottom, style; int cols, rows, fill; } cases[] = {
      {"2", 80, 300, 0, 80, 100, 1},    // 8 x 20 cells: 100 rows are 2000 pixels
      {"-1", 60, 400, 0, 60, 142, 1},   // 5 x 14 cells: 142 rows, 1988 pixels
      {"6", 200, 30, 11, 166, 30, 14},  // 12 x 28 cells: 166 columns, 1992 pixels
      {"-1", 255, 30, 0, 255, 30, 1},   // 255 columns of 5 pixels fit
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::string(c.fontsize) + " " + std::to_string(c.right) + "x" +
                 std::to_string(c.bottom));
    GuiTest::SetUp();
    write_ini(std::string("[FONT]\r\nFONTSIZE=") + c.fontsize + "\r\n");
    VMR_SYSTEMINITIALIZE();
    int16_t right = c.right, bottom = c.bottom;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, c.style);
    const ObjectRecord& o = state().OBJECT_TABLE[0];
    EXPECT_EQ(o.WIDTH, c.cols);
    EXPECT_EQ(o.MODE, c.rows);
    EXPECT_EQ(right, c.cols);
    EXPECT_EQ(bottom, c.rows);
    const int cw = state().CELL_WIDTH, ch = state().CELL_HEIGHT;
    EXPECT_EQ(env.surface().width(), c.cols * cw);
    EXPECT_EQ(env.surface().height(), c.rows * ch);
    EXPECT_EQ(state().WINDOW_TABLE[0].X2, c.cols * cw);
    EXPECT_EQ(state().WINDOW_TABLE[0].Y2, c.rows * ch - 1);
    EXPECT_EQ(at(env.surface().width() - 1, env.surface().height() - 1), c.fill);
  }
}

class Dialogs : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    env.max_w = 800;
    env.max_h = 600;
    VMR_SYSTEMINITIALIZE();
    int16_t right = 1000, bottom = 1000;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  }
  std::vector<std::pair<int, int>> queue() {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : state().EVENT_QUEUE)
      if (e.FIELD || e.CODE) out.emplace_back(e.FIELD, e.CODE);
    return out;
  }
  using Events = std::vector<std::pair<int, int>>;
};

TEST_F(Dialogs, ACentredDialogRecordsItsPlaceLevelAndCloseBoxAndPaintsItsFrame) {
  const std::string title = "0123456789";
  VMR_CREATEDIALOG(0, 0, 80, 24, 14, 15, 8, title);
  const State& st = state();
  const ObjectRecord& o = st.OBJECT_TABLE[0];
  EXPECT_EQ(o.KIND, KIND_DIALOG);
  EXPECT_EQ(o.COL, 10);
  EXPECT_EQ(o.ROW, 3);
  EXPECT_EQ(o.WIDTH, 80);
  EXPECT_EQ(o.MODE, 24);
  EXPECT_EQ(o.X1, 80);
  EXPECT_EQ(o.Y1, 60);
  EXPECT_EQ(o.X2, 720);
  EXPECT_EQ(o.Y2, 540);
  EXPECT_EQ(o.STYLE, 8);
  EXPECT_EQ(st.CONTROL_TEXT[0], title);
  EXPECT_EQ(st.CURRENT_LEVEL, 2);
  EXPECT_EQ(st.WINDOW_TABLE[1].Y2, 539);
  EXPECT_EQ(st.LEVEL_ORDER[1], 2);
  EXPECT_EQ(st.WINDOW_FORE, 14);
  EXPECT_EQ(st.WINDOW_BACK, 15);
  const ObjectRecord& close = st.OBJECT_TABLE[CLOSE_BOX_ID];
  EXPECT_EQ(close.IN_USE, 1);
  EXPECT_EQ(close.KIND, KIND_BUTTON);
  EXPECT_EQ(close.STYLE, 106);
  EXPECT_EQ(close.X1, 85);
  EXPECT_EQ(close.Y1, 64);
  EXPECT_EQ(close.X2, 98);
  EXPECT_EQ(close.Y2, 77);
  // Body (80, 60) to (720, 539) raised; below it the main window.
  EXPECT_EQ(at(400, 60), 0);
  EXPECT_EQ(at(400, 539), 1);
  EXPECT_EQ(at(400, 538), 0);
  EXPECT_EQ(at(400, 300), 14);
  EXPECT_EQ(at(400, 540), 1);
  EXPECT_EQ(at(79, 300), 1);
  // The striped band: stripes in 15 from 3 cells in, band face 10.
  EXPECT_EQ(at(104, 65), 15);
  EXPECT_EQ(at(103, 65), 10);
  EXPECT_EQ(at(104, 66), 10);
  // The close box: white dots and edges over the band and the body edge.
  EXPECT_EQ(at(85, 64), 15);
  EXPECT_EQ(at(87, 66), 15);
  EXPECT_EQ(at(86, 65), 10);  // the band shows between the dots
  // The blank-padded title from column 43: its leading blank is title background.
  EXPECT_EQ(at(347, 65), 15);
  EXPECT_EQ(at(348, 65), 10);
  EXPECT_EQ(at(355, 65), 10);
  EXPECT_EQ(st.FOCUS_ID, 0);
}

TEST_F(Dialogs, Placement) {
  struct Case { int left, top, width, height, want_l, want_t; } cases[] = {
      {0, 0, 50, 14, 25, 8},
      {0, 0, 47, 14, 26, 8},   // 26.5 to the even neighbour
      {0, 0, 45, 14, 28, 8},   // 27.5
      {0, 0, 120, 30, 1, 2},   // wider and as high as the client area
      {0, 5, 50, 14, 0, 5},    // no centring unless both are 0
      {5, 0, 50, 14, 5, 0},
  };
  for (auto c : cases) {
    VMR_CREATEDIALOG(static_cast<int16_t>(c.left), static_cast<int16_t>(c.top),
                     static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), 14, 15, 8, "T");
    EXPECT_EQ(state().OBJECT_TABLE[0].COL, c.want_l) << c.width << " " << c.left;
    EXPECT_EQ(state().OBJECT_TABLE[0].ROW, c.want_t) << c.width << " " << c.top;
    VMR_DESTROYWINDOW(VMR_GETHWND());
  }
}

TEST_F(Dialogs, OpeningEvents) {
  EXPECT_EQ(queue(), (Events{{0, 1}}));  // start-up's event
  VMR_CREATEDIALOG(0, 0, 50, 14, 14, 15, 8, "T");
  EXPECT_EQ(queue(), (Events{{0, 1}, {0, 46}, {0, 11}}));
  // Beyond the five oldest, pending events stay ahead of the opening events.
  while (VMR_GETEVENTCODE() != 0) VMR_DELETE_EVENT();
  for (int i = 1; i <= 7; ++i) VMR_INSERT_EVENT(static_cast<int16_t>(i), 21);
  VMR_CREATEDIALOG(0, 0, 40, 10, 14, 15, 8, "U");
  EXPECT_EQ(queue(), (Events{{6, 21}, {7, 21}, {0, 1}, {0, 46}, {0, 11}}));
}

TEST_F(Dialogs, CloseBoxesByStyle) {
  struct Case { int style; bool close_box; int x1, y1, x2, y2; } cases[] = {
      {6, true, (25 + 50 - 5) * 8, 8 * 20 + 4, (75 * 8 - 4), 8 * 20 + 23},
      {7, true, 25 * 8 + 5, 8 * 20 + 4, 218, 9 * 20 - 3},
      {8, true, 25 * 8 + 5, 8 * 20 + 4, 218, 9 * 20 - 3},
      {1, false, 0, 0, 0, 0}, {2, false, 0, 0, 0, 0}, {3, false, 0, 0, 0, 0}, {12, false, 0, 0, 0, 0},
  };
  for (auto c : cases) {
    state().OBJECT_TABLE[CLOSE_BOX_ID] = ObjectRecord{};
    VMR_CREATEDIALOG(0, 0, 50, 14, 14, 15, static_cast<int16_t>(c.style), "T");
    const ObjectRecord& cb = state().OBJECT_TABLE[CLOSE_BOX_ID];
    EXPECT_EQ(cb.IN_USE, c.close_box ? 1 : 0) << c.style;
    if (c.close_box) {
      EXPECT_EQ(cb.X1, c.x1) << c.style;
      EXPECT_EQ(cb.Y1, c.y1) << c.style;
      EXPECT_EQ(cb.X2, c.x2) << c.style;
      EXPECT_EQ(cb.Y2, c.y2) << c.style;
    }
    EXPECT_EQ(state().OBJECT_TABLE[0].STYLE, c.style);
    VMR_DESTROYWINDOW(VMR_GETHWND());
  }
}

TEST_F(Dialogs, Style6ShowsExitInTheDialogColour) {
  VMR_CREATEDIALOG(10, 5, 50, 14, 12, 15, 6, "T");
  // Close box (55 x 8, 5.2 x 20) to (59.5 x 8, 6.2 x 20 - 1), raised, filled with 12.
  EXPECT_EQ(at(440, 104), 15);
  EXPECT_EQ(at(476, 110), 0);
  EXPECT_EQ(at(441, 110), 12);
  VMR_DEACTIVE(10, 5, 50, 14, 12, 15, 6, "T");
  EXPECT_EQ(at(441, 110), 1);
}

TEST_F(Dialogs, NoFrameForAnotherStyle) {
  state().OBJECT_TABLE[0].STYLE = 8;
  const auto before = env.surface().pixels();
  VMR_CREATEDIALOG(10, 5, 50, 14, 12, 15, 5, "T");
  EXPECT_EQ(env.surface().pixels(), before);
  EXPECT_EQ(state().OBJECT_TABLE[0].KIND, KIND_DIALOG);
  EXPECT_EQ(state().OBJECT_TABLE[0].STYLE, 8);
  EXPECT_EQ(state().CONTROL_TEXT[0], "T");
}

TEST_F(Dialogs, CoveredDialogIsDeactivatedButNotTheMainWindow) {
  VMR_CREATEDIALOG(2, 2, 60, 20, 14, 15, 8, "A");
  EXPECT_EQ(at(200, 46), 10);  // band face of A, right of its title
  VMR_CREATEDIALOG(30, 10, 20, 5, 14, 15, 8, "B");
  EXPECT_EQ(at(200, 46), 1);
  EXPECT_EQ(state().WINDOW_TABLE[1].IN_USE, 1);
  EXPECT_EQ(state().LEVEL_ORDER[2], 3);
}

TEST_F(Dialogs, RepaintMovesTheFrameAndLeavesTheLevelsAlone) {
  VMR_CREATEDIALOG(10, 5, 50, 14, 14, 15, 8, "T");
  const auto events = queue();
  state().FOCUS_ID = 4;
  state().REDRAW_FLAG = 1;
  VMR_CREATEDIALOG(12, 6, 50, 14, 14, 15, 8, "T");
  state().REDRAW_FLAG = 0;
  EXPECT_EQ(state().OBJECT_TABLE[0].COL, 12);
  EXPECT_EQ(state().OBJECT_TABLE[CLOSE_BOX_ID].X1, 12 * 8 + 5);
  EXPECT_EQ(state().WINDOW_TABLE[1].X1, 80);  // the caller keeps the box up to date
  EXPECT_EQ(queue(), events);
  EXPECT_EQ(state().FOCUS_ID, 4);
  EXPECT_EQ(state().CURRENT_LEVEL, 2);
  EXPECT_EQ(state().OPEN_LEVEL_COUNT, 2);
}

// The title of the inactive style-8 bar starts at the even-rounded centred column.
TEST_F(Dialogs, DeactivatedTitleColumn) {
  struct Case { int width, column; } cases[] = {{40, 33}, {41, 34}, {39, 32}};
  for (auto c : cases) {
    env.surface().fill_box(0, 0, 799, 599, 9);
    VMR_DEACTIVE(20, 5, static_cast<int16_t>(c.width), 10, 14, 15, 8, "ABCDEFGHIJ");
    const int x = c.column * 8 + 4, y = 105;  // a stripe row inside the title box
    EXPECT_EQ(at(x, y), 1) << c.width;
    EXPECT_EQ(at(x - 1, y), 15) << c.width;
  }
  env.surface().fill_box(0, 0, 799, 599, 9);
  const auto before = env.surface().pixels();
  for (int style : {0, 4, 5, 9, 10, 11, 12}) {
    VMR_ACTIVE(20, 5, 40, 10, 14, 15, static_cast<int16_t>(style), "A");
    VMR_DEACTIVE(20, 5, 40, 10, 14, 15, static_cast<int16_t>(style), "A");
  }
  EXPECT_EQ(env.surface().pixels(), before);
}

TEST_F(Dialogs, ThirtyThirdLevelIsRefused) {
  for (int i = 0; i < 31; ++i) VMR_CREATEDIALOG(1, 2, 10, 5, 14, 15, 8, "T");
  EXPECT_EQ(state().CURRENT_LEVEL, 32);
  EXPECT_EQ(state().OPEN_LEVEL_COUNT, 32);
  const auto events = queue();
  const auto order = state().LEVEL_ORDER;
  try {
    VMR_CREATEDIALOG(1, 2, 10, 5, 14, 15, 8, "T");
    FAIL() << "a 33rd level was opened";
  } catch (const plat::RuntimeError& e) {
    EXPECT_EQ(e.number, ERR_OUT_OF_TABLE);
    EXPECT_EQ(e.place, "VMR_CREATEDIALOG");
  }
  EXPECT_EQ(state().CURRENT_LEVEL, 32);
  EXPECT_EQ(state().LEVEL_ORDER, order);
  EXPECT_EQ(queue(), events);
  EXPECT_FALSE(plat::file_exists(level_file("QDLG", 32, ".TMP")));
  // Closing the top level works as for any other.
  VMR_DESTROYWINDOW(32);
  EXPECT_EQ(state().CURRENT_LEVEL, 31);
  EXPECT_EQ(state().LEVEL_ORDER[31], 0);
}

}  // namespace
}  // namespace vmrgui::testing

#include "vmrgui/gui_sample.h"

namespace vmrgui::testing {
namespace {

// The sample screen on the scripted platform's buffer: the main window's fill reaches the far
// corner, the confirmation dialog on top has its active title and its own fill, and the master
// dialog below shows the selected list row. Saved through the palette as PNG
// (<build>/screenshots/vmrgui_dialogs_buffer.png); the desktop test shows the same screen.
TEST_F(Dialogs, SampleScreenAsPicture) {
  env.max_w = 1024;
  env.max_h = 720;
  GuiTest::SetUp();
  VMR_SYSTEMINITIALIZE();
  env.surface().set_palette(11, 204, 255, 204);
  env.surface().set_palette(12, 255, 255, 204);
  env.surface().set_palette(14, 212, 208, 200);
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, COLOUR_GREY, COLOUR_WHITE, BOX_FILL);
  draw_sample_screen();
  const plat::Surface& s = env.surface();
  EXPECT_EQ(s.pixel(s.width() - 1, s.height() - 1), COLOUR_GREY);
  const ObjectRecord& top = state().OBJECT_TABLE[0];
  const int cw = state().CELL_WIDTH, ch = state().CELL_HEIGHT;
  EXPECT_EQ(s.pixel(top.X2 - 7 * cw, top.Y1 + ch / 2), COLOUR_TITLE);
  EXPECT_EQ(s.pixel(top.X1 + 2 * cw, top.Y2 - ch / 2), top.FORE);
  EXPECT_EQ(top.FORE, COLOUR_OLIVE);
  int highlighted = 0;
  for (uint8_t p : s.pixels()) highlighted += p == LIST_HIGHLIGHT;
  EXPECT_GT(highlighted, 60 * cw * (ch - 8));  // one row of the 73-cell list, less its text
  EXPECT_TRUE(testsupport::save_png(testsupport::surface_picture(env.surface()),
                                    testsupport::screenshot_dir() + "/vmrgui_dialogs_buffer.png"));
}

}  // namespace
}  // namespace vmrgui::testing
