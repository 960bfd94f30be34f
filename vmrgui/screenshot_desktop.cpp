// A picture of the main window with dialogs as the desktop platform shows it, saved as PNG for
// a person to look at (<build>/screenshots/vmrgui_dialogs.png).
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "tests/testsupport.h"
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

  VMR_CREATEDIALOG(0, 0, 70, 20, 14, 15, 8, plat::from_utf8("部署マスタ"));
  int16_t c1 = 2, r1 = 3, c2 = 66, r2 = 3;
  VMR_CREATE_LINE(1, c1, r1, c2, r2, 14, 1, 1001);
  int16_t b1 = 2, b2 = 5, b3 = 30, b4 = 17;
  VMR_CREATE_LINE(2, b1, b2, b3, b4, 15, 0, 1003);
  const int16_t left = vmrgui::state().OBJECT_TABLE[0].COL, top = vmrgui::state().OBJECT_TABLE[0].ROW;
  VMR_PRINT(left + 3, top + 6, plat::from_utf8("部署コード  001"), 15, 0);
  VMR_PRINT2(left + 3, top + 8, plat::from_utf8("部署名      総務部"), 15, 0);
  VMR_MAKE_BOX((left + 40) * 8, (top + 6) * 20, (left + 40 + 2) * 8 + 2, (top + 7) * 20 - 1, 15, 0, 6);
  VMR_MAKE_BOX((left + 40) * 8, (top + 6) * 20, (left + 40 + 2) * 8 + 2, (top + 7) * 20 - 1, 15, 0, 7);
  VMR_MAKE_BOX((left + 40) * 8, (top + 8) * 20, (left + 42) * 8 - 1, (top + 9) * 20 - 1, 15, 0, 11);
  VMR_MAKE_BOX((left + 40) * 8, (top + 8) * 20, (left + 42) * 8 - 1, (top + 9) * 20 - 1, 15, 0, 12);
  VMR_MAKE_BOX((left + 50) * 8, (top + 16) * 20 - 3, (left + 60) * 8 + 3, (top + 17) * 20 + 2, 14, 0, 102);
  VMR_PRINT2(left + 51, top + 16, plat::from_utf8(" 登録 "), 14, 0);
  VMR_CREATEDIALOG(0, 0, 40, 8, 12, 15, 6, plat::from_utf8("確認"));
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
