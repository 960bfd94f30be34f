// Pieces of work on a request as their users meet them, where the two-desktop and kill tests do
// not reach: a program that takes no hold removes the request between an action's checks and
// its writes (the action is refused in the words for a request that moved on, and the tables
// agree); what the start and the hold find in the work file that no piece of work of this
// program on its number wrote (nothing is written, the file is named) or that is no slot at all
// (a torn one); which records of a slot left are put back (a torn rewrite) and which are kept
// (moved on by later work, as in a copy of the folder taken in name order while desktops work);
// the wait for a held number, by the clock; and the order of a piece of work's writes and
// flushes, which only the slow power-cut tests would otherwise see.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 12; i < b.size(); ++i) {
    c ^= static_cast<uint8_t>(b[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  plat::put_i32(b, 8, static_cast<int32_t>(c ^ 0xFFFFFFFFu));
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

// The files of a DataBase folder whose names `take` accepts, copied into `to` as a copy that
// goes through them in name order takes them.
void copy_database(const std::string& folder, const std::string& to, const std::function<bool(const std::string&)>& take) {
  for (const std::string& name : testsupport::folder_entries(folder + "DataBase"))
    if (take(name)) {
      EXPECT_EQ(plat::copy_file(folder + "DataBase/" + name, to + "/" + name), 0) << name;
    }
}

// An office copies the DataBase folder in name order (as cp -r does) while two approvers
// approve the overtime request: PX40.WRK is taken while the first approval is under way, the
// tables after both have ended. The copy's first start keeps both approvals.
TEST(PiecesOfWork, ACopyTakenInNameOrderWhileTwoApprovalsRunKeepsBoth) {
  const std::string folder = seeded_folder();
  const std::string copied = testsupport::new_folder("copy");
  const auto approve = [&](const char* login, const std::function<void()>& meanwhile) {
    Program run;
    run.continue_in(folder);
    app::testing::set_work_hook([&](WorkStep s, int n) {
      if (s == WorkStep::Write && n == 1 && meanwhile) meanwhile();
    });
    run.login(login, "pw");
    open_from_list(run, "PX40J01", OVERTIME, OT_LABEL);
    run.click(OT_APPROVE).end();
    EXPECT_EQ(run.start(), 0);
    app::testing::set_work_hook(nullptr);
  };
  // The first approval holds its slot, flushed, when the copy passes the work file.
  approve("sato", [&] {
    EXPECT_FALSE(all_zero(work_file(folder)));
    copy_database(folder, copied, [](const std::string& name) { return name <= "PX40.WRK"; });
  });
  approve("suzuki", nullptr);
  copy_database(folder, copied, [](const std::string& name) { return name > "PX40.WRK"; });

  Program restored;
  testsupport::make_folders(restored.folder + "DataBase");
  for (const std::string& name : testsupport::folder_entries(copied))
    ASSERT_EQ(plat::copy_file(copied + "/" + name, restored.folder + "DataBase/" + name), 0) << name;
  restored.without_login();
  Tables want = seeded();
  const app::ZangyouShinseiTranRecord both = overtime_fixture::request(OVERTIME, {1, 1, 0});
  want.forms[0] = both.encode();
  want.entries[0] = overtime_fixture::entry(both, app::KANRYOU, {1, 1, 0}).encode();
  restored.then([&] {
            EXPECT_EQ(tables_now(), want);
            EXPECT_TRUE(all_zero(work_file(restored.folder)));
          })
      .end();
  EXPECT_EQ(restored.start(), 0);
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
