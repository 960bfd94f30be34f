// A table that cannot be read is never taken for one that holds nothing. The approvers master
// unreadable in each way a table can be (a file removed, emptied, cut or changed, an index that
// lost its nodes, files of another table, a table the catalogue no longer lists, the index
// damage whose rebuild the user declines, a read that fails on a full or failing disk or whose
// transaction file cannot be read back, its files that cannot be looked at while its open is
// under way) while a
// user enters a new overtime request or money form: the user hears of it once, with the table
// or its file named; the screen stays in key entry, so no number is drawn and nothing is stored,
// never a request without the approval route its department has. With the table readable again
// the same screen fills in the approvers and saves the request with them. The masters likewise:
// a key their table cannot be read for is neither found nor missing, and an employee or the
// approvers of a department are not saved on a login name or a name that could not be looked up.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/coding.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/masters_fixture.h"
#include "tests/overtime_fixture.h"
#include "tests/work_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using namespace overtime_fixture;

// The approvers master's files.
const std::string MASTER = app::SYONINTANTOUMASTER.base;

// What is stored of the requests, the register and the counter.
std::vector<std::vector<std::string>> request_tables() {
  return {scenario::all_records(app::ZANGYOUSHINSEITRAN), scenario::all_records(app::KINSHINSEITRAN),
          scenario::all_records(app::SHINSEITRAN), scenario::all_records(app::CONTROLMASTER)};
}

// A way the approvers master cannot be read, made while the program runs (in the DataBase
// folder `db`), and undone.
struct Unreadable {
  const char* what;
  std::function<void(const std::string& db)> make;
  std::function<void()> undo = [] {};
  std::vector<int> answers = {};  // to the database's question
  const char* says = nullptr;     // words the box holds, where they tell what happened
};

void remove(const std::string& path) { ASSERT_EQ(plat::delete_file(path), 0) << path; }
void change(const std::string& path, const std::function<void(std::string&)>& fn) { scenario::change_file(path, fn); }

// Every write of the approvers master's transaction file fails with `error`: its selection
// cannot copy what it found.
std::function<void(const std::string&)> failing_selection(int error) {
  return [error](const std::string&) {
    plat::set_fault_seam([error](int fn, int64_t) {
      const vmrdb::testing::Files f = vmrdb::testing::files();
      if (fn == 0 || fn != f.TRAN_FILENO || vmrdb::testing::table().data_file.find(MASTER) == std::string::npos)
        return plat::FileFault{};
      return plat::FileFault{error, 0};
    });
  };
}

