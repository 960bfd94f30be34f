// Sessions through the event pump with the keyboard: focus moves, the field editor, function
// keys, closing a dialog.
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"

#include "vmrgui/pump_fixture.h"

namespace vmrgui::testing {
namespace {

class Keyboard : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    open_dialog();
    field(1, 2);
    field(2, 4);
    field(3, 6);
    open_and_focus(1);
  }
};

TEST_F(Keyboard, TabShiftTabUpF5AndEnterMoveTheFocus) {
  env.keys("ab\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {2, VMR_EV_GOTFOCUS}}));
  env.keys("\t");  // Shift+Tab gives Tab's code and moves on as Tab does
  EXPECT_EQ(pump(2), (Trace{{2, VMR_EV_LOSTFOCUS, 9}, {3, VMR_EV_GOTFOCUS}}));
  env.keys("\x1e");
  EXPECT_EQ(pump(2), (Trace{{3, VMR_EV_LOSTFOCUS, 30}, {2, VMR_EV_GOTFOCUS}}));
  env.fkey(5);
  EXPECT_EQ(pump(2), (Trace{{2, VMR_EV_LOSTFOCUS, 105}, {2, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(last_result, 0);
  env.keys("\r");
  EXPECT_EQ(pump(2), (Trace{{2, VMR_EV_LOSTFOCUS, 13}, {3, VMR_EV_GOTFOCUS}}));
  env.keys("\t");
  EXPECT_EQ(pump(2), (Trace{{3, VMR_EV_LOSTFOCUS, 9}, {1, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(state().FOCUS_ID, 1);
  EXPECT_EQ(state().CONTROL_TEXT[1], "ab        ");
  // Field 1 (screen cell 15, 7) shows its text in ink 0; field 2 shows nothing.
  EXPECT_GT(count(124, 142, 139, 157, 0), 0);
  EXPECT_EQ(count(124, 182, 139, 197, 0), 0);
}

TEST_F(Keyboard, UpOnTheFirstFieldWrapsToTheLast) {
  env.keys("\x1e");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 30}, {3, VMR_EV_GOTFOCUS}}));
}

TEST_F(Keyboard, AProtectedFieldIsSkippedBothWays) {
  VMR_SETPROTECT(2, 1);
  env.keys("\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {3, VMR_EV_GOTFOCUS}}));
  env.keys("\x08");
  EXPECT_EQ(pump(2), (Trace{{3, VMR_EV_LOSTFOCUS, 8}, {1, VMR_EV_GOTFOCUS}}));
}

// The close box of title-bar style 8 at dialog (10, 5): pixels 85..98, 104..117.
TEST_F(Keyboard, TheCloseBoxAsksAndACancelKeepsTheDialog) {
  env.click(90, 110);
  EXPECT_EQ(pump(3), (Trace{{1, VMR_EV_LOSTFOCUS, -1},
                            {CLOSE_BOX_ID, VMR_EV_GOTFOCUS},
                            {0, VMR_EV_QUERYCLOSE}}));
  VMR_CANCEL_DESTROY();
  EXPECT_EQ(next(), (Seen{1, VMR_EV_MOUSEUP}));
  env.keys("\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {2, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(VMR_GETHWND(), 2);
}

TEST_F(Keyboard, TheCloseBoxClosesTheDialogWhenNotCancelled) {
  env.click(90, 110);
  pump(3);
  EXPECT_EQ(next(), (Seen{0, VMR_EV_DESTROY}));
  EXPECT_EQ(VMR_GETHWND(), 2);
  EXPECT_EQ(next(), (Seen{1, VMR_EV_MOUSEUP}));
  EXPECT_EQ(VMR_GETHWND(), 1);
  EXPECT_EQ(pump(2), (Trace{{0, VMR_EV_GOTFOCUS}, {0, VMR_EV_GOTFOCUS}}));
  // The main window is painted again where the dialog was.
  EXPECT_EQ(at(300, 300), 1);
  EXPECT_EQ(at(90, 110), 1);
}

TEST_F(Keyboard, ALaterCloseIsNotCancelledByAnEarlierCall) {
  VMR_CANCEL_DESTROY();
  env.click(90, 110);
  pump(3);
  EXPECT_EQ(next(), (Seen{0, VMR_EV_DESTROY}));
}

// The field editor's cases, each typed into field 1 through the pump.
struct EditCase {
  const char* name;
  int width, mode, insert;
  const char* text;  // UTF-8
  const char* keys;  // UTF-8, converted to CP932 bytes
  std::string want;  // CP932
  int key, beeps;
};

// Names the case in test output (the default would print the struct's raw bytes).
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Editor : public PumpTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editor, TypesIntoTheField) {
  const EditCase& c = GetParam();
  open_dialog();
  field(1, 2, c.width, c.mode);
  VMR_SETWINDOWTEXT(1, sj(c.text));
  state().INSERT_MODE = static_cast<uint8_t>(c.insert);
  open_and_focus(1);
  env.keys_utf8(c.keys);
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, c.key}));
  EXPECT_EQ(state().CONTROL_TEXT[1], c.want);
  EXPECT_EQ(env.beeps, c.beeps);
  EXPECT_FALSE(env.key_pending());
}

const std::string KA_VOICED = "\xB6\xDE";

INSTANTIATE_TEST_SUITE_P(
    Cases, Editor,
    ::testing::Values(
        EditCase{"OverwriteOnTheLastByteEndsAsEnter", 5, 0, 0, "ABCDE", "\x1c\x1c\x1c\x1cx", "ABCDx", 13, 0},
        EditCase{"OneByteOverTwoByteClosesTheGap", 6, 0, 0, "あXY", "a\r", "aXY   ", 13, 0},
        EditCase{"InsertPushesTheLastByteOut", 5, 0, 1, "ABCDE", "\x1c\x1cx\r", "ABxCD", 13, 0},
        EditCase{"InsertOfATwoByteCharacter", 5, 0, 1, "ABC", "\x1cあ\r", sj("AあBC"), 13, 0},
        EditCase{"DeleteTakesBothBytes", 6, 0, 0, "あBC", "\x7f\r", "BC    ", 13, 0},
        EditCase{"BackSpaceBehindATwoByteCharacter", 6, 0, 0, "あBC", "\x1c\x08\r", "BC    ", 13, 0},
        EditCase{"BackSpaceAtTheFirstByteEnds", 4, 0, 0, "AB", "\x08", "AB  ", 8, 0},
        EditCase{"ArrowsStepOverATwoByteCharacter", 6, 0, 0, "あB", "\x1cx\x1d\x1dy\r", "yx    ", 13, 0},
        EditCase{"ArrowsBeepAtTheEnds", 2, 0, 0, "AB", "\x1d\x1c\x1c\r", "AB", 13, 2},
        EditCase{"InsertToggledByTheInsertKey", 4, 0, 0, "ABCD", "\x12x\r", "xABC", 13, 0},
        // Never half a character in the field.
        EditCase{"TwoByteOnTheLastByteIsRefused", 4, 0, 0, "AB", "\x1c\x1c\x1cあ\r", "AB  ", 13, 1},
        EditCase{"InsertDropsACharacterPushedHalfOut", 4, 0, 1, "ABあ", "x\r", "xAB ", 13, 0},
        EditCase{"OverwriteBlanksTheSecondByteItUncovers", 4, 0, 0, "AあB", "い\r", sj("い B"), 13, 0},
        EditCase{"ATextCutInsideACharacterIsMended", 3, 0, 0, "ABあ", "\r", "AB ", 13, 0},
        // Mode 7: full-width characters typed are stored half-width where they have a form.
        EditCase{"Mode7VoicedKatakana", 5, 7, 0, "", "ガ\r", KA_VOICED + "   ", 13, 0},
        EditCase{"Mode7KanjiStays", 5, 7, 0, "", "漢\r", sj("漢   "), 13, 0},
        EditCase{"Mode7LettersAndBlank", 4, 7, 0, "", "Ａ　ｂ\r", "A b ", 13, 0},
        EditCase{"Mode7VoicedKatakanaInTheLastCell", 3, 7, 0, "", "\x1c\x1cガ", "  \xB6", 13, 0},
        EditCase{"Mode99StoresTheTextItself", 6, 99, 0, "", "pw\r", "pw    ", 13, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpTest, APasswordShowsAsterisksAndClosesTheInputMethod) {
  open_dialog();
  field(1, 2, 6, 99);
  field(2, 4, 6, 7);
  open_and_focus(1);
  env.keys("p");
  env.keys_utf8("あ");
  env.keys("\t");
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, 9}));
  EXPECT_EQ(env.ime_mode(), plat::IME_OFF);
  // What the field shows is exactly the masked text.
  const std::vector<uint8_t> shown = env.surface().pixels();
  VMR_PRINT(15, 7, "***   ", 15, 0);
  EXPECT_EQ(env.surface().pixels(), shown);
  EXPECT_EQ(state().CONTROL_TEXT[1], "p" + sj("あ") + "   ");
  env.keys("\t");
  EXPECT_EQ(pump(2), (Trace{{2, VMR_EV_GOTFOCUS}, {2, VMR_EV_LOSTFOCUS, 9}}));
  EXPECT_EQ(env.ime_mode(), plat::IME_KATAKANA);
}

TEST_F(PumpTest, AFieldWithANumberPictureIsEditedOnItsDigits) {
  open_dialog();
  field(1, 2, 9);
  VMR_SETFIELDUSAGE(1, "#,###,###");
  open_and_focus(1);
  env.keys("1234567");
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, 13}));
  EXPECT_EQ(state().CONTROL_TEXT[1], "1234567");
}

