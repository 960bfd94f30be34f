// Control values, the form counter and the request register on a real database in a fresh
// folder: what each procedure stores, and what a failure leaves unchanged.
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/register.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"
#include "vmrdb/qdb.h"

namespace {

using app::ReadOutcome;
using scenario::Program;

std::vector<app::ShinseiTranRecord> register_entries() {
  std::vector<app::ShinseiTranRecord> out;
  for (const std::string& r : scenario::all_records(app::SHINSEITRAN)) out.push_back(app::ShinseiTranRecord::decode(r));
  return out;
}

// A database made in the program's folder, with nothing in it.
void make_database() { scenario::seed(app::CONTROLMASTER, {}); }

void store_counter(const std::string& value) {
  app::ControlMasterRecord r;
  r.CONTROLNAME = "SHINSEINO";
  r.CONTROLVALUE = value;
  scenario::seed(app::CONTROLMASTER, {r.encode()});
}

const char* const NOT_DRAWN = "申請番号を採番できませんでした。登録を中止します。\r";
const char* const TRY_AGAIN = "しばらくしてからもう一度やり直してください。";
const char* const DAMAGED = "申請番号の管理データが壊れているおそれがあります。管理者に連絡してください。";
const char* const USED_UP = "申請番号は 99999999 まで使い切りました。これ以上の申請書は登録できません。管理者に連絡してください。";

// Register entries under the numbers, as a save leaves them.
void register_numbers(const std::vector<std::string>& numbers) {
  std::vector<std::string> records;
  for (const std::string& n : numbers) {
    app::ShinseiTranRecord e;
    e.SHINSEINUMBER = n;
    e.SYAINNUMBER = "1001";
    e.SHINSEIID = "PX40T01";
    records.push_back(e.encode());
  }
  if (!records.empty()) scenario::seed(app::SHINSEITRAN, records);
}

TEST(Counter, DrawsTheNextNumberOrStopsWithoutIssuingOne) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;   // nullopt: nothing stored yet
    std::vector<std::string> registered;
    std::optional<std::string> drawn;    // nullopt: the save is stopped
    std::string stored_after;            // trimmed value afterwards ("" = none)
    const char* why = nullptr;           // the second line of the box when stopped
  };
  const Case cases[] = {
      {"new database", std::nullopt, {}, "00000001", "00000001"},
      {"after 41", std::string("00000041"), {"00000041"}, "00000042", "00000042"},
      {"stored with blanks", std::string("  00000009  "), {}, "00000010", "00000010"},
      {"a nine becomes a ten", std::string("00000999"), {}, "00001000", "00001000"},
      {"the last number", std::string("99999999"), {"99999999"}, std::nullopt, "99999999", USED_UP},
      {"not a number", std::string("ABC"), {}, std::nullopt, "ABC", TRY_AGAIN},
      {"more digits than a number has", std::string("123456789"), {}, std::nullopt, "123456789", TRY_AGAIN},
      // The register witnesses the numbers given: a counter behind it was lost or set back.
      {"missing while forms are registered", std::nullopt, {"00000001", "00000002"}, std::nullopt, "", DAMAGED},
      {"not a number while forms are registered", std::string("ABC"), {"00000001"}, std::nullopt, "ABC", DAMAGED},
      {"set back under a registered number", std::string("00000001"), {"00000001", "00000002", "00000003"},
       std::nullopt, "00000001", DAMAGED},
      {"empty while forms are registered", std::string(""), {"00000001"}, std::nullopt, "", DAMAGED},
      // Only the number to be given counts: a free one behind the last is still given.
      {"set back onto a free number", std::string("00000001"), {"00000001", "00000003"}, "00000002", "00000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    make_database();
    if (c.stored) store_counter(*c.stored);
    register_numbers(c.registered);
    const std::vector<std::string> entries_before = scenario::all_records(app::SHINSEITRAN);
    EXPECT_EQ(app::DRAW_REQUEST_NUMBER(), c.drawn);
    const app::ControlValue after = app::CONTROLMASTER_READ("SHINSEINO");
    EXPECT_EQ(after.value, c.stored_after);
    EXPECT_EQ(scenario::all_records(app::CONTROLMASTER).size(), c.stored ? 1u : c.drawn ? 1u : 0u);
    EXPECT_EQ(scenario::all_records(app::SHINSEITRAN), entries_before);
    if (c.drawn) {
      EXPECT_TRUE(run.env.boxes.empty());
      continue;
    }
    ASSERT_EQ(run.env.boxes.size(), 1u);
    scenario::expect_box(run, 0, (std::string(NOT_DRAWN) + c.why).c_str(), "Varnel");
  }
}

