// Values as the masters store and show them: keys as typed (a one-character code with its
// trailing blank, a leading blank part of the key), names stored padded and shown trimmed,
// amounts read from their text, the codes of the radio groups and the bytes of the check boxes
// both ways.
#include <gtest/gtest.h>

#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

const int YES = plat::ANSWER_YES;

TEST(MasterValues, DepartmentKeysAreAsTypedAndNamesStoredPaddedShownTrimmed) {
  struct Case {
    const char* key;   // typed
    const char* name;  // typed
    const char* code;  // stored
    const char* shown;
  };
  const Case cases[] = {
      {"1", "一部", "1 ", "一部"},              // a one-character code and its trailing blank
      {" 1", " 本社", " 1", "本社"},             // a leading blank belongs to the key
      {"01", "総務部　", "01", "総務部"},        // a full-width blank is trimmed for showing only
      {"A", "ＡＢＣＤＥＦＧＨＩＪ", "A ", "ＡＢＣＤＥＦＧＨＩＪ"},  // the name field's 20 bytes
  };
  Program run;
  run.without_login();
  std::vector<int> answers(std::size(cases), YES);
  run.answers(answers);
  open_master(run, BUSYO);
  for (const Case& c : cases) run.type(c.key).click(BUSYO.confirm).type(c.name).fkey(12);
  // Each code is its own department: 照会 shows each one's name, trimmed.
  for (const Case& c : cases) {
    confirm_key(run, BUSYO, c.key, 3);
    run.then([&c] {
         EXPECT_EQ(state_of(BUSYO), 3) << c.key;
         EXPECT_EQ(VMR_GETWINDOWTEXT(11), cp(c.shown)) << c.key;
       })
        .fkey(8);
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
  std::vector<std::string> want;
  for (const Case& c : cases) want.push_back(app::BusyoMasterRecord{c.code, cp(c.name)}.encode());
  std::sort(want.begin(), want.end());  // key order: " 1", "01", "1 ", "A "
  EXPECT_EQ(stored(BUSYO), want);
  EXPECT_EQ(app::BusyoMasterRecord::decode(want[0]).BUSYONAME, plat::pad_bytes(cp(" 本社"), 40));
}

TEST(MasterValues, AmountsAreReadFromTheirTextAndShownAsDecimalText) {
  struct Case {
    std::array<const char*, 3> text;  // wage, overtime price, transport allowance
    std::array<int32_t, 3> stored;
    std::array<const char*, 3> shown;  // after reading the record again
  };
  const Case cases[] = {
      {{"1500", "", ""}, {1500, 0, 0}, {"1500", "0", "0"}},
      {{"0", "0", "0"}, {0, 0, 0}, {"0", "0", "0"}},
      {{"12.5", "12.4", "-7.5"}, {13, 12, -8}, {"13", "12", "-8"}},
      {{"007", "+0", " 800 "}, {7, 0, 800}, {"7", "0", "800"}},
      {{"9999999", "-999999", "+42"}, {9999999, -999999, 42}, {"9999999", "-999999", "42"}},
  };
  constexpr int16_t FIELDS[3] = {45, 48, 49};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text[0]);
    Program run;
    run.without_login();
    seed_fixture();
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E1", 2);
    run.click(26).then([&] {
      for (size_t i = 0; i < 3; ++i) VMR_SETWINDOWTEXT(FIELDS[i], c.text[i]);
    });
    run.answers({YES}).fkey(12);
    confirm_key(run, SYAIN, "E1", 3);
    run.then([&] {
         for (size_t i = 0; i < 3; ++i) EXPECT_EQ(VMR_GETWINDOWTEXT(FIELDS[i]), c.shown[i]) << FIELDS[i];
       })
        .end();
    EXPECT_EQ(run.start(), 0);
    const app::SyainMasterRecord e = app::SyainMasterRecord::decode(stored(SYAIN).front());
    EXPECT_EQ(e.KYUYOTANKA, c.stored[0]);
    EXPECT_EQ(e.ZANGYOUTANKA, c.stored[1]);
    EXPECT_EQ(e.KOUTSUHI, c.stored[2]);
  }
}

