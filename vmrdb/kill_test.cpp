// A writer killed (SIGKILL) at every write of insert, update and delete batches, and a batch
// stopped at every write by a full disk or an I/O error, on a scrambled and a plain table of
// three keys. The next open repairs the table: every finished batch is there exactly, each
// record of the batch under way is there whole under all its keys or under none, and the files
// pass a structural check of their own. A repair killed at any of its own writes is finished by
// the next open, and every process reads the index a repair put in place.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/testing/walks.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

// Records of 24 bytes: CODE (6 bytes, key 1), GROUP (2 bytes; key 2 is GROUP then CODE), NAME
// (4 bytes; key 3 alone, so many records share a key-3 value) and 12 bytes of payload.
constexpr int RECLEN = 24;
const std::string DATA_PATH = ".\\DataBase\\K";

std::string rec(int code, int group, int name, const std::string& payload) {
  char b[16];
  std::snprintf(b, sizeof b, "C%05dG%1dN%03d", code, group, name);
  return std::string(b) + plat::pad_bytes(payload, 12);
}
int code_of(const std::string& r) { return std::stoi(r.substr(1, 5)); }
std::string key2_of(const std::string& r) { return r.substr(6, 2) + r.substr(0, 6); }
std::string key3_of(const std::string& r) { return r.substr(8, 4); }

struct Op {
  enum Kind { Insert, Update, Delete } kind;
  std::vector<std::string> records;
};

// Batches in increasing and decreasing key order, so that splits of every kind happen;
// updates change the values of keys 2 and 3.
std::vector<Op> workload() {
  std::vector<Op> ops;
  for (int b = 0; b < 6; ++b) {
    Op ins{Op::Insert, {}};
    for (int i = 0; i < 12; ++i) {
      const int code = b % 2 == 0 ? 100 + b * 12 + i : 900 - b * 12 - i;
      ins.records.push_back(rec(code, code % 4, code % 3, "v0"));
    }
    ops.push_back(ins);
    Op upd{Op::Update, {}};
    for (int i = 0; i < 4; ++i) {
      const int code = code_of(ins.records[static_cast<size_t>(i) * 2]);
      upd.records.push_back(rec(code, (code + 1) % 4 + 4, code % 3 + 5, "v1"));
    }
    ops.push_back(upd);
    Op del{Op::Delete, {}};
    for (int i = 0; i < 3; ++i) del.records.push_back(ins.records[static_cast<size_t>(i) * 2 + 3]);
    ops.push_back(del);
  }
  return ops;
}

using Table = std::map<int, std::string>;  // stored records by code

Table after(Table t, const Op& op) {
  for (const std::string& r : op.records) {
    if (op.kind == Op::Delete)
      t.erase(code_of(r));
    else
      t[code_of(r)] = r;
  }
  return t;
}

// The sanitizer build scans a fixed sample of the points of a long scan: it is there for
// memory errors, and the normal build scans them all.
bool scanned(int64_t point, int64_t last) {
#ifdef VARNEL_SANITIZER_BUILD
  return point == 1 || point == last || point % 7 == 0;
#else
  (void)point;
  (void)last;
  return true;
#endif
}

// The table, scrambled or plain, and its batches; the tests below take it as a parameter.
class KillFixture : public QdbTest {
 protected:
  virtual bool scrambled() const = 0;

