// The masked form in which password fields show their text; the property procedures use it
// now and the field editor uses it while a password is typed.
#pragma once

#include <string>
#include <string_view>

// A copy of text with every byte but the half-width blank replaced by "*" (a two-byte
// character gives "**"); blanks, those that pad a field included, stay blank.
std::string VMR_MAKEPASSWORD(std::string_view text);
