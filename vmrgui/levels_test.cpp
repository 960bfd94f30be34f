#include <array>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrgui/controls.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {
namespace {

using Events = std::vector<std::pair<int, int>>;

Events queue() {
  Events out;
  for (const auto& e : state().EVENT_QUEUE)
    if (e.FIELD || e.CODE) out.emplace_back(e.FIELD, e.CODE);
  return out;
}

void drain() {
  while (VMR_GETEVENTCODE() != 0) VMR_DELETE_EVENT();
}

std::string file_bytes(const std::string& path) {
  std::string b;
  EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
  return b;
}

TEST(ObjectRecordLayout, TwentyNineLittleEndianBytes) {
  ObjectRecord o;
  o.IN_USE = 1; o.PROTECT = 2; o.KIND = 3; o.COL = 4; o.ROW = 5; o.WIDTH = 6;
  o.X1 = 0x0102; o.Y1 = -2; o.X2 = 2000; o.Y2 = 0x7FFF;
  o.FORE = 14; o.BACK = 15; o.STYLE = 1003; o.MODE = 99; o.CHECK = 1; o.GROUP = 7;
  o.FIRST = -1; o.LAST = 21; o.POSITION = 0x1234; o.LINK = 301;
  const std::string b = encode_object(o);
  const unsigned char want[29] = {1, 2, 3, 4, 5, 6, 0x02, 0x01, 0xFE, 0xFF, 0xD0, 0x07, 0xFF, 0x7F,
                                  14, 15, 0xEB, 0x03, 99, 1, 7, 0xFF, 0xFF, 21, 0, 0x34, 0x12,
                                  0x2D, 0x01};
  ASSERT_EQ(b.size(), 29u);
  EXPECT_EQ(b, std::string(reinterpret_cast<const char*>(want), 29));
  EXPECT_EQ(decode_object(b), o);
}

class Levels : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    VMR_SYSTEMINITIALIZE();
  }
};

TEST_F(Levels, FileNamesCarryTheLevelInHexadecimal) {
  const std::string tmp = plat::temp_folder();
  EXPECT_EQ(level_file("QDLG", 10, ".TMP"), tmp + "QDLGA.TMP");
  EXPECT_EQ(level_file("QDLF", 32, ".TMP"), tmp + "QDLF20.TMP");
  EXPECT_EQ(level_file("QBMP", 1, ".BMP"), tmp + "QBMP1.BMP");
}

