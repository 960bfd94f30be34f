// Damaged table files against the application: its start, a read (the list of forms), the
// drawing of a form number and a save, on an office that holds forms. The database library
// names the damaged file; the application never takes a damaged table for an empty one: no
// number is drawn over a damaged register, nothing is written into a damaged table, the guest
// button stays closed. And a save whose transaction file cannot be written and closed whole
// (the temporary folder's disk full at any write or at the close, another error of its disk)
// touches no table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dbio.h"
#include "app/register.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/overtime_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using namespace overtime_fixture;

constexpr int ENTRY_NUMBER = 6, ENTRY_CONFIRM = 7, ENTRY_HOURS = 14, GUEST_BUTTON = 10;
const char* const NOT_DRAWN = "申請番号を採番できませんでした。登録を中止します。";
const char* const RESTORE = "DataBaseフォルダをバックアップから戻してください";
const char* const REBUILD = "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）";

std::string read_file(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(path, bytes)) << path;
  return bytes;
}
void change(const std::string& path, const std::function<void(std::string&)>& fn) { scenario::change_file(path, fn); }

using Damage = std::function<void(const std::string& database)>;

bool box_starting(const Program& run, const char* utf8) {
  for (const plat::BoxShown& b : run.env.boxes)
    if (b.text.rfind(cp(utf8), 0) == 0) return true;
  return false;
}

