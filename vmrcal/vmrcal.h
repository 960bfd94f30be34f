// The calendar library: the calendar request that asks the calendar program VmrClDlg for a
// date through an interface file, and the conversions between the three written forms of a
// date (YYYY/MM/DD, the number YYYYMMDD and the Japanese-era text).
//
// CALENDAR_REQUEST is record 1 of the interface file "VMRCALIF.TMP" in the private temporary
// folder, 1024 bytes, integers little-endian, texts CP932:
//
//   offset  width  field    meaning
//   0       1      status   1 pending (set here before the program starts), 2 a date was
//                           chosen, 3 cancelled (2 and 3 written by VmrClDlg)
//   1       1      kind     1 Western calendar, 2 Japanese-era calendar
//   2       2      x        i16, left edge of the calendar window on the screen, pixels
//   4       2      y        i16, top edge of the calendar window on the screen, pixels
//   6       10     date     YYYY/MM/DD: the date the calendar opens at; on return the date
//                           chosen. Ten zero bytes when never set.
//   16      40     title    the window caption, blank-padded
//   56      2      year     i16, year of the selection      (written by VmrClDlg)
//   58      1      month    u8, month of the selection       (written by VmrClDlg)
//   59      1      day      u8, day of the selection         (written by VmrClDlg)
//   60      1      weekday  u8, 0 Sunday .. 6 Saturday       (written by VmrClDlg)
//   61      963    -        not used; every reader writes them back as it found them
//
// The callers keep a request that starts as all zero bytes (a default CALENDAR_REQUEST).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int CALENDAR_RECORD_LEN = 1024;
constexpr int CALENDAR_DATE_LEN = 10;
constexpr int CALENDAR_TITLE_LEN = 40;
constexpr int CALENDAR_UNUSED_LEN = 963;

// Status byte.
constexpr uint8_t CALENDAR_PENDING = 1;
constexpr uint8_t CALENDAR_CHOSEN = 2;
constexpr uint8_t CALENDAR_CANCELLED = 3;
// Kind byte.
constexpr uint8_t CALENDAR_KIND_WESTERN = 1;
constexpr uint8_t CALENDAR_KIND_ERA = 2;

// The results of QCLND_SETDATE, QCLND_DIALOG and calendar_check_date: -1 is success, as
// everywhere in the system; anything else says what failed. The test of such a result:
constexpr int16_t CALENDAR_OK = -1;
constexpr bool calendar_succeeded(int result) { return result == CALENDAR_OK; }

// Name of the interface file in the temporary folder, and of the calendar program.
inline constexpr const char* CALENDAR_IF_FILE = "VMRCALIF.TMP";
inline constexpr const char* CALENDAR_PROGRAM = "VmrClDlg";

struct CALENDAR_REQUEST {
  uint8_t status = 0;
  uint8_t kind = 0;
  int16_t x = 0;
  int16_t y = 0;
  std::string date = std::string(CALENDAR_DATE_LEN, '\0');
  std::string title = std::string(CALENDAR_TITLE_LEN, '\0');
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t weekday = 0;
  std::string unused = std::string(CALENDAR_UNUSED_LEN, '\0');
};

// The 1024 bytes of a request (texts padded with zero bytes or cut to their widths).
std::string calendar_request_encode(const CALENDAR_REQUEST& request);
// A request from a record; missing bytes of a short record read as zero.
CALENDAR_REQUEST calendar_request_decode(std::string_view record);

// A window's outer rectangle on the screen, pixels.
struct CALENDAR_WINDOW {
  int left = 0, top = 0, width = 0, height = 0;
};

// Places the 280 x 260 calendar centred on the window (halves rounded down).
void QCLND_SETCENTERPOSITION(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& window);
// Places the calendar at the window's top-left corner moved by dx, dy.
void QCLND_SETCHILDPOSITION(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& window, int16_t dx,
                            int16_t dy);
// Places the calendar at x, y on the screen.
void QCLND_SETDEFAULTPOSITION(CALENDAR_REQUEST& request, int16_t x, int16_t y);
// Stores the caption blank-padded or cut to 40 bytes.
void QCLND_SETTITLENAME(CALENDAR_REQUEST& request, std::string_view title);
// Stores a valid YYYY/MM/DD date and returns -1; else leaves the date as it was and returns
// 1 (not 10 bytes), 2 (no "/" at byte 5 or 8) or 3 (month or day outside the calendar).
[[nodiscard]] int16_t QCLND_SETDATE(CALENDAR_REQUEST& request, std::string_view date);
// Asks VmrClDlg for a date of the given kind (1 Western, 2 Japanese era). -1 when a date was
// chosen (the request's date holds it), else 0. The request then holds the record as the
// program left it. No program, one that never ran, and the interface file failing at its open,
// write or read are each told in one box and answered 0, the request's date as it was; the
// program goes on. The window is not used.
[[nodiscard]] int16_t QCLND_DIALOG(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& window, int kind);

// YYYY/MM/DD -> "<era><yy>年<mm>月<dd>日" (16 bytes); the era part is empty for a date outside
// the eras, the whole result empty when a "/" is missing. Month and day are not checked.
[[nodiscard]] std::string QCLND_CONVTOWAREKI(std::string_view date);
// "<era><yy>年<mm>月<dd>日" -> YYYY/MM/DD (the year without leading zeros); empty when the text
// does not have that form. Era year, month and day are not checked.
[[nodiscard]] std::string QCLND_CONVFROMWAREKI(std::string_view wareki);
// YYYY/MM/DD -> year x 10000 + month x 100 + day; 1, 2 or 3 as QCLND_SETDATE when malformed.
[[nodiscard]] int32_t QCLND_CONVTONUMERIC(std::string_view date);
// YYYYMMDD -> YYYY/MM/DD; empty below 18670101, past 99991231, or for a month or day outside
// the calendar.
[[nodiscard]] std::string QCLND_CONVFROMNUMERIC(int32_t number);

// The Japanese eras the library knows, oldest first. An era runs from its first day to the day
// before the next era's first day; the last one ends 2050-12-31, the last date of the tables.
struct CALENDAR_ERA {
  const char* name_utf8;  // two full-width characters
  int first_year, first_month, first_day;
  int base;   // Western year = base + era year
  int years;  // era years "1" .. years that the date tables reach
};
constexpr int CALENDAR_ERA_COUNT = 5;
constexpr int CALENDAR_LAST_YEAR = 2050;
const CALENDAR_ERA& calendar_era(int index);
// The CP932 name of era index (0 to 4).
const std::string& calendar_era_name(int index);
// The era of a date, -1 before 1868 or after 2050. Only the year is checked against the
// table's range; within a boundary year month and day decide.
[[nodiscard]] int calendar_era_index(int year, int month, int day);

// The value of the decimal digits that start the text after leading blanks (0 when none):
// how every part of a date text is read.
int calendar_part_value(std::string_view text);
// Days of a month (0 for a month outside 1 to 12), with the Gregorian leap years.
int calendar_month_days(int year, int month);
bool calendar_leap_year(int year);
// The date rule of QCLND_SETDATE: -1 for a valid YYYY/MM/DD (year, month, day set), else 1, 2
// or 3 as there.
[[nodiscard]] int calendar_check_date(std::string_view date, int& year, int& month, int& day);
