// Pieces of work on a request as their users meet them, where the two-desktop and kill tests do
// not reach: a program that takes no hold removes the request between an action's checks and
// its writes (the action is refused in the words for a request that moved on, and the tables
// agree); what the start and the hold find in the work file that no piece of work of this
// program on its number wrote (nothing is written, the file is named) or that is no slot at all
// (a torn one); which records of a slot left are put back (a torn rewrite, a cut between the
// work's writes) and which are kept (moved on by later work, as in a copy of the folder taken in
// name order while desktops work); a put-back stopped by a failing disk, finished later;
// the wait for a held number, by the clock; and the order of a piece of work's writes and
// flushes, which only the slow power-cut tests would otherwise see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/work.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;

constexpr int QUIET = 39, OT_LABEL = 26, OT_APPROVE = 25;

// Removes the request's records and its register entry as a program that takes no hold would,
// at the first write of the next piece of work.
void remove_at_first_write(const app::TableDef& form_table, const std::string& form) {
  app::testing::set_work_hook([&form_table, form](WorkStep s, int n) {
    if (s != WorkStep::Write || n != 1) return;
    app::testing::set_work_hook(nullptr);
    EXPECT_TRUE(app::write_records(form_table, app::WriteOp::Delete, {form}));
    EXPECT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Delete, {form.substr(0, 8) + std::string(94, ' ')}));
  });
}

TEST(PiecesOfWork, ARequestRemovedBehindTheHoldIsToldAsMovedOnAndNothingIsPutBack) {
  struct Case {
    const char* name;
    const char* login;
    std::function<void(Program&)> act;
    const app::TableDef* table;
    std::string form;
    const char* told;
    std::string caption;
    bool stays = false;  // the screen stays open (F10 then closes it)
  };
  const Case cases[] = {
      {"a money form's approval", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J02", AWAITING, QUIET);
         r.fkey(12);
       },
       &app::KINSHINSEITRAN, money_form(AWAITING, {0, 0, 0}).encode(),
       "この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r何も保存していません。",
       cp("物品購入申請書")},
      {"an overtime approval", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J01", OVERTIME, OT_LABEL);
         r.click(OT_APPROVE);
       },
       &app::ZANGYOUSHINSEITRAN, overtime_fixture::request(OVERTIME).encode(),
       "この申請書は画面を開いた後に変更されたため、承認も却下もできません。\r"
       "何も保存していません。一覧からもう一度開いて内容を確認してください。",
       cp("残業申請書")},
      {"the applicant's change", "yamada",
       [](Program& r) {
         open_from_list(r, "PX40T02", AWAITING, QUIET);
         r.fkey(12);
       },
       &app::KINSHINSEITRAN, money_form(AWAITING, {0, 0, 0}).encode(), "指定のレコードは削除されたか存在していません。",
       "Varnel", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    Tables want = seeded();
    std::erase(want.forms, c.form);
    std::erase_if(want.entries, [&](const std::string& e) { return e.compare(0, 8, c.form, 0, 8) == 0; });
    run.login(c.login, "pw").then([&] {
      run.env.boxes.clear();
      remove_at_first_write(*c.table, c.form);
    });
    c.act(run);
    run.then([&] {
         app::testing::set_work_hook(nullptr);
         // The question before a change, then the one message: no word of a failed write or of
         // tables that may disagree.
         ASSERT_FALSE(run.env.boxes.empty());
         const plat::BoxShown& b = run.env.boxes.back();
         EXPECT_EQ(plat::to_utf8(b.text), c.told);
         EXPECT_EQ(b.caption, c.caption);
         EXPECT_EQ(tables_now(), want);
       });
    if (c.stays) run.fkey(10);
    run.end();
    EXPECT_EQ(run.start(), 0);
    app::testing::set_work_hook(nullptr);
  }
}

// --- slots of the work file made by hand (the format at the top of app/work.h)

// One record of a slot: the table's place in app::TABLES, what is stored (1 before, 2 after, 3
// both), the length it says, its bytes before and after.
struct SlotRecord {
  int table;
  int stored;
  int length;
  std::string before, after;
};

