// The screen library on the desktop platform: the picture of the main window with dialogs as
// the window shows it, and the maximised main window under a real window manager (Xvfb with
// openbox), where the maximised size arrives only after the window is shown.
//
// What needs the window manager runs in a child: this binary started again on the session's
// display with one disabled test, so the tests here never need a display themselves.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/surface.h"
#include "platform/testing/testsupport.h"
#include "platform/testing/walks.h"
#include "vmrgui/gui_sample.h"
#include "vmrgui/vmrgui.h"

namespace {

using testsupport::Picture;

struct Opened {
  int16_t cols = 0, rows = 0;  // what VMR_CREATEWINDOW handed back
  int area_w = 0, area_h = 0;  // the drawing area it counted them from
};

// Starts the library on the desktop platform and opens the main window maximised, as the
// application does, in the colours of its own palette.
Opened open_maximised(plat::DesktopEnv& env) {
  plat::set_env(&env);
  vmrgui::reset_state();
  VMR_SYSTEMINITIALIZE();
  env.surface().set_palette(11, 204, 255, 204);
  env.surface().set_palette(12, 255, 255, 204);
  env.surface().set_palette(14, 212, 208, 200);
  Opened o;
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, COLOUR_GREY, COLOUR_WHITE, BOX_FILL);
  o.cols = right;
  o.rows = bottom;
  env.drawing_area_size(o.area_w, o.area_h);
  env.show();
  return o;
}

// The sample dialogs on the open main window, shown; then what the window shows must be the
// surface to the last pixel, the main window's fill must reach the far corner of the drawing
// area, and the dialog on top must show its active title. Saved as `file` for a look by eye.
void check_main_window_with_dialogs(plat::DesktopEnv& env, const Picture& shown_at_view,
                                    const std::string& file) {
  const Picture surface = testsupport::surface_picture(env.surface());
  ASSERT_EQ(shown_at_view.width, surface.width);
  ASSERT_EQ(shown_at_view.height, surface.height);
  int differing = 0;
  for (size_t i = 0; i < surface.rgb.size(); ++i) differing += surface.rgb[i] != shown_at_view.rgb[i];
  EXPECT_EQ(differing, 0) << "pixels where the window does not show the surface";

  const plat::Rgb grey = env.surface().palette(COLOUR_GREY);
  EXPECT_EQ(shown_at_view.at(surface.width - 1, surface.height - 1), testsupport::rgb_of(grey.r, grey.g, grey.b))
      << "the main window's fill stops short of the drawing area's corner";
  // The confirmation dialog is current: a point of its title bar left of the close box, below
  // the title text, is in the active title colour.
  const vmrgui::ObjectRecord& dialog = vmrgui::state().OBJECT_TABLE[0];
  const int cw = vmrgui::state().CELL_WIDTH, ch = vmrgui::state().CELL_HEIGHT;
  const plat::Rgb title = env.surface().palette(COLOUR_TITLE);
  EXPECT_EQ(shown_at_view.at(dialog.X2 - 7 * cw, dialog.Y1 + ch / 2), testsupport::rgb_of(title.r, title.g, title.b));
  EXPECT_TRUE(testsupport::save_png(shown_at_view, testsupport::screenshot_dir() + "/" + file));
}

// The part of a screen picture that the drawing area covers.
Picture cut(const Picture& screen, int x, int y, int w, int h) {
  Picture p;
  p.width = std::max(0, std::min(w, screen.width - x));
  p.height = std::max(0, std::min(h, screen.height - y));
  for (int yy = 0; yy < p.height; ++yy)
    for (int xx = 0; xx < p.width; ++xx) p.rgb.push_back(screen.at(x + xx, y + yy));
  return p;
}

TEST(Desktop, MainWindowWithDialogsShowsTheSurface) {
  // Without the CJK face the titles would come out as boxes, silently.
  EXPECT_NE(plat::font_family_for("ＭＳ ゴシック").find("IPA"), std::string::npos);
  plat::DesktopEnv env;
  const Opened o = open_maximised(env);
  EXPECT_GT(o.cols, 0);
  vmrgui::testing::draw_sample_screen();
  env.flush();
  check_main_window_with_dialogs(env, testsupport::view_picture(env), "vmrgui_dialogs.png");
  plat::set_env(nullptr);
}

