// The field editor on its own: the cases where a two-byte character meets the end of the
// field or another two-byte character, and the half-width forms of mode 7 when inserting.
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
                          static_cast<int16_t>(c.mode)),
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
        Case{"InsertTwoBytePushesTwoByteOut", 4, 0, 1, "ABあ", "い\r", sj("いAB"), 13, 0},
        // The voicing mark is inserted behind its katakana, or given way to as a typed byte.
        Case{"Mode7Insert", 5, 7, 1, "ABC", "ガ\r", KA + DAKU + "ABC", 13, 0},
        Case{"Mode7OverTwoByte", 6, 7, 0, "あいう", "ガ\r", KA + DAKU + sj("う") + "  ", 13, 0},
        Case{"OneByteOverLastTwoByte", 4, 0, 0, "ABあ", "\x1c\x1cx\r", "ABx ", 13, 0},
        Case{"Mode7InsertLastCell", 3, 7, 1, "AB", "\x1c\x1cガ", "AB" + KA, 13, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
