// The frame on the desktop platform (offscreen): the main window with its native menu bar as a
// user sees it, saved for a person to look at.
#include <gtest/gtest.h>

#include "app/mainform.h"
#include "app/schema.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/testsupport.h"
#include "vmrgui/vmrgui.h"

namespace {

TEST(DesktopFrame, TheMainWindowShowsItsMenuBarAboveTheDrawingArea) {
  vmrgui::reset_state();
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  VMR_SYSTEMINITIALIZE();
  desk.set_menu_bar(app::FORMMENU());
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  app::MAINFORM_START();
  desk.show_main_window();

  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_TRUE(desk.window_rect(x, y, w, h));
  int dw = 0, dh = 0;
  desk.drawing_area_size(dw, dh);
  EXPECT_GT(h, dh);  // the menu bar (and the frame) above the drawing area
  EXPECT_EQ(desk.menus().size(), 7u);
  EXPECT_EQ(desk.surface().pixel(dw / 2, 2), 15);
  const std::string path = testsupport::screenshot_dir() + "/frame_main_window_desktop.png";
  EXPECT_TRUE(desk.save_window_png(path));
  EXPECT_TRUE(plat::file_exists(path));
  plat::set_env(nullptr);
  vmrgui::reset_state();
}

}  // namespace