// Every record, string and the focus come back exactly; texts with CR, LF, commas, quotes and
// the escape byte itself keep their lines.
TEST_F(Levels, SaveEmptiesTheTablesAndRestoreBringsEverythingBack) {
  State& st = state();
  for (int id = 0; id < OBJECT_COUNT; ++id) {
    ObjectRecord& o = st.OBJECT_TABLE[id];
    o.IN_USE = id % 3 == 0 ? 1 : 0;
    o.KIND = static_cast<uint8_t>(id % 24);
    o.COL = static_cast<uint8_t>(id);
    o.X1 = static_cast<int16_t>(-id);
    o.LINK = static_cast<int16_t>(id * 91);
  }
  st.OBJECT_TABLE[FIRST_MENU_ID].IN_USE = 1;
  st.CONTROL_TEXT[0] = plat::from_utf8("申請書一覧");
  st.CONTROL_TEXT[1] = "line one\rline two";
  st.CONTROL_TEXT[2] = "ends with CR\r";
  st.CONTROL_TEXT[3] = "a, \"quoted\" text";
  st.CONTROL_TEXT[4] = "lf\ninside";
  st.CONTROL_TEXT[5] = "escape \x10M and \x10\x10";
  st.CONTROL_MASK[6] = "#,###\r";
  st.CONTROL_TAG[350] = "\r\r";
  st.CONTROL_TEXT[FIRST_MENU_ID] = "C:\\menu";
  st.FOCUS_ID = -3;
  const State before = st;

  VMR_PUSH_INF(10);
  // The object file is the 351 records one after the other, whatever way it is written.
  std::string records;
  for (const ObjectRecord& o : before.OBJECT_TABLE) records += encode_object(o);
  EXPECT_EQ(file_bytes(level_file("QDLG", 10, ".TMP")), records);
  for (int id = 0; id < FIRST_MENU_ID; ++id) {
    EXPECT_EQ(st.OBJECT_TABLE[id].IN_USE, 0) << id;
    EXPECT_TRUE(st.CONTROL_TEXT[id].empty()) << id;
  }
  EXPECT_EQ(st.OBJECT_TABLE[FIRST_MENU_ID].IN_USE, 1);
  EXPECT_EQ(st.CONTROL_TEXT[FIRST_MENU_ID], "C:\\menu");
  EXPECT_TRUE(st.CONTROL_MASK[6].empty());
  EXPECT_TRUE(st.CONTROL_TAG[350].empty());

  // The string file: 1,054 CR LF lines, the focus last, plain texts as they are.
  const std::string f = file_bytes(level_file("QDLF", 10, ".TMP"));
  size_t lines = 0;
  for (size_t i = 0; i + 1 < f.size(); ++i) lines += f[i] == '\r' && f[i + 1] == '\n';
  EXPECT_EQ(lines, 1054u);
  EXPECT_EQ(f.substr(0, plat::from_utf8("申請書一覧").size() + 2), plat::from_utf8("申請書一覧") + "\r\n");
  EXPECT_EQ(f.substr(f.size() - 5), "-3 \r\n");
  EXPECT_NE(f.find("a, \"quoted\" text\r\n"), std::string::npos);

  EXPECT_EQ(VMR_PUL_INF(10), LEVEL_RESTORED);
  EXPECT_EQ(st.OBJECT_TABLE, before.OBJECT_TABLE);
  EXPECT_EQ(st.CONTROL_TEXT, before.CONTROL_TEXT);
  EXPECT_EQ(st.CONTROL_MASK, before.CONTROL_MASK);
  EXPECT_EQ(st.CONTROL_TAG, before.CONTROL_TAG);
  EXPECT_EQ(st.FOCUS_ID, -3);
}

// A password field's text never reaches the string file: its line is empty, the text stays in
// memory for the level, comes back with it, and goes when the level closes. Other fields,
// and a field that is no longer a password field, are saved as they are.
TEST_F(Levels, APasswordFieldsTextStaysOutOfTheStringFile) {
  State& st = state();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  VMR_CREATEDIALOG(0, 0, 40, 10, 14, 15, 8, "login");
  const int16_t dialog = VMR_GETHWND();
  int16_t c = 2, r = 2;
  VMR_CREATE_FIELD(1, c, r, 16, 15, 0, 2, 2);
  c = 2, r = 4;
  VMR_CREATE_FIELD(2, c, r, 16, 15, 0, 2, 99);
  VMR_SETWINDOWTEXT(1, "user-name-1");
  VMR_SETWINDOWTEXT(2, "Secret\rPw\x10" "7");
  const std::array<std::string, OBJECT_COUNT> texts = st.CONTROL_TEXT;

  // A dialog over it saves the login dialog's level.
  VMR_CREATEDIALOG(0, 0, 20, 6, 14, 15, 8, "over");
  const std::string f = file_bytes(level_file("QDLF", dialog, ".TMP"));
  EXPECT_NE(f.find("user-name-1\r\n"), std::string::npos);
  EXPECT_EQ(f.find("Secret"), std::string::npos);
  EXPECT_EQ(f.find("Pw"), std::string::npos);
  EXPECT_EQ(file_bytes(level_file("QDLG", dialog, ".TMP")).find("Secret"), std::string::npos);

  // Closing the dialog over it brings the text back as it was typed.
  VMR_DESTROYWINDOW(VMR_GETHWND());
  ASSERT_EQ(VMR_GETHWND(), dialog);
  EXPECT_EQ(st.CONTROL_TEXT, texts);
  EXPECT_EQ(VMR_GETWINDOWTEXT(2), "Secret\rPw\x10" "7");

  // Saved and restored again, and then closed: nothing of it is kept.
  VMR_PUSH_INF(dialog);
  EXPECT_EQ(VMR_PUL_INF(dialog), LEVEL_RESTORED);
  EXPECT_EQ(st.CONTROL_TEXT, texts);
  EXPECT_EQ(st.SAVED_PASSWORDS.count(dialog), 1u);
  VMR_DESTROYWINDOW(dialog);
  EXPECT_EQ(st.SAVED_PASSWORDS.count(dialog), 0u);

  // The same id as an ordinary field on a later level of that number is saved in the file.
  VMR_CREATEDIALOG(0, 0, 40, 10, 14, 15, 8, "plain");
  ASSERT_EQ(VMR_GETHWND(), dialog);
  c = 2, r = 4;
  VMR_CREATE_FIELD(2, c, r, 16, 15, 0, 2, 2);
  VMR_SETWINDOWTEXT(2, "not-a-secret");
  VMR_PUSH_INF(dialog);
  EXPECT_NE(file_bytes(level_file("QDLF", dialog, ".TMP")).find("not-a-secret\r\n"), std::string::npos);
  EXPECT_EQ(VMR_PUL_INF(dialog), LEVEL_RESTORED);
  EXPECT_EQ(VMR_GETWINDOWTEXT(2), "not-a-secret");
}