std::vector<Unreadable> unreadable_states() {
  return {
      {"its data file removed", [](const std::string& db) { remove(db + MASTER + ".DAT"); }},
      {"its index file removed", [](const std::string& db) { remove(db + MASTER + ".IDX"); }},
      {"its data file emptied", [](const std::string& db) { change(db + MASTER + ".DAT", [](std::string& b) { b.clear(); }); }},
      {"its index file emptied", [](const std::string& db) { change(db + MASTER + ".IDX", [](std::string& b) { b.clear(); }); }},
      {"its data file cut inside a record",
       [](const std::string& db) { change(db + MASTER + ".DAT", [](std::string& b) { b.resize(b.size() / 2); }); }},
      {"a record's bytes changed",
       [](const std::string& db) { change(db + MASTER + ".DAT", [](std::string& b) { b[0] = static_cast<char>(b[0] ^ 0x55); }); }},
      {"its index nodes zeroed",
       [](const std::string& db) {
         change(db + MASTER + ".IDX", [](std::string& b) {
           std::fill(b.begin() + static_cast<std::ptrdiff_t>(scenario::INDEX_NODES_OFFSET), b.end(), '\0');
         });
       }},
      {"the files of another table in its place",
       [](const std::string& db) {
         for (const char* ext : {".IDX", ".DAT"}) {
           std::string bytes;
           ASSERT_TRUE(plat::read_whole_file(db + app::BUSYOMASTER.base + ext, bytes));
           ASSERT_EQ(plat::write_whole_file(db + MASTER + ext, bytes), 0);
         }
       }},
      {"a parent link in its index broken, the rebuild declined",
       [](const std::string& db) {
         change(db + MASTER + ".IDX", [](std::string& b) {
           const size_t nodes = b.size() / 1026;
           for (size_t n = 18; n <= nodes; ++n) plat::put_i32(b, (n - 1) * 1026, static_cast<int32_t>(nodes + 5));
         });
       },
       [] {}, {plat::ANSWER_NO}},
      {"its catalogue entry zeroed",
       [](const std::string& db) {
         change(db + "PX40.QDB", [](std::string& b) {
           const std::string name = plat::pad_bytes(app::SYONINTANTOUMASTER.name, 254);
           for (size_t at = 512; at + 512 <= b.size(); at += 512)
             if (b.compare(at, 254, name) == 0)
               std::fill(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 512), '\0');
         });
       }},
      {"its selection meets a full disk", failing_selection(plat::ERR_DISK_FULL), [] { plat::set_fault_seam(nullptr); }},
      {"its selection meets a failing disk", failing_selection(plat::ERR_DEVICE_IO), [] { plat::set_fault_seam(nullptr); }},
      {"its transaction file cannot be read back",
       [](const std::string&) {
         plat::set_system_fault_seam([](const plat::SystemCall& call) {
           plat::SystemFault f;
           if (call.kind == plat::SystemCall::Kind::Read && call.path.find(MASTER + ".TRN") != std::string_view::npos)
             f.error = EIO;
           return f;
         });
       },
       [] { plat::set_system_fault_seam(nullptr); }},
      // Its open's looks at its files (their state, their lengths) fail on a failing disk: told
      // with their error, never as an index cut short or empty, nor ending the program.
      {"the looks of its open failing",
       [](const std::string&) {
         plat::set_system_fault_seam([](const plat::SystemCall& call) {
           const bool master = call.path.find(MASTER) != std::string_view::npos;
           return master && call.kind == plat::SystemCall::Kind::Look ? plat::SystemFault{EIO, false} : plat::SystemFault{};
         });
       },
       [] { plat::set_system_fault_seam(nullptr); }, {}, "エラー番号: 57"},
  };
}

// The two screens that start a new request, and what each types before F12.
struct Entry {
  const char* name;
  const char* menu;
  int confirm, f12_button, first_field;
  std::string typed;
  std::function<std::vector<std::string>()> route;  // the approver codes the stored request carries
};

std::vector<Entry> entries() {
  return {
      {"overtime", "ZangyouSinsei", 7, 33, 14, "2\t客先対応\t",
       [] {
         const std::vector<app::ZangyouShinseiTranRecord> r = requests_stored();
         if (r.size() != 1) return std::vector<std::string>{};
         return std::vector<std::string>{r[0].SYONINCODE.begin(), r[0].SYONINCODE.end()};
       }},
      {"goods purchase", "BuppinKounyu", 6, 45, 12, "備品\t\t机\t1000\t1\t",
       [] {
         const std::vector<app::KinShinseiTranRecord> f = forms_stored();
         if (f.size() != 1) return std::vector<std::string>{};
         return std::vector<std::string>{f[0].SYONINCODE.begin(), f[0].SYONINCODE.end()};
       }},
  };
}

