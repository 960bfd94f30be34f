// Opens that refuse a table (files of another table or cut short, links and other things than
// regular files in the place of a table's files, a catalogue that is not one), each with a box
// naming the file and nothing written; opens whose looks or reads fail; a repair that cannot be
// made; and no box of the library while it holds a table.
#include <cerrno>
#include <functional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

const std::string A = ".\\DataBase\\A", B = ".\\DataBase\\B";

std::string bytes_of(const std::string& path) {
  std::string b;
  (void)plat::read_whole_file(path, b);  // a folder or a missing file reads as nothing
  return b;
}
void put(const std::string& path, int64_t offset, const std::string& bytes) {
  const int fn = plat::free_file();
  ASSERT_EQ(plat::open_binary(fn, path), 0);
  ASSERT_EQ(plat::put_bytes(fn, offset, bytes), 0);
  plat::close_file(fn);
}
std::string i16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// Records of table A (20 bytes: CODE, NAME, payload) and B (12 bytes: CODE, payload).
std::string rec_a(int i) { return "A0000" + std::to_string(i) + "NAM" + std::to_string(i) + "-payload--"; }
std::string rec_b(int i) { return "B0000" + std::to_string(i) + "------"; }
const char* const RESTORE = "DataBaseフォルダをバックアップから戻してください";

class Open : public QdbTest {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    open_database();
    make_table("A", 20, true, {{{"CODE", 1, 6, 1}}, {{"NAME", 1, 4, 7}}}, true);
    make_table("B", 12, false, {{{"CODE", 1, 6, 1}}}, true);
    ASSERT_EQ(insert("A", {rec_a(1), rec_a(2)}), -1);
    ASSERT_EQ(insert("B", {rec_b(1), rec_b(2), rec_b(3)}), -1);
  }
  static uint8_t flag_of(const std::string& table) {
    EXPECT_EQ(QDB_OPEN_RECORD(table), -1);
    return static_cast<uint8_t>(bytes_of(CATALOGUE)[static_cast<size_t>(testing::files().CATALOGUE_BLOCK - 1) * 512 + 508]);
  }
  static float select_all(const std::string& table) {
    return QDB_SELECT_RECORDS(table, 1, std::string(64, '\0'), std::string(64, '\xFF'));
  }
  // Box i holds the words, then the file on a line of its own.
  void expect_box(size_t i, const std::vector<std::string>& lines_utf8) {
    ASSERT_LT(i, env.boxes.size());
    std::string want;
    for (const std::string& l : lines_utf8) want += (want.empty() ? "" : "\r") + plat::from_utf8(l);
    EXPECT_EQ(env.boxes[i].text, want) << plat::to_utf8(env.boxes[i].text);
    EXPECT_EQ(env.boxes[i].icon, plat::Icon::Stop);
    EXPECT_EQ(env.boxes[i].buttons, plat::Buttons::Ok);
  }
};

