// List boxes and combos: the row file's name and bytes, selection, display, scroll range,
// emptying, and the limits.
#include <array>
#include <string>
#include <vector>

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

// One 256-byte row record: text padded to 254, the colour, the length.
std::string row_record(const std::string& text, int colour, int length) {
  std::string r = text;
  r.resize(254, ' ');
  r += static_cast<char>(colour);
  r += static_cast<char>(length);
  return r;
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

class Lists : public ControlTest {
 protected:
  int16_t c = 0, r = 0;
};

// A list screen's list: level 2, a dialog at (10, 3), list box 7 at (2, 5), 73 cells, 16 rows.
class TwentyRows : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    int16_t right = 100, bottom = 30;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
    VMR_CREATEDIALOG(10, 3, 88, 24, 14, 0, 8, "List");
    c = 2; r = 5;
    VMR_CREATE_LISTBOX(7, c, r, 73, 16, 15, 0);
    for (int i = 1; i <= 20; ++i) VMR_ADDSTRING(7, "Row " + two_digits(i));
    VMR_DISP_LISTBOX(7);
  }
  const ObjectRecord& list() { return state().OBJECT_TABLE[7]; }
  const ObjectRecord& bar() { return state().OBJECT_TABLE[301]; }
  // The colour of the last cell of visible line k, where no text reaches.
  int line_fill(int k) { return at((12 + 73) * 8 + 2, (8 + k) * 20 + 10); }
};

TEST_F(TwentyRows, GeometryFileNameAndBytes) {
  EXPECT_EQ(list().X1, 96);
  EXPECT_EQ(list().Y1, 160);
  EXPECT_EQ(list().X2, 687);
  EXPECT_EQ(list().Y2, 479);
  EXPECT_EQ(list().LINK, 301);
  EXPECT_EQ(bar().X1, 688);
  EXPECT_EQ(bar().X2, 703);
  EXPECT_EQ(bar().COL, 86);
  EXPECT_EQ(bar().ROW, 8);

  const std::string path = state().CONTROL_TEXT[7];
  EXPECT_EQ(path, plat::temp_folder() + "QLST02007.TMP");
  const std::string bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 20u * 256);
  EXPECT_EQ(bytes.substr(0, 256), row_record("Row 01", 2, 6));  // the first row is selected
  for (int i = 2; i <= 20; ++i)
    EXPECT_EQ(bytes.substr((i - 1) * 256, 256), row_record("Row " + two_digits(i), 15, 6)) << i;
  EXPECT_EQ(list().LAST, 21);
}

TEST_F(TwentyRows, ScrollRangeSelectionAndDisplay) {
  EXPECT_EQ(bar().FIRST, 1);
  EXPECT_EQ(bar().LAST, 5);  // 20 rows, 16 lines
  EXPECT_EQ(bar().POSITION, 1);
  EXPECT_EQ(line_fill(0), 2);
  EXPECT_EQ(line_fill(1), 15);

  VMR_SETCURSEL(7, 17);
  EXPECT_EQ(VMR_GETCURSEL(7), 17);
  EXPECT_EQ(list().POSITION, 18);
  EXPECT_EQ(list().FIRST, 1);  // selected without scrolling
  EXPECT_EQ(VMR_GETTEXT(7, 17), "Row 18");
  const std::string bytes = file_bytes(state().CONTROL_TEXT[7]);
  EXPECT_EQ(bytes.substr(0, 256), row_record("Row 01", 15, 6));
  EXPECT_EQ(bytes.substr(17 * 256, 256), row_record("Row 18", 2, 6));
  EXPECT_EQ(line_fill(0), 15);

  // Scrolled so that record 18 is on the last line; lines past the last row are blank.
  state().OBJECT_TABLE[7].FIRST = 3;
  VMR_DISP_LISTBOX(7);
  EXPECT_EQ(line_fill(15), 2);
  EXPECT_EQ(line_fill(14), 15);
  state().OBJECT_TABLE[7].FIRST = 10;
  VMR_DISP_LISTBOX(7);
  EXPECT_EQ(line_fill(8), 2);
  EXPECT_EQ(line_fill(15), 15);

  EXPECT_EQ(VMR_GETTEXT(7, 20), "");
  EXPECT_EQ(VMR_GETTEXT(7, -1), "");
}

