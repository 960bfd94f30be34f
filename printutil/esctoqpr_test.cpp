/*
 * Checks the command-text converter end to end. Each case writes a source text and converts it
 * into a temporary target. It then compares the bytes after the ten-byte header, and the message
 * boxes the scripted platform recorded. The cases cover how keywords and operands become bytes and
 * how fields read as numbers. They also cover which lines are markers, comments or line ends, and
 * which failures stop the conversion while keeping the commands already written.
 */
#include "printutil/esctoqpr.h"

#include <cmath>
#include <vector>

#include "printutil/seqreader.h"
#include "printutil/test_fixture.h"
#include "printutil/texts.h"

namespace vmrpr::testing {
namespace {

class Converter : public VmrprTest {
 protected:
  // Converts a text and gives what follows the header in the target.
  std::string convert(const std::string& text, bool* ok = nullptr) {
    std::string src = file("SRC.TXT", text);
    std::string target = temp(CONVERTED_FILE);
    // Boxes are cleared before every conversion, so each case sees only the boxes its own text
    // raised.
    env.boxes.clear();
    bool r = CONVERTESCTOQPR(src, target);
    if (ok) *ok = r;
    std::string out = read(target);
    EXPECT_EQ(out.substr(0, 10), HEADER());
    // A target shorter than the header is returned whole, so a missing header fails the check
    // above and the caller's comparison instead of throwing from substr.
    return out.size() >= 10 ? out.substr(10) : out;
  }
  // Prefixes the marker line, so a case holds exactly one command line ended by CR LF.
  std::string line(const std::string& l) { return convert("QPR EXTENDSEQUENCECOMMAND\r\n" + l + "\r\n"); }
};

TEST_F(Converter, CommandLinesToBytes) {
  const std::string sjis = u8("精算");
  struct Case {
    std::string line;
    std::string bytes;
  };
  // Numbers become 16-bit big-endian values rounded half away from zero: -2.5 gives FF FD (-3),
  // 2.5 gives 00 03, and 648 432 gives 02 88 01 B0. Missing operands are 0 (LOCATE 100) and extra
  // ones are dropped (LOCATE 1, 2, 3). Empty fields, even a quoted "", are skipped. Keywords match
  // in any case, and quotes join text within a field (x"y z"w is xy zw). The two-character sjis
  // text counts as 4 bytes.
  const std::vector<Case> cases = {
      {"LOCATE 100,200", B({0, 0x22, 0, 0x64, 0, 0xC8})},
      {"locate 100 200", B({0, 0x22, 0, 0x64, 0, 0xC8})},
      {"LOCATE ,100,,200,", B({0, 0x22, 0, 0x64, 0, 0xC8})},
      {"LOCATE 100 , 200", B({0, 0x22, 0, 0x64, 0, 0xC8})},
      {"LOCATE 100", B({0, 0x22, 0, 0x64, 0, 0})},
      {"LOCATE 1, 2, 3", B({0, 0x22, 0, 1, 0, 2})},
      {"LOCATE -1, 2.5", B({0, 0x22, 0xFF, 0xFF, 0, 3})},
      {"LOCATE -2.5, -.5", B({0, 0x22, 0xFF, 0xFD, 0xFF, 0xFF})},
      {"LOCATE &h7FFF, &o17", B({0, 0x22, 0x7F, 0xFF, 0, 0x0F})},
      {"LOCATE x1, .5", B({0, 0x22, 0, 0, 0, 1})},
      {"LOCATE 12abc 1e2", B({0, 0x22, 0, 12, 0, 100})},
      {"LOCATE 1.5D1% +.5#", B({0, 0x22, 0, 15, 0, 1})},
      {"LOCATE -32768 32767", B({0, 0x22, 0x80, 0, 0x7F, 0xFF})},
      {"RGB &HFF, 0, 128", B({0, 0x28, 0xFF, 0, 0x80})},
      {"FONTSIZE 255", B({0, 0x29, 0xFF})},
      {"PUTSTR abc", B({0, 0x23, 0, 3, 'a', 'b', 'c'})},
      {"PUTSTR", B({0, 0x23, 0, 0})},
      {"PUTSTR " + sjis, B({0, 0x23, 0, 4}) + sjis},
      {"PUTSTR \"a b,c\"", B({0, 0x23, 0, 5}) + "a b,c"},
      {"PUTSTR \"a\"\"b\"", B({0, 0x23, 0, 3}) + "a\"b"},
      {"PUTSTR x\"y z\"w", B({0, 0x23, 0, 5}) + "xy zw"},
      {"\"PUTSTR\" q", B({0, 0x23, 0, 1, 'q'})},
      {"PAGESTART 'start of page", B({0, 0x21})},
      {",PAGESTART", ""},
      {"", ""},
      {"   ,, ", ""},
      {"DRAWBITMAP 1 2 \"\" 3 f.bmp", B({0, 0x34, 0, 1, 0, 2, 0, 3, 0, 5}) + "f.bmp"},
      {"PUTBITMAP 1 2 3", B({0, 0x34, 0, 1, 0, 2, 0, 3, 0, 0})},
      {"PUTSTRETCHBITMAP 1 2 3 4 b", B({0, 0x35, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 'b'})},
      {"CIRCLE 1 2 3 4 5 6", B({0, 0x32, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6})},
      {"DocumentName d", B({0, 0x11, 0, 1, 'd'})},
      {"SETPRINTERPORTNUMBER 99", B({0, 0x12, 0, 99})},
      {"PRINTERPAPERSIZE 2", B({0, 0x13, 0, 2})},
      {"SETPAPERTYPE 1", B({0, 0x14, 0, 1})},
      {"WIDTH 81 27", B({0, 0x15, 0, 81, 0, 27})},
      {"VIRTIALDOTSIZE 648 432", B({0, 0x16, 0x02, 0x88, 0x01, 0xB0})},
      {"SETPAPERMERGINE 10 10 15 15", B({0, 0x17, 0, 10, 0, 10, 0, 15, 0, 15})},
      {"PAGEEND", B({0, 0x2E})},
      {"PUTSTRRATE r", B({0, 0x24, 0, 1, 'r'})},
      {"PUTSTRMATRIX m", B({0, 0x25, 0, 1, 'm'})},
      {"EXTLOCATE 120 40", B({0, 0x27, 0, 120, 0, 40})},
      {"SETFONTNAME F", B({0, 0x2A, 0, 1, 'F'})},
      {"FONTSTYLE 9", B({0, 0x2B, 9})},
      {"LINE 1 2 3 4", B({0, 0x31, 0, 1, 0, 2, 0, 3, 0, 4})},
      {"SETLINESTYLE 2", B({0, 0x38, 2})},
      {"DRAWSTYLE 3", B({0, 0x39, 3})},
      {"SETDRAWWIDTH 4", B({0, 0x3A, 4})},
      {"FILLSTYLE 5", B({0, 0x3B, 5})},
      {"setvirtialdpi 1", B({0, 0x61, 1})},
      {"COPYRIGHTBMP c", B({0, 0x68, 0, 1, 'c'})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line(c.line), c.bytes) << c.line;
    // Every listed line must convert without raising any box.
    EXPECT_TRUE(env.boxes.empty()) << c.line;
  }
}

TEST_F(Converter, NumbersOfFields) {
  struct Case {
    const char* field;
    double value;
  };
  // Reading stops at the first character that cannot continue a number, so "12abc" is 12, "1 2" is
  // 1 and "3E" is 3. A sign or point without a digit after it gives 0. D works like E. Hex and
  // octal need a valid digit right after the prefix ("&o8" and "&H" give 0). &HFFFF reads unsigned
  // as 65535, and an exponent past the double range gives HUGE_VAL.
  const std::vector<Case> cases = {
      {"", 0},        {"   ", 0},      {"  42", 42},     {"12abc", 12},  {"1 2", 1},
      {"-.5", -0.5},  {"+.5", 0.5},    {".5", 0.5},      {"+x", 0},      {"- 5", 0},
      {".x", 0},      {"x1", 0},       {"1.5e1", 15},    {"1.5D+1", 15}, {"25E-1", 2.5},
      {"3E", 3},      {"7%", 7},       {"&HFFFF", 65535}, {"&hff", 255}, {"&O17", 15},
      {"&o8", 0},     {"&H", 0},       {"&X12", 0},      {"&", 0},       {"1E400", HUGE_VAL},
  };
  for (const Case& c : cases) EXPECT_EQ(command_number(c.field), c.value) << c.field;
}

TEST_F(Converter, MarkerCommentAndLineEndRules) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
    std::vector<std::string> boxes;  // texts of the boxes shown
  };
  const std::string unknown = text::ESC_UNKNOWN_KEYWORD() + "\r";
  // The marker line is skipped in any case and at any position, but only from the first column:
  // with a blank before it, QPR is read as an unknown keyword. A quote mark starts a comment even
  // after a full-width blank, yet that blank does not separate fields. Only CR ends a line. NUL
  // bytes vanish, and 1Ah is ignored only as the last byte. Box texts are the message, CR and the
  // keyword as written.
  const std::vector<Case> cases = {
      {"marker anywhere", "qpr extendsequencecommand\r\nPAGESTART\r\nQPR EXTENDSEQUENCECOMMAND\r\n",
       B({0, 0x21}), {}},
      {"marker with leading blank", " QPR EXTENDSEQUENCECOMMAND\r\n", "", {unknown + "QPR"}},
      {"comments", "'x\r\n  'PAGESTART\r\n" + u8("　") + "'y\r\nPAGEEND ' z\r\n", B({0, 0x2E}), {}},
      {"CR alone ends a line", "PAGESTART\rPAGEEND", B({0, 0x21, 0, 0x2E}), {}},
      {"LF alone stays in the line", "PAGESTART\nPAGEEND\r\n", "",
       {unknown + "PAGESTART\nPAGEEND"}},
      {"NUL dropped", std::string("PAGE\0START\r\n", 12), B({0, 0x21}), {}},
      {"final 1Ah is the end", "PAGESTART\r\n\x1A", B({0, 0x21}), {}},
      {"1Ah elsewhere is text", "PAGE\x1ASTART\r\nPAGEEND", B({0, 0x2E}),
       {unknown + "PAGE\x1ASTART"}},
      {"full-width blank is no separator", "PUTSTR" + u8("　") + "abc", "",
       {unknown + "PUTSTR" + u8("　") + "abc"}},
      {"unknown keyword as written", "Bogus 1\r\nPAGEEND", B({0, 0x2E}), {unknown + "Bogus"}},
      {"unclosed quote still converted", "PUTSTR \"abc", B({0, 0x23, 0, 3, 'a', 'b', 'c'}),
       {text::ESC_UNCLOSED_QUOTE() + "\rPUTSTR"}},
      {"unclosed quote without keyword", "\"", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.text), c.bytes) << c.name;
    ASSERT_EQ(env.boxes.size(), c.boxes.size()) << c.name;
    // Each box carries the converter's caption and the stop icon, in the order the boxes were
    // raised.
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(env.boxes[i].text, c.boxes[i]) << c.name;
      EXPECT_EQ(env.boxes[i].caption, "Extend Sequence Command Convert") << c.name;
      EXPECT_EQ(env.boxes[i].icon, plat::Icon::Stop) << c.name;
    }
  }
}