// Files that do not belong to the table, and things that are not regular files in their place:
// a batch and a selection are refused with a box naming the file (and, for files that are not
// the table's, that a backup brings it back), and nothing is written (neither the files nor
// what a link points at).
TEST_F(Open, FilesThatDoNotBelongOrAreNotFilesAreRefusedWithTheirName) {
  const std::string trn = plat::temp_folder() + "A.TRN";
  const std::string kept = ".\\DataBase\\KEPT";
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* words;
    std::string file;
    bool restore = true;
  };
  const Case cases[] = {
      {"the index of another table", [] { ASSERT_EQ(plat::copy_file(B + ".IDX", A + ".IDX"), 0); },
       "別のテーブルのインデックスファイルです", A + ".IDX"},
      {"the data file of another table", [] { ASSERT_EQ(plat::copy_file(B + ".DAT", A + ".DAT"), 0); },
       "データファイルの大きさがレコード長に合いません", A + ".DAT"},
      {"an index cut short",
       [] {
         const std::string idx = bytes_of(A + ".IDX");
         ASSERT_EQ(plat::write_whole_file(A + ".IDX", idx.substr(0, idx.size() - 1026)), 0);
       },
       "インデックスファイルが途中で切れています", A + ".IDX"},
      {"a link in place of the index",
       [&] {
         ASSERT_EQ(plat::copy_file(A + ".IDX", kept), 0);
         ASSERT_EQ(plat::delete_file(A + ".IDX"), 0);
         plant_link("KEPT", A + ".IDX");
       },
       "通常のファイルではないため使えません", A + ".IDX", false},
      {"a link in place of the data file",
       [&] {
         ASSERT_EQ(plat::copy_file(A + ".DAT", kept), 0);
         ASSERT_EQ(plat::delete_file(A + ".DAT"), 0);
         plant_link("KEPT", A + ".DAT");
       },
       "通常のファイルではないため使えません", A + ".DAT", false},
      {"a folder in place of the data file",
       [] {
         ASSERT_EQ(plat::delete_file(A + ".DAT"), 0);
         plant_folder(A + ".DAT");
       },
       "通常のファイルではないため使えません", A + ".DAT", false},
      {"a link in place of the transaction file",
       [&] {
         ASSERT_EQ(plat::write_whole_file(kept, "elsewhere"), 0);
         (void)plat::delete_file(trn);
         plant_link(plat::os_path(plat::working_folder() + kept), trn);
       },
       "通常のファイルではないため使えません", trn, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    c.damage();
    const std::vector<std::string> files = {CATALOGUE, A + ".IDX", A + ".DAT", B + ".IDX", B + ".DAT", kept};
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(bytes_of(f));
    env.boxes.clear();
    EXPECT_EQ(QDB_INSERT_RECORDS("A"), 0);
    EXPECT_EQ(select_all("A"), 0);
    EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);
    ASSERT_EQ(env.boxes.size(), 2u);
    std::vector<std::string> lines{c.words, plat::to_utf8(c.file)};
    if (c.restore) lines.push_back(RESTORE);
    expect_box(0, lines);
    expect_box(1, lines);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(bytes_of(files[i]), before[i]) << files[i];
    EXPECT_EQ(select("B", 1, "CODE", "").size(), 3u);  // the other table goes on
  }
}

// A file that is no catalogue (another size, scramble indices no catalogue holds) is told as a
// damaged catalogue, not as a wrong password, and the program goes on; a folder or a pipe in
// its place is named as no file; a wrong password still ends it with its own box.
TEST_F(Open, ACatalogueThatIsNotOneIsToldAsDamaged) {
  const std::string whole = bytes_of(CATALOGUE);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut short", whole.substr(0, whole.size() - 512)},
      {"grown", whole + std::string(512, ' ')},
      {"first scramble index 0", std::string(1, '\0') + whole.substr(1)},
      {"second scramble index 8", whole.substr(0, 1) + '\x08' + whole.substr(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::reset();
    plat::close_all_files();
    ASSERT_EQ(plat::write_whole_file(CATALOGUE, c.bytes), 0);
    env.boxes.clear();
    EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), 0);
    ASSERT_EQ(env.boxes.size(), 1u);
    expect_box(0, {"データベースのカタログファイルが壊れています", plat::to_utf8(CATALOGUE)});
    EXPECT_EQ(bytes_of(CATALOGUE), c.bytes);
  }
  // Something else than a file in its place: named too.
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    testing::reset();
    plat::close_all_files();
    (void)plat::delete_file(CATALOGUE);
    if (pipe)
      plant_pipe(CATALOGUE);
    else
      plant_folder(CATALOGUE);
    env.boxes.clear();
    EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), 0);
    ASSERT_EQ(env.boxes.size(), 1u);
    expect_box(0, {"通常のファイルではないため使えません", plat::to_utf8(CATALOGUE)});
    remove_planted(CATALOGUE);
  }
  testing::reset();
  plat::close_all_files();
  ASSERT_EQ(plat::write_whole_file(CATALOGUE, whole), 0);
  env.boxes.clear();
  EXPECT_THROW((void)QDB_OPEN_DATABASE(CATALOGUE, "another"), plat::ProgramExit);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, plat::from_utf8("パスワードが違います"));
}