TEST(Counter, AnUnreadableCounterStopsTheSaveAndIsNotTakenForANewDatabase) {
  for (const bool forms : {false, true}) {
    SCOPED_TRACE(forms ? "forms registered" : "no form registered");
    Program run;
    make_database();
    store_counter("00000041");
    if (forms) register_numbers({"00000041"});
    // The data file is gone: the table cannot be opened, which is not "no number yet".
    ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40CTL.DAT"), 0);
    EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, ReadOutcome::Failed);
    EXPECT_EQ(app::DRAW_REQUEST_NUMBER(), std::nullopt);
    EXPECT_TRUE(run.box_shown(std::string(NOT_DRAWN) + (forms ? DAMAGED : TRY_AGAIN)));
    EXPECT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000001"), 0);
  }
}

// A platform whose waits take real time, as two programs on one database need: a wait for the
// other copy's in-use flag must not run out at once.
struct RealTimeEnv : plat::ScriptedEnv {
  void sleep10(int n) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * std::max(n, 0)));
    ScriptedEnv::sleep10(n);
  }
};

TEST(Counter, TwoCopiesOnOneDatabaseNeverDrawTheSameNumber) {
  Program run;
  make_database();
  constexpr int COPIES = 2, DRAWS = 40;
  std::vector<std::function<int()>> copies;
  for (int k = 0; k < COPIES; ++k)
    copies.push_back([&run, k] {
      // A copy of the program: its own open catalogue, its own platform.
      RealTimeEnv env;
      env.set_idle_limit(1 << 30);
      env.answer_boxes(std::vector<int>(8, plat::ANSWER_NO));  // a lock question ends the copy
      plat::set_env(&env);
      vmrdb::testing::reset();
      plat::close_all_files();
      return plat::run_program([&] {
        app::CREATEDATABASE();
        std::string drawn;
        for (int i = 0; i < DRAWS; ++i) {
          std::optional<std::string> n = app::DRAW_REQUEST_NUMBER();
          if (!n) return 3;
          drawn += *n + "\n";
        }
        return plat::write_whole_file(run.folder + "drawn" + std::to_string(k), drawn) == 0 ? 0 : 4;
      });
    });
  const auto ends = testsupport::run_in_children(copies);
  std::set<std::string> numbers;
  for (int k = 0; k < COPIES; ++k) {
    ASSERT_TRUE(ends[k].exited) << "copy " << k;
    ASSERT_EQ(ends[k].code, 0) << "copy " << k;
    std::string drawn;
    ASSERT_TRUE(plat::read_whole_file(run.folder + "drawn" + std::to_string(k), drawn));
    for (size_t at = 0; at + 9 <= drawn.size(); at += 9) numbers.insert(drawn.substr(at, 8));
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(COPIES * DRAWS));
  EXPECT_EQ(*numbers.rbegin(), "00000080");
  EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000080");
}

TEST(ControlValues, AWriteReplacesTheValueOfAStoredNameAndCutsLongValues) {
  Program run;
  make_database();
  EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, ReadOutcome::None);
  EXPECT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000002"), -1);
  EXPECT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000003"), -1);
  EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000003");
  EXPECT_EQ(scenario::all_records(app::CONTROLMASTER).size(), 1u);

  // 300 bytes: the first 256 are kept; a two-byte character across the end becomes a blank.
  const std::string long_value = std::string(255, 'x') + plat::from_utf8("あ") + "yy";
  EXPECT_EQ(app::CONTROLMASTER_WRITE("OTHER", long_value), -1);
  EXPECT_EQ(app::CONTROLMASTER_READ("OTHER").value, std::string(255, 'x'));
  EXPECT_EQ(scenario::all_records(app::CONTROLMASTER).size(), 2u);
}

