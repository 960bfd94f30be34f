// The date conversions and the date rule of the calendar request, as tables.
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "vmrcal/vmrcal.h"

namespace {

// J turns a UTF-8 literal into the code page the conversions work in, and U turns their output
// back, so the tables can be written in UTF-8.
std::string J(const char* utf8) { return plat::from_utf8(utf8); }
std::string U(const std::string& cp932) { return plat::to_utf8(cp932); }

struct TextCase {
  const char* in;   // UTF-8
  const char* out;  // UTF-8
};

TEST(CalendarConversion, ToWarekiAtEveryEraBoundaryAndOutsideTheEras) {
  const TextCase cases[] = {
      {"1868/01/01", "明治01年01月01日"}, {"1912/07/29", "明治45年07月29日"},
      {"1912/07/30", "大正01年07月30日"}, {"1926/12/24", "大正15年12月24日"},
      {"1926/12/25", "昭和01年12月25日"}, {"1989/01/07", "昭和64年01月07日"},
      {"1989/01/08", "平成01年01月08日"}, {"2019/04/30", "平成31年04月30日"},
      {"2019/05/01", "令和01年05月01日"}, {"2026/12/14", "令和08年12月14日"},
      {"2050/12/31", "令和32年12月31日"},
      // no era: the era part is left out
      {"1867/12/31", "年12月31日"}, {"2051/01/01", "年01月01日"}, {"abcd/ef/gh", "年00月00日"},
      // leap days, and no date rule in this direction
      {"2004/02/29", "平成16年02月29日"}, {"2000/02/29", "平成12年02月29日"},
      {"2003/02/29", "平成15年02月29日"}, {"2004/13/45", "平成16年13月45日"},
      // parts read from their first byte, blanks skipped
      {"1990/ 1/ 2", "平成02年01月02日"},
      // a missing slash gives nothing
      {"2004-01-01", ""}, {"2004/1/1", ""}, {"2004/01", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U(QCLND_CONVTOWAREKI(J(c.in))), c.out) << c.in;
}

TEST(CalendarConversion, FromWarekiAtEveryEraBoundaryAndMalformedTexts) {
  const TextCase cases[] = {
      {"明治01年01月01日", "1868/01/01"}, {"明治45年07月29日", "1912/07/29"},
      {"大正01年07月30日", "1912/07/30"}, {"大正15年12月24日", "1926/12/24"},
      {"昭和01年12月25日", "1926/12/25"}, {"昭和64年01月07日", "1989/01/07"},
      {"平成01年01月08日", "1989/01/08"}, {"平成31年04月30日", "2019/04/30"},
      {"令和01年05月01日", "2019/05/01"}, {"令和32年12月31日", "2050/12/31"},
      {"平成16年04月01日", "2004/04/01"}, {"平成16年02月29日", "2004/02/29"},
      // neither range nor date rule is checked; bytes after the 16th are ignored
      {"平成99年99月99日", "2087/99/99"}, {"昭和00年01月01日", "1925/01/01"},
      {"平成16年04月01日です", "2004/04/01"},
      // not the era form
      {"平成16年4月1日", ""}, {"天保01年01月01日", ""}, {"年12月31日", ""},
      {"平成16年04月01", ""}, {"平成16/04/01/01", ""}, {"2004/04/01", ""}, {"", ""},
  };
  // The output is digits and slashes, the same bytes in either code page, so it is compared
  // without U.
  for (const auto& c : cases) EXPECT_EQ(QCLND_CONVFROMWAREKI(J(c.in)), c.out) << c.in;
}

// Every day of the era table goes there and back unchanged, and the era only ever moves on at
// the first day of the next era.
TEST(CalendarConversion, EveryDayOfTheErasRoundTrips) {
  using namespace std::chrono;
  std::string last_era;
  int changes = 0;
  // Every day from the first day of 明治 through 2050/12/31, the last year with an era; 2051 gets
  // none, as the table above shows.
  for (sys_days d = sys_days{1868y / January / 1}; d <= sys_days{2050y / December / 31};
       d += days{1}) {
    const year_month_day ymd{d};
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    const std::string wareki = QCLND_CONVTOWAREKI(text);
    // A four-byte era name plus the 12 bytes of year, month and day: a size of 16 means each day
    // got an era.
    ASSERT_EQ(wareki.size(), 16u) << text;
    ASSERT_EQ(QCLND_CONVFROMWAREKI(wareki), text);
    // The first four bytes are the era name, so a change there is an era change.
    if (wareki.substr(0, 4) != last_era) {
      if (!last_era.empty()) {
        ++changes;
        EXPECT_EQ(U(wareki.substr(4, 2)), "01") << text;  // a new era starts at its year 1
      }
      last_era = wareki.substr(0, 4);
    }
  }
  // Five eras give four changes, each of which must start at year 01.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(U(last_era), "令和");
}

struct NumericCase {
  const char* text;
  int32_t number;
};

TEST(CalendarConversion, ToNumericChecksLengthSlashesAndTheDateRule) {
  // A failed check returns its code in place of the number; 0001/01/01 gives 10101 because no year
  // range is checked, and a trailing blank fails on length as 1.
  const NumericCase cases[] = {
      {"2004/02/29", 20040229}, {"2000/02/29", 20000229}, {"1867/01/01", 18670101},
      {"2050/12/31", 20501231}, {"0001/01/01", 10101},
      {"2003/02/29", 3}, {"1900/02/29", 3}, {"2004/04/31", 3}, {"2004/13/01", 3},
      {"2004/00/10", 3}, {"2004/05/00", 3}, {"2004/ab/01", 3},
      {"2004.02.29", 2}, {"2004-01-01", 2}, {"2004/02-29", 2},
      {"2004/2/29", 1}, {"", 1}, {"2004/02/29 ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(QCLND_CONVTONUMERIC(c.text), c.number) << c.text;
}

TEST(CalendarConversion, FromNumericChecksTheLowerBoundAndTheDateRule) {
  // An empty text means no date: below 18670101, above 99991231, a bad month or day, 0 and
  // negatives all give nothing.
  const NumericCase cases[] = {
      {"2004/02/29", 20040229}, {"1867/01/01", 18670101}, {"2000/02/29", 20000229},
      {"9999/12/31", 99991231},
      {"", 20030229}, {"", 18661231}, {"", 20041301}, {"", 20040001}, {"", 20040100},
      {"", 19000229}, {"", 100000101}, {"", 0}, {"", -20040229},
  };
  for (const auto& c : cases) EXPECT_EQ(QCLND_CONVFROMNUMERIC(c.number), c.text) << c.number;
}

TEST(CalendarRequest, SetDateStoresOnlyValidDates) {
  const NumericCase cases[] = {
      {"2004/02/29", CALENDAR_OK}, {"2000/02/29", CALENDAR_OK}, {"2003/02/29", 3}, {"1900/02/29", 3},
      {"2004/04/31", 3}, {"2004/13/01", 3}, {"2004/00/10", 3}, {"2004/05/00", 3},
      {"2004-01-01", 2}, {"2004/1/1", 1}, {"", 1},
  };
  for (const auto& c : cases) {
    // A new request per case: a fresh date is ten zero bytes, so a date stored by an earlier case
    // cannot hide a rejection.
    CALENDAR_REQUEST fresh;
    EXPECT_EQ(QCLND_SETDATE(fresh, c.text), c.number) << c.text;
    EXPECT_EQ(fresh.date, calendar_succeeded(c.number) ? std::string(c.text) : std::string(10, '\0'))
        << c.text;
  }
  CALENDAR_REQUEST r;
  ASSERT_EQ(QCLND_SETDATE(r, "2026/12/14"), CALENDAR_OK);
  EXPECT_EQ(QCLND_SETDATE(r, "2026/02/30"), 3);
  EXPECT_EQ(r.date, "2026/12/14");  // a rejected date leaves the previous one
}

TEST(CalendarRequest, PositionAndTitle) {
  CALENDAR_REQUEST r;
  // x = 100 + 801 / 2 - 140 = 360, the odd 1 lost to integer division; y = 50 + 600 / 2 - 130 =
  // 220.
  QCLND_SETCENTERPOSITION(r, {100, 50, 801, 600});
  EXPECT_EQ(r.x, 360);
  EXPECT_EQ(r.y, 220);
  // Offsets from the window's top-left corner: 100 - 20 = 80 and 50 + 7 = 57.
  QCLND_SETCHILDPOSITION(r, {100, 50, 801, 600}, -20, 7);
  EXPECT_EQ(r.x, 80);
  EXPECT_EQ(r.y, 57);
  QCLND_SETDEFAULTPOSITION(r, -5, 9);
  EXPECT_EQ(r.x, -5);
  EXPECT_EQ(r.y, 9);

  // The 51 bytes are cut to the 40 of the title field.
  QCLND_SETTITLENAME(r, std::string(50, 'T') + "X");
  EXPECT_EQ(r.title, std::string(40, 'T'));
  // 申請日 is six bytes in the code page, so 34 blanks pad it to 40.
  QCLND_SETTITLENAME(r, J("申請日"));
  EXPECT_EQ(r.title, J("申請日") + std::string(34, ' '));
}

TEST(CalendarRequest, RecordLayoutRoundTrips) {
  CALENDAR_REQUEST r;
  r.status = 2;
  r.kind = 1;
  r.x = -2;
  r.y = 0x1234;
  r.date = "2026/12/14";
  QCLND_SETTITLENAME(r, "Title");
  r.year = 2026;
  r.month = 12;
  r.day = 14;
  r.weekday = 1;
  r.unused[0] = 'a';
  r.unused[CALENDAR_UNUSED_LEN - 1] = 'z';
  const std::string rec = calendar_request_encode(r);
  ASSERT_EQ(rec.size(), 1024u);
  // Status and kind as single bytes, then x and y as 16-bit little-endian: -2 is FE FF and 0x1234
  // is 34 12.
  EXPECT_EQ(rec.substr(0, 6), std::string("\x02\x01\xFE\xFF\x34\x12", 6));
  EXPECT_EQ(rec.substr(6, 10), "2026/12/14");
  EXPECT_EQ(rec.substr(16, 40), "Title" + std::string(35, ' '));
  // Year 2026 is 0x07EA, stored EA 07, then month 12, day 14 and weekday 1 as single bytes.
  EXPECT_EQ(rec.substr(56, 5), std::string("\xEA\x07\x0C\x0E\x01", 5));
  // The unused field runs from byte 61 to the record's last byte, 1023.
  EXPECT_EQ(rec[61], 'a');
  EXPECT_EQ(rec[1023], 'z');
  // Decoding and then encoding again gives back every byte.
  EXPECT_EQ(calendar_request_encode(calendar_request_decode(rec)), rec);
  // a record too short reads as zero bytes where it ends
  EXPECT_EQ(calendar_request_decode(rec.substr(0, 10)).date, std::string("2026", 4) + std::string(6, '\0'));
}

}  // namespace