TEST_F(Levels, RestoreOfNothingSaved) {
  EXPECT_EQ(VMR_PUL_INF(5), LEVEL_NOT_SAVED);
  EXPECT_EQ(plat::write_whole_file(level_file("QDLG", 6, ".TMP"), ""), 0);
  EXPECT_EQ(VMR_PUL_INF(6), LEVEL_NOT_SAVED);
  EXPECT_FALSE(plat::file_exists(level_file("QDLG", 6, ".TMP")));
  // An object file without its string file cannot be restored: the program ends.
  VMR_PUSH_INF(7);
  EXPECT_EQ(plat::delete_file(level_file("QDLF", 7, ".TMP")), 0);
  EXPECT_THROW(static_cast<void>(VMR_PUL_INF(7)), plat::RuntimeError);
}

// The focus line of a string file is read as a 16-bit whole number; one that is not (a file
// changed or cut by someone else) ends the program instead of giving the focus to garbage.
TEST_F(Levels, AFocusLineThatIsNoNumberEndsTheProgram) {
  struct Case {
    const char* line;
    int error;  // 0: read as `focus`
    int focus;
  } cases[] = {
      {" 12 ", 0, 12},
      {"-3 ", 0, -3},
      {"  7", 0, 7},
      {"32767", 0, 32767},
      {"-32768 ", 0, -32768},
      {"", ERR_NOT_A_NUMBER, 0},
      {"   ", ERR_NOT_A_NUMBER, 0},
      {" 1x ", ERR_NOT_A_NUMBER, 0},
      {"+5", ERR_NOT_A_NUMBER, 0},
      {"5 5", ERR_NOT_A_NUMBER, 0},
      {"- 5", ERR_NOT_A_NUMBER, 0},
      {" 32768 ", ERR_OVERFLOW, 0},
      {"-99999999999999999999", ERR_OVERFLOW, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    state().FOCUS_ID = 1;
    VMR_PUSH_INF(4);
    const std::string name = level_file("QDLF", 4, ".TMP");
    std::string f = file_bytes(name);
    const size_t last = f.rfind("\r\n", f.size() - 3);
    f = f.substr(0, last + 2) + c.line + "\r\n";
    ASSERT_EQ(plat::write_whole_file(name, f), 0);
    int error = 0;
    try {
      EXPECT_EQ(VMR_PUL_INF(4), LEVEL_RESTORED);
    } catch (const plat::RuntimeError& e) {
      error = e.number;
      EXPECT_EQ(e.place, "VMR_PUL_INF");
    }
    plat::close_all_files();
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(state().FOCUS_ID, c.focus);
    }
  }
}

TEST_F(Levels, PictureOfTheSavedBox) {
  state().BMP_REDRAW = 1;
  ObjectRecord& o = state().OBJECT_TABLE[0];
  o.X1 = 40; o.Y1 = 60; o.X2 = 440; o.Y2 = 260;
  VMR_PUSH_INF(3);
  const std::string bmp = file_bytes(level_file("QBMP", 3, ".BMP"));
  ASSERT_GE(bmp.size(), 26u);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
                                 static_cast<uint8_t>(bmp[at + 2]) << 16 | static_cast<uint8_t>(bmp[at + 3]) << 24);
  };
  EXPECT_EQ(u32(18), 401u);
  EXPECT_EQ(u32(22), 200u);
}

