// Conversions between YYYY/MM/DD, the number YYYYMMDD and the Japanese-era text, and the date
// rule they share with the calendar request. They keep no state and touch no file.
#include <array>
#include <cstdio>

#include "platform/cp932.h"
#include "vmrcal/vmrcal.h"

namespace {

// The eras with their first days; 平成 ends 2019-04-30, the day before 令和 begins.
constexpr std::array<CALENDAR_ERA, CALENDAR_ERA_COUNT> kEras = {{
    {"明治", 1868, 1, 1, 1867, 45},
    {"大正", 1912, 7, 30, 1911, 15},
    {"昭和", 1926, 12, 25, 1925, 64},
    {"平成", 1989, 1, 8, 1988, 31},
    {"令和", 2019, 5, 1, 2018, CALENDAR_LAST_YEAR - 2018},
}};

// Converted once, at first use, from UTF-8 into the code page of the wareki text, where each mark
// is two bytes, as the fixed offsets of QCLND_CONVFROMWAREKI assume.
const std::string& text_nen() { static const std::string s = plat::from_utf8("年"); return s; }
const std::string& text_gatsu() { static const std::string s = plat::from_utf8("月"); return s; }
const std::string& text_nichi() { static const std::string s = plat::from_utf8("日"); return s; }

// Zero-padded to at least two digits: 8 gives "08", but 100 gives "100", so a large part widens
// the text.
std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Bytes [pos, pos + n) of the text as far as it reaches, as a one-based substring would.
std::string_view part(std::string_view text, size_t pos, size_t n) {
  // substr would throw for a start past the end; an empty view instead reads as 0 in
  // calendar_part_value.
  if (pos >= text.size()) return {};
  return text.substr(pos, n);
}

bool byte_is(std::string_view text, size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

}  // namespace

// at() throws for an index outside the table, so the -1 of calendar_era_index must not reach it.
const CALENDAR_ERA& calendar_era(int index) { return kEras.at(static_cast<size_t>(index)); }

const std::string& calendar_era_name(int index) {
  static const std::array<std::string, CALENDAR_ERA_COUNT> names = [] {
    std::array<std::string, CALENDAR_ERA_COUNT> n;
    for (int i = 0; i < CALENDAR_ERA_COUNT; ++i) n[static_cast<size_t>(i)] = plat::from_utf8(kEras[static_cast<size_t>(i)].name_utf8);
    return n;
  }();
  return names.at(static_cast<size_t>(index));
}

// Returns the newest era whose first day the date has reached, or -1 outside the table's years; a
// date before 大正 begins falls through to 明治. Example: 1912/07/29 has 大正's year, but July 29 is
// before July 30, so 0. Month and day are not checked against the date rule.
int calendar_era_index(int year, int month, int day) {
  if (year < kEras[0].first_year || year > CALENDAR_LAST_YEAR) return -1;
  for (int i = CALENDAR_ERA_COUNT - 1; i > 0; --i) {
    const CALENDAR_ERA& e = kEras[static_cast<size_t>(i)];
    if (year > e.first_year) return i;
    if (year == e.first_year &&
        (month > e.first_month || (month == e.first_month && day >= e.first_day)))
      return i;
  }
  return 0;
}

// Skips leading blanks, then reads digits up to the first other byte; no digits, as in "ab", gives
// 0.
int calendar_part_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 99999999) break;  // parts are at most four digits; keep the sum bounded
  }
  return v;
}

bool calendar_leap_year(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int calendar_month_days(int year, int month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return calendar_leap_year(year) ? 29 : 28;
    default: return 0;
  }
}

// Codes: 1 for a length other than CALENDAR_DATE_LEN, 2 for a slash missing at byte 4 or 7, 3 for
// a day outside its month; the year has no range, so 0001/01/01 passes. The outputs are written
// even when 3 is returned.
int calendar_check_date(std::string_view date, int& year, int& month, int& day) {
  if (date.size() != CALENDAR_DATE_LEN) return 1;
  if (date[4] != '/' || date[7] != '/') return 2;
  year = calendar_part_value(date.substr(0, 4));
  month = calendar_part_value(date.substr(5, 2));
  day = calendar_part_value(date.substr(8, 2));
  // A month outside 1 to 12 has 0 days, so every day fails here.
  if (day < 1 || day > calendar_month_days(year, month)) return 3;
  return CALENDAR_OK;
}

std::string QCLND_CONVTOWAREKI(std::string_view date) {
  // Only the slashes are checked, not the date rule: 2004/13/45 still converts.
  if (!byte_is(date, 4, '/') || !byte_is(date, 7, '/')) return {};
  const int year = calendar_part_value(part(date, 0, 4));
  const int month = calendar_part_value(part(date, 5, 2));
  const int day = calendar_part_value(part(date, 8, 2));
  std::string out;
  const int era = calendar_era_index(year, month, day);
  // 2026 in 令和 is 2026 - 2018 = 8, written 08; a date outside the eras gets no era part.
  if (era >= 0) out = calendar_era_name(era) + two_digits(year - kEras[static_cast<size_t>(era)].base);
  return out + text_nen() + two_digits(month) + text_gatsu() + two_digits(day) + text_nichi();
}

std::string QCLND_CONVFROMWAREKI(std::string_view wareki) {
  // A four-byte era name, then two digits and a two-byte mark three times, 16 bytes in all; later
  // bytes are ignored.
  if (wareki.size() < 16) return {};
  int era = -1;
  for (int i = 0; i < CALENDAR_ERA_COUNT; ++i)
    if (wareki.substr(0, 4) == calendar_era_name(i)) era = i;
  if (era < 0) return {};
  if (wareki.substr(6, 2) != text_nen() || wareki.substr(10, 2) != text_gatsu() ||
      wareki.substr(14, 2) != text_nichi())
    return {};
  // Nothing is range-checked: 平成16 gives 1988 + 16 = 2004, and year 00 gives the base itself.
  const int year = kEras[static_cast<size_t>(era)].base + calendar_part_value(wareki.substr(4, 2));
  return std::to_string(year) + "/" + two_digits(calendar_part_value(wareki.substr(8, 2))) + "/" +
         two_digits(calendar_part_value(wareki.substr(12, 2)));
}

int32_t QCLND_CONVTONUMERIC(std::string_view date) {
  int y = 0, m = 0, d = 0;
  const int rc = calendar_check_date(date, y, m, d);
  // The check's code, 1 to 3, is returned as the number; a valid date gives at least 101, since
  // month and day are at least 1, so the two never overlap.
  if (!calendar_succeeded(rc)) return rc;
  return y * 10000 + m * 100 + d;
}

std::string QCLND_CONVFROMNUMERIC(int32_t number) {
  // Past 9999 the year no longer fits the four digits of YYYY/MM/DD.
  if (number < 18670101 || number > 99991231) return {};
  const int year = number / 10000, month = number / 100 % 100, day = number % 100;
  if (day < 1 || day > calendar_month_days(year, month)) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
  return buf;
}