TEST(UnreadableTables, ANewRequestWhoseApproversCannotBeReadIsNeitherNumberedNorStored) {
  const std::vector<std::string> route = {"2001    ", "2002    ", "        "};
  for (const Entry& e : entries()) {
    for (const Unreadable& u : unreadable_states()) {
      SCOPED_TRACE(std::string(e.name) + ", the approvers master with " + u.what);
      Program run;
      const std::string db = run.folder + "DataBase/";
      seed_office();
      std::vector<std::pair<std::string, std::string>> sound;
      std::vector<std::vector<std::string>> stored;
      run.login("yamada", "pw")
          .menu(e.menu)
          .then([&] {
            sound = run.database_files();
            stored = request_tables();
            run.env.boxes.clear();
            u.make(db);
          })
          .answers(u.answers)
          .click(e.confirm)
          .click(e.first_field)
          .type(e.typed)
          .fkey(12)
          .then([&] {
            u.undo();
            // One box, naming the approvers master or one of its files; then nothing more.
            ASSERT_EQ(run.env.boxes.size(), 1u);
            EXPECT_NE(run.env.boxes[0].text.find(MASTER), std::string::npos) << plat::to_utf8(run.env.boxes[0].text);
            if (u.says)
              EXPECT_NE(plat::to_utf8(run.env.boxes[0].text).find(u.says), std::string::npos)
                  << plat::to_utf8(run.env.boxes[0].text);
            // Still in key entry: no approver shown, F12 not reachable, 確定 there to try again.
            EXPECT_EQ(VMR_GETPROTECT(static_cast<int16_t>(e.f12_button)), 1);
            EXPECT_EQ(VMR_GETPROTECT(static_cast<int16_t>(e.confirm)), 0);
            EXPECT_EQ(request_tables(), stored);
            // The folder as it was, and the same screen goes on.
            for (const auto& [name, bytes] : sound)
              if (name == "PX40.QDB" || name.rfind(MASTER, 0) == 0) ASSERT_EQ(plat::write_whole_file(db + name, bytes), 0);
            run.env.boxes.clear();
          })
          .click(e.confirm)
          .then([&] { EXPECT_EQ(VMR_GETPROTECT(static_cast<int16_t>(e.f12_button)), 0); })
          .click(e.first_field)
          .type(e.typed)
          .answers({plat::ANSWER_YES})
          .fkey(12)
          .then([&] {
            EXPECT_EQ(run.env.boxes.size(), 1u);  // the question alone
            EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000001");
            EXPECT_EQ(e.route(), route);
            const std::optional<app::ShinseiTranRecord> entry = entry_of("00000001");
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(std::vector<std::string>(entry->SYONINCODE.begin(), entry->SYONINCODE.end()), route);
          })
          .keys("\x1b")
          .end();
      EXPECT_EQ(run.start(), 0);
      plat::set_fault_seam(nullptr);
      plat::set_system_fault_seam(nullptr);
    }
  }
}