  struct Files {
    std::string catalogue, index, data;
  };
  std::vector<Op> ops = workload();
  // Before each batch: the files and the table; and the writes each batch makes.
  std::vector<Files> files_before;
  std::vector<Table> table_before;
  std::vector<int64_t> writes;

  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);
    // Kills and stopped writes are the subject here: the flush to the disk only costs time.
    plat::set_durable_flush_seam([](int) { return false; });
    open_database();
    make_table("K", RECLEN, scrambled(), {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 2, 7}, {"CODE", 3, 6, 1}}, {{"NAME", 1, 4, 9}}});
    Table t;
    int64_t count = 0;
    testing::set_write_hook([&count] { ++count; });
    for (const Op& op : ops) {
      files_before.push_back(save());
      table_before.push_back(t);
      count = 0;
      ASSERT_EQ(run(op), -1);
      writes.push_back(count);
      t = after(t, op);
    }
    testing::set_write_hook(nullptr);
  }

  static float run(const Op& op) {
    return op.kind == Op::Insert ? insert("K", op.records) : op.kind == Op::Update ? update("K", op.records) : remove("K", op.records);
  }
  static std::string bytes_of(const std::string& path) {
    std::string b;
    EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
    return b;
  }
  static Files save() { return {bytes_of(CATALOGUE), bytes_of(DATA_PATH + ".IDX"), bytes_of(DATA_PATH + ".DAT")}; }
  // Puts the files back as they were (nothing of this process stays open on them) and opens
  // the database again. Of the catalogue only the table's in-use flag ever changes.
  void restore(const Files& f) {
    testing::reset();
    plat::close_all_files();
    ASSERT_EQ(plat::write_whole_file(DATA_PATH + ".IDX", f.index), 0);
    ASSERT_EQ(plat::write_whole_file(DATA_PATH + ".DAT", f.data), 0);
    (void)plat::delete_file(DATA_PATH + ".IDX.NEW");
    const int fn = plat::free_file();
    ASSERT_EQ(plat::open_binary(fn, CATALOGUE), 0);
    ASSERT_EQ(plat::put_bytes(fn, 512 + 508, f.catalogue.substr(512 + 508, 1)), 0);
    plat::close_file(fn);
    open_database();
  }
  static uint8_t flag_in_file() {
    std::string flag;
    const int fn = plat::free_file();
    EXPECT_EQ(plat::open_binary(fn, CATALOGUE), 0);
    EXPECT_EQ(plat::get_bytes(fn, 512 + 508, 1, flag), 0);
    plat::close_file(fn);
    return flag.empty() ? 0xFF : static_cast<uint8_t>(flag[0]);
  }

  // Runs `work` in a child (with a copy of this process's library state, the catalogue open)
  // that kills itself before its write number kill_at; true when it was killed (false: it got
  // to its end first).
  static bool killed_in_child(int64_t kill_at, const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
      int64_t count = 0;
      testing::set_write_hook([&] {
        if (++count == kill_at) raise(SIGKILL);
      });
      work();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }
  // Applies the batch of op, written to the transaction file beforehand.
  static float apply(const Op& op) {
    return op.kind == Op::Insert ? QDB_INSERT_RECORDS("K") : op.kind == Op::Update ? QDB_UPDATE_RECORDS("K") : QDB_DELETE_RECORDS("K");
  }
  // Every record of the table in the order of key k.
  static std::vector<std::string> all_by(int k) {
    if (!qdb_ok(QDB_SELECT_RECORDS("K", static_cast<int16_t>(k), std::string(64, '\0'), std::string(64, '\xFF'))))
      return {};
    return read_transaction("K");
  }

  // The next open (a selection) after batch b stopped: every record of the batch is in its
  // state before or after the batch, each key lists exactly the table those states make, in
  // key order, and the files are sound (with no dead entry left once a repair ran).
  void expect_whole_or_absent(size_t b, bool repaired) {
    const Table& before = table_before[b];
    const std::vector<std::string> by1 = all_by(1);
    EXPECT_EQ(flag_in_file(), 0);
    Table got;
    for (const std::string& r : by1) EXPECT_TRUE(got.emplace(code_of(r), r).second) << "listed twice: " << r;
    Table expect = before;
    for (const std::string& r : ops[b].records) {
      const int code = code_of(r);
      const std::optional<std::string> old = before.count(code) ? std::optional(before.at(code)) : std::nullopt;
      const std::optional<std::string> now = ops[b].kind == Op::Delete ? std::nullopt : std::optional(r);
      const std::optional<std::string> found = got.count(code) ? std::optional(got.at(code)) : std::nullopt;
      EXPECT_TRUE(found == old || found == now) << "record " << code << " neither before nor after the batch";
      if (found)
        expect[code] = *found;
      else
        expect.erase(code);
    }
    std::vector<std::string> want;
    for (const auto& [code, r] : expect) want.push_back(r);
    EXPECT_EQ(by1, want) << "key 1";
    std::vector<std::string> want2 = want;
    std::sort(want2.begin(), want2.end(), [](auto& x, auto& y) { return key2_of(x) < key2_of(y); });
    EXPECT_EQ(all_by(2), want2) << "key 2";
    std::vector<std::string> by3 = all_by(3);
    EXPECT_TRUE(std::is_sorted(by3.begin(), by3.end(), [](auto& x, auto& y) { return key3_of(x) < key3_of(y); })) << "key 3";
    std::sort(by3.begin(), by3.end());
    EXPECT_EQ(by3, want) << "key 3";
    const FileCheck check = check_table_files(DATA_PATH);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_EQ(check.live_records, static_cast<int64_t>(want.size()));
    if (repaired) {
      EXPECT_EQ(check.dead_entries, 0);
    }
    EXPECT_TRUE(env.boxes.empty());
  }
};

