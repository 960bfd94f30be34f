// CP932 text helpers: Shift-JIS with the vendor characters (～ is FF5E, ① exists), the encoding
// of every text the system stores.
//
// Inside Varnel every text is CP932 bytes in a std::string: fixed-width fields are padded with
// half-width blanks and cut by bytes; a byte 0x81-0x9F or 0xE0-0xFC starts a two-byte character.
// Conversion to and from Unicode happens only at the edges (drawing, typed text, file names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// True for a byte that starts a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
bool is_lead_byte(uint8_t b);

// CP932 -> UTF-8. Bytes that do not form a CP932 character become U+FFFD.
std::string to_utf8(std::string_view cp932);

// UTF-8 -> CP932. Characters without a CP932 form are dropped; *lossless (when given) tells
// whether every character made it. Invalid UTF-8 bytes are dropped as well.
std::string from_utf8(std::string_view utf8, bool* lossless = nullptr);

// True when the text is valid UTF-8 and holds at least one byte above 0x7F.
bool looks_like_utf8(std::string_view bytes);
// The length of the valid UTF-8 character that starts at byte `at` of `s` (1 to 4), 0 when none
// starts there.
size_t utf8_char_length(std::string_view s, size_t at);

// The text padded with half-width blanks, or cut, to exactly n bytes (cut by bytes: a
// two-byte character may lose its second byte, as fixed-width record fields do).
std::string pad_bytes(std::string_view text, size_t n);

// The longest prefix of at most n bytes that does not end inside a two-byte character.
std::string cut_at_char(std::string_view text, size_t n);

// As pad_bytes, but a two-byte character that would be split is replaced by a blank.
std::string pad_at_char(std::string_view text, size_t n);

// Trimming of half-width blanks (0x20) and full-width blanks (0x81 0x40), walking by
// character, so the second byte 0x81 of a two-byte character followed by "@" is no blank.
std::string trim(std::string_view text);
std::string trim_left(std::string_view text);
std::string trim_right(std::string_view text);

// Position of the first / last byte c (an ASCII byte such as '\\') that stands on its own,
// never the second byte of a two-byte character; npos when there is none.
size_t find_char(std::string_view text, char c, size_t from = 0);
size_t rfind_char(std::string_view text, char c);

// Number of leading bytes of text that form whole characters: text.size(), or one less when
// the last byte is a lone lead byte.
size_t whole_char_length(std::string_view text);

// ASCII upper case (a-z only; two-byte characters are left whole).
std::string upper_ascii(std::string_view text);

// The full-width characters that have a half-width form, each with it, as pairs (full-width,
// half-width) of CP932 text: the blank, letters, digits and signs (\ ' " ` ~ twice: the JIS forms
// ￥ ’ ” ‘ ￣ first, then ＼ ＇ ＂ ｀ ～), the katakana and punctuation A1h to DFh, and the voiced
// and semi-voiced katakana with the two half-width characters they are made of (ガ, ｶﾞ). The one
// table both directions are made from: to_full_width, and the field editor's half-width forms.
const std::vector<std::pair<std::string, std::string>>& width_pairs();

// The full-width form of every half-width character: the blank, letters, digits and signs
// (with the JIS forms ￥ ’ ” ‘ ￣ for \ ' " ` ~) and the katakana A1h to DFh, a katakana
// followed by ﾞ or ﾟ becoming its voiced form where one exists (ｶﾞ -> ガ). Two-byte
// characters, control bytes and bytes that are no character stay as they are.
std::string to_full_width(std::string_view text);

}  // namespace plat