// A damaged index header (a record length or key count no table has, a next free node among
// the key definitions, a key's root outside the index, a password copy that is no catalogue's)
// ends the program with code 1 after a box that names the file and says that a backup brings
// it back, whether an open meets it or the repair of a table left in the middle of a batch; an
// index that holds another catalogue's password still ends it as the wrong password.
TEST_F(Open, ADamagedIndexHeaderEndsTheProgramNamingTheFile) {
  const std::string idx = plat::to_utf8(A + ".IDX");
  std::string others = plat::pad_bytes(PASSWORD, 254);
  const uint8_t first = testing::catalogue_header().first_index == 1 ? 2 : 1;
  QDB_MAKE_SEQ2(others, first);
  QDB_MAKE_SEQ2(others, 3);
  struct Case {
    const char* what;
    int64_t offset;
    std::string bytes;
    std::vector<std::string> lines;
    int code = 1;
    bool repair_mends = false;  // the repair writes the field anew
  };
  const char* const HEADER = "インデックスファイルのヘッダが壊れています";
  const Case cases[] = {
      {"a record length beyond 2048", 520, i16(5000), {HEADER, "インデックスファイルのレコード長が正しくありません", idx, RESTORE}},
      {"seventeen keys", 512, i16(17), {HEADER, "インデックスファイルのキーの数が正しくありません", idx, RESTORE}},
      {"the next free node among the key definitions", 516, std::string("\x03\0\0\0", 4),
       {HEADER, "インデックスファイルが壊れていて読めません", idx, RESTORE}, 1, true},
      {"the root of key 1 outside the index", 1026 + 988, std::string("\x0F\x27\0\0", 4),
       {HEADER, "インデックスファイルが壊れていて読めません", idx, RESTORE}},
      {"the password copy zeroed", 523, std::string(254, '\0'), {HEADER, idx, RESTORE}},
      {"another catalogue's password", 523, others, {"パスワードが違います"}, 0},
  };
  bool first_case = true;
  for (const Case& c : cases) {
    for (const bool flagged : {false, true}) {
      if (flagged && c.repair_mends) continue;
      SCOPED_TRACE(std::string(c.what) + (flagged ? ", the table left in the middle of a batch" : ""));
      if (!first_case) SetUp();
      first_case = false;
      put(A + ".IDX", c.offset, c.bytes);
      // Another program's change: this process has not looked at the files since (the
      // file system's times of change can be as coarse as the clock's tick).
      testing::forget_sound_files();
      if (flagged) leave_flag_set("A");
      const std::string before = bytes_of(A + ".IDX");
      env.boxes.clear();
      int code = -1;
      try {
        (void)select_all("A");
      } catch (const plat::ProgramExit& e) {
        code = e.code;
      }
      EXPECT_EQ(code, c.code);
      ASSERT_EQ(env.boxes.size(), 1u);
      if (c.code == 1) expect_box(0, c.lines);
      else EXPECT_EQ(env.boxes[0].text, plat::from_utf8(c.lines[0]));
      EXPECT_EQ(bytes_of(A + ".IDX"), before);
    }
  }
}

