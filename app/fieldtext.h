// Values of screen fields: trimmed text, numbers read from typed text, and numbers as text.
// Field and key texts of records are made by key_text (app/records.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace app {

using plat::trim;

// The number at the start of a typed text, as the screens read amounts and hours: blanks
// (half-width) anywhere are passed over, then an optional sign, digits and at most one point;
// reading stops at the first other character. 0 when no digit comes first.
double VAL(std::string_view text);

// True when VAL reads the whole of a typed text: half-width blanks, an optional sign, digits
// with at most one point (a digit at least), blanks; or blanks only, an empty field that reads as
// 0. A text VAL reads only in part ("1-2", "1 2", "1.2.3", "-", "８００", "ア") is not, and
// neither is one whose number the display mask would read otherwise ("- 5").
bool is_number_text(std::string_view text);

// VAL of a typed text rounded to the nearest whole number, halves away from zero, as the screens
// store amounts and counts typed into number fields. A value beyond the 32-bit range gives the
// range's end (a field cannot hold such a value; the limit only keeps the conversion defined).
int32_t whole_number(std::string_view text);

// The decimal digits of a whole number, "-" before a negative one, no blank.
std::string decimal_text(int64_t v);

// VAL of a typed text as a single-precision number, as the screens store hours. A value beyond
// the single-precision range gives the range's end (the limit only keeps the conversion defined).
float single_number(std::string_view text);

// The decimal text of a single-precision number: the fewest digits that read back as the same
// value, without exponent, "-" before a negative one, no blank ("7.5", "0", "0.25"); "0" for a
// value that is not finite.
std::string single_text(float v);

}  // namespace app