// Where nothing else tells it (a file removed, the catalogue entry gone), the box is the
// screen's: the table and its files, that 確定 stopped, and whom to ask; the form's name as its
// caption.
TEST(UnreadableTables, ATableTheDatabaseSaysNothingOfIsNamedByTheScreen) {
  Program run;
  seed_office();
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .then([&] {
        run.env.boxes.clear();
        ASSERT_EQ(plat::delete_file(run.folder + "DataBase/" + MASTER + ".DAT"), 0);
      })
      .click(7)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0,
                   "データベースの表を読み込めません。\r表: SYONINTANTOUMASTER (.\\DataBase\\PX40M03)\r"
                   "確定を中止しました。\r"
                   "DataBaseフォルダに表のファイルがそろっているかと、その権限を管理者に確かめてもらってください。",
                   cp("残業申請書"));
      })
      .keys("\x1b")
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A form opened from a list whose table cannot be read is told as such, never as a number not
// stored: the screen stays in key entry with the number and 更新, and 確定 may be tried again.
TEST(UnreadableTables, AFormOpenedWhoseTableCannotBeReadIsNotTakenForOneNotStored) {
  struct Kind {
    const char* name;
    const char* screen;
    std::string number;
    const app::TableDef* table;
    int number_field, confirm, update_radio;
  };
  const Kind kinds[] = {
      {"overtime", "PX40T01", work_fixture::OVERTIME, &app::ZANGYOUSHINSEITRAN, 6, 7, 9},
      {"goods purchase", "PX40T02", work_fixture::AWAITING, &app::KINSHINSEITRAN, 5, 6, 8},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Program run;
    work_fixture::seed_office();
    std::string away;
    const std::string dat = run.folder + "DataBase/" + k.table->base + ".DAT";
    run.login("yamada", "pw").then([&] {
      run.env.boxes.clear();
      ASSERT_TRUE(plat::read_whole_file(dat, away));
      ASSERT_EQ(plat::delete_file(dat), 0);
    });
    work_fixture::open_from_list(run, k.screen, k.number, 39);
    run.then([&] {
         ASSERT_EQ(run.env.boxes.size(), 1u);
         EXPECT_NE(run.env.boxes[0].text.find(std::string("(.\\DataBase\\") + k.table->base + ")"), std::string::npos);
         EXPECT_EQ(plat::trim(text(k.number_field)), k.number);
         EXPECT_EQ(check(k.update_radio), 1);
         EXPECT_EQ(VMR_GETPROTECT(static_cast<int16_t>(k.confirm)), 0);
         ASSERT_EQ(plat::write_whole_file(dat, away), 0);
       })
        .click(k.confirm)
        .then([&] {
          EXPECT_EQ(run.env.boxes.size(), 1u);
          EXPECT_EQ(VMR_GETPROTECT(static_cast<int16_t>(k.confirm)), 1);  // in 更新 now
        })
        .answers({plat::ANSWER_YES})
        .fkey(10)
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// A change whose form cannot be read again under the hold is told as such (not as a form gone or
// a write that failed), nothing is written, and the screen keeps what was typed.
TEST(UnreadableTables, AChangeWhoseFormCannotBeReadAgainIsToldAsSuch) {
  struct Kind {
    const char* name;
    const char* screen;
    std::string number;
    const app::TableDef* table;
    const char* caption;
  };
  const Kind kinds[] = {
      {"overtime", "PX40T01", work_fixture::OVERTIME, &app::ZANGYOUSHINSEITRAN, "残業申請書"},
      {"goods purchase", "PX40T02", work_fixture::AWAITING, &app::KINSHINSEITRAN, "物品購入申請書"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Program run;
    work_fixture::seed_office();
    run.login("yamada", "pw");
    work_fixture::open_from_list(run, k.screen, k.number, 39);
    work_fixture::Tables want;
    run.then([&] {
         want = work_fixture::tables_now();
         run.env.boxes.clear();
         ASSERT_EQ(plat::delete_file(run.folder + "DataBase/" + k.table->base + ".DAT"), 0);
       })
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 2u);  // the question, then why nothing was saved
          expect_box(run, 1,
                     ("データベースの表を読み込めません。\r表: " + std::string(k.table->name) + " (.\\DataBase\\" +
                      k.table->base + ")\r登録を中止しました。何も保存していません。\r"
                      "DataBaseフォルダに表のファイルがそろっているかと、その権限を管理者に確かめてもらってください。")
                         .c_str(),
                     cp(k.caption));
          EXPECT_NE(app::hwnd_of(k.screen), 0);  // the screen stays, with what was typed
          EXPECT_EQ(scenario::all_records(app::SHINSEITRAN), want.entries);
        })
        .answers({plat::ANSWER_YES})
        .fkey(10)
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// --- the masters

namespace masters {

using namespace masters_fixture;
using masters_fixture::cp;

const std::string DB = "DataBase/";

// Takes a table's data file away for a step (put back with put_back).
struct TakenAway {
  std::string path, bytes;
};
TakenAway take_away(const Program& run, const app::TableDef& t) {
  TakenAway a{run.folder + DB + t.base + ".DAT", {}};
  EXPECT_TRUE(plat::read_whole_file(a.path, a.bytes));
  EXPECT_EQ(plat::delete_file(a.path), 0);
  return a;
}
void put_back(const TakenAway& a) { ASSERT_EQ(plat::write_whole_file(a.path, a.bytes), 0); }

// 確定 on a key its table cannot be read for: told as such, never as a code not stored (new or
// changed alike), and the screen stays in key entry with the key and the mode, to try again.
TEST(UnreadableTables, AMasterKeyThatCannotBeReadIsNeitherFoundNorMissing) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "新規" : "更新");
    Program run;
    run.without_login();
    seed_fixture();
    TakenAway away;
    open_master(run, BUSYO);
    run.then([&] { away = take_away(run, app::BUSYOMASTER); });
    confirm_key(run, BUSYO, "01", mode);
    run.then([&] {
         ASSERT_EQ(run.env.boxes.size(), 1u);
         expect_box(run, 0,
                    "データベースの表を読み込めません。\r表: BUSYOMASTER (.\\DataBase\\PX40M01)\r確定を中止しました。\r"
                    "DataBaseフォルダに表のファイルがそろっているかと、その権限を管理者に確かめてもらってください。",
                    cp("部署マスタ"));
         EXPECT_EQ(state_of(BUSYO), 1);
         EXPECT_EQ(mode_of(BUSYO), mode);
         EXPECT_EQ(text_of(BUSYO.key), "01");
         put_back(away);
       })
        .click(BUSYO.confirm)
        .then([&] {
          EXPECT_EQ(run.env.boxes.size(), mode == 1 ? 2u : 1u);  // 新規 asks to change the stored one
          if (mode == 2) EXPECT_EQ(text_of(11), cp("総務部"));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// An employee's save needs to know that no other employee has the login name, and the name of
// the department whose code it stores: where the master cannot be read for either, nothing is
// stored and the screen keeps what was typed. A code ended by F12 is told once, at its lookup; a
// read whose file the database named is followed by the screen's box saying nothing was saved.
TEST(UnreadableTables, AnEmployeeIsNotSavedWithWhatItsMastersCouldNotBeReadFor) {
  struct Case {
    const char* name;
    std::function<void(Program&, TakenAway&)> act;  // from E1 in 更新, in state 2
    const char* saved = nullptr;  // the screen's box after the database's, if any
  };
  const Case cases[] = {
      {"another's login name, the check's read on a full disk",
       [](Program& run, TakenAway&) {
         run.then([] {
              VMR_SETWINDOWTEXT(54, "sato");
              // Only the selections' copies into the transaction file: the batch's own writes go on.
              plat::set_fault_seam([](int fn, int64_t offset) {
                if (offset < 0 || fn != vmrdb::testing::files().TRAN_FILENO ||
                    vmrdb::testing::table().data_file.find(app::SYAINMASTER.base) == std::string::npos)
                  return plat::FileFault{};
                return plat::FileFault{plat::ERR_DISK_FULL, 0};
              });
            })
             .fkey(12);
       },
       "ログイン名がほかの社員に使われていないかを確かめられないため、登録を中止しました。何も保存していません。"},
      {"a department code ended by Tab, then F12",
       [](Program& run, TakenAway& away) {
         run.click(21).keys("\t").then([&] { away = take_away(run, app::BUSYOMASTER); });
         run.type("\x7f\x7f" "02\t").then([&] {
           ASSERT_EQ(run.env.boxes.size(), 1u);
           EXPECT_NE(run.env.boxes[0].text.find("PX40M01"), std::string::npos);
           EXPECT_EQ(text_of(23), "");
           run.env.boxes.clear();
         });
         run.fkey(12);
       }},
      {"a department code ended by F12",
       [](Program& run, TakenAway& away) {
         run.click(21).keys("\t").then([&] { away = take_away(run, app::BUSYOMASTER); });
         run.type("\x7f\x7f" "2").fkey(12);  // one byte: the field is not filled and left
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed_fixture();
    const std::vector<std::string> before = stored(SYAIN);
    TakenAway away;
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E1", 2);
    run.then([&] { run.env.boxes.clear(); });
    c.act(run, away);
    run.then([&] {
      plat::set_fault_seam(nullptr);
      ASSERT_EQ(run.env.boxes.size(), c.saved ? 2u : 1u);
      EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
      if (c.saved) EXPECT_EQ(run.env.boxes[1].text, cp(c.saved));
      EXPECT_EQ(state_of(SYAIN), 2);
      EXPECT_EQ(stored(SYAIN), before);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    plat::set_fault_seam(nullptr);
  }
}

// The approvers master likewise: an approver's name the employee master cannot be read for is
// told at its lookup, and the save that F12 ending the code would start stores nothing; once the
// master can be read, the same F12 stores the name.
TEST(UnreadableTables, ApproversAreNotSavedWithoutTheNamesTheirCodesHave) {
  Program run;
  run.without_login();
  seed_fixture();
  const std::vector<std::string> before = stored(TANTOU);
  TakenAway away;
  open_master(run, TANTOU);
  confirm_key(run, TANTOU, "01", 2);
  run.keys("\t\t")  // the second approver's code
      .then([&] {
        run.env.boxes.clear();
        away = take_away(run, app::SYAINMASTER);
      })
      .type("E2")
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_NE(run.env.boxes[0].text.find("PX40M02"), std::string::npos);
        EXPECT_EQ(state_of(TANTOU), 2);
        EXPECT_EQ(text_of(15), "E2");
        EXPECT_EQ(stored(TANTOU), before);
        put_back(away);
        run.env.boxes.clear();
      })
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        EXPECT_EQ(run.env.boxes.size(), 1u);  // the question
        EXPECT_EQ(stored(TANTOU), std::vector<std::string>{
                                      scenario::approvers("01", {{"E1", "山田太郎"}, {"E2", "佐藤花子"}}).encode()});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace masters

}  // namespace