// A main window, dialog A over it and dialog B over A; closing B gives back the screen as it
// was before B opened, pixel for pixel, and queues the events of a restored level.
class OpenAndClose : public Levels, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    Levels::SetUp();
    state().BMP_REDRAW = static_cast<int16_t>(GetParam());
    int16_t right = 1000, bottom = 1000;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  }
};

TEST_P(OpenAndClose, ClosingTheTopDialogRestoresTheScreen) {
  VMR_CREATEDIALOG(0, 0, 60, 16, 14, 15, 8, plat::from_utf8("部署マスタ"));
  const int16_t a = VMR_GETHWND();
  EXPECT_EQ(queue(), (Events{{0, 1}, {0, 46}, {0, 11}}));
  drain();
  state().FOCUS_ID = 5;
  const auto screen_a = env.surface().pixels();

  VMR_CREATEDIALOG(0, 0, 40, 10, 12, 15, 8, plat::from_utf8("確認"));
  const int16_t b = VMR_GETHWND();
  EXPECT_EQ(b, 3);
  EXPECT_NE(env.surface().pixels(), screen_a);
  drain();

  VMR_DESTROYWINDOW(b);
  EXPECT_EQ(env.surface().pixels(), screen_a);
  EXPECT_EQ(VMR_GETHWND(), a);
  EXPECT_EQ(queue(), (Events{{0, 1}, {0, 11}, {5, 11}}));
  const State& st = state();
  EXPECT_EQ(st.OBJECT_TABLE[0].KIND, KIND_DIALOG);
  EXPECT_EQ(st.CONTROL_TEXT[0], plat::from_utf8("部署マスタ"));
  EXPECT_EQ(st.FOCUS_ID, 5);
  EXPECT_EQ(st.OPEN_LEVEL_COUNT, 2);
  EXPECT_EQ(st.WINDOW_TABLE[2].IN_USE, 0);
  EXPECT_EQ(st.LEVEL_ORDER[1], a);
  EXPECT_EQ(st.LEVEL_ORDER[2], 0);
  EXPECT_EQ(st.REDRAW_FLAG, 0);
  EXPECT_TRUE(env.surface().clip().empty() || env.surface().clip().width() >= 1024);
  EXPECT_FALSE(plat::file_exists(level_file("QDLG", b, ".TMP")));
  EXPECT_FALSE(plat::file_exists(level_file("QDLF", b, ".TMP")));
  EXPECT_EQ(plat::file_exists(level_file("QBMP", a, ".BMP")), GetParam() == 1);

  // Closed as the answer to a close-now event at the head: only that event goes.
  VMR_CREATEDIALOG(0, 0, 40, 10, 12, 15, 8, "B");
  drain();
  VMR_INSERT_EVENT(0, VMR_EV_DESTROY);
  VMR_DESTROYWINDOW(VMR_GETHWND());
  EXPECT_EQ(env.surface().pixels(), screen_a);
  EXPECT_EQ(queue(), (Events{{0, 11}, {5, 11}}));
}

TEST_P(OpenAndClose, ClosingACoveredDialogKeepsTheCurrentOne) {
  VMR_CREATEDIALOG(5, 3, 60, 16, 14, 15, 8, "A");
  const int16_t a = VMR_GETHWND();
  VMR_CREATEDIALOG(30, 10, 40, 12, 12, 15, 8, "B");
  const int16_t b = VMR_GETHWND();
  state().FOCUS_ID = 7;
  drain();

  VMR_DESTROYWINDOW(a);
  EXPECT_EQ(VMR_GETHWND(), b);
  EXPECT_EQ(state().CONTROL_TEXT[0], "B");
  EXPECT_EQ(state().FOCUS_ID, 7);
  EXPECT_EQ(queue(), (Events{{0, 1}, {0, 11}, {7, 11}}));
  EXPECT_EQ(state().LEVEL_ORDER[1], b);
  const auto screen = env.surface().pixels();

  // The same screen as B opened over the main window alone.
  GuiTest::SetUp();
  VMR_SYSTEMINITIALIZE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  VMR_CREATEDIALOG(30, 10, 40, 12, 12, 15, 8, "B");
  EXPECT_EQ(env.surface().pixels(), screen);
}

INSTANTIATE_TEST_SUITE_P(BmpRedraw, OpenAndClose, ::testing::Values(0, 1));