TEST(Register, InsertUpdateAndDeleteChangeOnlyTheEntryTheyName) {
  Program run;
  make_database();
  app::ShinseiTranRecord& buf = app::state().SHINSEITRAN_REC;
  buf.SYONINCODE = {"A0000001", "A0000002", ""};
  buf.SYONINFLAG = {0, 0, 0};
  const std::string title = plat::from_utf8("物品購入申請書と長い題名の続きです");  // 34 bytes
  EXPECT_EQ(app::SHINSEITRN_INSERT("00000001", "E0000001", plat::from_utf8("山田太郎"), "PX40T02", title, 0), -1);
  // A name longer than the 8 bytes of a code: 21 bytes, cut at a character to the 20 of the field.
  const std::string long_name = plat::from_utf8("ｱ勅使河原左衛門太郎次");
  EXPECT_EQ(app::SHINSEITRN_INSERT("00000002", "E0000002", long_name, "PX40T05", "T", 0), -1);
  std::vector<app::ShinseiTranRecord> r = register_entries();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].SYAINNAME, plat::pad_bytes(long_name.substr(0, 19), 20));
  EXPECT_EQ(r[0].SHINSEINUMBER, "00000001");
  EXPECT_EQ(r[0].SHINSEIID, "PX40T02 ");
  EXPECT_EQ(r[0].SHINSEINAIYOU, title.substr(0, 30));  // cut at 30 bytes, at a character
  EXPECT_EQ(r[0].SYAINNAME, plat::pad_bytes(plat::from_utf8("山田太郎"), 20));
  EXPECT_EQ(r[0].SYONINCODE[1], "A0000002");
  EXPECT_EQ(r[0].SHINSEISTATUS, 0);

  // An approval: the entry's own approvers and flags, with the acting approver's flag set.
  buf = r[0];
  buf.SYONINFLAG[1] = 1;
  EXPECT_EQ(app::SHINSEITRN_UPDATE("00000001", "E0000001", "C", "PX40T02", "T2", app::SYONINCHU), -1);
  r = register_entries();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].SHINSEISTATUS, app::SYONINCHU);
  EXPECT_EQ(r[0].SYONINFLAG, (std::array<uint8_t, 3>{0, 1, 0}));
  EXPECT_EQ(plat::trim(r[0].SHINSEINAIYOU), "T2");
  EXPECT_EQ(r[1].SHINSEIID, "PX40T05 ");

  // A number that is not registered: 0, and nothing changes.
  const std::vector<std::string> before = scenario::all_records(app::SHINSEITRAN);
  EXPECT_EQ(app::SHINSEITRN_UPDATE("00000099", "E", "N", "PX40T02", "T", 0), 0);
  EXPECT_EQ(app::SHINSEITRN_DELETE("00000099", "", "", "", "", 0), 0);
  EXPECT_EQ(app::SHINSEITRN_INSERT("00000003", "E", "N", "PX40T02", "T", 300), 0);  // no status byte
  // A number registered already is refused, the entry under it left as it was.
  EXPECT_EQ(app::SHINSEITRN_INSERT("00000002", "E0000009", "Z", "PX40T03", "T3", 0), 0);
  EXPECT_EQ(app::SHINSEITRN_INSERT("00000002 ", "E0000009", "Z", "PX40T03", "T3", 0), 0);
  EXPECT_EQ(scenario::all_records(app::SHINSEITRAN), before);

  // A delete needs only the number.
  EXPECT_EQ(app::SHINSEITRN_DELETE("00000001", "", "", "", "", 0), -1);
  r = register_entries();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].SHINSEINUMBER, "00000002");
  EXPECT_TRUE(run.env.boxes.empty());
}

}  // namespace
