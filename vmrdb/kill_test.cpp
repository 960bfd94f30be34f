// A writer killed (SIGKILL) at every write of insert, update and delete batches, on a scrambled
// and a plain table: afterwards every batch that finished is intact, the batch under way can
// be finished by hand, and the table can be read and written.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/cp932.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

// Records of 20 bytes: code (key 1), group (key 2 with the code), payload.
std::string rec(int code, int group, const std::string& payload) {
  char b[32];
  snprintf(b, sizeof b, "C%05dG%03d", code, group);
  return std::string(b) + plat::pad_bytes(payload, 10);
}
struct Op {
  enum Kind { Insert, Update, Delete } kind;
  std::vector<std::pair<int, std::string>> records;  // code and whole record
};

// Batches in increasing and decreasing key order, so that splits of every kind happen.
std::vector<Op> workload() {
  std::vector<Op> ops;
  for (int b = 0; b < 6; ++b) {
    Op ins{Op::Insert, {}};
    for (int i = 0; i < 12; ++i) {
      int code = b % 2 == 0 ? 100 + b * 12 + i : 900 - b * 12 - i;
      ins.records.emplace_back(code, rec(code, code % 4, "v0"));
    }
    ops.push_back(ins);
    Op upd{Op::Update, {}};
    for (int i = 0; i < 4; ++i) {
      int code = ins.records[i * 2].first;
      upd.records.emplace_back(code, rec(code, code % 4 + 10, "v1"));
    }
    ops.push_back(upd);
    Op del{Op::Delete, {}};
    for (int i = 0; i < 3; ++i) {
      int code = ins.records[i * 2 + 3].first;
      del.records.emplace_back(code, rec(code, 0, ""));
    }
    ops.push_back(del);
  }
  return ops;
}

