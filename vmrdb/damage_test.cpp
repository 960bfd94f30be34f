// Damage that no writer of the library leaves (a file cut, swapped, copied from another
// database, a node or a root zeroed, bytes changed), on a scrambled and a plain table of three
// keys: no read takes the table for a smaller or an empty one, no batch writes into it, one box
// names the file and what is wrong; the rebuild of the index is offered where it keeps every
// record (and then lists each under every key, its files sound), the words say to restore the
// DataBase folder where it cannot.
#include <algorithm>
#include <functional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

const std::string D = ".\\DataBase\\D", OTHER = ".\\DataBase\\OTHER";
constexpr int RECLEN = 24;
constexpr int RECORDS = 120;  // enough for trees of several levels
const std::vector<std::vector<Field>> KEYS = {
    {{"CODE", 1, 6, 1}}, {{"GRP", 1, 2, 7}, {"CODE", 3, 6, 1}}, {{"NAME", 1, 4, 9}, {"CODE", 5, 6, 1}}};

std::string rec(int i, const char* payload = "payload") {
  char b[32];
  std::snprintf(b, sizeof b, "C%05dG%dN%03d", i, i % 3, (i * 7) % 40);
  return std::string(b) + plat::pad_bytes(payload, 12);
}
std::string bytes_of(const std::string& path) {
  std::string b;
  (void)plat::read_whole_file(path, b);
  return b;
}
void write(const std::string& path, const std::string& bytes) { ASSERT_EQ(plat::write_whole_file(path, bytes), 0); }
void change(const std::string& path, const std::function<void(std::string&)>& fn) {
  std::string b = bytes_of(path);
  fn(b);
  write(path, b);
}
// Node n of an index file's bytes.
std::string& zero_node(std::string& idx, int64_t n) {
  std::fill(idx.begin() + (n - 1) * 1026, idx.begin() + n * 1026, '\0');
  return idx;
}

const char* const RESTORE = "DataBaseフォルダをバックアップから戻してください";
const char* const REBUILD = "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）";
const char* const INDEX_BROKEN = "インデックスファイルが壊れています";
const char* const DATA_BROKEN = "データファイルが壊れています";
const char* const GONE = "インデックスにあるレコードがデータファイルから失われています";
const char* const CHANGED = "データファイルのレコードがインデックスと合いません";
const char* const NODES = "インデックスのノードのつながりが壊れています";
const char* const ENTRIES = "インデックスの項目がレコードと合いません";
const char* const DISAGREE = "キーによってレコードの数が合いません";

class Damaged : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::vector<std::string> records;

  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);  // the test lets the clock run between pieces of work
    open_database();
    make_table("D", RECLEN, GetParam(), KEYS, true);
    make_table("OTHER", RECLEN, GetParam(), KEYS, false);
    records.clear();
    for (int i = 0; i < RECORDS; ++i) records.push_back(rec(i));
    for (int i = 0; i < RECORDS; i += 20) ASSERT_EQ(insert("D", {records.begin() + i, records.begin() + i + 20}), -1);
    // Another table of the same shape, holding other records: its files are what a careless
    // copy puts in place.
    std::vector<std::string> other;
    for (int i = 0; i < RECORDS + 40; ++i) other.push_back(rec(1000 + i, "other"));
    ASSERT_EQ(insert("OTHER", other), -1);
    // Damage is done by another program, to files this process has not looked at yet.
    testing::reset();
    plat::close_all_files();
    open_database();
  }
  // A selection of every record by key k as a caller makes it (its two bounds, then the
  // selection), and a batch (its transaction file, then the apply), stopping at the first step
  // that fails: the result of that step.
  static float select_all(int k) {
    IndexKey lo, hi;
    if (!qdb_ok(QDB_SET_KEYS("D", static_cast<int16_t>(k), lo, {""}, {""}, 1))) return 0;
    if (!qdb_ok(QDB_SET_KEYS("D", static_cast<int16_t>(k), hi, {""}, {""}, 2))) return 0;
    return QDB_SELECT_RECORDS("D", static_cast<int16_t>(k), lo, hi);
  }
  static float batch(float (*apply)(const std::string&), const std::string& record) {
    const int fn = static_cast<int>(QDB_CREATE_TRAN("D"));
    if (fn <= 0) return 0;
    EXPECT_EQ(plat::put_record(fn, 1, record), 0);
    EXPECT_EQ(plat::close_file(fn), 0);
    return apply("D");
  }
  std::vector<std::string> all_by(int k) {
    if (!qdb_ok(QDB_SELECT_RECORDS("D", static_cast<int16_t>(k), std::string(64, '\0'), std::string(64, '\xFF')))) return {};
    return read_transaction("D");
  }
  // The box shown: its lines (UTF-8) and buttons.
  void expect_box(const std::vector<std::string>& lines, plat::Buttons buttons) {
    ASSERT_EQ(env.boxes.size(), 1u);
    std::string want;
    for (const std::string& l : lines) want += (want.empty() ? "" : "\r") + plat::from_utf8(l);
    EXPECT_EQ(env.boxes[0].text, want) << plat::to_utf8(env.boxes[0].text);
    EXPECT_EQ(env.boxes[0].buttons, buttons);
    EXPECT_EQ(env.boxes[0].caption, "VmrDB");
  }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, Damaged, ::testing::Values(true, false));

