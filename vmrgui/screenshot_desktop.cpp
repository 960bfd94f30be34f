// A picture of the main window with dialogs as the desktop platform shows it, saved as PNG for
// a person to look at (<build>/screenshots/vmrgui_dialogs.png).
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "tests/testsupport.h"
#include "vmrgui/gui_sample.h"
#include "vmrgui/vmrgui.h"

namespace {

TEST(Screenshot, MainWindowWithDialogs) {
  // Without the CJK face the titles would come out as boxes, silently.
  EXPECT_NE(plat::font_family_for("ＭＳ ゴシック").find("IPA"), std::string::npos);

  plat::DesktopEnv env;
  plat::set_env(&env);
  vmrgui::reset_state();
  VMR_SYSTEMINITIALIZE();
  // The application's own palette entries.
  env.surface().set_palette(11, 204, 255, 204);
  env.surface().set_palette(12, 255, 255, 204);
  env.surface().set_palette(14, 212, 208, 200);
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  env.show();

  vmrgui::testing::draw_sample_screen();
  env.flush();

  const QImage shot = env.view()->grab().toImage();
  int dw = 0, dh = 0;
  env.drawing_area_size(dw, dh);
  EXPECT_EQ(shot.width(), dw);
  EXPECT_EQ(shot.height(), dh);
  const std::string path = testsupport::screenshot_dir() + "/vmrgui_dialogs.png";
  EXPECT_TRUE(shot.save(QString::fromStdString(path), "PNG"));
  plat::set_env(nullptr);
}

}  // namespace
