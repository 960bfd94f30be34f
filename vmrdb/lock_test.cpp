// The in-use flag between processes: a second process forked by the test holds the table,
// the test process waits on the scripted clock, asks the force question and acts on it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

class Lock : public QdbTest {
 protected:
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  pid_t child = 0;

  void SetUp() override {
    QdbTest::SetUp();
    open_database();
    make_table("T", 8, true, {{{"K", 1, 8, 1}}});
    ASSERT_EQ(insert("T", {"AAAA0001"}), -1);
    // The child opens its own files: nothing of ours may be shared with it.
    testing::reset();
    plat::close_all_files();
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
  }
  void TearDown() override {
    if (child > 0) {
      // Enough for a holder still in its batch to finish it and end.
      const char c[2] = {'q', 'q'};
      (void)!write(to_child[1], c, 2);
      int status = 0;
      waitpid(child, &status, 0);
    }
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    QdbTest::TearDown();
  }

  // A process in the middle of a batch: it has set the table's in-use flag and is about to
  // write its first record when it reports. With `stay` it waits for a byte, then finishes the
  // batch and closes the table; without, it ends there, leaving the flag set.
  void start_holder(bool stay) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::reset();
      int writes = 0;
      testing::set_write_hook([&] {
        if (++writes != 2) return;  // the first write is the flag's
        char c = 'h';
        (void)!write(from_child[1], &c, 1);
        if (!stay) _exit(0);
        (void)!read(to_child[0], &c, 1);
      });
      char c = 'e';
      if (qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) c = qdb_ok(insert("T", {"BBBB0002"})) ? 'c' : 'e';
      (void)!write(from_child[1], &c, 1);
      (void)!read(to_child[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(from_child[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');
    if (!stay) {
      int status = 0;
      waitpid(child, &status, 0);
      child = 0;
    }
  }
  void release_holder() {
    char c = 'r';
    ASSERT_EQ(write(to_child[1], &c, 1), 1);
    ASSERT_EQ(read(from_child[0], &c, 1), 1);
    ASSERT_EQ(c, 'c');
  }
  static uint8_t flag_in_file() {
    std::string f;
    EXPECT_TRUE(plat::read_whole_file(CATALOGUE, f));
    return static_cast<uint8_t>(f[512 + 508]);
  }
  static std::string question() {
    return plat::from_utf8(
        "データベースがロックされています。強制実行するとデータが保証されません。強制実行しますか？");
  }
};

// A writer that ended in the middle of a batch left the flag set and holds nothing: the next
// opener repairs the table at once, with no wait and no question; what the writer had not
// finished is not there.
TEST_F(Lock, FlagLeftByAnEndedWriterIsRepairedAtOnce) {
  start_holder(false);
  ASSERT_EQ(flag_in_file(), 1);
  open_database();
  const int64_t start = env.ticks();
  ASSERT_EQ(insert("T", {"CCCC0003"}), -1);
  EXPECT_EQ(env.ticks(), start);
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(flag_in_file(), 0);
  EXPECT_EQ(select("T", 1, "K", ""), (std::vector<std::string>{"AAAA0001", "CCCC0003"}));
}

TEST_F(Lock, NoAnswerEndsTheProgram) {
  start_holder(true);
  open_database();
  env.answer_boxes({plat::ANSWER_NO});
  EXPECT_THROW((void)QDB_INSERT_RECORDS("T"), plat::ProgramExit);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, question());
  EXPECT_EQ(env.boxes[0].caption, "VmrDB");
  EXPECT_EQ(env.boxes[0].buttons, plat::Buttons::YesNo);
  EXPECT_EQ(env.boxes[0].icon, plat::Icon::Question);
  EXPECT_EQ(flag_in_file(), 1);
}

// The five waits before the question are five seconds by the clock, however long each look
// takes: here every look costs a tick more than its own sleep, as on a busy machine.
TEST_F(Lock, TheWaitBeforeTheQuestionIsFiveSecondsByTheClock) {
  start_holder(true);
  open_database();
  const int64_t start = env.ticks();
  for (int64_t t = start + 1; t < start + 2000; t += 2) env.at(t, [this] { env.sleep10(1); });
  env.answer_boxes({plat::ANSWER_NO});
  EXPECT_THROW((void)QDB_INSERT_RECORDS("T"), plat::ProgramExit);  // No ends the program at once
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, question());
  EXPECT_GE(env.ticks() - start, 500);
  EXPECT_LT(env.ticks() - start, 510);
}

// The flag clears in the second of two waits: the open goes on without the question, as soon
// as it clears (a wait looks again every 10 ms), not a second later.
TEST_F(Lock, FlagClearedDuringTheWaitsNeedsNoQuestion) {
  start_holder(true);
  open_database();
  const int64_t start = env.ticks();
  env.at(start + 150, [this] { release_holder(); });
  ASSERT_EQ(insert("T", {"BBBB0002"}), -1);
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_GE(env.ticks() - start, 150);
  EXPECT_LT(env.ticks() - start, 160);
  EXPECT_EQ(flag_in_file(), 0);
}

// Yes against a holder that is still alive does not clear its flag; the open then meets the
// held files after its five waits and ends with the platform's error.
TEST_F(Lock, YesAgainstALiveHolderKeepsItsFlag) {
  start_holder(true);
  open_database();
  const int64_t start = env.ticks();
  env.answer_boxes({plat::ANSWER_YES});
  EXPECT_THROW((void)QDB_INSERT_RECORDS("T"), plat::RuntimeError);
  EXPECT_GE(env.ticks() - start, 500);  // five waits of one second first
  EXPECT_EQ(flag_in_file(), 1);
  testing::reset();
  release_holder();
  EXPECT_EQ(flag_in_file(), 0);
}

// An open that writes nothing (a selection, a read) writes nothing to the catalogue either; a
// batch sets the flag before its first write, and its close clears only the flag byte.
TEST_F(Lock, OnlyABatchThatWritesSetsTheFlagAndItsCloseWritesOnlyTheFlag) {
  open_database();
  int writes = 0;
  testing::set_write_hook([&] { ++writes; });
  ASSERT_EQ(QDB_OPEN_RECORD("T"), -1);
  const std::string path = plat::trim(testing::table().entry.data_path);
  ASSERT_EQ(QDB_OPEN(path), 0);
  QDB_CLOSE();
  ASSERT_EQ(QDB_LOCK_OPEN(path), 0);
  QDB_CLOSE();
  EXPECT_EQ(select("T", 1, "K", "").size(), 1u);
  EXPECT_EQ(writes, 0);
  QDB_CLOSE();  // after no open at all
  EXPECT_EQ(QDB_OPEN("missing"), 1);
  QDB_CLOSE();  // after a failed open
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(flag_in_file(), 0);

  ASSERT_EQ(QDB_OPEN_RECORD("T"), -1);
  ASSERT_EQ(QDB_LOCK_OPEN(path), 0);
  ASSERT_EQ(plat::put_record(testing::files().TRAN_FILENO, 1, "BBBB0002"), 0);
  // The batch's writes reach the files at its end: the flag is written first, and every write
  // after it finds it set in the file.
  std::vector<uint8_t> flag_at_writes;
  testing::set_write_hook([&] { flag_at_writes.push_back(flag_in_file()); });
  ASSERT_EQ(QDB_INSERT(1), -1);
  // Someone rewrites the entry meanwhile: the close must not put back what it holds in memory.
  std::string f;
  EXPECT_TRUE(plat::read_whole_file(CATALOGUE, f));
  f[512 + 300] = 'Z';
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, CATALOGUE, 512), 0);
  ASSERT_EQ(plat::put_record(fn, 2, f.substr(512, 512)), 0);
  plat::close_file(fn);
  QDB_CLOSE();
  EXPECT_TRUE(plat::read_whole_file(CATALOGUE, f));
  EXPECT_EQ(f[512 + 300], 'Z');
  EXPECT_EQ(flag_in_file(), 0);
  ASSERT_GE(flag_at_writes.size(), 3u);  // the flag set, the record and the index, the flag cleared
  EXPECT_EQ(flag_at_writes[0], 0);
  EXPECT_EQ(std::count(flag_at_writes.begin() + 1, flag_at_writes.end(), 0), 0);
}