struct Case {
  const char* what;
  std::function<void()> damage;
  const char* words;
  const char* found;
  std::string file;
  bool rebuild;  // the rebuild keeps every record
};

std::vector<Case> cases() {
  const std::string idx = D + ".IDX", dat = D + ".DAT";
  return {
      {"the data file cut to nothing", [=] { write(dat, ""); }, DATA_BROKEN, GONE, dat, false},
      {"the data file cut on a record boundary", [=] { change(dat, [](std::string& b) { b.resize(b.size() - 30 * RECLEN); }); },
       DATA_BROKEN, GONE, dat, false},
      {"a record zeroed", [=] { change(dat, [](std::string& b) { std::fill(b.begin() + 5 * RECLEN, b.begin() + 6 * RECLEN, '\0'); }); },
       DATA_BROKEN, GONE, dat, false},
      {"the data file of another database's table", [=] { write(dat, bytes_of(OTHER + ".DAT")); }, DATA_BROKEN, CHANGED, dat, false},
      {"the index of another database's table", [=] { write(idx, bytes_of(OTHER + ".IDX")); }, DATA_BROKEN, GONE, dat, false},
      {"a record's key changed", [=] { change(dat, [](std::string& b) { b[7 * RECLEN + 2] ^= 0x11; }); }, DATA_BROKEN, CHANGED, dat, false},
      {"a node zeroed", [=] { change(idx, [](std::string& b) { zero_node(b, 22); }); }, INDEX_BROKEN, NODES, idx, true},
      {"the root of key 1 zeroed",
       [=] {
         change(idx, [](std::string& b) {
           const int32_t root = static_cast<unsigned char>(b[1026 + 988]) | static_cast<unsigned char>(b[1026 + 989]) << 8;
           zero_node(b, root);
         });
       },
       INDEX_BROKEN, NODES, idx, true},
      {"the last entry of key 2's root made dead",
       [=] {
         change(idx, [](std::string& b) {
           const int32_t root = static_cast<unsigned char>(b[2 * 1026 + 988]) | static_cast<unsigned char>(b[2 * 1026 + 989]) << 8;
           // The root's last data entry, or else the last entry of its last child.
           int32_t n = root;
           for (;;) {
             const size_t at = static_cast<size_t>(n - 1) * 1026;
             int last = 13;
             while (last > 0 && std::all_of(b.begin() + at + 4 + 64 * last, b.begin() + at + 4 + 64 * (last + 1), [](char c) { return c == 0; })) --last;
             const size_t child = at + 900 + 4 * last, data = at + 956 + 4 * last;
             const int32_t next = static_cast<unsigned char>(b[child]) | static_cast<unsigned char>(b[child + 1]) << 8;
             if (next == 0) {
               std::fill(b.begin() + data, b.begin() + data + 4, '\0');
               return;
             }
             n = next;
           }
         });
       },
       INDEX_BROKEN, DISAGREE, idx, true},
      {"a byte of an entry's key changed",
       [=] {
         change(idx, [](std::string& b) {
           // The last byte of the key of a node's first entry, a data entry that has another
           // after it: the key no record builds, its place in the key order kept.
           for (int64_t n = static_cast<int64_t>(b.size()) / 1026; n >= 18; --n) {
             const size_t at = static_cast<size_t>(n - 1) * 1026;
             if (b[at + 4] != '\0' && b[at + 4 + 64] != '\0' && (b[at + 900] | b[at + 901]) == 0 &&
                 (b[at + 956] | b[at + 957]) != 0) {
               b[at + 4 + 63] = '\x01';
               return;
             }
           }
         });
       },
       INDEX_BROKEN, ENTRIES, idx, true},
  };
}

