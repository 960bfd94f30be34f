// The field editor on its own: the cases where a two-byte character meets the end of the
// field or another two-byte character, the half-width forms of mode 7 when inserting, and what a
// number field takes of what the keyboard or the input method gives it.
#include <string>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/scripted.h"
#include "vmrgui/input/keys.h"
#include "vmrgui/input/state.h"

namespace {

std::string sj(const char* utf8) { return plat::from_utf8(utf8); }

struct Case {
  const char* name;
  int width, mode, insert;
  bool number;       // a number field (the pump's fields with a display mask)
  const char* text;  // UTF-8
  const char* keys;  // UTF-8
  std::string want;  // CP932
  int key, beeps;
};

class FieldEditor : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    vmrgui::reset_state();
    vmrgui::state().CELL_WIDTH = 8;
    vmrgui::state().CELL_HEIGHT = 20;
    plat::set_env(&env);
  }
  void TearDown() override { plat::set_env(nullptr); }
  plat::ScriptedEnv env{400, 200};
};

TEST_P(FieldEditor, Edits) {
  const Case& c = GetParam();
  vmrgui::state().INSERT_MODE = static_cast<uint8_t>(c.insert);
  std::string text = sj(c.text);
  env.keys_utf8(c.keys);
  EXPECT_EQ(VMR_LINEINPUT(2, 2, text, static_cast<int16_t>(c.width), 15, 0,
                          static_cast<int16_t>(c.mode), c.number),
            c.key);
  EXPECT_EQ(text, c.want);
  EXPECT_EQ(env.beeps, c.beeps);
  EXPECT_FALSE(env.key_pending());
}

const std::string KA = "\xB6", DAKU = "\xDE";

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEditor,
    ::testing::Values(
        // The character pushed half out goes as a whole.
        Case{"InsertTwoBytePushesTwoByteOut", 4, 0, 1, false, "ABあ", "い\r", sj("いAB"), 13, 0},
        // The voicing mark is inserted behind its katakana, or given way to as a typed byte.
        Case{"Mode7Insert", 5, 7, 1, false, "ABC", "ガ\r", KA + DAKU + "ABC", 13, 0},
        Case{"Mode7OverTwoByte", 6, 7, 0, false, "あいう", "ガ\r", KA + DAKU + sj("う") + "  ", 13, 0},
        Case{"OneByteOverLastTwoByte", 4, 0, 0, false, "ABあ", "\x1c\x1cx\r", "ABx ", 13, 0},
        Case{"Mode7InsertLastCell", 3, 7, 1, false, "AB", "\x1c\x1cガ", "AB" + KA, 13, 0},
        // A number field takes full-width digits, signs and the point as the half-width ones they
        // are, typed one by one or committed by the input method as one string; the marks kana
        // input gives for the minus and point keys count as those.
        Case{"NumberFullWidthDigits", 7, 2, 0, true, "", "８００\r", "800    ", 13, 0},
        Case{"NumberFullWidthSignAndPoint", 5, 2, 0, true, "", "－１．５\r", "-1.5 ", 13, 0},
        Case{"NumberKanaMinusAndPoint", 5, 2, 0, true, "", "ー３。５\r", "-3.5 ", 13, 0},
        Case{"NumberHalfWidthKanaMarks", 6, 2, 0, true, "", "ｰ2｡5+\r", "-2.5+ ", 13, 0},
        // Whatever is no part of a number is refused with a beep as it comes and changes nothing:
        // kana, letters, kanji, voiced katakana, and separators, which the mask draws itself.
        Case{"NumberRefusesWhatIsNoNumber", 7, 2, 0, true, "12", "アｱaＡ百ガ，,８\r", "82     ", 13, 8},
        Case{"NumberFillsItsLastCell", 4, 2, 0, true, "", "１２３４", "1234", 13, 0},
        Case{"NumberInsert", 7, 2, 1, true, "800", "１\r", "1800   ", 13, 0},
        // A field without a mask in the same mode keeps full-width characters as typed.
        Case{"Mode2TextAsTyped", 6, 2, 0, false, "", "８０\r", sj("８０") + "  ", 13, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