// A failure ends the conversion: the commands before the failing line stay, its own does not.
TEST_F(Converter, FailuresEndTheConversion) {
  std::string fifty_one;
  // The keyword plus fifty " 1" fields makes 51, the most a line may hold; the case that appends
  // one more makes 52.
  for (int i = 0; i < 50; ++i) fifty_one += " 1";
  struct Case {
    const char* name;
    std::string line;
  };
  // Integers must round into -32768 to 32767 (-32768.5 rounds to -32769 and &HFFFF reads as
  // 65535). Bytes must fall in 0 to 255. "PUTSTR " plus 32,767 bytes runs past the longest line.
  const std::vector<Case> cases = {
      {"integer above 32767", "LOCATE 32768, 0"},
      {"integer below -32768", "LOCATE -32768.5, 0"},
      {"hex integer above 7FFF", "LOCATE &HFFFF, 0"},
      {"byte below 0", "RGB 255, 0, -1"},
      {"byte above 255", "FONTSIZE 256"},
      {"huge exponent", "LOCATE 1E400"},
      {"52 fields", "LOCATE" + fifty_one + " 1"},
      {"line too long", "PUTSTR " + std::string(32767, 'a')},
  };
  for (const Case& c : cases) {
    bool ok = true;
    // The PAGESTART before the bad line stays, and the PAGEEND after it is never reached, so only
    // 00 21 follows the header.
    EXPECT_EQ(convert("PAGESTART\r\n" + c.line + "\r\nPAGEEND\r\n", &ok), B({0, 0x21})) << c.name;
    EXPECT_FALSE(ok) << c.name;
    ASSERT_EQ(env.boxes.size(), 1u) << c.name;
    EXPECT_EQ(env.boxes[0].text, text::ESC_READ_FAILED()) << c.name;
    // A failure raises a single read-failure box under the VMRPR caption, not the converter's own
    // caption.
    EXPECT_EQ(env.boxes[0].caption, "VMRPR") << c.name;
  }
  // 51 fields and a line of 32,767 bytes are still whole lines.
  bool ok = false;
  EXPECT_EQ(convert("LOCATE" + fifty_one, &ok), B({0, 0x22, 0, 1, 0, 1}));
  EXPECT_TRUE(ok);
  std::string longest = "PUTSTR " + std::string(32760, 'a');
  // "PUTSTR " plus 32,760 bytes is exactly 32,767 bytes. Its output is the 2-byte code, the 2-byte
  // count and the text: 4 + 32,760 bytes.
  EXPECT_EQ(convert(longest, &ok).size(), 4u + 32760);
  EXPECT_TRUE(ok);
}

TEST_F(Converter, UnreadableSourceLeavesTheOlderTarget) {
  std::string target = temp(CONVERTED_FILE);
  ASSERT_EQ(plat::write_whole_file(target, "older"), 0);
  // An unopenable source gives false and one read-failure box, and the target keeps its earlier
  // content.
  EXPECT_FALSE(CONVERTESCTOQPR("NOSUCH.TXT", target));
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::ESC_READ_FAILED());
  EXPECT_EQ(read(target), "older");
}

TEST_F(Converter, TargetIsReplacedAndNeverEndsWithEndDocument) {
  std::string target = temp(CONVERTED_FILE);
  ASSERT_EQ(plat::write_whole_file(target, std::string(100, 'z')), 0);
  // A text of only comments and blank lines still replaces the 100-byte target, leaving exactly
  // the header with nothing after it.
  EXPECT_EQ(convert("QPR EXTENDSEQUENCECOMMAND\r\n' only comments\r\n\r\n"), "");
  EXPECT_EQ(read(target), HEADER());
}

}  // namespace
}  // namespace vmrpr::testing
