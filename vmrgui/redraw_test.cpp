// A level that was covered and is uncovered again is repainted from its records: every
// control comes back with its text, picture, check mark, protection, rows and selection.
#include <string>
#include <vector>

#include "platform/files.h"
#include "vmrgui/controls_fixture.h"

namespace vmrgui::testing {
namespace {

std::string file_bytes(const std::string& path) {
  std::string b;
  EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
  return b;
}

class ControlRedraw : public ControlTest {
 protected:
  // The main window, then a dialog with one control of each kind that keeps state.
  void build_dialog() {
    int16_t right = 100, bottom = 30;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
    VMR_CREATEDIALOG(4, 2, 80, 22, 14, 0, 8, sj("入力"));
    int16_t c, r, w = 0;
    c = 2; r = 2;
    VMR_CREATE_FIELD(1, c, r, 9, 15, 0, 2, 2);
    VMR_SETFIELDUSAGE(1, "#,###,###");
    VMR_SETWINDOWTEXT(1, "1234567");
    c = 2; r = 3;
    VMR_CREATE_FIELD(2, c, r, 8, 15, 0, 2, 99);
    VMR_SETWINDOWTEXT(2, "secret");
    c = 2; r = 4;
    VMR_CREATE_FIELD(3, c, r, 10, 15, 0, 2, 4);
    VMR_SETWINDOWTEXT(3, sj("保護された"));
    VMR_SETPROTECT(3, 1);
    c = 2; r = 5;
    VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, sj("許可"));
    VMR_SETCHECK(4, 1);
    for (int16_t id = 5; id <= 7; ++id) {
      c = static_cast<int16_t>(2 + 10 * (id - 5)); r = 6;
      VMR_CREATE_RADIO(id, c, r, w, 15, 0, "R" + std::to_string(id), 1);
    }
    VMR_SETCHECK(6, 1);
    c = 2; r = 7;
    VMR_CREATE_LABEL(8, c, r, 10, 11, 0, sj("ラベル"));
    c = 30; r = 2;
    VMR_CREATE_EXTLABEL(9, c, r, 9, 8, 15, 2, "");
    VMR_SETFIELDUSAGE(9, "#,###,###");
    VMR_SETWINDOWTEXT(9, "-4321");
    c = 1; r = 8;
    VMR_CREATE_GROUP(10, c, r, 60, 10, 14, 0, sj("一覧"));
    c = 2; r = 9;
    VMR_CREATE_LISTBOX(11, c, r, 40, 6, 15, 0);
    for (int i = 1; i <= 20; ++i) VMR_ADDSTRING(11, "Row " + std::to_string(i));
    VMR_DISP_LISTBOX(11);
    VMR_SETCURSEL(11, 4);
    c = 50; r = 9;
    VMR_CREATE_COMBO(12, c, r, 8, 15, 0, 2, 4);
    for (const char* t : {"alpha", "beta", "gamma"}) VMR_ADDSTRING(12, t);
    VMR_SETCURSEL(12, 1);
    c = 50; r = 19;
    VMR_CREATE_BUTTON(13, c, r, 10, 13, 0, 128, sj("登録"));
    VMR_SETPROTECT(13, 1);
    c = 30; r = 4;
    VMR_CREATE_BUTTON(14, c, r, 4, 13, 0, 118, "OK");
  }
};

TEST_F(ControlRedraw, UncoveredDialogComesBackAsItWas) {
  build_dialog();
  const std::vector<uint8_t> picture = env.surface().pixels();
  State saved = state();
  saved.OBJECT_TABLE[12].MODE = 0;  // a combo is re-created with 0, its value of no meaning
  const std::string rows = file_bytes(state().CONTROL_TEXT[11]);
  const std::string combo_rows = file_bytes(state().CONTROL_TEXT[12]);

  // A dialog that covers the whole of the first one, then closed again.
  VMR_CREATEDIALOG(2, 1, 90, 26, 12, 0, 8, "Cover");
  int16_t c = 2, r = 2;
  VMR_CREATE_LISTBOX(11, c, r, 20, 4, 15, 0);  // same id on another level: another file
  VMR_ADDSTRING(11, "other");
  EXPECT_NE(state().CONTROL_TEXT[11], saved.CONTROL_TEXT[11]);
  VMR_DESTROYWINDOW(3);

  EXPECT_EQ(state().CURRENT_LEVEL, 2);
  EXPECT_EQ(state().REDRAW_FLAG, 0);
  EXPECT_EQ(differs_from(picture), "");
  for (int id = 0; id < OBJECT_COUNT; ++id) {
    EXPECT_EQ(state().OBJECT_TABLE[id], saved.OBJECT_TABLE[id]) << id;
    EXPECT_EQ(state().CONTROL_TEXT[id], saved.CONTROL_TEXT[id]) << id;
    EXPECT_EQ(state().CONTROL_MASK[id], saved.CONTROL_MASK[id]) << id;
  }
  EXPECT_EQ(VMR_GETCHECK(4), 1);
  EXPECT_EQ(VMR_GETCHECK(6), 1);
  EXPECT_EQ(VMR_GETPROTECT(3), 1);
  EXPECT_EQ(VMR_GETCURSEL(11), 4);
  EXPECT_EQ(VMR_GETCURSEL(12), 1);
  EXPECT_EQ(file_bytes(state().CONTROL_TEXT[11]), rows);
  EXPECT_EQ(file_bytes(state().CONTROL_TEXT[12]), combo_rows);
}

TEST_F(ControlRedraw, RestoredLevelRepaintedAfterTheScreenWasLost) {
  build_dialog();
  const std::vector<uint8_t> picture = env.surface().pixels();
  // The level saved and loaded back, the screen wiped, then the level repainted.
  VMR_PUSH_INF(2);
  EXPECT_EQ(VMR_PUL_INF(2), LEVEL_RESTORED);
  env.surface().fill_box(0, 0, 2000, 2000, BG);
  state().REDRAW_FLAG = 1;
  int16_t right = 100, bottom = 30;
  const ObjectRecord dialog = state().OBJECT_TABLE[0];
  // The main window under it first, as the level stack repaints.
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  state().OBJECT_TABLE[0] = dialog;
  VMR_CREATEDIALOG(dialog.COL, dialog.ROW, dialog.WIDTH, dialog.MODE, dialog.FORE, dialog.BACK,
                   dialog.STYLE, state().CONTROL_TEXT[0]);
  VMR_DIALOG_REFRESH();
  state().REDRAW_FLAG = 0;
  EXPECT_EQ(differs_from(picture), "");
}

}  // namespace
}  // namespace vmrgui::testing
