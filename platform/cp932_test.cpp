#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

const std::string kNihon = "\x93\xFA\x96\x7B";   // 日本
const std::string kSo = "\x83\x5C";               // ソ: second byte is "\"
const std::string kFullBlank = "\x81\x40";        // full-width blank
const std::string kWave = "\x81\x60";             // ～ (CP932 maps it to U+FF5E)

TEST(Cp932, ConvertsBothWaysIncludingCp932OnlyCharacters) {
  struct Case { std::string cp932; std::string utf8; };
  const Case cases[] = {
      {"ABC", "ABC"},
      {kNihon, "日本"},
      {kWave, "～"},
      {"\x87\x40", "①"},
      {"\xB1\xB2", "ｱｲ"},  // half-width katakana are one byte each
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_utf8(c.cp932), c.utf8);
    bool lossless = false;
    EXPECT_EQ(from_utf8(c.utf8, &lossless), c.cp932);
    EXPECT_TRUE(lossless);
  }
}

TEST(Cp932, CharactersWithoutACp932FormAreDroppedAndReported) {
  bool lossless = true;
  EXPECT_EQ(from_utf8("a😀b", &lossless), "ab");
  EXPECT_FALSE(lossless);
  EXPECT_EQ(to_utf8("A\x81"), "A\xEF\xBF\xBD");  // a lone lead byte at the end
}

// A lead byte whose next byte cannot be a second byte (below 40h, 7Fh, above FCh) is a bad
// character of its own: the next byte is still read, so a field cut inside a two-byte
// character loses no line end, blank or digit after it.
TEST(Cp932, ALeadByteWithoutASecondByteTakesOnlyItself) {
  const std::string bad = "\xEF\xBF\xBD";
  struct Case { std::string cp932, utf8; };
  const Case cases[] = {
      {"\x81\r\n", bad + "\r\n"},
      {"A\x93 B", "A" + bad + " B"},
      {"\x96" "1", bad + "1"},
      {"\x81\x7F", bad + "\x7F"},
      {"\xE0\xFD", bad + bad},
      {"\x80\xA0", bad + bad},        // never lead bytes
      {"\x81\x40", "\xE3\x80\x80"},  // a full-width blank stays one character
  };
  for (const Case& c : cases) EXPECT_EQ(to_utf8(c.cp932), c.utf8) << c.utf8;
}

TEST(Cp932, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(is_lead_byte(static_cast<uint8_t>(b)), lead) << b;
  }
}

TEST(Cp932, PadAndCut) {
  EXPECT_EQ(pad_bytes("AB", 4), "AB  ");
  EXPECT_EQ(pad_bytes("ABCDE", 3), "ABC");
  EXPECT_EQ(pad_bytes(kNihon, 3), kNihon.substr(0, 3));  // by bytes, as record fields are
  EXPECT_EQ(cut_at_char("A" + kNihon, 4), "A" + kNihon.substr(0, 2));
  EXPECT_EQ(cut_at_char("A" + kNihon, 5), "A" + kNihon);
  EXPECT_EQ(cut_at_char("AB\x93", 10), "AB");  // a lone lead byte is no character
  EXPECT_EQ(pad_at_char("A" + kNihon, 4), "A" + kNihon.substr(0, 2) + " ");
  EXPECT_EQ(whole_char_length("A" + kNihon.substr(0, 3)), 3u);
}

TEST(Cp932, TrimsHalfAndFullWidthBlanksByCharacter) {
  struct Case { std::string in, both, left, right; };
  const Case cases[] = {
      {"  A  ", "A", "A  ", "  A"},
      {kFullBlank + "A" + kFullBlank + " ", "A", "A" + kFullBlank + " ", kFullBlank + "A"},
      {"", "", "", ""},
      {kFullBlank + " ", "", "", ""},
      // 0x81 0x81 0x40: a two-byte character (0x81 0x81) followed by "@", no full-width blank.
      {"\x81\x81\x40", "\x81\x81\x40", "\x81\x81\x40", "\x81\x81\x40"},
      {"A\x81\x81@ ", "A\x81\x81@", "A\x81\x81@ ", "A\x81\x81@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.both);
    EXPECT_EQ(trim_left(c.in), c.left);
    EXPECT_EQ(trim_right(c.in), c.right);
  }
}

TEST(Cp932, BackslashSearchNeverStopsOnASecondByte) {
  std::string p = "C:" + kSo + "\\dir" + kSo + "\\file";
  // The "\" inside ソ (0x83 0x5C) is skipped.
  EXPECT_EQ(find_char(p, '\\'), 4u);
  EXPECT_EQ(find_char(p, '\\', 5), 10u);
  EXPECT_EQ(rfind_char(p, '\\'), 10u);
  EXPECT_EQ(find_char(kSo, '\\'), std::string::npos);
  EXPECT_EQ(rfind_char(kSo + kSo, '\\'), std::string::npos);
}

TEST(Cp932, UpperCaseLeavesTwoByteCharactersWhole) {
  // 0x82 0x61 is a full-width letter whose second byte is "a".
  EXPECT_EQ(upper_ascii("ab\x82\x61z"), "AB\x82\x61Z");
}

TEST(Cp932, RecognisesUtf8) {
  EXPECT_TRUE(looks_like_utf8("日本"));
  EXPECT_FALSE(looks_like_utf8("ascii only"));
  EXPECT_FALSE(looks_like_utf8(kNihon));
}

TEST(Cp932, FullWidthFormsOfHalfWidthCharacters) {
  struct Case { std::string in, out; };
  const auto u = [](const char* utf8) { return from_utf8(utf8); };
  const Case cases[] = {
      {u("A4横"), u("Ａ４横")},
      {u("b5 縦"), u("ｂ５　縦")},
      {u("!#$%&()*+,-./:;<=>?@[]^_{|}"), u("！＃＄％＆（）＊＋，－．／：；＜＝＞？＠［］＾＿｛｜｝")},
      {"\\'\"`~", u("￥’”‘￣")},
      // Voiced marks join the katakana before them where a voiced form exists.
      {u("ｶﾞｷﾟﾊﾟｳﾞﾃﾞｨ"), u("ガキ゜パヴディ")},
      {u("ｱﾞﾞ｡｢｣､･ｦｰﾝﾟ"), u("ア゛゛。「」、・ヲーン゜")},
      // A second byte that looks like a sign is part of its two-byte character.
      {kSo + "\\", kSo + u("￥")},
      {kNihon, kNihon},
      // Control bytes and bytes that are no character stay; a lone lead byte at the end too.
      {"\r\n\t\x7F\x80\xA0\xFD", "\r\n\t\x7F\x80\xA0\xFD"},
      {"x\x81", u("ｘ") + "\x81"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(to_full_width(c.in), c.out) << to_utf8(c.in);
}

}  // namespace
}  // namespace plat
