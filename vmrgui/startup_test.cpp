/*
 * Checks what VMR_SYSTEMINITIALIZE leaves behind: cell size and font from FONTSIZE, screen size,
 * clock column, colours, the first queued event, function-key strings, the BMPREDRAW switch and
 * the removal of stale library files. Each table-driven test calls SetUp again per case, so every
 * case starts from a fresh fixture and settings file.
 */
#include <string>

#include "platform/cp932.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {
namespace {

using StartUp = GuiTest;

// Only the exact strings -1 to 6 choose a width, 5 plus their place: 4 gives 10, so the height is
// 2 × 10 + 4 = 24; 04, +1, 7 and an empty value all fall back to 8.
TEST_F(StartUp, CellMetricsAndFontFromTheSettings) {
  struct Case { const char* ini; int cw, ch; } cases[] = {
      {nullptr, 8, 20},
      {"[FONT]\r\nFONTSIZE=4\r\n", 10, 24},
      {"[FONT]\r\nFONTSIZE=-1\r\n", 5, 14},
      {"[FONT]\r\nFONTSIZE=6\r\n", 12, 28},
      {"[FONT]\r\nFONTSIZE=7\r\n", 8, 20},
      {"[FONT]\r\nFONTSIZE=04\r\n", 8, 20},
      {"[FONT]\r\nFONTSIZE=\r\n", 8, 20},
      {"[FONT]\r\nFONTSIZE=+1\r\n", 8, 20},
  };
  for (auto c : cases) {
    SetUp();
    if (c.ini) write_ini(c.ini);
    VMR_SYSTEMINITIALIZE();
    EXPECT_EQ(state().CELL_WIDTH, c.cw) << (c.ini ? c.ini : "no file");
    EXPECT_EQ(state().CELL_HEIGHT, c.ch);
    EXPECT_EQ(env.surface().font_height(), 2 * c.cw);
    EXPECT_EQ(env.surface().font_name(), plat::from_utf8("ＭＳ ゴシック"));
    // 13 bytes shows the name is held in CP932: two full-width letters and four kana at two bytes
    // each, plus one blank.
    EXPECT_EQ(env.surface().font_name().size(), 13u);
  }
}

TEST_F(StartUp, StateAfterStartUp) {
  // The screen is filled with 3 first, so the check at the end shows that start-up repaints every
  // corner in colour 14.
  env.surface().fill_box(0, 0, 1023, 719, 3);
  VMR_SYSTEMINITIALIZE();
  const State& st = state();
  EXPECT_EQ(st.CURRENT_LEVEL, -1);
  EXPECT_EQ(VMR_GETHWND(), -1);
  EXPECT_EQ(st.SCREEN_WIDTH, 639);
  EXPECT_EQ(st.SCREEN_HEIGHT, 383);
  EXPECT_EQ(st.CLOCK_COLUMN, 56);  // 639 / 8 - 24 = 55.875
  EXPECT_EQ(st.WINDOW_FORE, 14);
  EXPECT_EQ(st.WINDOW_BACK, 0);
  EXPECT_EQ(st.BMP_REDRAW, 0);
  // The first event is (0, 1), queued before any window exists.
  EXPECT_EQ(VMR_GETEVENTFIELD(), 0);
  EXPECT_EQ(VMR_GETEVENTCODE(), VMR_EV_OPEN);
  VMR_DELETE_EVENT();
  EXPECT_EQ(VMR_GETEVENTCODE(), 0);
  // Each key sends byte 1 and then 100 plus its number, so F5 gives 105.
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(env.function_key(n), std::string("\x01") + static_cast<char>(100 + n)) << n;
  EXPECT_EQ(env.surface().palette(10), (plat::Rgb{0, 128, 191}));
  EXPECT_EQ(env.surface().palette(1), (plat::Rgb{128, 128, 128}));
  for (int y : {0, 300, 719})
    for (int x : {0, 500, 1023}) EXPECT_EQ(at(x, y), 14);
}

TEST_F(StartUp, ClockColumnStaysAfterTheWindowIsMaximised) {
  VMR_SYSTEMINITIALIZE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  // The right edge comes back clipped to 128 columns, yet the clock column computed at start-up
  // does not move.
  EXPECT_EQ(right, 128);
  EXPECT_EQ(state().CLOCK_COLUMN, 56);
}

TEST_F(StartUp, BitmapRedrawSetting) {
  struct Case { const char* value; int want; } cases[] = {
      {"1", 1}, {"1   ", 1}, {"yes", 0}, {"0", 0}, {"01", 0}};
  for (auto c : cases) {
    SetUp();
    write_ini(std::string("[SYSTEM]\r\nBMPREDRAW=") + c.value + "\r\n");
    VMR_SYSTEMINITIALIZE();
    EXPECT_EQ(state().BMP_REDRAW, c.want) << c.value;
  }
}

// Files of an earlier run can hold what was typed, passwords too: every level, row and menu
// file goes; other files of the folder stay.
TEST_F(StartUp, RemovesStaleLibraryFilesOnly) {
  const std::string tmp = plat::temp_folder();
  const char* stale[] = {"QDLG0.TMP", "QDLG1F.TMP", "QDLG20.TMP", "QDLF1.TMP", "QDLF1F.TMP",
                         "QBMP2.BMP", "QLST1A.TMP", "QLST21F.TMP", "QMEN0", "QMEN7"};
  // Each kept name fails one part of the pattern: X is not hex, .BMP is not QDLG's ending, and
  // QMEN takes no extension, so 1.TMP is no hex stem.
  const char* kept[] = {"VMRCALIF.TMP", "PX40CTL.TRN", "QDLGX.TMP", "QDLG1.BMP", "QMEN1.TMP",
                        "QPRSTBUF.TMP"};
  for (const char* f : stale) EXPECT_EQ(plat::write_whole_file(tmp + f, "x"), 0);
  for (const char* f : kept) EXPECT_EQ(plat::write_whole_file(tmp + f, "x"), 0);
  VMR_SYSTEMINITIALIZE();
  for (const char* f : stale) EXPECT_FALSE(plat::file_exists(tmp + f)) << f;
  for (const char* f : kept) EXPECT_TRUE(plat::file_exists(tmp + f)) << f;
}

}  // namespace
}  // namespace vmrgui::testing