// No selection, insertion, update or deletion reads or writes the damaged table: each fails,
// one box per piece of work names the file and what is wrong, and the files stay as they were.
// The other tables of the database go on.
TEST_P(Damaged, ATableThatNoWriterLeftSoIsNeitherReadNorWritten) {
  bool first = true;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    c.damage();
    const std::string idx = bytes_of(D + ".IDX"), dat = bytes_of(D + ".DAT");
    std::vector<std::string> lines{c.words, c.found, plat::to_utf8(c.file), c.rebuild ? REBUILD : RESTORE};
    for (int work = 0; work < 4; ++work) {
      SCOPED_TRACE("work " + std::to_string(work));
      env.boxes.clear();
      env.answer_boxes({plat::ANSWER_NO});
      env.sleep10(200);  // a later piece of work is told again
      float result = 0;
      switch (work) {
        case 0: result = select_all(2); break;
        case 1: result = batch(QDB_INSERT_RECORDS, rec(5000)); break;
        case 2: result = batch(QDB_UPDATE_RECORDS, rec(3, "changed")); break;
        case 3: result = batch(QDB_DELETE_RECORDS, rec(3)); break;
      }
      EXPECT_EQ(result, 0);
      expect_box(lines, c.rebuild ? plat::Buttons::YesNo : plat::Buttons::Ok);
      EXPECT_EQ(bytes_of(D + ".IDX"), idx);
      EXPECT_EQ(bytes_of(D + ".DAT"), dat);
    }
    env.boxes.clear();
    EXPECT_EQ(select("OTHER", 1, "CODE", "").size(), static_cast<size_t>(RECORDS + 40));
    EXPECT_TRUE(env.boxes.empty());
  }
}

// Where the rebuild keeps every record, Yes rebuilds the index: every record is listed under
// every key again, the files pass a check of their own, and later work needs no question.
TEST_P(Damaged, TheRebuildOfADamagedIndexKeepsEveryRecord) {
  bool first = true;
  for (const Case& c : cases()) {
    if (!c.rebuild) continue;
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    c.damage();
    const std::string dat = bytes_of(D + ".DAT");
    env.boxes.clear();
    env.answer_boxes({plat::ANSWER_YES});
    EXPECT_EQ(all_by(1), records);
    EXPECT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(bytes_of(D + ".DAT"), dat);
    const FileCheck check = check_table_files(D);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_EQ(check.live_records, RECORDS);
    for (int k = 2; k <= 3; ++k) EXPECT_EQ(all_by(k).size(), records.size());
    ASSERT_EQ(insert("D", {rec(5000)}), -1);
    EXPECT_EQ(all_by(1).size(), records.size() + 1);
    EXPECT_EQ(env.boxes.size(), 1u);
  }
}

// A selection opens a table three times (its two key bounds and the selection): a damaged
// table is told once for it, not three times.
TEST_P(Damaged, OneSelectionToldOnce) {
  write(D + ".DAT", "");
  env.boxes.clear();
  EXPECT_EQ(select_all(2), 0);
  EXPECT_EQ(env.boxes.size(), 1u);
}

// A transaction file that ends inside a record was cut on its way to the disk: the batch is
// not applied (what it holds is not what the caller wrote), and a box names the file.
TEST_P(Damaged, ABatchCutInsideARecordIsNotApplied) {
  write_batch("D", {rec(5000), rec(5001), rec(5002)});
  const std::string trn = plat::temp_folder() + "D.TRN";
  change(trn, [](std::string& b) { b.resize(b.size() - 8); });
  const std::string idx = bytes_of(D + ".IDX"), dat = bytes_of(D + ".DAT");
  env.boxes.clear();
  EXPECT_EQ(QDB_INSERT_RECORDS("D"), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, plat::from_utf8("トランザクションファイルがレコードの途中で切れています") + "\r" + trn);
  EXPECT_EQ(bytes_of(D + ".IDX"), idx);
  EXPECT_EQ(bytes_of(D + ".DAT"), dat);
}

// A node that holds nothing where a child entry leads (damage met after the table was taken
// as sound): an insertion at the right end stops with the internal error instead of reading
// before the node's first slot, and the batch is left to the repair.
TEST_P(Damaged, AnEmptyChildMetByAnInsertionIsAnInternalError) {
  testing::take_files_as_sound(true);
  const std::string idx = bytes_of(D + ".IDX");
  // The rightmost leaf of key 1: the last child of every node from the root down.
  int32_t n = static_cast<unsigned char>(idx[1026 + 988]) | static_cast<unsigned char>(idx[1026 + 989]) << 8;
  for (;;) {
    const IndexNode node = IndexNode::decode(std::string_view(idx).substr(static_cast<size_t>(n - 1) * 1026, 1026));
    int last = 13;
    while (last > 0 && node.empty_slot(last)) --last;
    if (node.CHILD_NODE[last] == 0) break;
    n = node.CHILD_NODE[last];
  }
  change(D + ".IDX", [n](std::string& b) { zero_node(b, n); });
  env.boxes.clear();
  EXPECT_EQ(insert("D", {rec(99999)}), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text.substr(0, plat::from_utf8("ＱＤＢ").size()), plat::from_utf8("ＱＤＢ"));
  ASSERT_EQ(QDB_OPEN_RECORD("D"), -1);
  EXPECT_EQ(testing::table().entry.in_use, 1);
}

}  // namespace
}  // namespace vmrdb::test
