// Damage that no writer of the library leaves (a file cut, swapped, copied from another
// database, a node or a root zeroed, bytes changed), on a scrambled and a plain table of three
// keys and one of one key: no read takes the table for a smaller or an empty one, no batch
// writes into it, one box names the file and what is wrong; the rebuild of the index is offered
// where it keeps every record (and then lists each under every key, its files sound), the words
// say to restore the DataBase folder where it cannot.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

const std::string D = ".\\DataBase\\D", OTHER = ".\\DataBase\\OTHER", ONE = ".\\DataBase\\ONE";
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
int32_t i32_at(const std::string& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
void put_i32_at(std::string& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}
// Where node n's slot i begins its key, child and record number.
size_t key_at(int64_t n, int i) { return static_cast<size_t>(n - 1) * 1026 + 4 + 64 * static_cast<size_t>(i); }
size_t child_at(int64_t n, int i) { return static_cast<size_t>(n - 1) * 1026 + 900 + 4 * static_cast<size_t>(i); }
int32_t root_of(const std::string& idx, int key) { return i32_at(idx, static_cast<size_t>(key) * 1026 + 988); }
// The last used slot of node n.
int last_slot(const std::string& idx, int64_t n) {
  int last = 13;
  while (last > 0 && std::all_of(idx.begin() + static_cast<std::ptrdiff_t>(key_at(n, last)),
                                 idx.begin() + static_cast<std::ptrdiff_t>(key_at(n, last) + 64), [](char c) { return c == 0; }))
    --last;
  return last;
}

// Makes the last data entry of key 2's root (or else the last entry of its last child) dead, as a
// changed byte of the index leaves it: its record is listed under keys 1 and 3 only. The record.
int32_t make_last_key2_entry_dead(std::string& b) {
  int32_t n = root_of(b, 2);
  for (;;) {
    const int last = last_slot(b, n);
    const int32_t next = i32_at(b, child_at(n, last));
    if (next == 0) {
      const size_t data = static_cast<size_t>(n - 1) * 1026 + 956 + 4 * static_cast<size_t>(last);
      const int32_t record = i32_at(b, data);
      put_i32_at(b, data, 0);
      return record;
    }
    n = next;
  }
}
// Sets the parent link of every node of the index to a number past its end, its size kept.
void parents_past_the_end(std::string& b) {
  const int64_t records = static_cast<int64_t>(b.size() / 1026);
  for (int64_t n = 18; n <= records; ++n) put_i32_at(b, static_cast<size_t>(n - 1) * 1026, static_cast<int32_t>(records + 5));
}
// Points the parent link of the last child of key 1's root (where a largest key goes) at the
// child before it, a node of the file but not the one that leads to it.
void parent_link_at_a_sibling(std::string& b) {
  const int32_t root = root_of(b, 1);
  const int last = last_slot(b, root);
  ASSERT_GT(last, 0);
  const int32_t child = i32_at(b, child_at(root, last)), sibling = i32_at(b, child_at(root, last - 1));
  ASSERT_NE(child, 0);
  ASSERT_NE(sibling, 0);
  put_i32_at(b, static_cast<size_t>(child - 1) * 1026, sibling);
}
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}
// Moves the times of a file's last change a second on, as any later write leaves them (a write
// within the tick of the system's clock may not).
void later(const std::string& path) {
  namespace fs = std::filesystem;
  fs::last_write_time(plat::os_path(path), fs::file_time_type::clock::now() + std::chrono::seconds(1));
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
const char* const LOST = "データファイルのレコードがインデックスから失われています";

class Damaged : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::vector<std::string> records;

  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);  // the test lets the clock run between pieces of work
    open_database();
    make_table("D", RECLEN, GetParam(), KEYS, true);
    make_table("OTHER", RECLEN, GetParam(), KEYS, false);
    make_table("ONE", RECLEN, GetParam(), {KEYS[0]}, true);
    records.clear();
    for (int i = 0; i < RECORDS; ++i) records.push_back(rec(i));
    for (int i = 0; i < RECORDS; i += 20) ASSERT_EQ(insert("D", {records.begin() + i, records.begin() + i + 20}), -1);
    // A table of one key: what its tree loses, no other key lists.
    for (int i = 0; i < RECORDS; i += 20) ASSERT_EQ(insert("ONE", {records.begin() + i, records.begin() + i + 20}), -1);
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
  static float select_all(const std::string& table, int k) {
    IndexKey lo, hi;
    if (!qdb_ok(QDB_SET_KEYS(table, static_cast<int16_t>(k), lo, {""}, {""}, 1))) return 0;
    if (!qdb_ok(QDB_SET_KEYS(table, static_cast<int16_t>(k), hi, {""}, {""}, 2))) return 0;
    return QDB_SELECT_RECORDS(table, static_cast<int16_t>(k), lo, hi);
  }
  static float batch(const std::string& table, float (*apply)(const std::string&), const std::string& record) {
    const int fn = static_cast<int>(QDB_CREATE_TRAN(table));
    if (fn <= 0) return 0;
    EXPECT_EQ(plat::put_record(fn, 1, record), 0);
    EXPECT_EQ(plat::close_file(fn), 0);
    return apply(table);
  }
  std::vector<std::string> all_by(int k, const std::string& table = "D") {
    if (!qdb_ok(QDB_SELECT_RECORDS(table, static_cast<int16_t>(k), std::string(64, '\0'), std::string(64, '\xFF')))) return {};
    return read_transaction(table);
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

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, Damaged, ::testing::Values(true, false), ::testing::PrintToStringParamName());