TEST_F(PumpTest, InsertModeStaysOnInTheNextField) {
  open_dialog();
  field(1, 2, 4);
  field(2, 4, 4);
  VMR_SETWINDOWTEXT(2, "ABCD");
  open_and_focus(1);
  env.keys("\x12\t");
  pump(2);
  env.keys("x\t");
  pump(2);
  EXPECT_EQ(state().CONTROL_TEXT[2], "xABC");
  EXPECT_EQ(state().INSERT_MODE, 1);
}

// Typed letters on a button or a list never come back as the codes of F1 to F12 ("p" is 112,
// the second byte of "Ｆ" is 101); each is refused with a beep, a two-byte character once.
TEST_F(PumpTest, TypedCharactersOnControlsAreNeverFunctionKeys) {
  open_dialog();
  int16_t c = 5, r = 2;
  VMR_CREATE_BUTTON(1, c, r, 8, 15, 0, 108, "OK");
  c = 5, r = 4;
  VMR_CREATE_LISTBOX(2, c, r, 10, 3, 15, 0);
  VMR_ADDSTRING(2, "row");
  open_and_focus(1);
  env.keys("pe\t");
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 9}, {2, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(env.beeps, 2);
  env.keys_utf8("Ｆｐ");
  env.keys("\r");
  EXPECT_EQ(pump(2), (Trace{{2, VMR_EV_LOSTFOCUS, 13}, {1, VMR_EV_GOTFOCUS}}));
  EXPECT_EQ(env.beeps, 4);
  env.fkey(12);
  EXPECT_EQ(pump(2), (Trace{{1, VMR_EV_LOSTFOCUS, 112}, {1, VMR_EV_GOTFOCUS}}));
}

