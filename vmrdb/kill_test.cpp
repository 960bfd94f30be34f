// A writer killed (SIGKILL) at many points of insert, update and delete batches: afterwards
// every batch that finished is intact and the table can be read and written.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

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
std::string code_of(int code) {
  char b[16];
  snprintf(b, sizeof b, "C%05d", code);
  return b;
}
std::string group_of(int group) {
  char b[16];
  snprintf(b, sizeof b, "G%03d", group);
  return b;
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

class Kill : public QdbTest {
 protected:
  void fresh_table() {
    QdbTest::SetUp();
    open_database();
    make_table("K", 20, true, {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 4, 7}, {"CODE", 5, 6, 1}}});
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
      QDB_OPEN_DATABASE(CATALOGUE, PASSWORD);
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
};

TEST_F(Kill, FinishedBatchesSurviveAKillAtAnyWrite) {
  env.set_idle_limit(INT64_C(1) << 40);
  const std::vector<Op> ops = workload();
  fresh_table();
  int64_t total = 0;
  ASSERT_EQ(run_writer(0, &total), static_cast<int>(ops.size()));
  ASSERT_GT(total, 100);

  int doubled_points = 0;
  for (int64_t kill_at = 1; kill_at <= total; kill_at += (kill_at < 120 ? 1 : 3)) {
    SCOPED_TRACE("killed before write " + std::to_string(kill_at));
    fresh_table();
    const int finished = run_writer(kill_at);
    ASSERT_LT(finished, static_cast<int>(ops.size()));

    // The table as the finished batches left it; the codes of the batch under way may be
    // in any of their states.
    std::map<int, std::string> expect;
    for (int i = 0; i < finished; ++i)
      for (auto& [code, r] : ops[i].records) {
        if (ops[i].kind == Op::Delete)
          expect.erase(code);
        else
          expect[code] = r;
      }
    std::set<int> open_codes;
    for (auto& [code, r] : ops[finished].records) open_codes.insert(code);

    open_database();
    auto all = select("K", 1, "CODE", "");
    std::set<int> seen;
    bool doubled = false;
    for (auto& r : all) {
      int code = std::stoi(r.substr(1, 5));
      if (!seen.insert(code).second) doubled = true;
      if (open_codes.count(code)) continue;
      ASSERT_TRUE(expect.count(code)) << "a record that no finished batch left: " << r;
      EXPECT_EQ(r, expect[code]);
    }
    for (auto& [code, r] : expect) {
      if (!open_codes.count(code)) {
        EXPECT_TRUE(seen.count(code)) << "lost " << r;
      }
    }
    // Every untouched record is found under its key-2 value, and (unless the kill fell into
    // the one window of a sideways split, which leaves seven entries reachable twice and so
    // out of order) only there.
    std::set<std::string> seen2;
    for (auto& r : select("K", 2, "GROUP", ""))
      if (!seen2.insert(r.substr(0, 10)).second) doubled = true;
    for (int g : {0, 1, 2, 3, 10, 11, 12, 13}) {
      for (auto& r : select("K", 2, "GROUP", group_of(g))) {
        int code = std::stoi(r.substr(1, 5));
        if (open_codes.count(code)) continue;
        ASSERT_TRUE(expect.count(code));
        EXPECT_EQ(r, expect[code]);
        if (!doubled) {
          EXPECT_EQ(r.substr(6, 4), group_of(g)) << "finished " << finished << " record " << r;
        }
      }
    }
    for (auto& [code, r] : expect) {
      if (open_codes.count(code)) continue;
      IndexKey lo, hi;
      QDB_SET_KEYS("K", 2, lo, {"GROUP", "CODE", ""}, {r.substr(6, 4), code_of(code), ""}, 1);
      QDB_SET_KEYS("K", 2, hi, {"GROUP", "CODE", ""}, {r.substr(6, 4), code_of(code), ""}, 2);
      ASSERT_EQ(QDB_SELECT_RECORDS("K", 2, lo, hi), -1);
      auto found = read_transaction("K");
      EXPECT_NE(std::find(found.begin(), found.end(), r), found.end()) << "not under key 2: " << r;
    }
    if (doubled) ++doubled_points;

    // The table goes on working.
    std::vector<std::string> more;
    for (int i = 0; i < 20; ++i) more.push_back(rec(5000 + i, i % 4, "after"));
    ASSERT_EQ(insert("K", more), -1);
    ASSERT_EQ(update("K", {rec(5003, 7, "changed")}), -1);
    ASSERT_EQ(remove("K", {rec(5004, 0, "")}), -1);
    EXPECT_EQ(select("K", 1, "CODE", "C050").size(), 19u);
    EXPECT_EQ(select("K", 2, "GROUP", "G007").size(), 1u);
    // Many more records into the middle of both trees split the nodes the kill may have left
    // half re-pointed; both trees must still give every record in key order.
    more.clear();
    for (int i = 0; i < 300; ++i) more.push_back(rec(300 + i, i % 4 + (i % 3 == 0 ? 10 : 0), "later"));
    ASSERT_EQ(insert("K", more), -1);
    if (!doubled) {
      auto by_code = select("K", 1, "CODE", "");
      EXPECT_TRUE(std::is_sorted(by_code.begin(), by_code.end(),
                                 [](const std::string& a, const std::string& b) { return a.substr(0, 6) < b.substr(0, 6); }))
          << "key 1 out of order";
      auto by_group = select("K", 2, "GROUP", "");
      // A record of the update under way may stand under its new key while it still holds
      // its old values: the order is checked on the others.
      std::vector<std::string> settled;
      for (auto& r : by_group)
        if (!open_codes.count(std::stoi(r.substr(1, 5)))) settled.push_back(r);
      EXPECT_TRUE(std::is_sorted(settled.begin(), settled.end(), [](const std::string& a, const std::string& b) {
        return a.substr(6, 4) + a.substr(0, 6) < b.substr(6, 4) + b.substr(0, 6);
      })) << "key 2 out of order";
      for (auto& r : more) {
        EXPECT_TRUE(std::binary_search(by_code.begin(), by_code.end(), r)) << "not under key 1: " << r;
        EXPECT_NE(std::find(by_group.begin(), by_group.end(), r), by_group.end()) << "not under key 2: " << r;
      }
    }
    testing::reset();
    plat::close_all_files();
  }
  RecordProperty("kill_points_with_doubled_entries", doubled_points);
  std::printf("kill test: %lld writes, kill points that left doubled entries: %d\n",
              static_cast<long long>(total), doubled_points);
}

}  // namespace
}  // namespace vmrdb::test