struct Case {
  const char* what;
  std::function<void()> damage;
  const char* words;
  const char* found;
  std::string file;
  bool rebuild;                   // the rebuild keeps every record
  std::string table = "D";        // the damaged table
  const char* also_found = nullptr;  // what the tests' own check of the files names too
  bool read_reaches = true;          // a read of every key meets it (else only a look at it whole)
};

std::vector<Case> cases() {
  const std::string idx = D + ".IDX", dat = D + ".DAT";
  return {
      // An index that holds nothing: the open's result 1, as for a missing one, but named.
      {"the index file emptied", [=] { write(idx, ""); }, "インデックスファイルが空です", nullptr, idx, false},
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
      // A dead entry is what a deletion leaves: only the keys that disagree on the record show it.
      {"the last entry of key 2's root made dead", [=] { change(idx, [](std::string& b) { make_last_key2_entry_dead(b); }); },
       INDEX_BROKEN, DISAGREE, idx, true, "D", nullptr, false},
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
      // Keys in order, every node reached once, every entry building its record: only the bound
      // the parent sets is broken, so a search below that bound never finds the keys above it.
      {"a separator of key 1's root lowered below the last key it leads to",
       [=] {
         change(idx, [](std::string& b) {
           const int32_t root = root_of(b, 1);
           const int32_t child = i32_at(b, child_at(root, 0));
           const int last = last_slot(b, child);
           ASSERT_NE(child, 0);
           ASSERT_GT(last, 0);
           std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(key_at(child, last - 1)), 64,
                       b.begin() + static_cast<std::ptrdiff_t>(key_at(root, 0)));
         });
       },
       INDEX_BROKEN, NODES, idx, true, "D", "key above its parent's bound"},
      // The node the entry led to is reached by no tree now: the rebuild reads its entries all
      // the same, and keeps every record.
      {"a child entry of a one-key table's root led past the end of the index",
       [=] {
         change(ONE + ".IDX", [](std::string& b) {
           const int32_t root = root_of(b, 1);
           ASSERT_NE(i32_at(b, child_at(root, 0)), 0);
           put_i32_at(b, child_at(root, 0), static_cast<int32_t>(b.size() / 1026 + 3));
         });
       },
       INDEX_BROKEN, NODES, ONE + ".IDX", true, "ONE", "outside the index"},
      // Keys, bounds and entries all sound, only the links a split follows upwards broken: a
      // read goes through, and every insertion that splits a node would fail on them.
      {"every node's parent link past the end of the index", [=] { change(idx, parents_past_the_end); }, INDEX_BROKEN,
       NODES, idx, true, "D", "names parent"},
      {"a node's parent link at another node of the index", [=] { change(idx, parent_link_at_a_sibling); },
       INDEX_BROKEN, NODES, idx, true, "D", "names parent"},
      {"key 1's root naming a parent",
       [=] { change(idx, [](std::string& b) { put_i32_at(b, static_cast<size_t>(root_of(b, 1) - 1) * 1026, 19); }); },
       INDEX_BROKEN, NODES, idx, true, "D", "names parent"},
      // No entry holds those records any more (nor their scramble index): no rebuild brings
      // them back.
      {"a leaf of a one-key table zeroed",
       [=] {
         change(ONE + ".IDX", [](std::string& b) {
           const int32_t root = root_of(b, 1);
           int32_t n = i32_at(b, child_at(root, 0));
           ASSERT_NE(n, 0);
           while (i32_at(b, child_at(n, 0)) != 0) n = i32_at(b, child_at(n, 0));
           zero_node(b, n);
         });
       },
       INDEX_BROKEN, LOST, ONE + ".IDX", false, "ONE"},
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
    const std::string base = ".\\DataBase\\" + c.table;
    if (c.also_found) {
      const FileCheck check = check_table_files(base);
      EXPECT_TRUE(std::any_of(check.problems.begin(), check.problems.end(),
                              [&](const std::string& p) { return p.find(c.also_found) != std::string::npos; }));
    }
    const std::string idx = bytes_of(base + ".IDX"), dat = bytes_of(base + ".DAT");
    std::vector<std::string> lines{c.words};
    if (c.found) lines.push_back(c.found);
    lines.push_back(plat::to_utf8(c.file));
    lines.push_back(c.rebuild ? REBUILD : RESTORE);
    for (int work = 0; work < 4; ++work) {
      SCOPED_TRACE("work " + std::to_string(work));
      env.boxes.clear();
      env.answer_boxes({plat::ANSWER_NO});
      env.sleep10(200);  // a later piece of work is told again
      float result = 0;
      switch (work) {
        case 0: result = select_all(c.table, c.table == "D" ? 2 : 1); break;
        case 1: result = batch(c.table, QDB_INSERT_RECORDS, rec(5000)); break;
        case 2: result = batch(c.table, QDB_UPDATE_RECORDS, rec(3, "changed")); break;
        case 3: result = batch(c.table, QDB_DELETE_RECORDS, rec(3)); break;
      }
      EXPECT_EQ(result, 0);
      expect_box(lines, c.rebuild ? plat::Buttons::YesNo : plat::Buttons::Ok);
      EXPECT_EQ(bytes_of(base + ".IDX"), idx);
      EXPECT_EQ(bytes_of(base + ".DAT"), dat);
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
    const std::string base = ".\\DataBase\\" + c.table;
    const std::string dat = bytes_of(base + ".DAT");
    env.boxes.clear();
    env.answer_boxes({plat::ANSWER_YES});
    EXPECT_EQ(all_by(1, c.table), records);
    EXPECT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(bytes_of(base + ".DAT"), dat);
    const FileCheck check = check_table_files(base);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_EQ(check.live_records, RECORDS);
    for (int k = 2; k <= 3 && c.table == "D"; ++k) EXPECT_EQ(all_by(k).size(), records.size());
    ASSERT_EQ(insert(c.table, {rec(5000)}), -1);
    EXPECT_EQ(all_by(1, c.table).size(), records.size() + 1);
    EXPECT_EQ(env.boxes.size(), 1u);
  }
}