TEST_F(PumpTest, WithoutAControlToFocusOnlyTheMenuBarAnswers) {
  VMR_CREATE_MENU(0, "File");
  VMR_INSERT_MENU(0, 1, "Open");
  open_dialog();
  pump(2);
  env.keys("abc");
  env.at(env.ticks() + 10, [&] { env.click(cx(FIRST_MENU_ID), cy(FIRST_MENU_ID)); });
  EXPECT_EQ(next(), (Seen{0, VMR_EV_MENUBAR}));
  EXPECT_EQ(VMR_GETLASTMENUSTATE(), 0);
  EXPECT_FALSE(env.key_pending());
}

TEST_F(PumpTest, AProgramEventEndsTheStepSoTheCallerCanRunIt) {
  open_dialog();
  field(1, 2);
  open_and_focus(1);
  env.program_event({plat::ProgramEvent::Menu, "About"});
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, VMR_KEY_EVENT}));
  EXPECT_EQ(last_result, VMR_KEY_EVENT);
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, VMR_KEY_EVENT}));  // no focus event: no move
  ASSERT_TRUE(env.take_program_event().has_value());
}

// The window manager gives the maximised main window its last size while a field is being
// edited: the strip the larger size uncovers is painted from the levels (the main window's fill,
// the dialog where it reaches into it), once, and nothing else is touched: the field keeps what
// was typed, and the cursor still comes off.
TEST_F(PumpTest, AWindowGrownByTheWindowManagerIsPaintedWhereItGrew) {
  VMR_CREATEDIALOG(100, 30, 40, 8, 14, 0, 8, "wide");  // reaches past the first area's right edge
  field(1, 2);
  open_and_focus(1);
  env.keys("abc");
  env.at(env.ticks() + 5, [&] { env.window_manager_resize(1400, 800); });
  std::vector<uint8_t> grown;
  env.at(env.ticks() + 10, [&] {
    grown = env.surface().pixels();
    env.keys("\t");
  });
  EXPECT_EQ(next(), (Seen{1, VMR_EV_LOSTFOCUS, 9}));
  EXPECT_EQ(plat::trim(state().CONTROL_TEXT[1]), "abc");
  ASSERT_EQ(grown.size(), 1400u * 800u);
  auto pixel = [&](int x, int y) { return grown[static_cast<size_t>(y) * 1400 + x]; };
  EXPECT_EQ(pixel(1200, 100), 1) << "the main window's fill right of the first area";
  EXPECT_EQ(pixel(100, 780), 1) << "the main window's fill under the first area";
  const ObjectRecord& dialog = state().OBJECT_TABLE[0];
  EXPECT_EQ(pixel(dialog.X2 - 20, dialog.Y1 + 100), 14) << "the dialog's body where it reaches into the strip";
  // The field shows what was typed, and no cursor is left over: drawn again from its text, it
  // looks the same.
  const std::vector<uint8_t> now = env.surface().pixels();
  VMR_SETWINDOWTEXT(1, "abc");
  EXPECT_EQ(env.surface().pixels(), now);
  // A smaller size uncovers nothing: what stays is as it was.
  env.at(env.ticks() + 2, [&] { env.window_manager_resize(1400, 700); });
  env.at(env.ticks() + 5, [&] { env.keys("\t"); });
  pump_until(Seen{1, VMR_EV_LOSTFOCUS, 9});
  EXPECT_EQ(state().AREA_HEIGHT, 700);
  const std::vector<uint8_t> after = env.surface().pixels();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), now.begin()));
}

}  // namespace
}  // namespace vmrgui::testing