TEST_F(TwentyRows, ResetEmptiesTheListAndItsBar) {
  VMR_SETCURSEL(7, 4);
  VMR_RESETCONTENT(7);
  EXPECT_FALSE(plat::file_exists(state().CONTROL_TEXT[7]));
  EXPECT_EQ(list().FIRST, 1);
  EXPECT_EQ(list().LAST, 1);
  EXPECT_EQ(list().POSITION, 1);
  EXPECT_EQ(bar().LAST, 1);
  EXPECT_EQ(VMR_GETTEXT(7, 0), "");
  EXPECT_EQ(VMR_GETCURSEL(7), 0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(line_fill(k), 15) << k;
}

TEST_F(Lists, RowTextsUpTo255Bytes) {
  c = 2; r = 2;
  VMR_CREATE_LISTBOX(1, c, r, 10, 4, 15, 0);
  const std::string path = state().CONTROL_TEXT[1];
  struct Case {
    std::string text;
    std::string kept;
  };
  const std::string a254(254, 'a');
  const std::string a253(253, 'b');
  const Case cases[] = {
      {"", ""},
      {a254, a254},
      {a254 + "z", a254},                // 255 bytes keep 254
      {a253 + sj("あ"), a253},           // never half a character
  };
  int row = 0;
  for (const Case& k : cases) {
    VMR_ADDSTRING(1, k.text);
    const std::string rec = file_bytes(path).substr(row * 256, 256);
    EXPECT_EQ(rec, row_record(k.kept, row == 0 ? 2 : 15, static_cast<int>(k.kept.size())))
        << k.text.size();
    EXPECT_EQ(VMR_GETTEXT(1, static_cast<int16_t>(row)), k.kept);
    ++row;
  }
  const std::string before = file_bytes(path);
  EXPECT_EQ(error_of([] { VMR_ADDSTRING(1, std::string(256, 'x')); }), ERR_TOO_LONG);
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_EQ(state().OBJECT_TABLE[1].LAST, 5);
}

// Rows appended together leave the row file and the control as appending them one by one does,
// onto an empty list or one with rows; a refused row keeps the rows before it.
TEST_F(Lists, RowsAppendedTogetherAsOneByOne) {
  const std::vector<std::string> rows = {"first", "", std::string(254, 'a') + "z", std::string(253, 'b') + sj("あ")};
  struct Case {
    std::vector<std::string> before, added;
    int error;
  };
  const Case cases[] = {
      {{}, rows, 0},
      {{"kept"}, rows, 0},
      {{"kept"}, {}, 0},
      {{}, {"one", std::string(256, 'x'), "never"}, ERR_TOO_LONG},
  };
  for (const Case& k : cases) {
    std::string bytes[2];
    int16_t last[2] = {0, 0};
    for (int together = 0; together < 2; ++together) {
      c = 2; r = 2;
      VMR_CREATE_LISTBOX(1, c, r, 10, 4, 15, 0);
      for (const std::string& t : k.before) VMR_ADDSTRING(1, t);
      const int error = error_of([&] {
        if (together) {
          add_strings(1, k.added);
          return;
        }
        for (const std::string& t : k.added) VMR_ADDSTRING(1, t);
      });
      EXPECT_EQ(error, k.error);
      if (plat::file_exists(state().CONTROL_TEXT[1])) bytes[together] = file_bytes(state().CONTROL_TEXT[1]);
      last[together] = state().OBJECT_TABLE[1].LAST;
    }
    EXPECT_EQ(bytes[1], bytes[0]) << k.before.size() << " + " << k.added.size();
    EXPECT_EQ(last[1], last[0]);
  }
}

// Replacing a list's rows in one step leaves the screen, the records and the rows as emptying
// it, appending the rows and showing them do, from a list scrolled and selected far down.
TEST_F(Lists, RowsReplacedAndDrawnOnceAsResetAppendAndDisplay) {
  std::vector<std::string> many;
  for (int i = 1; i <= 30; ++i) many.push_back("New " + two_digits(i));
  const std::vector<std::string> cases[] = {{"A", sj("あい"), ""}, {}, many};
  struct Outcome {
    std::vector<uint8_t> pixels;
    std::array<ObjectRecord, OBJECT_COUNT> objects;
    std::vector<std::string> rows;
  };
  for (const std::vector<std::string>& rows : cases) {
    Outcome out[2];
    for (int at_once = 0; at_once < 2; ++at_once) {
      clear();
      c = 2; r = 2;
      VMR_CREATE_LISTBOX(1, c, r, 20, 6, 15, 0);
      for (int i = 1; i <= 20; ++i) VMR_ADDSTRING(1, "Row " + two_digits(i));
      VMR_SETCURSEL(1, 17);
      state().OBJECT_TABLE[1].FIRST = 13;
      VMR_DISP_LISTBOX(1);
      VMR_SETSCROLLPOS(state().OBJECT_TABLE[1].LINK, 13);
      if (at_once) {
        set_rows(1, rows);
      } else {
        VMR_RESETCONTENT(1);
        add_strings(1, rows);
        VMR_DISP_LISTBOX(1);
      }
      out[at_once].pixels = env.surface().pixels();
      out[at_once].objects = state().OBJECT_TABLE;
      for (int16_t i = 0; i < 40; ++i) out[at_once].rows.push_back(VMR_GETTEXT(1, i));
    }
    EXPECT_TRUE(out[1].pixels == out[0].pixels) << rows.size() << " rows";
    EXPECT_EQ(out[1].objects, out[0].objects);
    EXPECT_EQ(out[1].rows, out[0].rows);
  }
}

TEST_F(Lists, DisplayNeverCutsACharacter) {
  c = 2; r = 2;
  VMR_CREATE_LISTBOX(1, c, r, 3, 1, 15, 0);
  VMR_ADDSTRING(1, sj("ああ"));
  clear();
  VMR_DISP_LISTBOX(1);
  expect_picture([] {
    VMR_MAKE_BOX(48, 40, 63, 59, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_TRACK);
    VMR_MAKE_BOX(48, 56, 63, 71, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_THUMB);
    VMR_PRINT2(2, 2, sj("あ") + " ", 2, 15);
  });
  EXPECT_EQ(VMR_GETTEXT(1, 0), sj("ああ"));
}

TEST_F(Lists, FirstRowIsHighlightedWhateverThePosition) {
  c = 2; r = 2;
  VMR_CREATE_LISTBOX(1, c, r, 10, 4, 15, 0);
  VMR_SETCURSEL(1, 2);  // before any row exists
  for (const char* t : {"a", "b", "c"}) VMR_ADDSTRING(1, t);
  const std::string bytes = file_bytes(state().CONTROL_TEXT[1]);
  EXPECT_EQ(static_cast<uint8_t>(bytes[254]), 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[2 * 256 + 254]), 15);
  EXPECT_EQ(VMR_GETCURSEL(1), 2);
}

