#include <string>

#include "platform/cp932.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {
namespace {

using Settings = GuiTest;

const char* const SAMPLE =
    "[FONT]\r\n"
    "  fontsize =  4  \r\n"
    "[system]\r\n"
    "BMPREDRAW=1\r\n"
    "[SYSTEM]\r\n"
    "EMPTY=\r\n"
    "EQUALS = a=b = c\r\n"
    ";COMMENT=x\r\n"
    "not a key line\r\n"
    "[APPLICATION]\r\n"
    "\x81\x40KEY\x81\x40=\x81\x40value\x81\x40\r\n"
    "[SYSTEM]\r\n"
    "LATER=2\r\n";

TEST_F(Settings, SectionAndKeyMatchingAndTrimming) {
  write_ini(SAMPLE);
  struct Case { const char* section; const char* key; const char* value; } cases[] = {
      {"FONT", "FONTSIZE", "4"},          // key in lower case, blanks around "="
      {" font ", "FontSize", "4"},        // the request is trimmed and upper-cased
      {"SYSTEM", "BMPREDRAW", ""},        // "[system]" in lower case is not the section
      {"SYSTEM", "EMPTY", ""},
      {"SYSTEM", "EQUALS", "a=b = c"},    // the value runs from the first "="
      {"SYSTEM", ";comment", "x"},        // no comment syntax
      {"SYSTEM", "LATER", ""},            // only the first section of a name is searched
      {"APPLICATION", "KEY", "value"},    // full-width blanks are trimmed too
      {"FONT", "BMPREDRAW", ""},          // a key of the next section is not found
      {"MISSING", "FONTSIZE", ""},
      {"FONT", "MISSING", ""},
  };
  for (auto c : cases)
    EXPECT_EQ(GETINI("VMRGUI.INI", c.section, c.key), c.value) << c.section << " " << c.key;
}

TEST_F(Settings, SettingsFolderBeforeWorkingFolderAndMissingFile) {
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "");
  write_ini("[FONT]\r\nFONTSIZE=2\r\n", /*in_etc=*/false);
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "2");
  write_ini("[FONT]\r\nFONTSIZE=5\r\n", /*in_etc=*/true);
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "5");
  EXPECT_EQ(GETINI("OTHER.INI", "FONT", "FONTSIZE"), "");
}

TEST_F(Settings, LoneBracketEndsTheLookup) {
  write_ini("[\r\n[FONT]\r\nFONTSIZE=3\r\n");
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "");
  write_ini("[FONT]\r\n[\r\nFONTSIZE=3\r\n");
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "");
}

TEST_F(Settings, ValuesInCp932OrUtf8AndLinuxLineEnds) {
  const std::string key = plat::from_utf8("精算書印刷");
  const std::string a4 = plat::from_utf8("Ａ４横");
  // CP932 bytes with CR LF, as settings files usually come.
  write_ini("[APPLICATION]\r\n" + key + "=" + a4 + "\r\n");
  EXPECT_EQ(GETINI("VMRGUI.INI", "APPLICATION", key), a4);
  // The same file saved by a Linux editor: UTF-8 and LF.
  write_ini("[APPLICATION]\n精算書印刷 = Ａ４横\n[FONT]\nFONTSIZE=1\n");
  EXPECT_EQ(GETINI("VMRGUI.INI", "APPLICATION", key), a4);
  EXPECT_EQ(GETINI("VMRGUI.INI", "FONT", "FONTSIZE"), "1");
}

}  // namespace
}  // namespace vmrgui::testing