class Kill : public KillFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool scrambled() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, Kill, ::testing::Values(true, false), ::testing::PrintToStringParamName());

// The kills before every write of every batch, one walk (platform/testing/walks.h): its points
// are the writes of the first batch, then those of the second, and so on.
using TableAndPart = std::tuple<bool, testsupport::Part>;
class KillAtAnyWrite : public KillFixture, public ::testing::WithParamInterface<TableAndPart> {
 protected:
  bool scrambled() const override { return std::get<0>(GetParam()); }

  // The batch and its write (from 1) at the walk's `point`; false past the last write of the last batch.
  bool batch_and_write(int64_t point, size_t& b, int64_t& w) const {
    for (b = 0, w = point; b < writes.size(); w -= writes[b++])
      if (w <= writes[b]) return true;
    return false;
  }
};

// 347 writes when the parts were set, each kill a fork, a restore and a whole check: 12 a part.
INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, KillAtAnyWrite,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(testsupport::even_parts("Writes", 347, 12))),
                         [](const ::testing::TestParamInfo<TableAndPart>& i) {
                           return std::string(std::get<0>(i.param) ? "true_" : "false_") +
                                  testsupport::part_name(std::get<1>(i.param));
                         });

// A kill before any write of any batch; the next open repairs what the kill left.
TEST_P(KillAtAnyWrite, NextOpenAfterAKillAtAnyWriteHasEveryRecordWholeOrAbsent) {
  testsupport::PartWalk walk(std::get<1>(GetParam()));
  for (int64_t point = walk.part.first; walk.part.holds(point); ++point) {
    size_t b = 0;
    int64_t w = 0;
    if (!batch_and_write(point, b, w)) {
      walk.ended(point);
      break;
    }
    if (!scanned(w, writes[b])) continue;
    walk.walked(point);
    SCOPED_TRACE("batch " + std::to_string(b) + ", killed before its write " + std::to_string(w));
    ASSERT_NO_FATAL_FAILURE(restore(files_before[b]));
    write_batch("K", ops[b].records);
    ASSERT_TRUE(killed_in_child(w, [&] { (void)apply(ops[b]); }));
    const bool flagged = flag_in_file() == 1;
    EXPECT_EQ(flagged, w > 1);  // the first write of a batch is its flag's
    ASSERT_NO_FATAL_FAILURE(expect_whole_or_absent(b, flagged));
  }
}