TEST_F(Lists, ComboShowsTheChosenRow) {
  c = 2; r = 2;
  VMR_CREATE_COMBO(1, c, r, 5, 15, 0, 2, 0);
  for (const char* t : {"one", "two", "three-and-more"}) VMR_ADDSTRING(1, t);
  clear();
  VMR_SETCURSEL(1, 2);
  EXPECT_EQ(state().OBJECT_TABLE[1].POSITION, 3);
  expect_picture([] { VMR_PRINT(2, 2, "three", 15, 0); });
  clear();
  VMR_SETCURSEL(1, 7);
  expect_picture([] { VMR_PRINT(2, 2, "     ", 15, 0); });
  // A combo's rows keep the colours they were written with.
  const std::string bytes = file_bytes(state().CONTROL_TEXT[1]);
  EXPECT_EQ(static_cast<uint8_t>(bytes[254]), 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[2 * 256 + 254]), 15);
}

// Names carry the level and the id at fixed widths, so no two controls share a file, and
// start-up's sweep of stale files knows them.
TEST_F(Lists, RowFileNamesNeverCollide) {
  const std::string tmp = plat::temp_folder();
  EXPECT_EQ(row_file(1, 0x23), tmp + "QLST01023.TMP");
  EXPECT_EQ(row_file(0x12, 3), tmp + "QLST12003.TMP");
  EXPECT_EQ(row_file(1, 0x121), tmp + "QLST01121.TMP");
  EXPECT_EQ(row_file(0x11, 0x21), tmp + "QLST11021.TMP");
  EXPECT_EQ(row_file(32, 300), tmp + "QLST2012C.TMP");
  EXPECT_EQ(row_file(-1, 5), tmp + "QLSTFFFF005.TMP");
  EXPECT_EQ(plat::write_whole_file(row_file(2, 7), "x"), 0);
  VMR_SYSTEMINITIALIZE();
  EXPECT_FALSE(plat::file_exists(row_file(2, 7)));
}

