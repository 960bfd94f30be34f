// A failing call is told for what it is, where the screens and the database took it for
// something else: a master's write that a file failed (a read or write error, a full disk, a
// client of the file server that died) is told, after the box that names the file, as nothing
// saved or as not known whether saved, never as a record that is already stored or is gone, and
// one that a read it needs stops (a name, whether a login name is taken) says so after the file's
// box; the
// counter's short lock that the catalogue's disk fails is told with the catalogue and its error at
// once, not waited out as another desktop's hold and told without the file; and a full disk that stops
// a batch and then the repair that taking the work back sets off is told once. (Each call of these
// paths in turn: tests/failing_calls_paths_test.cpp.)
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;
using Kind = plat::SystemCall::Kind;

// The office of work_fixture, seeded once; each run works in a copy of its DataBase folder.
const std::string& office() {
  static const std::string folder = seeded_folder() + "DataBase/";
  return folder;
}

// What a run showed from its armed key press on (texts of the boxes with OK alone, UTF-8), and a
// table as the next start reads it.
struct Ran {
  std::vector<std::string> boxes;
  bool met = false;
  std::vector<std::string> stored;
};

// The fault of a case: the first call of `kind` about a file whose name holds `file`, from the
// armed key press on, fails with `error` (for good: so does every later call of that kind about
// it); or this machine's client of the file server dies there (`error` 0).
struct Fault {
  Kind kind;
  const char* file;
  int error;
  bool for_good = false;
};