// Parameters: a scrambled table or a plain one, and which half of the kill points (the odd or
// the even writes: each half is a test of its own, with its own time limit).
class Kill : public QdbTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
 protected:
  void fresh_table() {
    QdbTest::SetUp();
    open_database();
    make_table("K", 20, std::get<0>(GetParam()), {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 4, 7}, {"CODE", 5, 6, 1}}});
    testing::reset();
    plat::close_all_files();
  }

  // Runs the workload in a child that kills itself before write number `kill_at` (0: never).
  // Returns the number of batches that finished and, for kill_at 0, the number of writes.
  int run_writer(int64_t kill_at, int64_t* writes = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      plat::ScriptedEnv child_env;
      child_env.set_idle_limit(INT64_C(1) << 40);
      plat::set_env(&child_env);
      int64_t count = 0;
      testing::set_write_hook([&] {
        if (++count == kill_at) raise(SIGKILL);
      });
      if (!qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) _exit(1);  // no batch finished
      for (const Op& op : workload()) {
        std::vector<std::string> recs;
        for (auto& r : op.records) recs.push_back(r.second);
        float r = op.kind == Op::Insert ? insert("K", recs) : op.kind == Op::Update ? update("K", recs) : remove("K", recs);
        char c = r == -1 ? 'd' : 'x';
        (void)!write(fds[1], &c, 1);
      }
      (void)!write(fds[1], &count, sizeof count);
      _exit(0);
    }
    close(fds[1]);
    int finished = 0;
    char c;
    while (finished < static_cast<int>(workload().size()) && read(fds[0], &c, 1) == 1) {
      EXPECT_EQ(c, 'd');
      ++finished;
    }
    if (writes) {
      EXPECT_EQ(read(fds[0], writes, sizeof *writes), static_cast<ssize_t>(sizeof *writes));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (kill_at > 0 && finished < static_cast<int>(workload().size())) {
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    return finished;
  }

  static std::string key2_of(const std::string& r) { return r.substr(6, 4) + r.substr(0, 6); }

  // Full scans of both keys, and a scan of each group, give exactly these records in key order.
  static void expect_exactly(const std::map<int, std::string>& table) {
    std::vector<std::string> by_code;
    for (auto& [code, r] : table) by_code.push_back(r);
    EXPECT_EQ(select("K", 1, "CODE", ""), by_code) << "key 1";
    std::vector<std::string> by_group = by_code;
    std::sort(by_group.begin(), by_group.end(),
              [](const std::string& a, const std::string& b) { return key2_of(a) < key2_of(b); });
    EXPECT_EQ(select("K", 2, "GROUP", ""), by_group) << "key 2";
    std::set<std::string> groups;
    for (auto& r : by_group) groups.insert(r.substr(6, 4));
    for (auto& g : groups) {
      std::vector<std::string> in_group;
      for (auto& r : by_group)
        if (r.substr(6, 4) == g) in_group.push_back(r);
      EXPECT_EQ(select("K", 2, "GROUP", g), in_group) << "key 2, group " << g;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, Kill, ::testing::Combine(::testing::Values(true, false), ::testing::Values(1, 2)));

// After a kill at any write: every finished batch is there exactly, each record of the batch
// under way is listed at most once per key and in one of its two states; that batch then
// finished by hand (its records updated or deleted) leaves every key listing exactly the
// expected records, and the table goes on working.
TEST_P(Kill, FinishedBatchesSurviveAKillAtAnyWrite) {
  env.set_idle_limit(INT64_C(1) << 40);
  // The kill test is about kills: the flush to the disk only costs time here.
  plat::set_durable_flush_seam([](int) { return false; });
  const std::vector<Op> ops = workload();
  fresh_table();
  int64_t total = 0;
  ASSERT_EQ(run_writer(0, &total), static_cast<int>(ops.size()));
  ASSERT_GT(total, 100);

  for (int64_t kill_at = std::get<1>(GetParam()); kill_at <= total; kill_at += 2) {
    SCOPED_TRACE("killed before write " + std::to_string(kill_at));
    fresh_table();
    const int finished = run_writer(kill_at);
    ASSERT_LT(finished, static_cast<int>(ops.size()));

    // The table as the finished batches left it, and the two states a record of the batch
    // under way may be in.
    std::map<int, std::string> expect;
    for (int i = 0; i < finished; ++i)
      for (auto& [code, r] : ops[i].records) {
        if (ops[i].kind == Op::Delete)
          expect.erase(code);
        else
          expect[code] = r;
      }
    const Op& open_op = ops[finished];
    std::map<int, std::string> after_open;  // a code's record once the batch under way is done
    for (auto& [code, r] : open_op.records) after_open[code] = r;

    open_database();
    std::set<int> listed_under_key1;
    for (int k : {1, 2}) {
      SCOPED_TRACE("key " + std::to_string(k));
      auto all = k == 1 ? select("K", 1, "CODE", "") : select("K", 2, "GROUP", "");
      std::set<int> seen;
      for (auto& r : all) {
        const int code = std::stoi(r.substr(1, 5));
        EXPECT_TRUE(seen.insert(code).second) << "listed twice: " << r;
        if (!after_open.count(code)) {
          ASSERT_TRUE(expect.count(code)) << "a record that no finished batch left: " << r;
          EXPECT_EQ(r, expect[code]);
        } else {
          const bool before = expect.count(code) && r == expect[code];
          EXPECT_TRUE(before || (open_op.kind != Op::Delete && r == after_open[code])) << "neither state: " << r;
        }
      }
      for (auto& [code, r] : expect)
        if (!after_open.count(code)) {
          EXPECT_TRUE(seen.count(code)) << "lost " << r;
        }
      for (size_t i = 1; i < all.size(); ++i) {
        EXPECT_LT(k == 1 ? all[i - 1].substr(0, 6) : key2_of(all[i - 1]), k == 1 ? all[i].substr(0, 6) : key2_of(all[i]))
            << "out of order";
      }
      if (k == 1) listed_under_key1 = seen;
    }

    // The batch under way finished by hand: every second record updated (inserted when no
    // stored record has its code), the others deleted.
    int i = 0;
    for (auto& [code, r] : open_op.records) {
      if (i++ % 2 == 0) {
        const std::string fixed = rec(code, 20 + i % 3, "fixed");
        if (update("K", {fixed}) != -1) {
          ASSERT_EQ(insert("K", {fixed}), -1);
        }
        expect[code] = fixed;
      } else {
        EXPECT_EQ(remove("K", {rec(code, 0, "")}) == -1, listed_under_key1.count(code) == 1) << code;
        expect.erase(code);
      }
    }
    expect_exactly(expect);

    // The table goes on working: a few batches, then many more records into the middle of
    // both trees, which split the nodes the kill may have left half re-pointed.
    std::vector<std::string> more;
    for (int j = 0; j < 20; ++j) more.push_back(rec(5000 + j, j % 4, "after"));
    ASSERT_EQ(insert("K", more), -1);
    ASSERT_EQ(update("K", {rec(5003, 7, "changed")}), -1);
    ASSERT_EQ(remove("K", {rec(5004, 0, "")}), -1);
    for (auto& r : more) expect[std::stoi(r.substr(1, 5))] = r;
    expect[5003] = rec(5003, 7, "changed");
    expect.erase(5004);
    more.clear();
    for (int j = 0; j < 300; ++j) more.push_back(rec(300 + j, j % 4 + (j % 3 == 0 ? 10 : 0), "later"));
    ASSERT_EQ(insert("K", more), -1);
    for (auto& r : more) expect[std::stoi(r.substr(1, 5))] = r;
    expect_exactly(expect);
    testing::reset();
    plat::close_all_files();
  }
  std::printf("kill test: %lld writes\n", static_cast<long long>(total));
}

}  // namespace
}  // namespace vmrdb::test