// Two processes registering tables at the same moment never share a block.
TEST_F(Lock, ConcurrentRegistrationsTakeDistinctBlocks) {
  pid_t kids[2];
  for (int p = 0; p < 2; ++p) {
    kids[p] = fork();
    ASSERT_GE(kids[p], 0);
    if (kids[p] == 0) {
      for (int i = 0; i < 60; ++i)
        if (!qdb_ok(QDB_INSERT_DATABASE(CATALOGUE, "P" + std::to_string(p) + "_" + std::to_string(i), "x"))) _exit(1);
      _exit(0);
    }
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string f;
  EXPECT_TRUE(plat::read_whole_file(CATALOGUE, f));
  std::set<std::string> names;
  for (int b = 2; b <= 501; ++b) {
    std::string name = plat::trim(f.substr((b - 1) * 512, 254));
    if (!name.empty()) names.insert(name);
  }
  EXPECT_EQ(names.size(), 121u);  // T and the 120 new ones
}

// The entry was read just before another process took the table; the open then waits for
// the data file while that writer adds nodes. What it read of the index before the wait
// must not be used after it: the nodes the other writer allocated stay its own.
TEST_F(Lock, IndexReadBeforeAWaitForTheDataFileIsReadAgain) {
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::reset();
    const bool held = qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)) && qdb_ok(QDB_OPEN_RECORD("T")) &&
                      qdb_opened(QDB_LOCK_OPEN(plat::trim(testing::table().entry.data_path)));
    char c = held ? 'h' : 'e';
    for (int i = 0; i < 300; ++i) {
      char r[9];
      std::snprintf(r, sizeof r, "C%07d", i);
      EXPECT_EQ(plat::put_record(testing::files().TRAN_FILENO, i + 1, r), 0);
    }
    (void)!write(from_child[1], &c, 1);
    (void)!read(to_child[0], &c, 1);
    c = QDB_INSERT(1) == -1 ? 'c' : 'e';
    QDB_CLOSE();
    (void)!write(from_child[1], &c, 1);
    (void)!read(to_child[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(from_child[0], &c, 1), 1);
  ASSERT_EQ(c, 'h');
  open_database();
  ASSERT_EQ(QDB_OPEN_RECORD("T"), -1);
  testing::forget_in_use_flag();  // as read just before the other process set it
  env.at(env.ticks() + 50, [this] {
    char r = 'i';
    ASSERT_EQ(write(to_child[1], &r, 1), 1);
    ASSERT_EQ(read(from_child[0], &r, 1), 1);
    ASSERT_EQ(r, 'c');
  });
  ASSERT_EQ(QDB_LOCK_OPEN(plat::trim(testing::table().entry.data_path)), 0);
  for (int i = 0; i < 20; ++i) {
    char r[9];
    std::snprintf(r, sizeof r, "D%07d", i);
    ASSERT_EQ(plat::put_record(testing::files().TRAN_FILENO, i + 1, r), 0);
  }
  EXPECT_EQ(QDB_INSERT(1), -1);
  QDB_CLOSE();
  EXPECT_TRUE(env.boxes.empty());
  auto all = select("T", 1, "K", "");
  ASSERT_EQ(all.size(), 321u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]);
}