// `script` up to the key press, which is armed (to the run's end); then the press; then the table
// `table` read by the next start.
Ran run_case(const std::function<void(Program&)>& script, const std::function<void(Program&)>& press,
             const Fault& f, const app::TableDef& table) {
  Ran out;
  std::string folder;
  (void)office();  // seeded by a program of its own, before this one
  {
    OnFileServer server;
    Program run;
    folder = run.folder;
    run.copy_database(office());
    bool armed = false, failed = false;
    const auto matches = [&](const plat::SystemCall& call) {
      return armed && call.kind == f.kind && call.path.find(f.file) != std::string_view::npos;
    };
    std::optional<testsupport::LostClient> client;
    if (f.error == 0) {
      client.emplace(in_database, [&](const plat::SystemCall& call) { return matches(call); });
    } else {
      plat::set_system_fault_seam([&](const plat::SystemCall& call) {
        if (!matches(call) || (failed && !f.for_good)) return plat::SystemFault{};
        failed = true;
        return plat::SystemFault{f.error, false};
      });
    }
    script(run);
    run.then([&] {
      run.env.boxes.clear();
      armed = true;
    });
    press(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
    // Taken at the end, the fault in force to the end: what the key press sets off may still be
    // waiting when a step after it comes.
    out.boxes = told(run);
    out.met = client ? client->lost() : failed;
    plat::set_system_fault_seam(nullptr);
  }
  read_at_next_start(folder, [&] { out.stored = scenario::all_records(table); });
  return out;
}

const char* const FILE_FAILED = "ファイルの読み書きでエラーが発生しました\r.\\DataBase\\";
const char* const DISK_FULL = "ディスクの空き容量が足りません\r";
const char* const FOLDER_LOST = "ファイルのあるフォルダのファイルサーバーに接続できないため、読み書きできません\r";
const char* const TRN_FULL =
    "一時フォルダのディスクの空き容量が足りないため、書き込みを中止しました。データベースには何も書き込んでいません。\r";
const char* const NOTHING_SAVED =
    "データベースに書き込めなかったため、何も保存していません。\rしばらくしてからもう一度やり直してください。";
// Where the key press told a full disk: waiting does not make room.
const char* const NOTHING_SAVED_MAKE_ROOM =
    "データベースに書き込めなかったため、何も保存していません。\r"
    "ディスクの空き容量が足りません。ディスクに空きを作ってから、もう一度やり直してください。";
const char* const NOT_KNOWN_SAVED =
    "データベースへの書き込みが途中で失敗したため、保存が終わったかどうか分かりません。\r"
    "確定で読み込み直して確かめてください。";
const char* const NOT_KNOWN_DELETED =
    "データベースへの書き込みが途中で失敗したため、削除が終わったかどうか分かりません。\r"
    "確定で読み込み直して確かめてください。";
const char* const GONE = "指定のレコードは削除されたか存在していません。";

// Control ids of the masters: key field, 確定, the mode radios 新規 / 更新 / 削除.
struct Master {
  const char* menu;
  int key, confirm, new_radio, update_radio, delete_radio;
  const app::TableDef* table;
};
const Master DEPARTMENT{"BusyoMaster", 3, 4, 5, 6, 8, &app::BUSYOMASTER};
const Master EMPLOYEE{"SyainMaster", 6, 7, 8, 9, 11, &app::SYAINMASTER};
const Master APPROVERS{"BusyoTantou", 4, 5, 6, 7, 9, &app::SYONINTANTOUMASTER};

// A master's save whose write fails: the box that names the file (or the folder lost), then the
// master's own box saying what was saved, true to what the next start finds, and to try again
// later, or where the full disk stopped it to make room first; never the words of a record stored
// already or gone, which stay for a record another program removed meanwhile.
TEST(WhatFailed, AMastersWriteThatAFileFailedSaysWhatWasSaved) {
  struct Case {
    const char* name;
    const Master* master;
    const char* key;
    int radio;
    const char* typed;  // into the body after 確定 (nothing for a delete)
    int key_press;      // F12, or F9 for a delete
    Fault fault;
    const char* file_box;   // the start of the first box
    const char* last_box;   // the master's box
    bool stored_as_before;  // else: as before or as the save leaves it
  };
  const Case cases[] = {
      {"a new department, the catalogue's read fails", &DEPARTMENT, "05", DEPARTMENT.new_radio, "開発部\t", 12,
       {Kind::Read, "PX40.QDB", EIO}, FILE_FAILED, NOTHING_SAVED, true},
      {"a changed department, its transaction file on a full disk", &DEPARTMENT, "01", DEPARTMENT.update_radio,
       "\x0b" "総務課\t", 12, {Kind::Write, "PX40M01.TRN", ENOSPC}, TRN_FULL, NOTHING_SAVED_MAKE_ROOM, true},
      {"a deleted department, its index fails", &DEPARTMENT, "01", DEPARTMENT.delete_radio, nullptr, 9,
       {Kind::Write, "PX40M01.IDX", EIO, true}, FILE_FAILED, NOT_KNOWN_DELETED, false},
      {"a new department, the client dies at its data file's write", &DEPARTMENT, "05", DEPARTMENT.new_radio,
       "開発部\t", 12, {Kind::Write, "PX40M01.DAT", 0}, FOLDER_LOST, NOT_KNOWN_SAVED, false},
      {"a deleted employee, the catalogue's read fails", &EMPLOYEE, "3001", EMPLOYEE.delete_radio, nullptr, 9,
       {Kind::Read, "PX40.QDB", EIO}, FILE_FAILED, "データベースに書き込めなかったため、削除していません。\r"
                                                 "しばらくしてからもう一度やり直してください。", true},
      {"deleted approvers, their data file's write fails", &APPROVERS, "01", APPROVERS.delete_radio, nullptr, 9,
       {Kind::Write, "PX40M03.DAT", EIO, true}, FILE_FAILED, NOT_KNOWN_DELETED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Master& m = *c.master;
    const auto script = [&](Program& r) {
      r.without_login();
      r.menu(m.menu).type(c.key).click(c.radio).click(m.confirm);
      if (c.typed) r.type(c.typed);
    };
    const auto press = [&](Program& r) { r.fkey(c.key_press); };
    const Ran clean = run_case(script, press, {Kind::Write, "no such file", EIO}, *m.table);
    ASSERT_TRUE(clean.boxes.empty()) << clean.boxes[0];
    const Ran before = run_case([](Program& r) { r.without_login(); }, [](Program&) {},
                                {Kind::Write, "no such file", EIO}, *m.table);
    ASSERT_NE(clean.stored, before.stored);

    const Ran r = run_case(script, press, c.fault, *m.table);
    ASSERT_TRUE(r.met);
    ASSERT_EQ(r.boxes.size(), 2u) << (r.boxes.empty() ? "no box" : r.boxes[0]);
    EXPECT_EQ(r.boxes[0].rfind(c.file_box, 0), 0u) << r.boxes[0];
    EXPECT_NE(r.boxes[0].find(c.fault.file), std::string::npos) << r.boxes[0];
    EXPECT_EQ(r.boxes[1], c.last_box);
    if (c.stored_as_before) EXPECT_EQ(r.stored, before.stored);
    else EXPECT_TRUE(r.stored == before.stored || r.stored == clean.stored);
  }
  // No file fails: a department another program removed since 確定 is told in the record's words.
  const auto removed_meanwhile = [](Program& r) {
    r.without_login();
    r.menu("BusyoMaster").type("01").click(DEPARTMENT.update_radio).click(DEPARTMENT.confirm).type("\x0b" "総務課\t");
    r.then([] {
      ASSERT_TRUE(app::write_records(app::BUSYOMASTER, app::WriteOp::Delete, scenario::all_records(app::BUSYOMASTER)));
    });
  };
  const Ran r = run_case(removed_meanwhile, [](Program& p) { p.fkey(12); }, {Kind::Write, "no such file", EIO},
                         app::BUSYOMASTER);
  EXPECT_EQ(r.boxes, std::vector<std::string>{GONE});
  EXPECT_TRUE(r.stored.empty());
}

// A master's save that stops since a name or a login name it needs cannot be read (the table's
// disk failing at every read): the box that names the file, then the master's own saying that
// nothing was saved. The file's box stood alone.
TEST(WhatFailed, AMastersSaveStoppedByAReadSaysNothingWasSaved) {
  const char* const SAVE_STOPPED = "登録を中止しました。何も保存していません。";
  struct Case {
    const char* name;
    std::function<void(Program&)> script;  // up to F12
    const char* file;                      // whose reads fail
    const char* last_box;
    const app::TableDef* table;
  };
  const auto employee_1001 = [](Program& r) {
    r.without_login();
    r.menu("SyainMaster").type("1001").click(EMPLOYEE.update_radio).click(EMPLOYEE.confirm);
    r.click(36).type("0900").type("1800").type("3000\t");
  };
  const Case cases[] = {
      {"an approver's code that F12 ends",
       [](Program& r) {
         r.without_login();
         r.menu("BusyoTantou").type("01").click(APPROVERS.update_radio).click(APPROVERS.confirm).type("\x0b" "3001");
       },
       "PX40M02.IDX", SAVE_STOPPED, &app::SYONINTANTOUMASTER},
      {"an employee's department code that F12 ends",
       [=](Program& r) {
         employee_1001(r);
         r.click(22).type("\x7f\x7f" "1");  // emptied, a code typed that does not fill it
       },
       "PX40M01.IDX", SAVE_STOPPED, &app::SYAINMASTER},
      {"an employee's login name, whether another has it", employee_1001, "PX40M02.IDX",
       "ログイン名がほかの社員に使われていないかを確かめられないため、登録を中止しました。何も保存していません。",
       &app::SYAINMASTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran before = run_case([](Program& r) { r.without_login(); }, [](Program&) {},
                                {Kind::Write, "no such file", EIO}, *c.table);
    const Ran r = run_case(c.script, [](Program& p) { p.fkey(12); }, {Kind::Read, c.file, EIO, true}, *c.table);
    EXPECT_TRUE(r.met);
    if (r.boxes.size() != 2u) {
      ADD_FAILURE() << r.boxes.size() << " boxes" << (r.boxes.empty() ? "" : ", the first: " + r.boxes[0]);
      continue;
    }
    EXPECT_EQ(r.boxes[0].rfind(FILE_FAILED, 0), 0u) << r.boxes[0];
    EXPECT_NE(r.boxes[0].find(c.file), std::string::npos) << r.boxes[0];
    EXPECT_EQ(r.boxes[1], c.last_box);
    EXPECT_EQ(r.stored, before.stored);
  }
}

// Control ids of the money forms: 確定 and the first description.
constexpr int CONFIRM = 6, TEKIYOU1 = 15;

// A new money request up to F12, which is armed.
void new_money_request(Program& r) {
  r.login("yamada", "pw").menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t");
}

// The counter's short lock that the catalogue's disk fails at every try: the catalogue and its
// error in the database's box, then the draw's own box; the number is not drawn, nothing saved.
// (It was waited out for five seconds as another desktop's hold, and the draw then asked to try
// again without a word of the file.)
TEST(WhatFailed, TheCountersLockThatTheCataloguesDiskFailsNamesTheCatalogue) {
  const Ran r = run_case(new_money_request, [](Program& p) { p.fkey(12); }, {Kind::Lock, "PX40.QDB", EIO, true},
                         app::KINSHINSEITRAN);
  ASSERT_TRUE(r.met);
  EXPECT_EQ(r.boxes, (std::vector<std::string>{
                         "ファイルの読み書きでエラーが発生しました\r.\\DataBase\\PX40.QDB\rエラー番号: 57",
                         "申請番号を採番できませんでした。登録を中止します。\rしばらくしてからもう一度やり直してください。"}));
  EXPECT_EQ(r.stored.size(), 3u);  // the office's money forms
}

// A batch that a full disk stops leaves its table for the repair, which taking the work back sets
// off and which the full disk stops too, at the new index: one box of the full disk for the key
// press (there were two, the second of the repair's new index), then the screen's.
TEST(WhatFailed, AFullDiskThatStopsABatchAndItsRepairIsToldOnce) {
  std::optional<testsupport::StuckDisk> disk;
  bool armed = false;
  Ran r;
  std::string folder;
  (void)office();
  {
    OnFileServer server;
    Program run;
    folder = run.folder;
    run.copy_database(office());
    disk.emplace(in_database, testsupport::StuckDisk::Fault::Full, [&](const plat::SystemCall& call) {
      return armed && call.path.find("PX40T02.IDX") != std::string_view::npos;
    });
    new_money_request(run);
    run.then([&] {
         run.env.boxes.clear();
         armed = true;
       })
        .fkey(12)
        .end();
    EXPECT_EQ(run.start(), 0);
    r.boxes = told(run);
    ASSERT_TRUE(disk->stuck());
    disk.reset();
  }
  int full = 0;
  for (const std::string& b : r.boxes) {
    full += b.find("ディスクの空き容量が足りません") != std::string::npos ? 1 : 0;
    EXPECT_EQ(b.find("修復できませんでした"), std::string::npos) << b;
  }
  EXPECT_EQ(full, 1);
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_EQ(r.boxes[0], std::string(DISK_FULL) + ".\\DataBase\\PX40T02.IDX");
  EXPECT_NE(r.boxes[1].find("保存が終わったかどうか分かりません"), std::string::npos) << r.boxes[1];
}

}  // namespace
