// The sample screen of the screenshots: a master dialog with lines, texts, marks and a button
// face, and a confirmation dialog over it, on the main window that is already open.
#pragma once

#include "platform/cp932.h"
#include "vmrgui/vmrgui.h"

namespace vmrgui::testing {

inline void draw_sample_screen() {
  VMR_CREATEDIALOG(0, 0, 70, 20, 14, 15, 8, plat::from_utf8("部署マスタ"));
  int16_t c1 = 2, r1 = 3, c2 = 66, r2 = 3;
  VMR_CREATE_LINE(1, c1, r1, c2, r2, 14, 1, 1001);
  int16_t b1 = 2, b2 = 5, b3 = 30, b4 = 17;
  VMR_CREATE_LINE(2, b1, b2, b3, b4, 15, 0, 1003);
  const int16_t left = vmrgui::state().OBJECT_TABLE[0].COL, top = vmrgui::state().OBJECT_TABLE[0].ROW;
  VMR_PRINT(left + 3, top + 6, plat::from_utf8("部署コード  001"), 15, 0);
  VMR_PRINT2(left + 3, top + 8, plat::from_utf8("部署名      総務部"), 15, 0);
  VMR_MAKE_BOX((left + 58) * 8, (top + 6) * 20, (left + 60) * 8 + 2, (top + 7) * 20 - 1, 15, 0, 6);
  VMR_MAKE_BOX((left + 58) * 8, (top + 6) * 20, (left + 60) * 8 + 2, (top + 7) * 20 - 1, 15, 0, 7);
  VMR_MAKE_BOX((left + 58) * 8, (top + 8) * 20, (left + 60) * 8 - 1, (top + 9) * 20 - 1, 15, 0, 11);
  VMR_MAKE_BOX((left + 58) * 8, (top + 8) * 20, (left + 60) * 8 - 1, (top + 9) * 20 - 1, 15, 0, 12);
  VMR_MAKE_BOX((left + 50) * 8, (top + 16) * 20 - 3, (left + 60) * 8 + 3, (top + 17) * 20 + 2, 14, 0, 102);
  VMR_PRINT2(left + 51, top + 16, plat::from_utf8(" 登録 "), 14, 0);
  VMR_CREATEDIALOG(0, 0, 40, 8, 12, 15, 6, plat::from_utf8("確認"));
}

}  // namespace vmrgui::testing