TEST(DamagedFiles, NoNumberIsDrawnOverADamagedRegisterAndNothingIsWrittenIntoIt) {
  const Damage cut_to_nothing = [](const std::string& db) { change(db + "PX40T00.DAT", [](std::string& b) { b.clear(); }); };
  const Damage one_record_short = [](const std::string& db) {
    change(db + "PX40T00.DAT", [](std::string& b) { b.resize(b.size() - 102); });
  };
  const Damage nodes_zeroed = [](const std::string& db) {
    change(db + "PX40T00.IDX", [](std::string& b) { std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.end(), '\0'); });
  };
  const Damage key1_root_zeroed = [](const std::string& db) {
    change(db + "PX40T00.IDX", [](std::string& b) {
      std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.begin() + scenario::INDEX_NODES_OFFSET + 1026, '\0');
    });
  };
  const Damage record_changed = [](const std::string& db) {
    change(db + "PX40T00.DAT", [](std::string& b) { b[102 + 3] = static_cast<char>(b[102 + 3] ^ 0x21); });
  };
  struct Case {
    const char* name;
    Damage damage;
    std::vector<const char*> library_box;  // its first lines, UTF-8
  };
  const Case cases[] = {
      {"the register's data file cut to nothing", cut_to_nothing,
       {"データファイルが壊れています", "インデックスにあるレコードがデータファイルから失われています"}},
      {"the register's data file a record short", one_record_short,
       {"データファイルが壊れています", "インデックスにあるレコードがデータファイルから失われています"}},
      {"the register's key trees zeroed", nodes_zeroed,
       {"インデックスファイルが壊れています", "データファイルのレコードがインデックスに一つもありません"}},
      {"the root of the register's key 1 zeroed, its rebuild declined", key1_root_zeroed,
       {"インデックスファイルが壊れています", "キーによってレコードの数が合いません"}},
      // Its key-2 entry still lists it: a rebuild would keep it (under the changed number).
      {"a byte of a registered number changed, its rebuild declined", record_changed,
       {"インデックスファイルが壊れています", "インデックスの項目がレコードと合いません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    const std::string db = run.folder + "DataBase/";
    seed_office();
    seed_request(request("00000001"), app::MISYONIN);
    seed_request(request("00000002"), app::SYONINCHU);
    seed_request(request("00000003"), app::MISYONIN);
    ASSERT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000003"), -1);
    c.damage(db);
    const std::vector<std::string> requests = request_bytes();
    const std::string register_idx = read_file(db + "PX40T00.IDX"), register_dat = read_file(db + "PX40T00.DAT");
    const std::string counter_dat = read_file(db + "PX40CTL.DAT");
    auto library_box_shown = [&] {
      for (const plat::BoxShown& b : run.env.boxes) {
        std::string head;
        for (const char* l : c.library_box) head += (head.empty() ? "" : "\r") + cp(l);
        if (b.text.rfind(head, 0) == 0 && b.text.find("PX40T00") != std::string::npos) return true;
      }
      return false;
    };
    // Every question of the library is answered No: the damage stays as it is.
    run.then([&] { EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), 1); })
        .login("yamada", "pw")
        // The read: the list of forms says it could not read them, and shows none.
        .then([&] { run.env.boxes.clear(); })
        .answers({plat::ANSWER_NO, plat::ANSWER_NO})
        .menu("ShinseiList")
        .then([&] {
          EXPECT_TRUE(library_box_shown());
          EXPECT_TRUE(box_starting(run, "申請データを読み込めませんでした。"));
          EXPECT_EQ(list_numbers(), std::vector<std::string>{});
        })
        .keys("\x1b")
        // The draw and the save: no number over the damaged register, nothing written (the
        // library told the damage a moment ago, and does not again at once).
        .menu("ZangyouSinsei")
        .click(ENTRY_CONFIRM)
        .click(ENTRY_HOURS)
        .type("7.5\t月末の締め処理\t")
        .then([&] { run.env.boxes.clear(); })
        .answers({plat::ANSWER_NO, plat::ANSWER_YES, plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          EXPECT_TRUE(box_starting(run, NOT_DRAWN));
          EXPECT_FALSE(run.box_shown("登録します。よろしいですか"));
          EXPECT_EQ(text(ENTRY_NUMBER), "");
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(request_bytes(), requests);
    EXPECT_EQ(read_file(db + "PX40T00.IDX"), register_idx);
    EXPECT_EQ(read_file(db + "PX40T00.DAT"), register_dat);
    EXPECT_EQ(read_file(db + "PX40CTL.DAT"), counter_dat);
  }
}

// A damaged index header of the register is met at the first read: the box names the file and
// says to restore the DataBase folder, and the program ends with code 1.
TEST(DamagedFiles, ADamagedIndexHeaderEndsTheProgramWithWords) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  seed_request(request("00000001"), app::MISYONIN);
  change(db + "PX40T00.IDX", [](std::string& b) { std::fill(b.begin() + 523, b.begin() + 523 + 254, '\0'); });
  run.login("yamada", "pw").menu("ShinseiList");
  EXPECT_EQ(run.start(), 1);
  ASSERT_FALSE(run.env.boxes.empty());
  EXPECT_EQ(run.env.boxes.back().text, cp("インデックスファイルのヘッダが壊れています") + "\r.\\DataBase\\PX40T00.IDX\r" + cp(RESTORE));
}

// A catalogue that is a folder: the start names it and ends with code 1.
TEST(DamagedFiles, ACatalogueThatIsAFolderIsNamedAtTheStart) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  ASSERT_EQ(plat::delete_file(db + "PX40.QDB"), 0);
  ASSERT_EQ(plat::make_dir(db + "PX40.QDB"), 0);
  EXPECT_EQ(run.start(), 1);
  EXPECT_TRUE(run.box_shown("通常のファイルではないため使えません\r.\\DataBase\\PX40.QDB"));
}