TEST_F(Levels, ClosingTheOnlyLevelBlanksTheScreen) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  drain();
  VMR_DESTROYWINDOW(1);
  EXPECT_EQ(VMR_GETHWND(), -1);
  EXPECT_EQ(state().OPEN_LEVEL_COUNT, 0);
  EXPECT_EQ(queue(), (Events{{0, 1}}));
  for (uint8_t p : env.surface().pixels()) ASSERT_EQ(p, 0);
}

TEST_F(Levels, TheMenuBarRowIsNeverRepainted) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  VMR_CREATEDIALOG(4, 0, 30, 8, 14, 15, 8, "Top");
  env.surface().fill_box(0, 0, 1023, 19, 6);  // stands for the menu bar, drawn over it
  VMR_DESTROYWINDOW(VMR_GETHWND());
  for (int x = 0; x < 1024; x += 7) EXPECT_EQ(at(x, 10), 6);
  for (int x = 32; x <= 272; x += 8) EXPECT_EQ(at(x, 30), 1);
}

class Redraw : public Levels {};

TEST_F(Redraw, OffsetsFollowTheDialog) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  int16_t c = 2, r = 3;
  VMR_OFSET_DIALOG(c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 3);
  VMR_CREATEDIALOG(10, 5, 50, 14, 14, 15, 8, "T");
  VMR_OFSET_DIALOG(c, r);
  EXPECT_EQ(c, 12);
  EXPECT_EQ(r, 8);
}

TEST_F(Redraw, LineObjectsAreCreatedAndRedrawnInPlace) {
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  VMR_CREATEDIALOG(10, 5, 50, 14, 14, 15, 8, "T");
  int16_t c1 = 2, r1 = 4, c2 = 10, r2 = 4;
  VMR_CREATE_LINE(5, c1, r1, c2, r2, 14, 4, 1001);
  EXPECT_EQ((std::vector<int>{c1, r1, c2, r2}), (std::vector<int>{12, 9, 20, 9}));
  const ObjectRecord line = state().OBJECT_TABLE[5];
  EXPECT_EQ(line.IN_USE, 1);
  EXPECT_EQ(line.PROTECT, 1);
  EXPECT_EQ(line.KIND, KIND_LINE);
  EXPECT_EQ(line.COL, 12);
  EXPECT_EQ(line.ROW, 9);
  EXPECT_EQ(line.WIDTH, 20);
  EXPECT_EQ(line.MODE, 9);
  EXPECT_EQ(line.X1, 96);
  EXPECT_EQ(line.Y1, 180);
  EXPECT_EQ(line.X2, 160);
  EXPECT_EQ(line.Y2, 180);
  EXPECT_EQ(line.STYLE, 1001);
  for (int x = 96; x <= 160; ++x) ASSERT_EQ(at(x, 180), 4) << x;

  // A field that its screen protected; the refresh hands creators their screen cells.
  ObjectRecord& field = state().OBJECT_TABLE[7];
  field.IN_USE = 1;
  field.KIND = KIND_FIELD;
  field.PROTECT = 1;
  env.surface().fill_box(90, 170, 170, 190, 14);
  state().REDRAW_FLAG = 1;
  VMR_DIALOG_REFRESH();
  state().REDRAW_FLAG = 0;
  for (int x = 96; x <= 160; ++x) ASSERT_EQ(at(x, 180), 4) << x;
  EXPECT_EQ(at(176, 180), 14);
  EXPECT_EQ(state().OBJECT_TABLE[5], line);
  EXPECT_EQ(state().OBJECT_TABLE[7].PROTECT, 1);
  EXPECT_EQ(state().OBJECT_TABLE[0].COL, 10);
  EXPECT_EQ(state().OBJECT_TABLE[0].ROW, 5);
}

TEST_F(Redraw, ALineCellBeyondTheRecordEndsTheProgram) {
  int16_t c1 = 0, r1 = 0, c2 = 300, r2 = 1;
  try {
    VMR_CREATE_LINE(5, c1, r1, c2, r2, 14, 4, 1001);
    FAIL();
  } catch (const plat::RuntimeError& e) {
    EXPECT_EQ(e.number, ERR_OVERFLOW);
  }
}

}  // namespace
}  // namespace vmrgui::testing