// A selection opens a table three times (its two key bounds and the selection): a damaged
// table is told once for it, not three times.
TEST_P(Damaged, OneSelectionToldOnce) {
  write(D + ".DAT", "");
  env.boxes.clear();
  EXPECT_EQ(select_all("D", 2), 0);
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

// The same damage done while the program runs, by another program after this one looked at the
// tables (their times moved on, as any later write leaves them): a read that meets it stops, and
// the table is then looked at whole and told with the same box; so is every later piece of work,
// and nothing is written. A read that does not reach it meanwhile reads the table as it is. What
// no read reaches is found when the program starts again: its first open of a table looks at it
// whole.
TEST_P(Damaged, DamageDoneWhileTheProgramRunsIsToldByTheFirstReadThatMeetsIt) {
  bool first = true;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    const int keys = c.table == "D" ? 3 : 1;
    for (int k = 1; k <= keys; ++k) ASSERT_EQ(sorted(all_by(k, c.table)), records);
    c.damage();
    const std::string base = ".\\DataBase\\" + c.table;
    for (const std::string& f : {base + ".IDX", base + ".DAT"}) later(f);
    const std::string idx = bytes_of(base + ".IDX"), dat = bytes_of(base + ".DAT");
    std::vector<std::string> lines{c.words};
    if (c.found) lines.push_back(c.found);
    lines.push_back(plat::to_utf8(c.file));
    lines.push_back(c.rebuild ? REBUILD : RESTORE);
    env.boxes.clear();
    if (!c.read_reaches) {
      EXPECT_EQ(all_by(1, c.table), records);
      EXPECT_TRUE(env.boxes.empty());
      testing::reset();  // the program starts again
      plat::close_all_files();
      open_database();
    }
    int told_at = -1;
    for (int work = 0; work < keys + 3; ++work) {
      SCOPED_TRACE("work " + std::to_string(work));
      env.boxes.clear();
      env.answer_boxes({plat::ANSWER_NO});
      env.sleep10(200);  // a later piece of work is told again
      float result = 0;
      if (work < keys) {
        result = select_all(c.table, work + 1);
      } else {
        switch (work - keys) {
          case 0: result = batch(c.table, QDB_INSERT_RECORDS, rec(5000)); break;
          case 1: result = batch(c.table, QDB_UPDATE_RECORDS, rec(3, "changed")); break;
          case 2: result = batch(c.table, QDB_DELETE_RECORDS, rec(3)); break;
        }
      }
      if (told_at < 0 && result == -1 && work < keys) {
        EXPECT_TRUE(env.boxes.empty());
        EXPECT_EQ(read_transaction(c.table).size(), records.size());
        continue;
      }
      if (told_at < 0) told_at = work;
      EXPECT_EQ(result, 0);
      expect_box(lines, c.rebuild ? plat::Buttons::YesNo : plat::Buttons::Ok);
      EXPECT_EQ(bytes_of(base + ".IDX"), idx);
      EXPECT_EQ(bytes_of(base + ".DAT"), dat);
    }
    EXPECT_GE(told_at, 0);
    EXPECT_LT(told_at, keys) << "a read meets it";
  }
}