// Two writers on one table: the second has read the index header and not yet taken the data
// file when the first finishes a batch that splits nodes. The second's own splits must then
// allocate behind the first's nodes: afterwards every record is found exactly once under
// every key.
TEST_F(Lock, SecondWriterReadsTheHeaderOnceItHoldsTheTable) {
  // Records of 12 bytes: code (key 1) and group (key 2, with the code).
  auto rec = [](char kind, int i) {
    char r[13];
    std::snprintf(r, sizeof r, "%c%07d%04d", kind, i, i % 3);
    return std::string(r, 12);
  };
  open_database();
  make_table("W", 12, true, {{{"CODE", 1, 8, 1}}, {{"GROUP", 1, 4, 9}, {"CODE", 5, 8, 1}}});
  testing::reset();
  plat::close_all_files();
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // the first writer: a batch of 300 when told
    testing::reset();
    char c = 0;
    (void)!read(to_child[0], &c, 1);
    std::vector<std::string> batch;
    for (int i = 0; i < 300; ++i) batch.push_back(rec('C', i));
    c = qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)) && qdb_ok(insert("W", batch)) ? 'c' : 'e';
    (void)!write(from_child[1], &c, 1);
    (void)!read(to_child[0], &c, 1);
    _exit(0);
  }
  open_database();
  std::vector<std::string> mine;
  for (int i = 0; i < 100; ++i) mine.push_back(rec('D', i));
  write_batch("W", mine);
  testing::set_open_hook([&] {
    testing::set_open_hook(nullptr);
    char c = 'i';
    ASSERT_EQ(write(to_child[1], &c, 1), 1);
    ASSERT_EQ(read(from_child[0], &c, 1), 1);
    ASSERT_EQ(c, 'c');
    // The first writer shares our temporary folder and so used (and emptied) our
    // transaction file: our batch goes back into it.
    int fn = plat::free_file();
    ASSERT_EQ(plat::open_random(fn, plat::temp_folder() + "W.TRN", 12), 0);
    for (size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(plat::put_record(fn, static_cast<int64_t>(i + 1), mine[i]), 0);
    plat::close_file(fn);
  });
  ASSERT_EQ(QDB_INSERT_RECORDS("W"), -1);
  EXPECT_TRUE(env.boxes.empty());
  std::multiset<std::string> expect;
  for (int i = 0; i < 300; ++i) expect.insert(rec('C', i));
  expect.insert(mine.begin(), mine.end());
  for (auto [k, field] : {std::pair{1, "CODE"}, std::pair{2, "GROUP"}}) {
    SCOPED_TRACE(field);
    auto all = select("W", k, field, "");
    EXPECT_EQ(std::multiset<std::string>(all.begin(), all.end()), expect);
  }
}

}  // namespace
}  // namespace vmrdb::test
