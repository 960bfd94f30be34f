// The library's menu bar: the entries' records and places, and their item files.
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "vmrgui/controls_fixture.h"

namespace vmrgui::testing {
namespace {

std::string file_bytes(const std::string& path) {
  std::string b;
  EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
  return b;
}

std::string item_record(const std::string& text) {
  std::string r(1, static_cast<char>(text.size()));
  r += text;
  r.resize(256, ' ');
  return r;
}

class MenuBar : public ControlTest {};

TEST_F(MenuBar, EntriesSideBySide) {
  VMR_CREATE_MENU(0, "FILE");
  VMR_CREATE_MENU(1, "EDIT");
  VMR_CREATE_MENU(2, sj("表示"));
  const auto& t = state().OBJECT_TABLE;
  struct Want {
    int id, x1, x2, fore;
  };
  for (const Want& w : {Want{343, 0, 55, 0}, Want{344, 56, 127, 10}, Want{345, 128, 199, 10}}) {
    SCOPED_TRACE(w.id);
    EXPECT_EQ(t[w.id].IN_USE, 1);
    EXPECT_EQ(t[w.id].KIND, KIND_BUTTON);
    EXPECT_EQ(t[w.id].X1, w.x1);
    EXPECT_EQ(t[w.id].Y1, 0);
    EXPECT_EQ(t[w.id].X2, w.x2);
    EXPECT_EQ(t[w.id].Y2, 19);
    EXPECT_EQ(t[w.id].FORE, w.fore);
    EXPECT_EQ(t[w.id].BACK, 15);
    EXPECT_EQ(t[w.id].STYLE, 106);
  }
  // Entry 1: its box, the caption from column 10 and the tip of the drop-down mark.
  EXPECT_EQ(at(56, 5), 15);   // the raised edge
  EXPECT_EQ(at(60, 5), 10);
  EXPECT_EQ(at(72, 14), 15);  // the mark's tip
  EXPECT_EQ(at(72, 15), 10);
  EXPECT_EQ(at(69, 8), 15);
  EXPECT_EQ(at(75, 8), 15);
  EXPECT_EQ(at(76, 8), 10);
  // Entries stay when a level is saved away.
  VMR_PUSH_INF(1);
  EXPECT_EQ(t[344].IN_USE, 1);
  EXPECT_EQ(state().CONTROL_TEXT[344], menu_file(1));
}

TEST_F(MenuBar, ItemFiles) {
  VMR_CREATE_MENU(0, "FILE");
  VMR_CREATE_MENU(1, "EDIT");
  const std::string path = state().CONTROL_TEXT[344];
  EXPECT_EQ(path, plat::temp_folder() + "QMEN1");
  std::string empty50;
  for (int i = 0; i < 50; ++i) empty50 += item_record("");
  EXPECT_EQ(file_bytes(path), empty50);

  VMR_INSERT_MENU(1, 3, "ABCD");
  VMR_INSERT_MENU(1, 1, sj("開く"));
  std::string bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 50u * 256);
  EXPECT_EQ(bytes.substr(0, 256), item_record(sj("開く")));
  EXPECT_EQ(bytes.substr(256, 256), item_record(""));
  EXPECT_EQ(bytes.substr(512, 256), item_record("ABCD"));
  EXPECT_EQ(file_bytes(state().CONTROL_TEXT[343]), empty50);

  // Created again: the first 50 items are empty again.
  VMR_CREATE_MENU(1, "EDIT");
  EXPECT_EQ(file_bytes(path), empty50);

  std::string place;
  EXPECT_EQ(error_of([] { VMR_INSERT_MENU(1, 1, std::string(256, 'x')); }, &place), ERR_TOO_LONG);
  EXPECT_EQ(place, "VMR_INSERT_MENU");
  EXPECT_NE(error_of([] { VMR_INSERT_MENU(1, 0, "x"); }), 0);
  EXPECT_NE(error_of([] { VMR_INSERT_MENU(4, 1, "x"); }), 0);  // never created
  EXPECT_EQ(error_of([] { VMR_INSERT_MENU(8, 1, "x"); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(error_of([] { VMR_CREATE_MENU(-1, "x"); }), ERR_OUT_OF_TABLE);
  EXPECT_EQ(file_bytes(path), empty50);
}

// An entry out of order has no place to take: the message, and nothing is created.
TEST_F(MenuBar, EntryOutOfOrderCreatesNothing) {
  VMR_CREATE_MENU(0, "FILE");
  const std::vector<uint8_t> before = env.surface().pixels();
  VMR_CREATE_MENU(2, "VIEW");
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, sj("メニュー設定が連番になっていません"));
  EXPECT_EQ(env.boxes[0].caption, "");
  EXPECT_EQ(env.boxes[0].buttons, plat::Buttons::Ok);
  EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(state().OBJECT_TABLE[345].IN_USE, 0);
  EXPECT_EQ(state().CONTROL_TEXT[345], "");
  EXPECT_FALSE(plat::file_exists(menu_file(2)));
  EXPECT_EQ(differs_from(before), "");
}

}  // namespace
}  // namespace vmrgui::testing