// A batch that meets damage in a table changed while the program runs (a root emptied, met by an
// insertion's first descent; a record that key 2 lists no more, met by its deletion) stops before
// it has written anything; the table is looked at whole and told as at the first open. No keeps
// the files as they are, and the work on other tables goes on (nothing of the stopped walk stays
// behind in the library); Yes has the index rebuilt, and the batch goes on over the sound table.
TEST_P(Damaged, ABatchThatMeetsDamageHasWrittenNothingAndTellsIt) {
  struct BatchCase {
    const char* what;
    std::function<int32_t(std::string&)> damage;  // the index's bytes; a record it concerns (or 0)
    const char* found;
    float (*apply)(const std::string&);
  };
  const BatchCase batch_cases[] = {
      {"the root of key 1 emptied, an insertion",
       [](std::string& b) {
         zero_node(b, root_of(b, 1));
         return 0;
       },
       NODES, QDB_INSERT_RECORDS},
      {"a record that key 2 lists no more, its deletion", make_last_key2_entry_dead, DISAGREE, QDB_DELETE_RECORDS},
      // The links a split follows upwards, met by the insertion's descent before it splits.
      {"every node's parent link past the end of the index, an insertion",
       [](std::string& b) {
         parents_past_the_end(b);
         return 0;
       },
       NODES, QDB_INSERT_RECORDS},
      {"a node's parent link at another node, an insertion below it",
       [](std::string& b) {
         parent_link_at_a_sibling(b);
         return 0;
       },
       NODES, QDB_INSERT_RECORDS},
  };
  bool first = true;
  for (const BatchCase& c : batch_cases) {
    SCOPED_TRACE(c.what);
    if (!first) SetUp();
    first = false;
    ASSERT_EQ(sorted(all_by(2)), records);
    int32_t record = 0;
    change(D + ".IDX", [&](std::string& b) { record = c.damage(b); });
    for (const std::string& f : {D + ".IDX", D + ".DAT"}) later(f);
    const std::string idx = bytes_of(D + ".IDX"), dat = bytes_of(D + ".DAT");
    const std::string subject = c.apply == QDB_INSERT_RECORDS ? rec(5000) : records[static_cast<size_t>(record - 1)];
    env.boxes.clear();
    env.answer_boxes({plat::ANSWER_NO});
    EXPECT_EQ(batch("D", c.apply, subject), 0);
    expect_box({INDEX_BROKEN, c.found, plat::to_utf8(D + ".IDX"), REBUILD}, plat::Buttons::YesNo);
    EXPECT_EQ(bytes_of(D + ".IDX"), idx);
    EXPECT_EQ(bytes_of(D + ".DAT"), dat);
    ASSERT_EQ(QDB_OPEN_RECORD("D"), -1);
    EXPECT_EQ(testing::table().entry.in_use, 0);
    env.boxes.clear();
    EXPECT_EQ(all_by(2, "OTHER").size(), static_cast<size_t>(RECORDS + 40));
    EXPECT_EQ(batch("OTHER", QDB_UPDATE_RECORDS, rec(1000, "changed")), -1);
    EXPECT_EQ(batch("OTHER", QDB_INSERT_RECORDS, rec(5000, "other")), -1);
    EXPECT_EQ(all_by(1, "OTHER").size(), static_cast<size_t>(RECORDS + 41));
    EXPECT_TRUE(env.boxes.empty());
    env.answer_boxes({plat::ANSWER_YES});
    env.sleep10(200);
    EXPECT_EQ(batch("D", c.apply, subject), -1);
    EXPECT_EQ(env.boxes.size(), 1u);
    std::vector<std::string> want = records;
    if (c.apply == QDB_INSERT_RECORDS) want.push_back(subject);
    else want.erase(std::find(want.begin(), want.end(), subject));
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(all_by(k).size(), want.size()) << "key " << k;
    EXPECT_EQ(all_by(1), want);
    EXPECT_EQ(check_table_files(D).problems, std::vector<std::string>{});
  }
}