TEST_F(Lists, ThirtyNineListsOnALevel) {
  for (int16_t id = 1; id <= 39; ++id) {
    c = 0; r = 0;
    VMR_CREATE_LISTBOX(id, c, r, 4, 2, 15, 0);
    EXPECT_EQ(state().OBJECT_TABLE[id].LINK, 300 + id);
  }
  // Created again, a list box keeps its own scroll bar and its rows start over.
  VMR_ADDSTRING(1, "row");
  c = 5; r = 5;
  VMR_CREATE_LISTBOX(1, c, r, 4, 2, 15, 0);
  EXPECT_EQ(state().OBJECT_TABLE[1].LINK, 301);
  EXPECT_EQ(state().OBJECT_TABLE[301].LINK, 1);
  EXPECT_EQ(state().OBJECT_TABLE[301].COL, 10);
  EXPECT_EQ(VMR_GETTEXT(1, 0), "");
  // A fortieth has no scroll bar to take.
  std::string place;
  c = 0; r = 0;
  EXPECT_EQ(error_of([&] { VMR_CREATE_LISTBOX(40, c, r, 4, 2, 15, 0); }, &place), ERR_LIST_FULL);
  EXPECT_EQ(place, "VMR_CREATE_LISTBOX");
  EXPECT_EQ(state().OBJECT_TABLE[40].IN_USE, 0);
}

TEST_F(Lists, ChecksOfTheRowProcedures) {
  c = 2; r = 2;
  VMR_CREATE_FIELD(1, c, r, 4, 15, 0, 2, 2);
  EXPECT_EQ(error_of([] { VMR_GETCURSEL(1); }), ERR_WRONG_KIND);
  EXPECT_EQ(error_of([] { VMR_GETTEXT(1, 0); }), ERR_WRONG_KIND);
  EXPECT_EQ(error_of([] { VMR_SETCURSEL(1, 0); }), ERR_WRONG_KIND);
  EXPECT_EQ(error_of([] { VMR_GETCURSEL(2); }), ERR_NOT_IN_USE);
  EXPECT_EQ(error_of([] { VMR_SETCURSEL(351, 0); }), ERR_OUT_OF_TABLE);
}

class ScrollBars : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    int16_t c = 10, r = 5;
    VMR_CREATE_HSCROLL(1, c, r, 10, 7, 0);
  }
  const ObjectRecord& bar() { return state().OBJECT_TABLE[1]; }
  // The top edge of the thumb: its first line is colour 15 on the track.
  int thumb_top() {
    for (int y = 116; y <= 283; ++y)
      if (at(85, y) == 15) return y;
    return -1;
  }
};

TEST_F(ScrollBars, ThumbPlaces) {
  VMR_SETSCROLLRANGE(1, 1, 4);
  const int tops[] = {116, 154, 192, 230};
  for (int pos = 1; pos <= 4; ++pos) {
    VMR_SETSCROLLPOS(1, static_cast<int16_t>(pos));
    EXPECT_EQ(thumb_top(), tops[pos - 1]) << pos;
  }
  VMR_SETSCROLLRANGE(1, 3, 3);
  EXPECT_EQ(thumb_top(), 116);
  // A range whose maximum lies below its minimum leaves the thumb on top.
  VMR_SETSCROLLRANGE(1, 5, 4);
  EXPECT_EQ(thumb_top(), 116);
}

TEST_F(ScrollBars, PositionKeptInRange) {
  VMR_SETSCROLLRANGE(1, 1, 4);
  VMR_SETSCROLLPOS(1, 9);
  EXPECT_EQ(VMR_GETSCROLLPOS(1), 4);
  VMR_SETSCROLLPOS(1, -3);
  EXPECT_EQ(VMR_GETSCROLLPOS(1), 1);
  VMR_SETSCROLLPOS(1, 2);
  VMR_SETSCROLLRANGE(1, 1, 3);
  EXPECT_EQ(bar().POSITION, 2);
  state().OBJECT_TABLE[1].POSITION = 7;
  VMR_SETSCROLLRANGE(1, 1, 3);
  EXPECT_EQ(bar().POSITION, 1);  // the minimum, not the maximum
  EXPECT_EQ(error_of([] { VMR_SETSCROLLPOS(2, 1); }), ERR_NOT_IN_USE);
  int16_t c = 0, r = 0;
  VMR_CREATE_FIELD(2, c, r, 1, 15, 0, 2, 2);
  EXPECT_EQ(error_of([] { VMR_SETSCROLLRANGE(2, 1, 1); }), ERR_WRONG_KIND);
  EXPECT_EQ(error_of([] { VMR_GETSCROLLPOS(2); }), ERR_WRONG_KIND);
}

}  // namespace
}  // namespace vmrgui::testing