// A repair that cannot be made (the disk full under the new index) is told with the file,
// writes nothing more and fails the open; the flag stays for the next open, which repairs once
// the fault is gone.
TEST_F(Open, ARepairThatCannotBeMadeIsToldAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::function<void()> mend;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the disk full under the new index",
       [] {
         plat::set_fault_seam([](int fn, int64_t) {
           const testing::Files S = testing::files();
           return fn != S.CATALOGUE_FILENO && fn != S.REPAIR_FILENO ? plat::FileFault{plat::ERR_DISK_FULL, 0} : plat::FileFault{};
         });
       },
       [] { plat::set_fault_seam(nullptr); },
       {"テーブルを修復できませんでした", "ディスクの空き容量が足りません", plat::to_utf8(A + ".IDX.NEW")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    leave_flag_set("A");
    c.fault();
    const std::string idx = bytes_of(A + ".IDX"), dat = bytes_of(A + ".DAT");
    env.boxes.clear();
    // A selection as a caller makes it opens the table three times: one box.
    IndexKey lo, hi;
    EXPECT_EQ(QDB_SET_KEYS("A", 1, lo, {""}, {""}, 1), 0);
    EXPECT_EQ(QDB_SET_KEYS("A", 1, hi, {""}, {""}, 2), 0);
    EXPECT_EQ(select_all("A"), 0);
    ASSERT_EQ(env.boxes.size(), 1u);
    expect_box(0, c.lines);
    env.sleep10(200);  // later work is told again
    EXPECT_EQ(QDB_INSERT_RECORDS("A"), 0);
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(bytes_of(A + ".IDX"), idx);
    EXPECT_EQ(bytes_of(A + ".DAT"), dat);
    EXPECT_FALSE(plat::file_exists(A + ".IDX.NEW"));
    EXPECT_EQ(flag_of("A"), 1);
    c.mend();
    env.boxes.clear();
    EXPECT_EQ(select("A", 1, "CODE", ""), (std::vector<std::string>{rec_a(1), rec_a(2)}));
    EXPECT_TRUE(env.boxes.empty());
    EXPECT_EQ(flag_of("A"), 0);
  }
}

// A look or a read that fails while a table is opened (or its catalogue entry looked up) fails the
// call that opened it as a read of the open table does: the table given up, one box naming the
// file and the error, the program going on; never an index taken for an empty or cut one. The
// table serves again once the file can be read.
TEST_F(Open, AnOpenWhoseLookOrReadFailsFailsItsCallAndTellsTheFile) {
  using Kind = plat::SystemCall::Kind;
  struct Fault {
    const char* what;
    Kind kind;
    const char* file;  // the file's name in the system's form, as the box names it below
    bool server;       // the DataBase folder read as a file server's (plain reads, no mapping)
  };
  const Fault faults[] = {
      {"the looks at the index", Kind::Look, "A.IDX", false},
      {"the looks at the data file", Kind::Look, "A.DAT", false},
      {"the reads of the index on a file server", Kind::Read, "A.IDX", true},
      {"the reads of the catalogue", Kind::Read, "TEST.QDB", false},
  };
  struct Call {
    const char* what;
    std::function<float()> call;
    std::function<void()> before = [] {};  // made before the fault comes
  };
  const Call calls[] = {
      {"a selection", [] {
         const float r = select_all("A");
         EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);  // never taken for an empty table
         return r;
       }},
      {"a key bound",
       [] {
         IndexKey key;
         return QDB_SET_KEYS("A", 1, key, {"CODE", ""}, {"A00001", ""}, 1);
       }},
      {"a new transaction file", [] { return QDB_CREATE_TRAN("A"); }},
      {"a batch", [] { return QDB_INSERT_RECORDS("A"); }, [] { write_batch("A", {rec_a(3)}); }},
  };
  for (const Fault& f : faults) {
    for (const Call& c : calls) {
      SCOPED_TRACE(std::string(c.what) + ", " + f.what);
      c.before();
      // A program that has not opened the table yet.
      testing::reset();
      plat::close_all_files();
      if (f.server) plat::testing::client_folders(std::string("./DataBase"));
      open_database();
      const std::string file = std::string(".\\DataBase\\") + f.file;
      env.boxes.clear();
      plat::set_system_fault_seam([&f](const plat::SystemCall& call) {
        return call.kind == f.kind && call.path.find(std::string("/") + f.file) != std::string_view::npos
                   ? plat::SystemFault{EIO, false}
                   : plat::SystemFault{};
      });
      EXPECT_EQ(c.call(), 0);
      plat::set_system_fault_seam(nullptr);
      const testing::Files S = testing::files();
      EXPECT_EQ(S.INDEX_FILENO + S.DATA_FILENO + S.TRAN_FILENO, 0);
      ASSERT_EQ(env.boxes.size(), 1u);
      expect_box(0, {"ファイルの読み書きでエラーが発生しました", plat::to_utf8(file), "エラー番号: 57"});
      EXPECT_EQ(select("A", 1, "CODE", ""), (std::vector<std::string>{rec_a(1), rec_a(2)}));
      EXPECT_EQ(flag_of("A"), 0);
      plat::testing::client_folders(std::nullopt);
    }
  }
}

