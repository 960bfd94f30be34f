// The record layouts against their tables: each field lands at its offset, texts are padded
// and cut at a character, every record survives encode and decode through its table, a layout
// whose fields leave the record or overlap is refused, the schema's keys lie on their fields;
// VAL reads typed numbers.
#include "app/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <vector>

#include "app/fieldtext.h"
#include "app/schema.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "vmrgui/controls.h"

namespace app {
namespace {

// Default records have empty texts and zero numbers, so encode pads every text field with blanks,
// and the length still has to come out at the schema's record_length. This ties each table in
// records.h to its TableDef in schema.h.
TEST(Records, EachLayoutHasTheLengthOfItsTable) {
  EXPECT_EQ(ControlMasterRecord{}.encode().size(), static_cast<size_t>(CONTROLMASTER.record_length));
  EXPECT_EQ(BusyoMasterRecord{}.encode().size(), static_cast<size_t>(BUSYOMASTER.record_length));
  EXPECT_EQ(SyainMasterRecord{}.encode().size(), static_cast<size_t>(SYAINMASTER.record_length));
  EXPECT_EQ(SyoninTantouMasterRecord{}.encode().size(), static_cast<size_t>(SYONINTANTOUMASTER.record_length));
  EXPECT_EQ(ShinseiTranRecord{}.encode().size(), static_cast<size_t>(SHINSEITRAN.record_length));
  EXPECT_EQ(ZangyouShinseiTranRecord{}.encode().size(), static_cast<size_t>(ZANGYOUSHINSEITRAN.record_length));
  EXPECT_EQ(KinShinseiTranRecord{}.encode().size(), static_cast<size_t>(KINSHINSEITRAN.record_length));
}

// The five detail lines get different texts, and their SURYOU and KINGAKU are negative, so a wrong
// 50-byte stride or a sign lost in an INT16 or INT32 shows here. The last line ends where
// GOUKEIKINGAKU begins: KINGAKU[4] is at 213 + 4 * 50 = 413, four bytes, ending at 417.
TEST(Records, MoneyFormFieldsLandAtTheirOffsetsAndComeBack) {
  KinShinseiTranRecord r;
  r.SHINSEINUMBER = "00000042";
  r.SYAINNUMBER = "E1";
  r.DENPYOTYPE = DENPYO_RYOHI;
  r.SHINSEIDATE = "2026/12/14";
  r.MOKUTEKI[1] = "purpose 2";
  for (int k = 0; k < 5; ++k) {
    r.TEKIYOU[k] = "line " + std::to_string(k + 1);
    r.TANKA[k] = 1000 * (k + 1);
    r.SURYOU[k] = static_cast<int16_t>(-(k + 1));
    r.KINGAKU[k] = -1000 * (k + 1) * (k + 1);
  }
  r.GOUKEIKINGAKU = -55000;
  r.KARIBARAIFLAG = 1;
  r.KARIBARAIKINGAKU = 7;
  r.SEISANKINGAKU = 8;
  r.SEISANZANDAKA = -1;
  r.SYONINCODE[2] = "A3";
  r.SYONINNAME[0] = "N1";
  r.SYONINSTATUS = {1, 9, 0};
  const std::string b = r.encode();
  EXPECT_EQ(b.substr(0, 8), "00000042");
  // "E1" is padded with six half-width blanks to the 8 bytes of its field.
  EXPECT_EQ(b.substr(8, 8), "E1      ");
  EXPECT_EQ(b[36], '3');
  EXPECT_EQ(b.substr(37, 10), "2026/12/14");
  // MOKUTEKI[1] is the second element: 47 + 60 = 107.
  EXPECT_EQ(b.substr(107, 9), "purpose 2");
  for (int k = 0; k < 5; ++k) {
    const size_t line = 50 * static_cast<size_t>(k);
    EXPECT_EQ(b.substr(167 + line, 6), "line " + std::to_string(k + 1));
    EXPECT_EQ(plat::get_i32(b, 207 + line), 1000 * (k + 1));
    EXPECT_EQ(plat::get_i16(b, 211 + line), -(k + 1));
    EXPECT_EQ(plat::get_i32(b, 213 + line), -1000 * (k + 1) * (k + 1));
  }
  EXPECT_EQ(plat::get_i32(b, 417), -55000);
  EXPECT_EQ(plat::get_u8(b, 421), 1);
  EXPECT_EQ(plat::get_i32(b, 422), 7);
  EXPECT_EQ(plat::get_i32(b, 426), 8);
  EXPECT_EQ(plat::get_i32(b, 430), -1);
  // SYONINCODE[2] is at 434 + 2 * 8 = 450, padded like the other texts.
  EXPECT_EQ(b.substr(450, 8), "A3      ");
  EXPECT_EQ(b.substr(458, 2), "N1");
  EXPECT_EQ(plat::get_u8(b, 518), 1);
  EXPECT_EQ(plat::get_u8(b, 519), 9);
  // Re-encoding the decoded record has to give back every byte, including the blanks that padding
  // added.
  EXPECT_EQ(KinShinseiTranRecord::decode(b).encode(), b);
}

// These records are checked at hand-computed offsets, independently of their tables.
TEST(Records, TheOtherLayoutsPlaceTheirFieldsAsTabled) {
  SyainMasterRecord e;
  e.SYAINCODE = "E0000001";
  e.SYAINKANA = plat::from_utf8("ヤマダ");
  e.LOGINNAME = "yamada";
  e.BUSYOCODE = "07";
  e.KINMUENDMM = "30";
  e.KYUYOTANKA = 250000;
  e.KOUTSUHI = 12000;
  e.KEIRIKENGEN = 1;
  const std::string s = e.encode();
  // The CP932 bytes of the converted kana sit at the start of the 20-byte SYAINKANA field at
  // offset 28.
  EXPECT_EQ(s.substr(28, 6), plat::from_utf8("ヤマダ"));
  EXPECT_EQ(s.substr(48, 6), "yamada");
  EXPECT_EQ(s.substr(166, 2), "07");
  EXPECT_EQ(s.substr(216, 2), "30");
  EXPECT_EQ(plat::get_i32(s, 218), 250000);
  EXPECT_EQ(plat::get_i32(s, 226), 12000);
  EXPECT_EQ(plat::get_u8(s, 233), 1);
  EXPECT_EQ(SyainMasterRecord::decode(s).encode(), s);

  ZangyouShinseiTranRecord z;
  z.ZANGYOUJIKAN = 2.5f;
  z.ZANGYOURIYUU[2] = "late";
  z.SYONINNAME[1] = "B";
  z.SYONINSTATUS[2] = 9;
  const std::string zb = z.encode();
  EXPECT_EQ(plat::get_f32(zb, 46), 2.5f);
  // ZANGYOURIYUU[2] is at 50 + 2 * 60 = 170, and SYONINNAME[1] below is at 254 + 20 = 274.
  EXPECT_EQ(zb.substr(170, 4), "late");
  EXPECT_EQ(zb[274], 'B');
  EXPECT_EQ(plat::get_u8(zb, 316), 9);
  EXPECT_EQ(ZangyouShinseiTranRecord::decode(zb).encode(), zb);

  SyoninTantouMasterRecord a;
  a.SYONINCODE[2] = "C";
  a.SYONINNAME[2] = "Z";
  const std::string ab = a.encode();
  // Here code and name share a stride of 28, so each approver's code and name sit together:
  // SYONINCODE[2] is at 2 + 56 = 58, SYONINNAME[2] at 10 + 56 = 66.
  EXPECT_EQ(ab[58], 'C');
  EXPECT_EQ(ab[66], 'Z');

  ShinseiTranRecord t;
  t.SHINSEISTATUS = SEISANMACHI;
  t.SYONINCODE[1] = "X";
  t.SYONINFLAG[2] = 1;
  const std::string tb = t.encode();
  // SEISANMACHI is stored as the byte 5, SYONINCODE[1] is at 75 + 8 = 83, and SYONINFLAG[2] is at
  // 99 + 2 = 101.
  EXPECT_EQ(plat::get_u8(tb, 74), 5);
  EXPECT_EQ(tb[83], 'X');
  EXPECT_EQ(plat::get_u8(tb, 101), 1);
}

TEST(Records, TextsArePaddedAndCutAtACharacter) {
  const std::string kanji = plat::from_utf8("山田");  // 4 bytes
  struct Case {
    std::string text;
    size_t width;
    std::string want;
  };
  // The two-byte character 山 must not be split. With width 3, the first character takes two bytes,
  // and a blank fills the byte where half of the second would go. With "a" + kanji at width 4, a
  // and the first character fill three bytes, and the last byte becomes a blank.
  const Case cases[] = {
      {"ab", 4, "ab  "},
      {"abcdef", 4, "abcd"},
      {kanji, 4, kanji},
      {kanji, 3, kanji.substr(0, 2) + " "},  // the second character would be split
      {"a" + kanji, 4, "a" + kanji.substr(0, 2) + " "},
      {"", 2, "  "},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(c.text, c.width), c.want) << c.text;
  // A short record (a file cut inside one) reads as zero bytes beyond its end.
  EXPECT_EQ(BusyoMasterRecord::decode("01").BUSYONAME, std::string(40, '\0'));
}

// This is true only for std::array members, the numbered fields, so the helpers below can walk
// their elements one by one.
template <class T>
constexpr bool numbered = false;
template <class T, size_t N>
constexpr bool numbered<std::array<T, N>> = true;

// A record whose every element holds its own value, made by walking R's table: texts fill
// their field, so decode gives them back unchanged.
template <class R>
R distinct_record() {
  R r;
  // n counts elements in table order, across numbered fields too, so no two elements get the same
  // value. For example, in the money form the 18th element, SURYOU[0], gets -1000 * 18 - 18 =
  // -18018.
  int n = 0;
  const auto fill = [&n](const Field& f, auto& v) {
    ++n;
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) {
      // Each text fills its whole field. decode gives back exactly the field's bytes, so a shorter
      // text would not compare equal after the round trip.
      v = std::string(f.width, static_cast<char>('A' + n % 26));
      // The first two bytes become 10 + n. This separates texts whose letters repeat every 26
      // elements: for n = 1 at width 8 the text is "11BBBBBB". A one-byte field keeps only its
      // letter.
      if (f.width > 1) v.replace(0, 2, std::to_string(10 + n));
    }
    else if constexpr (std::is_same_v<T, float>) v = static_cast<float>(n) + 0.25f;
    else if constexpr (std::is_same_v<T, uint8_t>) v = static_cast<uint8_t>(200 + n);
    else v = static_cast<T>(-1000 * n - n);
  };
  std::apply(
      [&](const auto&... row) {
        const auto member = [&](const auto& rw) {
          // The member is reached through the row's pointer-to-member, so the filling follows
          // FIELDS() and not a hand-kept list.
          auto& m = r.*rw.member;
          if constexpr (numbered<std::remove_cvref_t<decltype(m)>>)
            for (auto& e : m) fill(rw.field, e);
          else fill(rw.field, m);
        };
        (member(row), ...);
      },
      R::FIELDS());
  return r;
}

// Every element of R lands in its table's place with its kind's bytes, and comes back.
template <class R>
void expect_round_trip_through_table(const char* name) {
  const R r = distinct_record<R>();
  // Each element is then read back at the offset and width its own row gives.
  const std::string b = r.encode();
  ASSERT_EQ(b.size(), static_cast<size_t>(R::LENGTH)) << name;
  size_t covered = 0;
  std::apply(
      [&](const auto&... row) {
        const auto check = [&](const auto& rw) {
          const Field& f = rw.field;
          // This counts each element's bytes once. Together with layout_fault finding no overlap
          // and no field past the end, a total equal to LENGTH means no byte lies outside every
          // field.
          covered += f.width * f.count;
          const auto& m = r.*rw.member;
          const auto element = [&](size_t k, const auto& v) {
            using T = std::remove_cvref_t<decltype(v)>;
            const std::string where = std::string(name) + " at " + std::to_string(f.at_k(k));
            if constexpr (std::is_same_v<T, std::string>) EXPECT_EQ(text_at(b, f, k), v) << where;
            else if constexpr (std::is_same_v<T, int32_t>) EXPECT_EQ(int32_at(b, f, k), v) << where;
            else if constexpr (std::is_same_v<T, int16_t>) EXPECT_EQ(int16_at(b, f, k), v) << where;
            else if constexpr (std::is_same_v<T, uint8_t>) EXPECT_EQ(byte_at(b, f, k), v) << where;
            else EXPECT_EQ(plat::get_f32(b, f.at_k(k)), v) << where;
          };
          if constexpr (numbered<std::remove_cvref_t<decltype(m)>>)
            for (size_t k = 0; k < m.size(); ++k) element(k, m[k]);
          else element(0, m);
        };
        (check(row), ...);
      },
      R::FIELDS());
  // With no field beyond the record and none overlapping, every byte belongs to one field.
  EXPECT_EQ(layout_fault(fields_of<R>(), R::LENGTH), nullptr) << name;
  EXPECT_EQ(covered, static_cast<size_t>(R::LENGTH)) << name << ": bytes in no field";
  // decode must restore every member, not only give bytes that re-encode the same way.
  EXPECT_TRUE(R::decode(b) == r) << name;
  EXPECT_EQ(R::decode(b).encode(), b) << name;
}

TEST(Records, EveryRecordRoundTripsThroughItsTable) {
  expect_round_trip_through_table<ControlMasterRecord>("CONTROLMASTER");
  expect_round_trip_through_table<BusyoMasterRecord>("BUSYOMASTER");
  expect_round_trip_through_table<SyainMasterRecord>("SYAINMASTER");
  expect_round_trip_through_table<SyoninTantouMasterRecord>("SYONINTANTOUMASTER");
  expect_round_trip_through_table<ShinseiTranRecord>("SHINSEITRAN");
  expect_round_trip_through_table<ZangyouShinseiTranRecord>("ZANGYOUSHINSEITRAN");
  expect_round_trip_through_table<KinShinseiTranRecord>("KINSHINSEITRAN");
}

TEST(Records, ALayoutWithAFieldBeyondTheRecordOrTwoSharingAByteIsRefused) {
  using enum FieldKind;
  struct Case {
    const char* what;
    std::vector<Field> fields;
    size_t length;
    bool fault;
  };
  // In "elements closer than their width", elements 0 and 1 cover bytes 0 to 3 and 2 to 5. In "a
  // later element on another field", element 2 covers bytes 8 and 9, and byte 9 is the BYTE
  // field's. With stride 3, the third element ends at 6 + 2 = 8, which passes at length 8 and is
  // refused at length 7.
  const Case cases[] = {
      {"side by side", {{0, 2, TEXT}, {2, 3, TEXT}}, 5, false},
      {"one byte too long", {{0, 2, TEXT}, {2, 4, INT32}}, 5, true},
      {"overlapping", {{0, 3, TEXT}, {2, 2, INT16}}, 5, true},
      {"the same field twice", {{1, 1, BYTE}, {1, 1, BYTE}}, 2, true},
      {"elements closer than their width", {{0, 4, INT32, 3, 2}}, 12, true},
      {"two numbered fields interleaved", {{0, 2, TEXT, 2, 4}, {2, 2, INT16, 2, 4}}, 8, false},
      {"a later element on another field", {{0, 2, TEXT, 3, 4}, {9, 1, BYTE}}, 10, true},
      {"the last element beyond the end", {{0, 2, TEXT, 3, 3}}, 7, true},
      {"the last element at the end", {{0, 2, TEXT, 3, 3}}, 8, false},
  };
  // layout_fault compares each element only with the later elements of its own field and with
  // every element of the later fields, so each pair is checked once.
  for (const Case& c : cases) EXPECT_EQ(layout_fault(c.fields, c.length) != nullptr, c.fault) << c.what;
}

// The database's keys are made over the fields the records hold them in.
TEST(Records, TheSchemasKeysLieOnTheirFields) {
  struct KeyField {
    const TableDef* table;
    std::string_view name;
    Field field;
  };
  // field_of runs at compile time, so a member without a row in its record's table stops the build
  // before this test can run.
  const KeyField fields[] = {
      {&CONTROLMASTER, "CONTROLNAME", field_of(&ControlMasterRecord::CONTROLNAME)},
      {&BUSYOMASTER, "BUSYOCODE", field_of(&BusyoMasterRecord::BUSYOCODE)},
      {&SYAINMASTER, "SYAINCODE", field_of(&SyainMasterRecord::SYAINCODE)},
      {&SYAINMASTER, "SYAINKANA", field_of(&SyainMasterRecord::SYAINKANA)},
      {&SYAINMASTER, "LOGINNAME", field_of(&SyainMasterRecord::LOGINNAME)},
      {&SYONINTANTOUMASTER, "BUSYOCODE", field_of(&SyoninTantouMasterRecord::BUSYOCODE)},
      {&SHINSEITRAN, "SHINSEINUMBER", field_of(&ShinseiTranRecord::SHINSEINUMBER)},
      {&SHINSEITRAN, "SYAINNUMBER", field_of(&ShinseiTranRecord::SYAINNUMBER)},
      {&ZANGYOUSHINSEITRAN, "SHINSEINUMBER", field_of(&ZangyouShinseiTranRecord::SHINSEINUMBER)},
      {&ZANGYOUSHINSEITRAN, "SYAINNUMBER", field_of(&ZangyouShinseiTranRecord::SYAINNUMBER)},
      {&KINSHINSEITRAN, "SHINSEINUMBER", field_of(&KinShinseiTranRecord::SHINSEINUMBER)},
      {&KINSHINSEITRAN, "SYAINNUMBER", field_of(&KinShinseiTranRecord::SYAINNUMBER)},
      {&KINSHINSEITRAN, "DENPYOTYPE", field_of(&KinShinseiTranRecord::DENPYOTYPE)},
  };
  // Every key part of every table must appear in the list. ASSERT_NE ends the test at the first
  // part that is not there.
  for (const TableDef* t : TABLES)
    for (const std::vector<KeyPart>& key : t->keys)
      for (const KeyPart& part : key) {
        const auto f = std::find_if(std::begin(fields), std::end(fields),
                                    [&](const KeyField& k) { return k.table == t && k.name == part.field; });
        ASSERT_NE(f, std::end(fields)) << t->name << " " << part.field;
        // record_position counts from 1, so SYAINKANA at offset 28 is position 29.
        EXPECT_EQ(static_cast<size_t>(part.record_position - 1), f->field.at) << t->name << " " << part.field;
        EXPECT_EQ(static_cast<size_t>(part.length), f->field.width) << t->name << " " << part.field;
      }
}

TEST(FieldText, ValReadsTheNumberAtTheStartOfATypedText) {
  struct Case {
    const char* text;
    double want;
  };
  // VAL skips blanks, even inside the number ("1 234" and "- 5"). It stops at the first character
  // that cannot continue the number ("1.2.3" gives 1.2, "3-" gives 3) and reads 0 when no number
  // starts the text.
  const Case cases[] = {{"00000041", 41},  {"  12", 12},  {"1 234", 1234}, {"-7", -7},   {"+3", 3},
                        {"2.5h", 2.5},     {"1.2.3", 1.2}, {"abc", 0},     {"", 0},      {"12abc", 12},
                        {"- 5", -5},       {".5", 0.5},   {"3-", 3}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(VAL(c.text), c.want) << c.text;
  EXPECT_EQ(decimal_text(-42), "-42");
}

TEST(FieldText, WholeNumbersAreRoundedHalvesAwayFromZeroAndKeptInRange) {
  struct Case {
    const char* text;
    int32_t want;
  };
  // Halves round away from zero in both directions, and values beyond int32_t clamp to its ends. "
  // 2,500" gives 2 because the comma ends the number.
  const Case cases[] = {{"", 0},         {"0", 0},           {"abc", 0},         {"12.4", 12},
                        {"12.5", 13},    {"-12.5", -13},     {"0.49", 0},        {"9999999", 9999999},
                        {" 2,500", 2},   {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(whole_number(c.text), c.want) << c.text;
}

// A number text is one VAL reads whole; what a field shows through its mask is then what is
// stored. A text read only in part, or shown otherwise than stored, is none.
TEST(FieldText, NumberTextsAreReadWholeAndShownAsStored) {
  struct Case {
    std::string text;
    bool number;
  };
  // Blanks may surround a number text, and an empty or all-blank text counts as one, but blanks
  // inside, a tab, a comma or full-width digits do not. "1 234" is refused even though VAL reads
  // 1234 from it.
  const Case cases[] = {
      {"", true},         {"   ", true},     {"800", true},    {" 800 ", true},  {"-7", true},
      {"+3", true},       {"12.5", true},    {".5", true},     {"5.", true},     {"-.5", true},
      {"007", true},      {"1 234", false},  {"1-2", false},   {"1.2.3", false}, {"-", false},
      {".", false},       {"- 5", false},    {"1,500", false}, {"abc", false},   {"2.5h", false},
      {"--5", false},     {"3-", false},     {"\t5", false},   {plat::from_utf8("８００"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_number_text(c.text), c.number) << c.text;
    if (!c.number) continue;
    // For each number text, the mask shows the typed text exactly as it shows the decimal text of
    // the stored whole number.
    EXPECT_EQ(vmrgui::NUMBER_PICTURE(c.text, "#,###,###"),
              vmrgui::NUMBER_PICTURE(decimal_text(whole_number(c.text)), "#,###,###"))
        << c.text;
  }
}

// Hours: typed text to a single-precision number and back to the text shown, which reads back
// as the same number.
TEST(FieldText, SingleNumbersAndTheirShortestText) {
  struct Case {
    const char* typed;
    float value;
    const char* shown;
  };
  // 16777217 is 2^24 + 1, which a single cannot hold, so it becomes 16777216. "-0" is shown as
  // "0".
  const Case cases[] = {{"7.5", 7.5f, "7.5"},     {"  7.5  ", 7.5f, "7.5"}, {"", 0, "0"},
                        {"abc", 0, "0"},          {"7.3", 7.3f, "7.3"},     {"0.1", 0.1f, "0.1"},
                        {"-2.25", -2.25f, "-2.25"}, {"99999", 99999, "99999"}, {".5", 0.5f, "0.5"},
                        {"16777217", 16777216, "16777216"}, {"-0", 0, "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(single_number(c.typed), c.value) << c.typed;
    EXPECT_EQ(single_text(single_number(c.typed)), c.shown) << c.typed;
    // The shown text of any value must read back to that exact value.
    EXPECT_EQ(single_number(single_text(c.value)), c.value) << c.typed;
  }
  // Beyond the range the range's end, in either direction; not a number shows as 0.
  EXPECT_EQ(single_number(std::string(40, '9')), std::numeric_limits<float>::max());
  // Forty nines overflow a single, and the result clamps to the largest finite value of that sign.
  EXPECT_EQ(single_number("-" + std::string(40, '9')), -std::numeric_limits<float>::max());
  EXPECT_EQ(single_text(std::numeric_limits<float>::quiet_NaN()), "0");
  // Even the largest single survives being shown as text and read back.
  EXPECT_EQ(single_number(single_text(std::numeric_limits<float>::max())), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace app
