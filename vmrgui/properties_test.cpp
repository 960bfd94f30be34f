// The property procedures: texts as each kind shows them, number pictures, protection
// colours, check marks and radio groups, focus, and the errors that end the program.
#include <string>
#include <vector>

#include "vmrgui/controls_fixture.h"

namespace vmrgui::testing {
namespace {

// Traces for "#,###,###": P is 9 (seven '#' and two ','). For "12345678", d = 8 and n = 8 + 7/3 =
// 10 > 9, so "%" is followed by the general form " 12345678". For "-1234567", n = 9 but A = 8,
// since the sign takes a position. For "99.995" in "##.##", rounding gives 100.00, whose three
// whole digits exceed P = 2, and the unrounded value is shown. For ".##", P = 0, so a zero whole
// part prints no digit.
TEST(NumberPicture, Table) {
  struct Case {
    const char* picture;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"#,###,###", "1234567", "1,234,567"},
      {"#,###,###", "1234", "    1,234"},
      {"#,###,###", "0", "        0"},
      {"#,###,###", "", "        0"},
      {"#,###,###", "-1234", "   -1,234"},
      {"#,###,###", "12345678", "% 12345678"},      // too wide: "%" and the value
      {"#,###,###", "-1234567", "%-1234567"},
      {"#,###,###", "1,234", "        1"},          // reading stops at the comma
      {"#,###,###", "   42 yen", "       42"},      // leading blanks skipped
      {"#,###,###", "999.5", "    1,000"},          // rounded, halves away from zero
      {"##.##", "0.5", " 0.50"},
      {"##.##", "1.005", " 1.01"},                  // decimal halves are exact
      {"##.##", "-1.5", "-1.50"},
      {"##.##", "-12.5", "%-12.5"},                 // the sign takes a position
      {"##.##", "99.995", "% 99.995"},              // rounding carries past the width
      {"####", "12", "  12"},
      {"####", "12345", "% 12345"},
      {"####", "-0.4", "   0"},                     // rounds to zero: no sign
      {"####", "+7", "   7"},
      {".##", "0.257", ".26"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NUMBER_PICTURE(c.text, c.picture), c.shown) << c.picture << " " << c.text;
}

// The creators are given the members c, r and w, which the tests set just before each call.
class Properties : public ControlTest {
 protected:
  int16_t c = 0, r = 0, w = 0;
  // The default mode is 2; mode 99 makes the field a password field.
  void field(int16_t id, int16_t col, int16_t row, int16_t width, int16_t mode = 2) {
    c = col; r = row;
    VMR_CREATE_FIELD(id, c, r, width, 15, 0, 2, mode);
  }
};

TEST_F(Properties, TextAsEachKindShowsIt) {
  struct Case {
    const char* name;
    std::function<void()> create;
    int id;
    std::string text;
    std::function<void()> picture;  // after the creation's picture
  };
  // Each case's picture is drawn alone and laid over what the creation painted, so only the text's
  // own cells are compared.
  const std::vector<Case> cases = {
      {"field: padded to its width", [&] { field(1, 2, 2, 9); }, 1, "",
       [] { VMR_PRINT2(2, 2, "         ", 15, 0); }},
      {"field: cut at a character", [&] { field(1, 2, 2, 3); }, 1, sj("あい"),
       [] { VMR_PRINT2(2, 2, sj("あ") + " ", 15, 0); }},
      {"password field", [&] { field(1, 2, 2, 8, 99); }, 1, "ab c",
       [] { VMR_PRINT(2, 2, "** *    ", 15, 0); }},
      {"field with a picture", [&] {
         field(1, 2, 2, 9);
         state().CONTROL_MASK[1] = "#,###,###";
       }, 1, "1,234", [] { VMR_PRINT2(2, 2, "        1", 15, 0); }},
      {"password field ignores its picture", [&] {
         field(1, 2, 2, 4, 99);
         state().CONTROL_MASK[1] = "####";
       }, 1, "12", [] { VMR_PRINT(2, 2, "**  ", 15, 0); }},
      {"label", [&] { c = 2; r = 4; VMR_CREATE_LABEL(2, c, r, 5, 14, 0, ""); }, 2, "AB",
       [] { VMR_PRINT2(2, 4, "AB   ", 14, 0); }},
      {"button: centred, half a cell in where the free cells are odd", [&] {
         c = 2; r = 6;
         VMR_CREATE_BUTTON(3, c, r, 10, 13, 0, 108, "");
       }, 3, "abc", [] { VMR_PRINT2(5.5f, 6, "abc", 13, 0); }},
      {"button: too long, cut", [&] {
         c = 2; r = 6;
         VMR_CREATE_BUTTON(3, c, r, 4, 13, 0, 108, "");
       }, 3, "abcdef", [] { VMR_PRINT2(2, 6, "abcd", 13, 0); }},
      {"check box: caption at its own length, on the window's colour", [&] {
         c = 2; r = 8;
         VMR_CREATE_CHECKBOX(4, c, r, w, 15, 0, "");
       }, 4, "Long caption", [] { VMR_PRINT2(5, 8, "Long caption", 14, 0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clear();
    k.create();
    const std::vector<uint8_t> before = env.surface().pixels();
    VMR_SETWINDOWTEXT(static_cast<int16_t>(k.id), k.text);
    EXPECT_EQ(VMR_GETWINDOWTEXT(static_cast<int16_t>(k.id)), k.text);  // stored whole
    // The text's cells as the picture draws them, over what the creation painted.
    const std::vector<uint8_t> text_only = reference(k.picture);
    std::vector<uint8_t> want = before;
    // Cells the picture left at the background colour keep what the creation painted.
    for (size_t i = 0; i < want.size(); ++i)
      if (text_only[i] != BG) want[i] = text_only[i];
    EXPECT_EQ(differs_from(want), "");
  }
}

TEST_F(Properties, FieldUsageShowsTheTextFormatted) {
  field(1, 2, 2, 9);
  VMR_SETWINDOWTEXT(1, "1234");
  VMR_SETFIELDUSAGE(1, "#,###,###");
  EXPECT_EQ(state().CONTROL_MASK[1], "#,###,###");
  EXPECT_EQ(VMR_GETWINDOWTEXT(1), "1234");
  // After clear the screen is empty, so setting the same mask again shows it repainting the stored
  // text through the picture with VMR_PRINT.
  clear();
  VMR_SETFIELDUSAGE(1, "#,###,###");
  expect_picture([] { VMR_PRINT(2, 2, "    1,234", 15, 0); });
  // Eight digits run one cell past the field.
  clear();
  // VMR_SETWINDOWTEXT formats through the stored mask: eight digits need ten cells against the
  // mask's nine.
  VMR_SETWINDOWTEXT(1, "12345678");
  expect_picture([] { VMR_PRINT2(2, 2, "% 12345678", 15, 0); });
}

// A protected control's text colour: 14 on a dialog filled with 0 or 1, else 1; labels keep
// their own. The record's colour stays.
TEST_F(Properties, ProtectionColours) {
  struct Case {
    int dialog_fore, kind, ink;
  };
  const Case cases[] = {
      {14, KIND_FIELD, 1}, {11, KIND_FIELD, 1}, {0, KIND_FIELD, 14}, {1, KIND_FIELD, 14},
      {14, KIND_BUTTON, 1}, {14, KIND_LABEL, 0}, {0, KIND_LABEL, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.dialog_fore) + " kind " + std::to_string(k.kind));
    state().OBJECT_TABLE[0].FORE = static_cast<uint8_t>(k.dialog_fore);
    c = 2; r = 2;
    if (k.kind == KIND_FIELD) VMR_CREATE_FIELD(1, c, r, 4, 15, 0, 2, 2);
    if (k.kind == KIND_BUTTON) VMR_CREATE_BUTTON(1, c, r, 4, 15, 0, 108, "");
    if (k.kind == KIND_LABEL) VMR_CREATE_LABEL(1, c, r, 4, 15, 0, "");
    state().CONTROL_TEXT[1] = "WXYZ";
    clear();
    // Any nonzero flag counts as protection, and VMR_GETPROTECT reads it back as 1.
    VMR_SETPROTECT(1, 5);
    EXPECT_EQ(VMR_GETPROTECT(1), 1);
    // The temporary BACK used for the repaint has been put back to the creation's 0.
    EXPECT_EQ(state().OBJECT_TABLE[1].BACK, 0);
    if (k.kind == KIND_LABEL) {
      expect_picture([] {});  // a label is not repainted
      // A label is repainted only by setting its text, and it keeps its own background of 0.
      VMR_SETWINDOWTEXT(1, "WXYZ");
    }
    expect_picture([&] { VMR_PRINT2(2, 2, "WXYZ", 15, k.ink); });
    clear();
    VMR_SETPROTECT(1, 0);
    // A plain label's flag is never changed by VMR_SETPROTECT, so it still reads 1 here.
    EXPECT_EQ(VMR_GETPROTECT(1), k.kind == KIND_LABEL ? 1 : 0);
  }
}

TEST_F(Properties, ProtectingAListShowsItsRowsGreyed) {
  c = 2; r = 2;
  VMR_CREATE_LISTBOX(1, c, r, 6, 3, 15, 0);
  VMR_ADDSTRING(1, "one");
  VMR_ADDSTRING(1, "two");
  clear();
  VMR_SETPROTECT(1, 1);
  EXPECT_EQ(state().OBJECT_TABLE[1].BACK, 0);
  expect_picture([] {
    VMR_MAKE_BOX(72, 40, 87, 99, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_TRACK);  // the bar's track
    VMR_MAKE_BOX(72, 56, 87, 71, COLOUR_BLACK, COLOUR_BLACK, BOX_SCROLL_THUMB);  // and its thumb
    VMR_PRINT2(2, 2, "one   ", 2, 15);
    // Unselected rows are painted on 1, the BACK that VMR_SETPROTECT holds while VMR_SETCURSEL
    // repaints; the first row is drawn in the selected colours.
    VMR_PRINT2(2, 3, "two   ", 15, 1);
    VMR_PRINT2(2, 4, "      ", 15, 1);
  });
}

TEST_F(Properties, RadioGroups) {
  // Ids 1 to 3 form group 1 on rows 2, 4 and 6; id 4 is alone in group 2.
  for (int16_t id : {1, 2, 3}) {
    c = 2; r = static_cast<int16_t>(2 * id);
    VMR_CREATE_RADIO(id, c, r, w, 15, 0, "R", 1);
  }
  c = 20; r = 2;
  VMR_CREATE_RADIO(4, c, r, w, 15, 0, "S", 2);
  VMR_SETCHECK(4, 1);
  VMR_SETCHECK(1, 1);
  VMR_SETCHECK(2, 1);
  EXPECT_EQ(VMR_GETCHECK(1), 0);
  EXPECT_EQ(VMR_GETCHECK(2), 1);
  EXPECT_EQ(VMR_GETCHECK(3), 0);
  EXPECT_EQ(VMR_GETCHECK(4), 1);  // another group keeps its state
  // Button 1 repainted empty, button 2 with its dot (rectangles one pixel wider).
  const int cw = 8;
  clear();
  // Checking an already checked button still repaints the whole group: its own dot first, then
  // each other member empty.
  VMR_SETCHECK(2, 1);
  expect_picture([&] {
    VMR_MAKE_BOX(2 * cw, 80, 4 * cw, 99, COLOUR_WHITE, COLOUR_BLACK, BOX_RADIO_DOT);
    VMR_MAKE_BOX(2 * cw, 40, 4 * cw, 59, COLOUR_WHITE, COLOUR_BLACK, BOX_RADIO);
    VMR_MAKE_BOX(2 * cw, 120, 4 * cw, 139, COLOUR_WHITE, COLOUR_BLACK, BOX_RADIO);
  });
  // Clearing the checked button leaves all three unchecked.
  VMR_SETCHECK(2, 0);
  for (int16_t id : {1, 2, 3}) EXPECT_EQ(VMR_GETCHECK(id), 0);
}

TEST_F(Properties, CheckBoxTickAndClear) {
  c = 2; r = 2;
  VMR_CREATE_CHECKBOX(1, c, r, w, 15, 0, "C");
  clear();
  VMR_SETCHECK(1, 1);
  EXPECT_EQ(VMR_GETCHECK(1), 1);
  // The mark spans x 16 to 34: 2 * 8 plus round_away(2.3f * 8) = 18.
  expect_picture([] { VMR_MAKE_BOX(16, 40, 34, 59, COLOUR_WHITE, COLOUR_BLACK, BOX_CHECK_TICK); });
  clear();
  VMR_SETCHECK(1, 0);
  expect_picture([] { VMR_MAKE_BOX(16, 40, 34, 59, COLOUR_WHITE, COLOUR_BLACK, BOX_CHECK); });
}

TEST_F(Properties, FocusRetargetsAPendingFocusEvent) {
  field(1, 2, 2, 4);
  field(2, 2, 4, 4);
  while (VMR_GETEVENTCODE() != 0) VMR_DELETE_EVENT();
  // A focus event for field 0 is never retargeted; VMR_SETFOCUS(1) queues its own event behind it,
  // and VMR_SETFOCUS(2) moves that event to 2.
  VMR_INSERT_EVENT(0, VMR_EV_GOTFOCUS);
  VMR_SETFOCUS(1);
  VMR_SETFOCUS(2);
  VMR_SETFOCUS(2);  // already there: nothing queued
  const auto& q = state().EVENT_QUEUE;
  EXPECT_EQ(q[0].FIELD, 0);
  EXPECT_EQ(q[0].CODE, VMR_EV_GOTFOCUS);
  EXPECT_EQ(q[1].FIELD, 2);
  EXPECT_EQ(q[1].CODE, VMR_EV_GOTFOCUS);
  EXPECT_EQ(q[2].CODE, 0);
  EXPECT_EQ(state().FOCUS_ID, 2);
}

TEST_F(Properties, ErrorsEndTheProgram) {
  field(1, 2, 2, 4);
  c = 2; r = 4;
  VMR_CREATE_LABEL(2, c, r, 4, 14, 0, "L");
  std::string place;
  // Id 25 was never created, so its record is not in use; the message box names the id before the
  // error ends the program.
  EXPECT_EQ(error_of([] { VMR_SETWINDOWTEXT(25, "x"); }, &place), ERR_NOT_IN_USE);
  EXPECT_EQ(place, "VMR_SETWINDOWTEXT");
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, "FIELDNO= 25");
  EXPECT_EQ(env.boxes[0].caption, "");
  EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop);
  // The setter does not exempt id 0, although the getter below does.
  EXPECT_EQ(error_of([] { VMR_SETWINDOWTEXT(0, "x"); }), ERR_NOT_IN_USE);
  EXPECT_EQ(env.boxes.back().text, "FIELDNO= 0");

  state().CONTROL_TEXT[0] = "Title";
  EXPECT_EQ(VMR_GETWINDOWTEXT(0), "Title");
  EXPECT_EQ(error_of([] { VMR_GETWINDOWTEXT(9); }), ERR_NOT_IN_USE);
  EXPECT_EQ(error_of([] { VMR_SETFOCUS(0); }), ERR_NOT_IN_USE);
  EXPECT_EQ(error_of([] { VMR_SETPROTECT(9, 1); }), ERR_NOT_IN_USE);
  EXPECT_EQ(error_of([] { VMR_GETPROTECT(9); }), ERR_NOT_IN_USE);
  // Check value 2 fails before id 9 is looked at; with value 1, the same id fails as not in use.
  EXPECT_EQ(error_of([] { VMR_SETCHECK(9, 2); }), ERR_BAD_CHECK);  // before the id is looked at
  EXPECT_EQ(error_of([] { VMR_SETCHECK(9, 1); }), ERR_NOT_IN_USE);
  EXPECT_EQ(error_of([] { VMR_SETCHECK(1, 1); }), ERR_WRONG_KIND);
  EXPECT_EQ(error_of([] { VMR_GETCHECK(2); }), ERR_WRONG_KIND);
  // Id 351 lies past the object table, which is a different error from not in use.
  EXPECT_EQ(error_of([] { VMR_GETCHECK(351); }), ERR_OUT_OF_TABLE);
  // The picture is stored without any test of the object.
  EXPECT_EQ(error_of([] { VMR_SETFIELDUSAGE(9, "##"); }), 0);
  EXPECT_EQ(state().CONTROL_MASK[9], "##");
}

}  // namespace
}  // namespace vmrgui::testing