// A slot under way about `number`, its CRC right; `count` < 0: the number of records given.
std::string slot_bytes(const std::string& number, const std::vector<SlotRecord>& records, int16_t format = 1,
                       int16_t count = -1) {
  std::string b(4096, '\0');
  b.replace(0, 8, "VARNELWK");
  plat::put_i16(b, 12, format);
  plat::put_i16(b, 14, count < 0 ? static_cast<int16_t>(records.size()) : count);
  b.replace(16, 8, number);
  size_t at = 24;
  for (const SlotRecord& r : records) {
    const size_t length = std::max(r.before.size(), r.after.size());
    plat::put_u8(b, at, static_cast<uint8_t>(r.table));
    plat::put_u8(b, at + 1, static_cast<uint8_t>(r.stored));
    plat::put_i16(b, at + 2, static_cast<int16_t>(r.length));
    b.replace(at + 4, r.before.size(), r.before);
    b.replace(at + 4 + length, r.after.size(), r.after);
    at += 4 + 2 * length;
  }
  plat::put_i32(b, 8, static_cast<int32_t>(slot_crc(std::string_view(b).substr(12))));
  return b;
}

constexpr int REGISTER = 4, OVERTIME_TABLE = 5, MONEY_TABLE = 6, EMPLOYEES = 2;

std::string work_file(const std::string& folder) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/PX40.WRK", bytes));
  return bytes;
}