// Every box of the library comes once the table is released: its files closed (another open
// can take the table) and its flag cleared when nothing was written, left for repair otherwise.
TEST_F(Open, NoBoxShowsWhileATableIsHeld) {
  struct AtBox {
    bool held, taken;
    uint8_t flag;
  };
  std::vector<AtBox> seen;
  testing::set_box_hook([&] {
    const testing::Files S = testing::files();
    const int fn = plat::free_file();
    const bool taken = plat::open_binary(fn, A + ".DAT", plat::Share::Exclusive, false) == 0;
    plat::close_file(fn);
    seen.push_back({S.INDEX_FILENO + S.DATA_FILENO + S.TRAN_FILENO + S.REPAIR_FILENO != 0, taken,
                    static_cast<uint8_t>(bytes_of(CATALOGUE)[static_cast<size_t>(S.CATALOGUE_BLOCK - 1) * 512 + 508])});
  });
  struct Case {
    const char* what;
    std::function<void()> work;
    uint8_t flag;
  };
  const Case cases[] = {
      {"a selection that meets a damaged index, its rebuild declined",
       [&] {
         IndexNode root = IndexNode::decode(bytes_of(A + ".IDX").substr(17 * 1026, 1026));
         root.CHILD_NODE[0] = 999;
         put(A + ".IDX", 17 * 1026, root.encode());
         testing::forget_sound_files();  // as above
         env.answer_boxes({plat::ANSWER_NO});
         EXPECT_EQ(select_all("A"), 0);
       },
       0},
      {"a selection that meets a damaged index after it was found sound",
       [] {
         testing::take_files_as_sound(true);
         IndexNode root = IndexNode::decode(bytes_of(A + ".IDX").substr(17 * 1026, 1026));
         root.CHILD_NODE[0] = 999;
         put(A + ".IDX", 17 * 1026, root.encode());
         EXPECT_EQ(select_all("A"), 0);
         testing::take_files_as_sound(false);
       },
       0},
      {"a batch that finds the disk full",
       [] {
         write_batch("A", {rec_a(3)});
         plat::set_fault_seam([](int fn, int64_t) {
           return fn == testing::files().DATA_FILENO ? plat::FileFault{plat::ERR_DISK_FULL, 0} : plat::FileFault{};
         });
         EXPECT_EQ(QDB_INSERT_RECORDS("A"), 0);
         plat::set_fault_seam(nullptr);
       },
       1},
      {"a refused open",
       [] {
         ASSERT_EQ(plat::delete_file(A + ".IDX"), 0);
         plant_folder(A + ".IDX");
         EXPECT_EQ(select_all("A"), 0);
       },
       0},
      {"a repair that finds the disk full",
       [] {
         leave_flag_set("A");
         plat::set_fault_seam([](int fn, int64_t) {
           return fn == testing::files().REPAIR_FILENO ? plat::FileFault{plat::ERR_DISK_FULL, 0} : plat::FileFault{};
         });
         EXPECT_EQ(select_all("A"), 0);
         plat::set_fault_seam(nullptr);
       },
       1},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    seen.clear();
    env.boxes.clear();
    c.work();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].held);
    EXPECT_TRUE(seen[0].taken);
    EXPECT_EQ(seen[0].flag, c.flag);
  }
}

}  // namespace
}  // namespace vmrdb::test