// A batch whose write fails (the disk full, half-way through a write or not, or an error of
// the disk): it answers 0, the table is released (its files closed, the flag left set when
// something of the table was written), the user is told in words naming the file; once the
// fault is gone the next open repairs, and nothing of the finished batches is lost.
TEST_P(Kill, ABatchStoppedByAFullDiskOrAnIoErrorIsRepairedByTheNextOpen) {
  struct Fault {
    const char* what;
    int error;
    bool half;
  };
  const Fault faults[] = {{"disk full", plat::ERR_DISK_FULL, false},
                          {"disk full half-way through a write", plat::ERR_DISK_FULL, true},
                          {"I/O error", plat::ERR_DEVICE_IO, false}};
  const std::string disk_full = plat::from_utf8("ディスクの空き容量が足りません");
  const std::string io_error = plat::from_utf8("ファイルの読み書きでエラーが発生しました");
  for (const size_t b : {size_t{9}, size_t{10}, size_t{11}}) {  // an insert that splits, an update, a delete
    for (const Fault& fault : faults) {
      for (int64_t at = 1;; ++at) {
        SCOPED_TRACE(std::string(fault.what) + " at operation " + std::to_string(at) + " of batch " + std::to_string(b));
        ASSERT_NO_FATAL_FAILURE(restore(files_before[b]));
        env.boxes.clear();
        write_batch("K", ops[b].records);
        // The operations of the library's files in the batch, the one `at` failing.
        int64_t seen = 0;
        std::string failed_file;
        bool table_written = false, failed = false;
        plat::set_fault_seam([&](int fn, int64_t offset) {
          const testing::Files S = testing::files();
          // A file is closed once what had to reach the disk was flushed.
          if (offset == plat::FAULT_AT_CLOSE) return plat::FileFault{};
          const bool table_file = fn == S.DATA_FILENO || fn == S.INDEX_FILENO;
          if (failed) return plat::FileFault{};
          if (++seen != at) {
            table_written = table_written || table_file;
            return plat::FileFault{};
          }
          failed = true;
          failed_file = fn == S.DATA_FILENO ? DATA_PATH + ".DAT" : fn == S.INDEX_FILENO ? DATA_PATH + ".IDX"
                        : fn == S.CATALOGUE_FILENO ? CATALOGUE : "transaction file";
          table_written = table_written || table_file;
          // A disk fills up while a file grows: a record or node appended is cut short.
          int64_t length = 0;
          const bool grows = offset >= 0 && plat::file_length(fn, length) == 0 && offset >= length;
          return plat::FileFault{fault.error, fault.half && grows ? size_t{RECLEN / 2} : 0};
        });
        const float result = apply(ops[b]);
        plat::set_fault_seam(nullptr);
        if (!failed) {  // every operation of the batch had its turn
          EXPECT_EQ(result, -1);
          EXPECT_GT(at, 4);
          break;
        }
        const testing::Files S = testing::files();
        EXPECT_EQ(S.INDEX_FILENO + S.DATA_FILENO + S.TRAN_FILENO, 0);
        if (failed_file == "transaction file") {
          // Emptying the transaction file found another way.
          EXPECT_EQ(result, -1);
          EXPECT_TRUE(env.boxes.empty());
          continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(env.boxes.size(), 1u);
        const std::string& text = env.boxes[0].text;
        const std::string& words = fault.error == plat::ERR_DISK_FULL ? disk_full : io_error;
        EXPECT_EQ(text.substr(0, words.size()), words);
        EXPECT_NE(text.find("\r" + failed_file), std::string::npos) << plat::to_utf8(text);
        EXPECT_EQ(flag_in_file(), table_written ? 1 : 0);
        // The files are not held: another open could take the table.
        const int fn = plat::free_file();
        EXPECT_EQ(plat::open_binary(fn, DATA_PATH + ".DAT", plat::Share::Exclusive, false), 0);
        plat::close_file(fn);
        env.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(expect_whole_or_absent(b, table_written));
      }
    }
  }
}

// A repair killed before any of its own writes leaves the flag set; the next open repairs again
// and ends as one whole repair would.
TEST_P(Kill, ARepairKilledAtAnyOfItsWritesIsFinishedByTheNextOpen) {
  struct Damage {
    size_t batch;
    int64_t kill_at;  // from the end of the batch's writes
  };
  // A kill in the middle of a splitting insert (doubled entries, an orphan record), and one
  // between a delete's key-1 entry and its record (a record to zero).
  for (const Damage d : {Damage{9, writes[9] / 2}, Damage{11, writes[11] - 2}}) {
    SCOPED_TRACE("batch " + std::to_string(d.batch) + " killed before its write " + std::to_string(d.kill_at));
    ASSERT_NO_FATAL_FAILURE(restore(files_before[d.batch]));
    write_batch("K", ops[d.batch].records);
    ASSERT_TRUE(killed_in_child(d.kill_at, [&] { (void)apply(ops[d.batch]); }));
    ASSERT_EQ(flag_in_file(), 1);
    const Files damaged = save();
    // The repair's own writes, counted in this process; the index it puts in place serves the
    // same users as the old one.
    ASSERT_EQ(chmod(plat::os_path(DATA_PATH + ".IDX").c_str(), 0640), 0);
    int64_t repair_writes = 0;
    testing::set_write_hook([&] { ++repair_writes; });
    (void)all_by(1);
    testing::set_write_hook(nullptr);
    ASSERT_GT(repair_writes, 2);
    struct stat st;
    ASSERT_EQ(stat(plat::os_path(DATA_PATH + ".IDX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    for (int64_t w = 1; w <= repair_writes; ++w) {
      if (!scanned(w, repair_writes)) continue;
      SCOPED_TRACE("repair killed before its write " + std::to_string(w));
      ASSERT_NO_FATAL_FAILURE(restore(damaged));
      ASSERT_TRUE(killed_in_child(w, [] { (void)all_by(1); }));
      EXPECT_EQ(flag_in_file(), 1);
      ASSERT_NO_FATAL_FAILURE(expect_whole_or_absent(d.batch, true));
    }
  }
}

// Another process repairs the table and writes to it: this process, which read the old index
// in place before (its mapping outlives the open), reads the new one, also when it had opened
// the old index and was waiting for the data file while the repair ran.
TEST_P(Kill, EveryProcessReadsTheIndexARepairPutInPlace) {
  const size_t b = 9;
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "waiting for the data file" : "between two opens");
    ASSERT_NO_FATAL_FAILURE(restore(files_before[b]));
    ASSERT_FALSE(all_by(1).empty());  // read in place
    write_batch("K", ops[b].records);
    ASSERT_TRUE(killed_in_child(writes[b] / 2, [&] { (void)apply(ops[b]); }));
    ASSERT_EQ(flag_in_file(), 1);
    // The other process: repairs, then inserts records of its own.
    const Op more{Op::Insert, {rec(50, 1, 1, "other"), rec(990, 2, 2, "other")}};
    auto other = [&] {
      const pid_t pid = fork();
      if (pid == 0) {
        plat::ScriptedEnv child_env;
        plat::set_env(&child_env);
        testing::reset();
        const bool ok = qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)) && qdb_ok(run(more));
        _exit(ok ? 0 : 1);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    // The entry this process holds still shows the flag set; the other process clears it.
    ASSERT_EQ(QDB_OPEN_RECORD("K"), -1);
    ASSERT_EQ(testing::table().entry.in_use, 1);
    std::vector<std::string> all;
    if (waiting) {
      testing::forget_in_use_flag();  // as read just before the writer ended
      testing::set_open_hook([&] {
        testing::set_open_hook(nullptr);
        other();
      });
      ASSERT_EQ(QDB_LOCK_OPEN(DATA_PATH), 0);
      ASSERT_EQ(QDB_SEARCH(1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
      QDB_CLOSE();
      all = read_transaction("K");
    } else {
      other();
      all = all_by(1);
    }
    std::set<int> codes;
    for (const std::string& r : all) codes.insert(code_of(r));
    EXPECT_TRUE(codes.count(50) && codes.count(990));
    for (const auto& [code, r] : table_before[b]) EXPECT_TRUE(codes.count(code)) << "lost " << r;
    EXPECT_EQ(check_table_files(DATA_PATH).problems, std::vector<std::string>{});
    EXPECT_TRUE(env.boxes.empty());
  }
}

}  // namespace
}  // namespace vmrdb::test