bool all_zero(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// A record of the work file that does not stand for a piece of work of this program on its
// number is never written back: the tables stay, the slot stays, and the start, then every piece
// of work on the number, names the file, the number and what mends it. A torn slot is no slot.
TEST(PiecesOfWork, ASlotThatIsNoPieceOfWorkOnItsNumberIsLeftAndNamed) {
  // What a slot of this program would hold for an approval of the overtime request, and records
  // no piece of work on it writes: another request's register entry and an employee.
  const std::string entry = overtime_fixture::entry(overtime_fixture::request(OVERTIME), app::MISYONIN).encode();
  std::string other_entry = money_entry(money_form(AWAITING, {0, 0, 0}), app::MISYONIN).encode();
  const std::string yamada = scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw").encode();
  const auto changed = [](std::string r, size_t at) {
    r[at] = static_cast<char>(r[at] ^ 0x01);
    return r;
  };
  const int entry_length = app::ShinseiTranRecord::LENGTH;
  const char* const unreadable =
      "処理記録ファイルに、このプログラムでは読めない処理の記録が残っています。その記録からは何も書き戻していません。";
  const char* const not_its_request =
      "処理記録ファイルに、別の伝票やマスタのレコードを書き戻す記録が残っています。その記録からは何も書き戻していません。";
  struct Case {
    const char* name;
    std::string slot;
    const char* what;  // the start's first line; nullptr: no slot, the approval goes through
  };
  const Case cases[] = {
      {"another request's register entry",
       slot_bytes(OVERTIME, {{REGISTER, 3, entry_length, changed(other_entry, 74), changed(other_entry, 99)}}),
       not_its_request},
      {"the employee master",
       slot_bytes(OVERTIME, {{EMPLOYEES, 3, static_cast<int>(yamada.size()), changed(yamada, 20), changed(yamada, 21)}}),
       not_its_request},
      {"a format of another program",
       slot_bytes(OVERTIME, {{REGISTER, 3, entry_length, changed(entry, 74), entry}}, 2), unreadable},
      {"three records", slot_bytes(OVERTIME, {{REGISTER, 3, entry_length, changed(entry, 74), entry}}, 1, 3),
       unreadable},
      {"a table past the last", slot_bytes(OVERTIME, {{7, 3, entry_length, changed(entry, 74), entry}}), unreadable},
      {"nothing stored", slot_bytes(OVERTIME, {{REGISTER, 0, entry_length, changed(entry, 74), entry}}), unreadable},
      {"a length not the table's",
       slot_bytes(OVERTIME, {{REGISTER, 3, entry_length - 1, changed(entry, 74).substr(1), entry.substr(1)}}),
       unreadable},
      {"a torn slot",
       slot_bytes(OVERTIME, {{REGISTER, 3, entry_length, changed(entry, 74), entry}}).substr(0, 512) +
           std::string(4096 - 512, '\x55'),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    const std::vector<std::string> employees = scenario::all_records(app::SYAINMASTER);
    ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase/PX40.WRK", c.slot), 0);
    const bool refused = c.what != nullptr;
    const std::string told = std::string(refused ? c.what : "") + "\rファイル: .\\DataBase\\PX40.WRK\r伝票番号: 00000001\r"
                             "管理者に連絡してください。すべての端末でVarnelを終了してから、このファイルをDataBaseフォルダの"
                             "外へ移すと直ります（次の起動で新しく作られます）。そのあと、この伝票の内容を確かめてください。";
    run.login("sato", "pw").then([&] {
      // The start: nothing written from the slot, which is told.
      EXPECT_EQ(tables_now(), seeded());
      EXPECT_EQ(scenario::all_records(app::SYAINMASTER), employees);
      if (refused) {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text), told);
        EXPECT_EQ(plat::to_utf8(run.env.boxes[0].caption), "Varnel");
      } else {
        EXPECT_TRUE(run.env.boxes.empty());
      }
      run.env.boxes.clear();
    });
    open_from_list(run, "PX40J01", OVERTIME, OT_LABEL);
    run.click(OT_APPROVE)
        .then([&] {
          if (refused) {
            ASSERT_EQ(run.env.boxes.size(), 1u);
            EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text),
                      "この伝票には、処理記録ファイルに片付けられない処理の記録が残っているため、処理できません。"
                      "何も保存していません。\r" + told);
            EXPECT_EQ(run.env.boxes[0].caption, cp("残業申請書"));
            EXPECT_EQ(tables_now(), seeded());
            EXPECT_EQ(scenario::all_records(app::SYAINMASTER), employees);
            EXPECT_EQ(work_file(run.folder), c.slot);
            EXPECT_NE(app::state().PX40J01_HWND, 0);  // the screen stays
          } else {
            EXPECT_TRUE(run.env.boxes.empty());
            EXPECT_EQ(app::ShinseiTranRecord::decode(tables_now().entries[0]).SHINSEISTATUS, app::SYONINCHU);
          }
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// A slot left about the money form awaiting its approvers (stored whole as the third record of
// its table, so a sector of the data file begins 494 bytes into it), read by the next start: what
// a torn rewrite of the work can leave is put back, what later work moved on is kept.
TEST(PiecesOfWork, ARecordIsPutBackOnlyWhereATornRewriteOfTheWorkCanLeaveIt) {
  const app::KinShinseiTranRecord stored = money_form(AWAITING, {0, 0, 0});
  const app::ShinseiTranRecord entry = money_entry(stored, app::MISYONIN);
  const auto form = [&](const std::function<void(app::KinShinseiTranRecord&)>& change) {
    app::KinShinseiTranRecord k = stored;
    change(k);
    return k.encode();
  };
  // Changes before the sector boundary (the prices of the first and third lines) and after it
  // (the first approver's decision).
  const std::string first_price = form([](auto& k) { k.TANKA[0] = 6000; });
  const std::string third_price = form([](auto& k) { k.TANKA[2] = 700; });
  const std::string decided = form([](auto& k) { k.SYONINSTATUS[0] = 1; });
  app::ShinseiTranRecord rejected = entry, approving = entry;
  rejected.SHINSEISTATUS = app::KYAKKA;
  approving.SHINSEISTATUS = app::SYONINCHU;
  const int money_length = app::KinShinseiTranRecord::LENGTH, entry_length = app::ShinseiTranRecord::LENGTH;
  struct Case {
    const char* name;
    std::vector<SlotRecord> records;
    std::string form_after;  // the form the start leaves (the register entry stays as seeded)
  };
  const Case cases[] = {
      {"stored as the work leaves it", {{MONEY_TABLE, 3, money_length, first_price, stored.encode()}}, stored.encode()},
      // Stored: the bytes before the sector boundary as the work leaves them, those after it as
      // they were.
      {"torn at a sector boundary", {{MONEY_TABLE, 3, money_length, first_price, decided}}, first_price},
      // Stored: neither piece of the record as the one or the other.
      {"torn where no sector begins", {{MONEY_TABLE, 3, money_length, first_price, third_price}}, stored.encode()},
      {"torn, beside a register entry moved on",
       {{MONEY_TABLE, 3, money_length, first_price, decided},
        {REGISTER, 3, entry_length, rejected.encode(), approving.encode()}},
       stored.encode()},
      // The work writes the form, then the entry: an entry as the work leaves it beside a form
      // that is not (torn-looking or as before) is later work's.
      {"torn, beside a register entry as the work leaves it",
       {{MONEY_TABLE, 3, money_length, first_price, decided},
        {REGISTER, 3, entry_length, rejected.encode(), entry.encode()}},
       stored.encode()},
      {"as before, beside a register entry as the work leaves it",
       {{MONEY_TABLE, 3, money_length, stored.encode(), decided},
        {REGISTER, 3, entry_length, rejected.encode(), entry.encode()}},
       stored.encode()},
      // An entry the work leaves as it was tells nothing of the order.
      {"torn, beside a register entry the work leaves as it was",
       {{MONEY_TABLE, 3, money_length, first_price, decided}, {REGISTER, 3, entry_length, entry.encode(), entry.encode()}},
       first_price},
      {"as the work leaves it, beside a register entry as before",
       {{MONEY_TABLE, 3, money_length, first_price, stored.encode()},
        {REGISTER, 3, entry_length, entry.encode(), approving.encode()}},
       first_price},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    std::vector<int64_t> places;
    const app::ReadResult r =
        app::read_records(app::KINSHINSEITRAN, 1, {{"SHINSEINUMBER", AWAITING}, {"DENPYOTYPE", "1"}}, &places);
    ASSERT_EQ(r.records.size(), 1u);
    ASSERT_EQ(places, std::vector<int64_t>{2 * money_length});
    ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase/PX40.WRK", slot_bytes(AWAITING, c.records)), 0);
    Tables want = seeded();
    want.forms[3] = c.form_after;
    run.without_login();
    run.then([&] {
         EXPECT_EQ(tables_now(), want);
         EXPECT_TRUE(all_zero(work_file(run.folder)));
         EXPECT_TRUE(run.env.boxes.empty());
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// What puts records back goes last first and stops at the first it cannot put back, so what a
// failing disk leaves in the middle is what a cut of the work's own writes leaves, and the next
// start, the disk mended, finishes it: the tables are as before the work or as it leaves them,
// never half. Both ways back: the start finishing a slot left (its register entry listed first,
// as the work leaves it, so that the form is the torn record and is put back first) while the
// form's data file cannot be written; and the writer taking back its own work after the
// register's batch failed at its flush, while the register's data file takes no more writes.
TEST(PiecesOfWork, APutBackStoppedByAFailingDiskLeavesWhatTheNextStartFinishes) {
  const app::KinShinseiTranRecord awaiting = money_form(AWAITING, {0, 0, 0});
  const std::string entry = money_entry(awaiting, app::MISYONIN).encode();
  app::ShinseiTranRecord rejected_entry = app::ShinseiTranRecord::decode(entry);
  rejected_entry.SHINSEISTATUS = app::KYAKKA;
  const std::string rejected = rejected_entry.encode();
  const std::string approving = money_entry(money_form(AWAITING, {1, 0, 0}), app::SYONINCHU).encode();
  app::KinShinseiTranRecord priced = awaiting;
  priced.TANKA[0] = 6000;
  const std::string first_price = priced.encode(), decided = money_form(AWAITING, {1, 0, 0}).encode();
  const int money_length = app::KinShinseiTranRecord::LENGTH, entry_length = app::ShinseiTranRecord::LENGTH;
  // The table's data file fails, once armed, at every flush and every write after the first
  // `spared`.
  const auto failing = [](const app::TableDef& t, int spared, const bool& armed) {
    return [&t, spared, &armed, writes = 0](int fn, int64_t offset) mutable {
      if (!armed || fn != vmrdb::testing::files().DATA_FILENO ||
          vmrdb::testing::table().data_file.find(t.base) == std::string::npos)
        return plat::FileFault{};
      if (offset >= 0 && ++writes <= spared) return plat::FileFault{};
      return offset == plat::FAULT_AT_CLOSE ? plat::FileFault{} : plat::FileFault{plat::ERR_DEVICE_IO, 0};
    };
  };
  struct Case {
    const char* name;
    std::string slot;                       // left in the work file before the first start
    std::function<void(bool& armed)> work;  // the first run's piece of work
    const app::TableDef* table;  // whose data file fails
    int spared;
    Tables before, after;
  };
  Tables slot_before = seeded(), slot_after = seeded();
  slot_before.forms[3] = first_price;
  slot_before.entries[3] = rejected;
  slot_after.forms[3] = decided;
  Tables work_after = seeded();
  work_after.forms[3] = decided;
  work_after.entries[3] = approving;
  const Case cases[] = {
      {"the start's put-back",
       slot_bytes(AWAITING, {{REGISTER, 3, entry_length, rejected, entry}, {MONEY_TABLE, 3, money_length, first_price, decided}}),
       nullptr, &app::KINSHINSEITRAN, 0, slot_before, slot_after},
      {"the writer's take-back", "",
       [&](bool& armed) {
         app::testing::set_work_hook([&armed](WorkStep s, int n) { armed = armed || (s == WorkStep::Write && n == 2); });
         const app::RequestHold hold(AWAITING);
         ASSERT_TRUE(hold.held());
         const std::vector<app::RecordChange> changes = {{&app::KINSHINSEITRAN, awaiting.encode(), decided},
                                                         {&app::SHINSEITRAN, entry, approving}};
         EXPECT_EQ(app::write_work(hold, changes).end, app::WorkResult::End::Left);
         app::testing::set_work_hook(nullptr);
       },
       &app::SHINSEITRAN, 1, seeded(), work_after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool armed = !c.work;
    std::string folder;
    {
      Program run;
      seed_office();
      folder = run.folder;
      if (!c.slot.empty()) {
        ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase/PX40.WRK", c.slot), 0);
      }
      plat::set_fault_seam(failing(*c.table, c.spared, armed));
      run.without_login();
      if (c.work) run.then([&] { c.work(armed); });
      run.end();
      EXPECT_EQ(run.start(), 0);
      plat::set_fault_seam(nullptr);
      EXPECT_FALSE(all_zero(work_file(folder)));  // stopped: the slot stays for the next start
    }
    Program next;
    next.continue_in(folder);
    next.without_login();
    next.then([&] {
          const Tables now = tables_now();
          EXPECT_TRUE(now == c.before || now == c.after) << ::testing::PrintToString(now);
          EXPECT_TRUE(all_zero(work_file(folder)));
        })
        .end();
    EXPECT_EQ(next.start(), 0);
  }
}

// The files of a DataBase folder whose names `take` accepts, copied into `to` as a copy that
// goes through them in name order takes them.
void copy_database(const std::string& folder, const std::string& to, const std::function<bool(const std::string&)>& take) {
  for (const std::string& name : testsupport::folder_entries(folder + "DataBase"))
    if (take(name)) {
      EXPECT_EQ(plat::copy_file(folder + "DataBase/" + name, to + "/" + name), 0) << name;
    }
}

// Two users' pieces of work on the DataBase folder of `folder`, one after the other, each in a
// program of its own (`first`, `second`: from the login on), while an office copies the folder
// in name order (as cp -r does) into `copied`: PX40.WRK is taken while the first is under way
// (its slot flushed, no table written yet), the tables after both have ended.
void copy_while(const std::string& folder, const std::string& copied, const std::function<void(Program&)>& first,
                const std::function<void(Program&)>& second) {
  const auto run_one = [&](const std::function<void(Program&)>& act, bool copy_meanwhile) {
    Program run;
    run.continue_in(folder);
    app::testing::set_work_hook([&](WorkStep s, int n) {
      if (s != WorkStep::Write || n != 1 || !copy_meanwhile) return;
      EXPECT_FALSE(all_zero(work_file(folder)));
      copy_database(folder, copied, [](const std::string& name) { return name <= "PX40.WRK"; });
    });
    act(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
    app::testing::set_work_hook(nullptr);
  };
  run_one(first, true);
  run_one(second, false);
  copy_database(folder, copied, [](const std::string& name) { return name > "PX40.WRK"; });
}

// The first start of the copy in `copied`, in a folder of its own: it leaves the tables `want`
// and the work file clear, and tells nothing.
void expect_copy_starts_as(const std::string& copied, const Tables& want) {
  Program restored;
  testsupport::make_folders(restored.folder + "DataBase");
  for (const std::string& name : testsupport::folder_entries(copied))
    ASSERT_EQ(plat::copy_file(copied + "/" + name, restored.folder + "DataBase/" + name), 0) << name;
  restored.without_login();
  restored.then([&] {
            EXPECT_EQ(tables_now(), want);
            EXPECT_TRUE(all_zero(work_file(restored.folder)));
            EXPECT_TRUE(restored.env.boxes.empty());
          })
      .end();
  EXPECT_EQ(restored.start(), 0);
}

// Two approvers approve the overtime request while the folder is copied: the copy's first start
// keeps both approvals.
TEST(PiecesOfWork, ACopyTakenInNameOrderWhileTwoApprovalsRunKeepsBoth) {
  const std::string folder = seeded_folder();
  const std::string copied = testsupport::new_folder("copy");
  const auto approve = [](const char* login) {
    return [login](Program& run) {
      run.login(login, "pw");
      open_from_list(run, "PX40J01", OVERTIME, OT_LABEL);
      run.click(OT_APPROVE);
    };
  };
  copy_while(folder, copied, approve("sato"), approve("suzuki"));
  Tables want = seeded();
  const app::ZangyouShinseiTranRecord both = overtime_fixture::request(OVERTIME, {1, 1, 0});
  want.forms[0] = both.encode();
  want.entries[0] = overtime_fixture::entry(both, app::KANRYOU, {1, 1, 0}).encode();
  expect_copy_starts_as(copied, want);
}

// The applicant resubmits a rejected request, then changes it again, putting back the one field
// the resubmission changed, while the folder is copied. The copied form then holds, on each side
// of a sector boundary of its place, the resubmission's bytes before (the field) and after (the
// decisions reset), as a torn rewrite would; but the register entry is already as the
// resubmission leaves it, and the resubmission wrote it after the form. The copy's first start
// keeps both changes and tells nothing.
TEST(PiecesOfWork, ACopyTakenWhileARejectedRequestIsResubmittedKeepsTheChangesAfterIt) {
  // Rejected, each at a place of its table where a sector boundary falls between the field the
  // applicant changes and the decisions: the overtime request as the second record (195 bytes
  // in), the money form as the fourth (485 bytes in).
  const app::ZangyouShinseiTranRecord overtime = overtime_fixture::request("00000005", {0, 9, 0});
  const app::KinShinseiTranRecord money = money_form("00000006", {1, 9, 0});
  struct Case {
    const char* name;
    std::string number;
    const char* screen;
    int field;
    const char* there;  // the keys that change the field, then those that put it back
    const char* back;
  };
  constexpr int OT_HOURS = 14, TEKIYOU1 = 15;
  const Case cases[] = {
      {"the overtime request's hours, 2.5 to 4 and back", overtime.SHINSEINUMBER, "PX40T01", OT_HOURS,
       "\x0b" "4\x7f\x7f\x7f\x7f\t", "\x0b" "2.5\x7f\x7f\x7f\x7f\t"},
      {"a money form's first line, 机 to 本棚 and back", money.SHINSEINUMBER, "PX40T02", TEKIYOU1,
       "\x0b" "本棚\x7f\x7f\x7f\t", "\x0b" "机\x7f\x7f\x7f\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder;
    Tables rejected, resubmitted, changed_back;
    {
      Program setup;
      seed_office();
      overtime_fixture::seed_request(overtime, app::KYAKKA, {0, 1, 0});
      scenario::seed(app::KINSHINSEITRAN, {money.encode()});
      scenario::seed(app::SHINSEITRAN, {money_entry(money, app::KYAKKA).encode()});
      EXPECT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", money.SHINSEINUMBER), -1);
      rejected = tables_now();
      folder = setup.folder;
    }
    const auto change = [&](const char* keys, Tables& after) {
      return [&, keys](Program& run) {
        run.login("yamada", "pw");
        open_from_list(run, c.screen, c.number, QUIET);
        run.click(c.field).type(keys).fkey(12).then([&] {
          after = tables_now();
          // Saved: the question, and no word of a failure.
          for (const plat::BoxShown& b : run.env.boxes)
            EXPECT_EQ(b.buttons, plat::Buttons::YesNo) << plat::to_utf8(b.text);
        });
      };
    };
    const std::string copied = testsupport::new_folder("copy");
    copy_while(folder, copied, change(c.there, resubmitted), change(c.back, changed_back));
    // Both changes were made, and the second put the form back but for its decisions: the
    // register entry as the resubmission left it.
    ASSERT_NE(resubmitted, rejected);
    ASSERT_NE(changed_back.forms, rejected.forms);
    ASSERT_NE(changed_back.forms, resubmitted.forms);
    ASSERT_EQ(changed_back.entries, resubmitted.entries);
    expect_copy_starts_as(copied, changed_back);
  }
}

// The work file fails under the hold of the number (its reads, its looks or its lock, with an
// I/O error, at every call; or only the first look, at what kind of folder holds it, which says
// whether its slots are read afresh from a file server): no piece of work was left, so the user
// is told of the work file and its error, that nothing was saved and to try again, never of a
// stopped piece of work waiting to be put back, and never saved as if the look had answered.
// Tried again once the file is read, the approval is saved.
TEST(PiecesOfWork, AWorkFileThatFailsAtTheHoldIsToldWithItsError) {
  using Kind = plat::SystemCall::Kind;
  const struct {
    Kind kind;
    bool once;  // the first such call alone
  } cases[] = {{Kind::Read, false}, {Kind::Look, false}, {Kind::Lock, false}, {Kind::Look, true}};
  for (const auto& [kind, once] : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (once ? " once" : " at every call"));
    Program run;
    seed_office();
    // The work file as any piece of work leaves it: its slot written and cleared.
    ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase/PX40.WRK", std::string(4096, '\0')), 0);
    bool armed = false, failed = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      plat::SystemFault f;
      const std::string_view p = call.path;
      if (armed && !(once && failed) && call.kind == kind && p.size() >= 8 && p.substr(p.size() - 8) == "PX40.WRK") {
        failed = true;
        f.error = EIO;
      }
      return f;
    });
    run.login("sato", "pw");
    open_from_list(run, "PX40J02", AWAITING, QUIET);
    run.then([&] {
         run.env.boxes.clear();
         armed = true;
       })
        .fkey(12)
        .then([&] {
          armed = false;
          EXPECT_TRUE(failed);
          ASSERT_EQ(run.env.boxes.size(), 1u);
          scenario::expect_box(run, 0,
                               "処理記録ファイルを読み書きできなかったため、処理できませんでした。何も保存していません。\r"
                               ".\\DataBase\\PX40.WRK\rエラー番号: 57\rしばらくしてからもう一度やり直してください。",
                               cp("物品購入申請書"));
          EXPECT_EQ(tables_now(), seeded());
        })
        .fkey(12)
        .then([&] {
          EXPECT_EQ(run.env.boxes.size(), 1u);
          const std::optional<app::ShinseiTranRecord> e = scenario::entry_of(AWAITING);
          ASSERT_TRUE(e.has_value());
          EXPECT_EQ(e->SYONINFLAG[0], 1);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    plat::set_system_fault_seam(nullptr);
  }
}

// The work file fails the start's look at the slots under way (the read of its slots, the hold of
// a slot's number; or its making, on a full disk; a look at it that fails is the start's): the
// start stops in one box naming the file and its error, a full disk in its own words, and
// touches no table; never goes on as if no piece of work had stopped half-way.
TEST(PiecesOfWork, AWorkFileThatFailsTheStartStopsItInOneBox) {
  using Kind = plat::SystemCall::Kind;
  const app::KinShinseiTranRecord awaiting = money_form(AWAITING, {0, 0, 0});
  const std::string form = awaiting.encode();
  const struct Case {
    const char* name;
    Kind kind;
    int error;
    bool slot;  // a slot under way in the work file, whose number the start holds
    bool made;  // the work file there before the start
    const char* told;
  } cases[] = {
      {"its slots cannot be read", Kind::Read, EIO, false, true,
       "データベースのフォルダの処理記録ファイルを読み書きできません: .\\DataBase\\PX40.WRK\rエラー番号: 57\r"},
      {"a slot's number cannot be held", Kind::Lock, EIO, true, true,
       "データベースのフォルダの処理記録ファイルを読み書きできません: .\\DataBase\\PX40.WRK\rエラー番号: 57\r"},
      {"it cannot be made on a full disk", Kind::Open, ENOSPC, false, false,
       "ディスクの空き容量が足りません: .\\DataBase\\PX40.WRK\rディスクに空きを作ってから、もう一度起動してください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    const std::string work = run.folder + "DataBase/PX40.WRK";
    if (c.made)
      ASSERT_EQ(plat::write_whole_file(
                    work, c.slot ? slot_bytes(AWAITING, {{MONEY_TABLE, 3, static_cast<int>(form.size()), form, form}})
                                 : std::string(4096, '\0')),
                0);
    else
      (void)plat::delete_file(work);
    const Tables before = tables_now();
    // A hold is a lock taken once the slots were read (the open takes one of its own).
    bool read = false, failed = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      plat::SystemFault f;
      if (!std::string_view(call.path).ends_with("PX40.WRK")) return f;
      read = read || call.kind == Kind::Read;
      if (call.kind == c.kind && (c.kind != Kind::Lock || read)) {
        failed = true;
        f.error = c.error;
      }
      return f;
    });
    run.without_login();
    run.end();
    EXPECT_EQ(run.start(), 1);
    plat::set_system_fault_seam(nullptr);
    EXPECT_TRUE(failed);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text).rfind(c.told, 0), 0u) << plat::to_utf8(run.env.boxes[0].text);
    EXPECT_EQ(tables_now(), before);
  }
}

// The wait for a number another desktop holds ends five seconds after it began by the clock,
// however long each look takes on a busy machine.
TEST(PiecesOfWork, TheWaitForAHeldNumberIsFiveSecondsByTheClock) {
  Program run;
  seed_office();
  run.without_login();
  run.then([&] {
       // Another desktop holds the overtime request: the hold's lock, through an open of its own.
       const int fn = plat::free_file();
       ASSERT_EQ(plat::open_binary(fn, app::WORK_FILE_PATH, plat::Share::Shared, true, plat::Links::Refuse), 0);
       ASSERT_EQ(plat::lock_range(fn, INT64_C(0x7FFFFFFE00000000) + 1, 1, false), 0);
       // Each look costs 20 ms more than its own sleep.
       int looks = 0;
       app::testing::set_work_hook([&](WorkStep s, int) {
         if (s != WorkStep::HoldWait) return;
         ++looks;
         plat::env().sleep10(2);
       });
       const int64_t asked = run.env.ticks();
       {
         const app::RequestHold hold(OVERTIME);
         EXPECT_EQ(hold.outcome(), app::HoldOutcome::Busy);
       }
       const int64_t waited = run.env.ticks() - asked;
       app::testing::set_work_hook(nullptr);
       plat::close_file(fn);
       EXPECT_GE(waited, 500);
       EXPECT_LT(waited, 503) << looks << " looks";
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The order of one piece of work's writes, as the power-cut tests need it: the slot written and
// flushed before the first write to a table (else a power cut could keep a table's write without
// the slot that puts it back), the slot cleared after the last one, with no flush of its own.
// One letter per event: S the slot written, F the work file flushed, Z the slot cleared (zero
// bytes), t a write to a table's files or the catalogue.
TEST(PiecesOfWork, TheSlotIsFlushedBeforeTheFirstWriteToATableAndClearedAfterTheLast) {
  Program run;
  seed_office();
  run.without_login();
  run.then([&] {
       const std::string entry = money_entry(money_form(AWAITING, {0, 0, 0}), app::MISYONIN).encode();
       const std::string form = money_form(AWAITING, {0, 0, 0}).encode();
       const std::string approved_form = money_form(AWAITING, {1, 0, 0}).encode();
       const std::string approved_entry = money_entry(money_form(AWAITING, {1, 0, 0}), app::SYONINCHU).encode();
       const app::KinShinseiTranRecord fresh = money_form("00000009", {0, 0, 0});
       struct Case {
         const char* what;
         std::string number;
         std::vector<app::RecordChange> changes;
       };
       const Case cases[] = {
           {"a new form and its entry", "00000009",
            {{&app::KINSHINSEITRAN, "", fresh.encode()},
             {&app::SHINSEITRAN, "", money_entry(fresh, app::MISYONIN).encode()}}},
           {"a decision", AWAITING,
            {{&app::KINSHINSEITRAN, form, approved_form}, {&app::SHINSEITRAN, entry, approved_entry}}},
           {"a deletion", AWAITING, {{&app::KINSHINSEITRAN, approved_form, ""}, {&app::SHINSEITRAN, approved_entry, ""}}},
       };
       for (const Case& c : cases) {
         SCOPED_TRACE(c.what);
         std::string events;
         plat::set_trace_seam([&events](const plat::FileEvent& e) {
           const bool work = e.path.ends_with("PX40.WRK");
           if (e.kind == plat::FileEvent::Kind::Write)
             events += !work ? 't' : all_zero(e.bytes) ? 'Z' : e.bytes.starts_with("VARNELWK") ? 'S' : '?';
           if (e.kind == plat::FileEvent::Kind::Flush && work) events += 'F';
         });
         app::WorkResult r;
         {
           const app::RequestHold hold(c.number);
           ASSERT_TRUE(hold.held());
           r = app::write_work(hold, c.changes);
         }
         plat::set_trace_seam(nullptr);
         EXPECT_EQ(r.end, app::WorkResult::End::Done);
         std::string tables = events;
         std::erase_if(tables, [](char e) { return e != 't'; });
         ASSERT_FALSE(tables.empty());
         EXPECT_EQ(events, "SF" + tables + "Z");
       }
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