// The employee master's data file cut short in an office with employees and no forms: the
// login cannot find the employee, the guest button stays closed, and the master maintenance of
// the built-in administrator cannot be opened on it either.
TEST(DamagedFiles, ADamagedEmployeeMasterGivesNoGuestButton) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  change(db + "PX40M02.DAT", [](std::string& b) { b.clear(); });
  run.then([&] { EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), 1); })
      .click(GUEST_BUTTON)
      .then([&] { EXPECT_EQ(app::state().PX40LIN_HWND, 2); })
      .answers({plat::ANSWER_NO})
      .login("yamada", "pw")
      .then([&] {
        EXPECT_TRUE(run.box_shown("データファイルが壊れています\r"
                                  "インデックスにあるレコードがデータファイルから失われています\r"
                                  ".\\DataBase\\PX40M02.DAT\r"
                                  "DataBaseフォルダをバックアップから戻してください"));
        EXPECT_TRUE(run.box_shown("指定のログイン名は登録されていません"));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The temporary folder's disk full (or another error of it) at every write of a batch's
// transaction file, where its gathered writes reach the file, and at its close: the batch
// fails before any table is touched, a box names the file, and the file is gone (it held the
// records in plain).
TEST(DamagedFiles, ABatchWhoseTransactionFileCannotBeWrittenWholeTouchesNoTable) {
  Program run;
  seed_office();
  const std::vector<std::string> before = scenario::all_records(app::SYAINMASTER);
  std::vector<std::string> batch;
  for (int i = 0; i < 400; ++i) batch.push_back(scenario::employee("N" + std::to_string(1000 + i), "新", "人", "01", "n" + std::to_string(i), "pw").encode());
  const std::string file = app::transaction_file(app::SYAINMASTER);
  struct Fault {
    const char* what;
    int error;
    size_t written;
  };
  const Fault faults[] = {{"disk full", plat::ERR_DISK_FULL, 0},
                          {"disk full half-way through a write", plat::ERR_DISK_FULL, 100},
                          {"an error of the disk", plat::ERR_DEVICE_IO, 0}};
  for (const Fault& fault : faults) {
    int64_t points = 0;
    for (int64_t at = 1;; ++at) {
      SCOPED_TRACE(std::string(fault.what) + " at operation " + std::to_string(at));
      // The operations of the transaction file handed to the caller: the library holds no table
      // while it is filled, so every file the seam meets that is not the catalogue is it.
      int64_t seen = 0;
      bool failed = false;
      int64_t failed_offset = 0;
      plat::set_fault_seam([&](int fn, int64_t offset) {
        const vmrdb::testing::Files S = vmrdb::testing::files();
        if (failed || fn == S.CATALOGUE_FILENO || fn == S.INDEX_FILENO || fn == S.DATA_FILENO || fn == S.TRAN_FILENO ||
            fn == 0)
          return plat::FileFault{};
        if (++seen != at) return plat::FileFault{};
        failed = true;
        failed_offset = offset;
        return plat::FileFault{fault.error, offset >= 0 ? fault.written : 0};
      });
      run.env.boxes.clear();
      const bool written = app::write_records(app::SYAINMASTER, app::WriteOp::Insert, batch);
      plat::set_fault_seam(nullptr);
      if (!failed) {  // every operation had its turn: the batch is stored whole
        EXPECT_TRUE(written);
        EXPECT_EQ(scenario::all_records(app::SYAINMASTER).size(), before.size() + batch.size());
        break;
      }
      ++points;
      EXPECT_FALSE(written);
      ASSERT_EQ(run.env.boxes.size(), 1u);
      const std::string want = fault.error == plat::ERR_DISK_FULL
                                   ? cp("一時フォルダのディスクの空き容量が足りないため、書き込みを中止しました。データベースには何も書き込んでいません。") + "\r" + file
                                   : cp("一時フォルダのファイルに書き込めないため、書き込みを中止しました。データベースには何も書き込んでいません。") + "\r" + file +
                                         "\r" + cp("エラー番号: ") + std::to_string(fault.error);
      EXPECT_EQ(run.env.boxes[0].text, want);
      EXPECT_FALSE(plat::file_exists(file));
      EXPECT_EQ(scenario::all_records(app::SYAINMASTER), before);
      if (failed_offset == plat::FAULT_AT_CLOSE) {
        EXPECT_EQ(at, points);  // the close comes last
      }
    }
    // Each record's write, the gathered writes reaching the file, and the close.
    EXPECT_EQ(points, static_cast<int64_t>(batch.size()) + 2);
    // The next fault kind starts from the table as it was.
    ASSERT_TRUE(app::write_records(app::SYAINMASTER, app::WriteOp::Delete, batch));
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