// What an open finds of the held files that finished batches cannot have left sends it to a look
// at the table whole, which finds damage that a read by key 1 never meets (a record that key 2
// lists no more): the index put in place as another file, its time of change set back (a copy
// restored with its times), a key definition changed, a node that the next free node does not
// count. Without such a sign the damage waits for the next start of the program.
TEST_P(Damaged, FilesThatBatchesCannotHaveLeftAreLookedAtWhole) {
  namespace fs = std::filesystem;
  const std::string idx = D + ".IDX";
  struct Sign {
    const char* what;
    std::function<void()> make;
    const char* found;  // nullptr: not found before the next start
  };
  const Sign signs[] = {
      {"another file under the index's name",
       [&] {
         write(idx + ".copy", bytes_of(idx));
         fs::rename(plat::os_path(idx + ".copy"), plat::os_path(idx));
       },
       DISAGREE},
      {"the index's time of change set back a day",
       [&] { fs::last_write_time(plat::os_path(idx), fs::file_time_type::clock::now() - std::chrono::hours(24)); },
       DISAGREE},
      {"a key definition changed", [&] { change(idx, [](std::string& b) { b[3 * 1026] ^= 0x01; }); }, DISAGREE},
      {"a node more than the next free node counts", [&] { change(idx, [](std::string& b) { b.append(1026, '\0'); }); },
       NODES},
      {"no sign", [] {}, nullptr},
  };
  bool first = true;
  for (const Sign& sign : signs) {
    SCOPED_TRACE(sign.what);
    if (!first) SetUp();
    first = false;
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sorted(all_by(k)), records);
    const int64_t looks = testing::whole_looks();
    change(idx, [](std::string& b) { make_last_key2_entry_dead(b); });
    later(idx);
    sign.make();
    const std::vector<std::string> lines{INDEX_BROKEN, sign.found ? sign.found : DISAGREE, plat::to_utf8(idx), REBUILD};
    env.boxes.clear();
    env.answer_boxes({plat::ANSWER_NO});
    if (!sign.found) {
      EXPECT_EQ(all_by(1), records);
      EXPECT_TRUE(env.boxes.empty());
      EXPECT_EQ(testing::whole_looks(), looks);
      testing::reset();  // the program starts again
      plat::close_all_files();
      open_database();
      env.answer_boxes({plat::ANSWER_NO});
    }
    EXPECT_EQ(select_all("D", 1), 0);
    expect_box(lines, plat::Buttons::YesNo);
  }
}