TEST(MasterValues, RadioCodesAndCheckBytesBothWays) {
  struct Case {
    const char* name;
    const char* kinmu;    // stored before
    const char* chingin;
    std::array<uint8_t, 4> bytes;  // LOGINKYOKA, MASTERKENGEN, SYONINKENGEN, KEIRIKENGEN
    std::array<int16_t, 2> shown;  // the radios checked after the read
    std::array<int, 4> checks;     // the boxes after the read
    std::vector<int16_t> clicks;   // then clicked: radios chosen, boxes toggled
    const char* kinmu_after;
    const char* chingin_after;
    std::array<uint8_t, 4> bytes_after;
  };
  const Case cases[] = {
      {"codes kept", "2", "3", {1, 1, 0, 0}, {27, 34}, {1, 1, 0, 0}, {}, "2", "3", {1, 1, 0, 0}},
      {"the last codes", "5", "2", {0, 0, 1, 1}, {30, 33}, {0, 0, 1, 1}, {}, "5", "2", {0, 0, 1, 1}},
      {"派遣社員 and 時給制 chosen", "1", "1", {1, 0, 0, 0}, {26, 32}, {1, 0, 0, 0}, {28, 34, 51}, "3", "3", {1, 1, 0, 0}},
      {"ｱﾙﾊﾞｲﾄ and 日給月給 chosen", "1", "1", {1, 0, 0, 0}, {26, 32}, {1, 0, 0, 0}, {29, 33, 50, 52, 53}, "4", "2", {0, 0, 1, 1}},
      {"契約社員 and 月給制 chosen", "5", "3", {0, 0, 0, 0}, {30, 34}, {0, 0, 0, 0}, {27, 32}, "2", "1", {0, 0, 0, 0}},
      // Codes of no radio show the cleared default and are stored as its code; a byte other
      // than 0 and 1 shows ticked and is stored as 1.
      {"codes of no radio", "9", " ", {2, 0, 255, 0}, {26, 32}, {1, 0, 1, 0}, {}, "1", "1", {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    app::SyainMasterRecord e = complete_employee("E1", "山田", "太郎", "01", "yamada", "pw");
    e.KINMUKEIYAKU = c.kinmu;
    e.CHINGINKEIYAKU = c.chingin;
    e.LOGINKYOKA = c.bytes[0];
    e.MASTERKENGEN = c.bytes[1];
    e.SYONINKENGEN = c.bytes[2];
    e.KEIRIKENGEN = c.bytes[3];
    scenario::seed(app::SYAINMASTER, {e.encode()});
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E1", 2);
    run.then([&] {
      for (int16_t id : {26, 27, 28, 29, 30, 32, 33, 34})
        EXPECT_EQ(VMR_GETCHECK(id), id == c.shown[0] || id == c.shown[1] ? 1 : 0) << id;
      for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(VMR_GETCHECK(50 + i), c.checks[static_cast<size_t>(i)]) << 50 + i;
    });
    for (int16_t id : c.clicks) run.click(id);
    run.answers({YES}).fkey(12).then([&] { EXPECT_EQ(state_of(SYAIN), 1); }).end();
    EXPECT_EQ(run.start(), 0);
    const app::SyainMasterRecord after = app::SyainMasterRecord::decode(stored(SYAIN).front());
    EXPECT_EQ(after.KINMUKEIYAKU, c.kinmu_after);
    EXPECT_EQ(after.CHINGINKEIYAKU, c.chingin_after);
    EXPECT_EQ((std::array<uint8_t, 4>{after.LOGINKYOKA, after.MASTERKENGEN, after.SYONINKENGEN, after.KEIRIKENGEN}),
              c.bytes_after);
  }
}

TEST(MasterValues, StoredTextsAreShownTrimmedAndStoredAsShown) {
  Program run;
  run.without_login();
  app::SyainMasterRecord e = complete_employee("E1", "山田", "太郎", "01", "yamada", "pw");
  e.SYAINSEI = cp("  山田");
  e.SYAINMEI = cp("太郎　");
  e.EMAIL = " yamada@example.jp ";
  e.PASSWORD = " pw";
  scenario::seed(app::SYAINMASTER, {e.encode()});
  scenario::seed(app::SYONINTANTOUMASTER, {scenario::approvers("01", {{" E1", "　山田太郎"}}).encode()});
  open_master(run, SYAIN);
  confirm_key(run, SYAIN, "E1", 2);
  run.then([] {
       EXPECT_EQ(VMR_GETWINDOWTEXT(14), cp("山田"));
       EXPECT_EQ(VMR_GETWINDOWTEXT(15), cp("太郎"));
       EXPECT_EQ(VMR_GETWINDOWTEXT(25), "yamada@example.jp");
       EXPECT_EQ(VMR_GETWINDOWTEXT(55), "pw");
       EXPECT_EQ(vmrgui::state().OBJECT_TABLE[55].MODE, 99);  // shown masked after the read too
     })
      .answers({YES})
      .fkey(12)
      .keys("\x1b");
  open_master(run, TANTOU);
  confirm_key(run, TANTOU, "01", 3);
  run.then([] {
       EXPECT_EQ(VMR_GETWINDOWTEXT(12), "E1");
       EXPECT_EQ(VMR_GETWINDOWTEXT(13), cp("山田太郎"));
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  const app::SyainMasterRecord after = app::SyainMasterRecord::decode(stored(SYAIN).front());
  EXPECT_EQ(after.SYAINSEI, plat::pad_bytes(cp("山田"), 10));  // the leading blanks are gone
  EXPECT_EQ(after.SYAINMEI, plat::pad_bytes(cp("太郎"), 10));
  EXPECT_EQ(after.EMAIL, plat::pad_bytes("yamada@example.jp", 60));
  EXPECT_EQ(after.PASSWORD, plat::pad_bytes("pw", 16));
}

}  // namespace