namespace vmrgui::testing {
namespace {

// The input handlers, the focus-mark wait and the pull-down take an object id or a menu number
// as every other procedure does: one outside the table is subscript error 9, before anything
// is read.
TEST_F(PumpTest, IdsOutsideTheTableAreError9) {
  open_dialog();
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"VMR_EXTINPUT 351", [] { VMR_EXTINPUT(351); }},
      {"VMR_EXTINPUT -1", [] { VMR_EXTINPUT(-1); }},
      {"VMR_LISTINPUT 400", [] { VMR_LISTINPUT(400); }},
      {"VMR_USERINPUT -5", [] { VMR_USERINPUT(-5); }},
      {"VMR_SHOW_MENU 8", [] { VMR_SHOW_MENU(8); }},
      {"VMR_SHOW_MENU -1", [] { VMR_SHOW_MENU(-1); }},
      {"VMR_GETEXTINKEY 400", [] { VMR_GETEXTINKEY(400); }},
      {"VMR_GETEXTINKEY -1", [] { VMR_GETEXTINKEY(-1); }},
  };
  for (const Case& c : cases) {
    int number = 0;
    try {
      c.call();
    } catch (const plat::RuntimeError& e) {
      number = e.number;
    }
    EXPECT_EQ(number, ERR_OUT_OF_TABLE) << c.name;
  }
}

}  // namespace
}  // namespace vmrgui::testing