// A root that holds nothing beside a data file with records (a table whose records were all
// deleted, then repaired) stops a read that checks the table as it reaches it: the look at the
// table whole then finds the records all deleted, and the read goes on over the empty table,
// told nothing and not looked at whole again.
TEST_P(Damaged, AnEmptiedTableIsLookedAtWholeOnceAndReadAsEmpty) {
  ASSERT_EQ(remove("D", records), -1);
  leave_flag_set("D");  // the repair builds the trees anew: empty roots
  EXPECT_EQ(select_all("D", 1), 0);
  EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Empty);
  const int64_t looks = testing::whole_looks();
  later(D + ".DAT");  // as another desktop's batch leaves it
  env.boxes.clear();
  EXPECT_EQ(select_all("D", 2), 0);
  EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Empty);
  EXPECT_EQ(testing::whole_looks(), looks + 1);
  EXPECT_EQ(select_all("D", 3), 0);
  EXPECT_EQ(testing::whole_looks(), looks + 1);
  EXPECT_TRUE(env.boxes.empty());
}

// A node that holds nothing where a child entry leads (damage met after the table was taken
// as sound): an insertion at the right end stops with the internal error instead of reading
// before the node's first slot, and writes nothing (a batch's writes wait for its end).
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
  const std::string idx_damaged = bytes_of(D + ".IDX"), dat = bytes_of(D + ".DAT");
  env.boxes.clear();
  EXPECT_EQ(insert("D", {rec(99999)}), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text.substr(0, plat::from_utf8("ＱＤＢ").size()), plat::from_utf8("ＱＤＢ"));
  ASSERT_EQ(QDB_OPEN_RECORD("D"), -1);
  EXPECT_EQ(testing::table().entry.in_use, 0);
  EXPECT_EQ(bytes_of(D + ".IDX"), idx_damaged);
  EXPECT_EQ(bytes_of(D + ".DAT"), dat);
}

}  // namespace
}  // namespace vmrdb::test