// --- under a window manager

// A start of the application's main window. The window manager maximises the window after it
// appeared; the cells must be counted from the size it keeps, not from the size before.
TEST(UnderWindowManager, DISABLED_MaximisedMainWindowStart) {
  plat::DesktopEnv env;
  const Opened o = open_maximised(env);
  const int cw = vmrgui::state().CELL_WIDTH, ch = vmrgui::state().CELL_HEIGHT;
  // Whatever the window manager still does comes now.
  testsupport::process_events(700);
  const testsupport::WindowPlace p = testsupport::window_place(env);
  EXPECT_TRUE(p.maximised);
  EXPECT_EQ(p.frame_w, p.available_w);
  EXPECT_EQ(p.frame_h, p.available_h);
  EXPECT_EQ(o.area_w, p.view_w);
  EXPECT_EQ(o.area_h, p.view_h);
  EXPECT_EQ(o.cols, std::min(p.view_w / cw, 255));
  EXPECT_EQ(o.rows, std::min(p.view_h / ch, 255));

  if (testsupport::variable("VARNEL_SAMPLE_DIALOGS")) {
    vmrgui::testing::draw_sample_screen();
    env.flush();
    testsupport::process_events(300);
    // The screen as the display shows it, the window manager's title bar above the view.
    const Picture screen = testsupport::screen_picture();
    EXPECT_GT(p.view_y, p.frame_y) << "no window-manager frame above the drawing area";
    check_main_window_with_dialogs(env, cut(screen, p.view_x, p.view_y, p.view_w, p.view_h),
                                   "vmrgui_maximised_under_openbox_view.png");
    EXPECT_TRUE(testsupport::save_png(screen, testsupport::screenshot_dir() +
                                                  "/vmrgui_maximised_under_openbox.png"));
  }
  plat::set_env(nullptr);
}

// The main window taken out of its maximised state: the window manager puts it back where it
// stood before, which must leave its title bar on the screen.
TEST(UnderWindowManager, DISABLED_RestoredMainWindow) {
  plat::DesktopEnv env;
  open_maximised(env);
  testsupport::process_events(700);
  testsupport::restore_window(env);
  testsupport::process_events(700);
  const testsupport::WindowPlace p = testsupport::window_place(env);
  EXPECT_FALSE(p.maximised);
  EXPECT_GE(p.frame_x, 0) << "the frame starts left of the screen";
  EXPECT_GE(p.frame_y, 0) << "the title bar lies above the screen";
  plat::set_env(nullptr);
}

TEST(UnderWindowManager, RestoredMainWindowKeepsItsTitleBarOnTheScreen) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  const testsupport::ChildRun run = testsupport::run_test_under(x, "UnderWindowManager.DISABLED_RestoredMainWindow");
  EXPECT_EQ(run.code, 0) << run.output;
}

// The maximised size arrives at a time of the window manager's choosing: ten starts, each a
// child of its own, in parts of two under a session each.
constexpr int64_t STARTS = 10;
class MaximisedStarts : public ::testing::TestWithParam<testsupport::Part> {};

TEST_P(MaximisedStarts, MaximisedMainWindowGetsTheFullGridOnEveryStart) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  testsupport::PartWalk walk(GetParam());
  for (int64_t start = walk.part.first; walk.part.holds(start); ++start) {
    if (start > STARTS) {
      walk.ended(start);
      break;
    }
    walk.walked(start);
    const testsupport::ChildRun run =
        testsupport::run_test_under(x, "UnderWindowManager.DISABLED_MaximisedMainWindowStart");
    EXPECT_EQ(run.code, 0) << "start " << start << ":\n" << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManager, MaximisedStarts,
                         ::testing::ValuesIn(testsupport::even_parts("Starts", STARTS, 2)), testsupport::PartName());

TEST(UnderWindowManager, MaximisedMainWindowWithDialogs) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  const testsupport::ChildRun run = testsupport::run_test_under(
      x, "UnderWindowManager.DISABLED_MaximisedMainWindowStart", {{"VARNEL_SAMPLE_DIALOGS", "1"}});
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
