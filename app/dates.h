// The dates every screen family shows alike: today's date as a date field holds it, and the
// calendar button beside a date field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Today's local date as YYYY/MM/DD.
std::string TODAY_TEXT();

// The calendar button: the Japanese-era calendar centred on the main window, titled `title`,
// opening at the date of date_field when it holds a valid one; a chosen date replaces the
// field's text, a cancel (or no calendar program, which the calendar library tells) leaves it.
void PICK_DATE(int16_t date_field, std::string_view title);

}  // namespace app
