// The sample screen of the screenshots: a master dialog with every kind of control (labels,
// fields, an extended label with a number picture, a password, check box, radio group, group
// frame, list box with its scroll bar, combo, buttons, a line) and a confirmation dialog over
// its lower right corner, on the main window that is already open.
#pragma once

#include <string>

#include "platform/cp932.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace vmrgui::testing {

inline void draw_sample_screen() {
  auto sj = [](const char* utf8) { return plat::from_utf8(utf8); };
  VMR_CREATEDIALOG(4, 2, 86, 31, 14, 0, 8, sj("部署マスタ"));
  int16_t c, r, w = 0;
  int16_t c1 = 2, r1 = 3, c2 = 82, r2 = 3;
  VMR_CREATE_LINE(30, c1, r1, c2, r2, 14, 1, 1001);

  c = 2; r = 4;
  VMR_CREATE_LABEL(1, c, r, 10, 11, 0, sj("部署コード"));
  c = 14; r = 4;
  VMR_CREATE_FIELD(2, c, r, 6, 15, 0, 2, 2);
  VMR_SETWINDOWTEXT(2, "001");
  c = 2; r = 6;
  VMR_CREATE_LABEL(3, c, r, 10, 11, 0, sj("部署名"));
  c = 14; r = 6;
  VMR_CREATE_FIELD(4, c, r, 20, 15, 0, 2, 4);
  VMR_SETWINDOWTEXT(4, sj("総務部"));
  c = 2; r = 8;
  VMR_CREATE_LABEL(5, c, r, 10, 11, 0, sj("予算額"));
  c = 14; r = 8;
  VMR_CREATE_EXTLABEL(6, c, r, 9, 8, 15, 2, "");
  VMR_SETFIELDUSAGE(6, "#,###,###");
  VMR_SETWINDOWTEXT(6, "1234567");
  c = 2; r = 10;
  VMR_CREATE_LABEL(7, c, r, 10, 11, 0, sj("パスワード"));
  c = 14; r = 10;
  VMR_CREATE_FIELD(8, c, r, 8, 15, 0, 2, 99);
  VMR_SETWINDOWTEXT(8, "secret");
  c = 2; r = 12;
  VMR_CREATE_LABEL(9, c, r, 10, 11, 0, sj("前回入力"));
  c = 14; r = 12;
  VMR_CREATE_FIELD(10, c, r, 10, 15, 0, 2, 2);
  VMR_SETWINDOWTEXT(10, "2026/12/14");
  VMR_SETPROTECT(10, 1);

  c = 40; r = 4;
  VMR_CREATE_GROUP(11, c, r, 40, 5, 14, 0, sj("区分"));
  c = 42; r = 5;
  VMR_CREATE_RADIO(12, c, r, w, 15, 0, sj("本社"), 1);
  c = 56; r = 5;
  VMR_CREATE_RADIO(13, c, r, w, 15, 0, sj("支店"), 1);
  VMR_SETCHECK(13, 1);
  c = 42; r = 7;
  VMR_CREATE_CHECKBOX(14, c, r, w, 15, 0, sj("ログイン許可"));
  VMR_SETCHECK(14, 1);
  c = 40; r = 10;
  VMR_CREATE_COMBO(15, c, r, 16, 15, 0, 2, 4);
  VMR_ADDSTRING(15, sj("経理"));
  VMR_ADDSTRING(15, sj("営業"));
  VMR_SETCURSEL(15, 1);

  c = 2; r = 15;
  VMR_CREATE_LISTBOX(16, c, r, 73, 10, 15, 0);
  for (int i = 1; i <= 24; ++i) {
    std::string n = std::to_string(i);
    n.insert(0, 3 - n.size(), '0');
    VMR_ADDSTRING(16, n + "  " + sj("部署") + n + "      " + std::to_string(100000 * i));
  }
  VMR_DISP_LISTBOX(16);
  VMR_SETCURSEL(16, 2);

  c = 2; r = 27;
  VMR_CREATE_BUTTON(17, c, r, 10, 13, 0, 128, sj("F12:登録"));
  c = 15; r = 27;
  VMR_CREATE_BUTTON(18, c, r, 10, 13, 0, 128, sj("ESC:終了"));
  VMR_SETPROTECT(18, 1);
  c = 40; r = 27;
  VMR_CREATE_BUTTON(19, c, r, 8, 15, 0, 112, sj("確定"));

  VMR_CREATEDIALOG(60, 26, 30, 8, 12, 15, 6, sj("確認"));
  c = 2; r = 2;
  VMR_CREATE_LABEL(1, c, r, 24, 12, 0, sj("登録しますか？"));
  c = 4; r = 5;
  VMR_CREATE_BUTTON(2, c, r, 8, 15, 0, 112, sj("はい"));
  c = 16; r = 5;
  VMR_CREATE_BUTTON(3, c, r, 8, 15, 0, 111, sj("いいえ"));
}

}  // namespace vmrgui::testing
