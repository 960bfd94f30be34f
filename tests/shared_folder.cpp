// One DataBase folder on a file server, used by several desktops at once: a GlusterFS volume that
// this machine mounts twice, as two clients of the server, each copy of the program working
// through one of them. scripts/shared-folder-test.sh sets the volume up, names the two mount
// points in VARNEL_SHARED_CLIENT_A and VARNEL_SHARED_CLIENT_B and runs this program; without
// them every test is skipped.
//
// - Two copies draw 200 request numbers each through the application's own procedure and
//   register each under its number: no number twice, every one in the register once.
// - Two writers of 1,000 mixed batches each (inserts, updates, deletes, and selections of their
//   own records checked against what they wrote) on one table: afterwards every key lists
//   exactly what the two wrote, nothing lost or doubled, and the files pass the structural check
//   of the crash tests.
// - The same with one writer killed in the middle of a batch, while the other and a reader go
//   on: the other finishes, the next open repairs, the killed batch is whole or absent.
// - Two copies make 100 pieces of work each on one request (app/work.h), under its hold: its
//   overtime record and its register entry read, a count in both raised, both written. Then one
//   copy is killed between the two writes of one more, and the other, taking the hold through
//   the other client, puts that back: no raise lost or made twice, the two records agreeing.
// - Two desktops, one through each client, save one master value at once, five times each: a new
//   department, a department's new approvers, a new employee, two new employees of one login
//   name, two stored employees changed to one login name (tests/masters_race_fixture.h). Both
//   pass 確定 and the login name's test before either saves: one record is stored, the other
//   desktop refused with its screen's words, its data kept.
// - A desktop whose client of the volume dies (VARNEL_SHARED_LOST, killed) in the middle of a
//   piece of work on a request says in one box that the DataBase folder cannot be reached and
//   that nothing was saved, and goes on; a desktop on another client finds the request as it was.
// - A desktop running on one client while a later start on another makes a table the catalogue
//   did not list uses that table at once, told nothing, through a client as the README has it,
//   one that keeps "not there" (VARNEL_SHARED_NEGATIVE) and one that keeps names and lengths for
//   30 seconds (VARNEL_SHARED_TIMEOUT_30); on the last also where the table is listed again in
//   the entry it had, so that the desktop opens the new files through the names its client kept
//   of the old ones.
// - A repair through one client puts a new index in place while a desktop on another waits for
//   the table's data file, through a client as the README has it and one that keeps names for
//   30 seconds: the waiting desktop writes into the new index.
// - A desktop on a client that keeps names for 30 seconds used the table before another
//   desktop's repair put a new index in place: its next batch is stored, told nothing.
// - An index removed on the server is missing for the next selection at once, through every kind
//   of client; the time with and without it is printed.
// - The start-up check: the volume as the script sets it up can be shared, also through a
//   client that keeps file pages across opens (VARNEL_SHARED_KEEP_CACHE), but not through a
//   client mounted with the kernel's write-back cache (VARNEL_SHARED_WRITEBACK): a desktop
//   started there stops with the box that says so. With the client caches of a volume left as
//   GlusterFS makes them (VARNEL_SHARED_CLIENT_CACHES=1, the script's second run) it cannot be
//   shared through any client, also where a folder of the volume is bound elsewhere
//   (VARNEL_SHARED_BOUND): the check finds the volume behind the bind.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/work.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "tests/first_start_fixture.h"
#include "tests/masters_race_fixture.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"
#include "vmrdb/file_check.h"
#include "vmrdb/qdb.h"

namespace {

using testsupport::ChildEnd;

// The two clients' mount points of the one volume, as the set-up script named them.
struct Clients {
  std::string a, b;
};
std::optional<Clients> clients() {
  const auto a = testsupport::variable("VARNEL_SHARED_CLIENT_A");
  const auto b = testsupport::variable("VARNEL_SHARED_CLIENT_B");
  if (!a || !b || a->empty() || b->empty()) return std::nullopt;
  return Clients{*a, *b};
}

// A platform whose waits take real time: copies on one database wait for each other's flags.
struct RealTimeEnv : plat::ScriptedEnv {
  void sleep10(int n) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * std::max(n, 0)));
    ScriptedEnv::sleep10(n);
  }
};

const std::string CATALOGUE = ".\\DataBase\\TEST.QDB";
const std::string PASSWORD = "secret";
const std::string TABLE = "W";
const std::string DATA_PATH = ".\\DataBase\\W";

class SharedFolder : public ::testing::Test {
 public:
  // The test's folder seen through client 0 (a) or 1 (b).
  std::string folder(int client) const { return (client == 0 ? on.a : on.b) + "/" + name; }

 protected:
  Clients on;
  std::string name;   // the test's folder on the volume
  std::string local;  // a folder of this machine for what the copies report

  void SetUp() override {
    const std::optional<Clients> c = clients();
    if (!c) GTEST_SKIP() << "no GlusterFS volume: run scripts/shared-folder-test.sh";
    on = *c;
    static int tests = 0;
    name = "test" + std::to_string(++tests) + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    testsupport::remove_tree(on.a + "/" + name);
    testsupport::make_folders(on.a + "/" + name + "/DataBase");
    local = testsupport::new_folder("reports");
  }
  void TearDown() override {
    if (!name.empty()) testsupport::remove_tree(on.a + "/" + name);
  }

  // Runs body as a copy of the program on a desktop of its own, reaching the volume through
  // client `client`: its own working folder there, its own temporary and settings folders, a
  // platform whose waits take real time and that ends the copy at the lock question (No).
  // The body's result, or 90 for a copy that ended otherwise; either way the file
  // `<who>.ended` appears among the reports at its end, with the boxes it showed.
  std::function<int()> desktop(int client, const std::string& who, std::function<int(RealTimeEnv&)> body) const {
    return [this, client, who, body] {
      const std::string own = local + "/" + who;
      testsupport::make_folders(own + "/tmp");
      testsupport::make_folders(own + "/etc");
      testsupport::set_variable("TEMP", own + "/tmp");
      testsupport::set_variable("VARNEL_SYSCONFDIR", own + "/etc");
      if (!testsupport::set_working_folder(folder(client))) return 91;
      RealTimeEnv env;
      env.set_idle_limit(INT64_C(1) << 40);
      env.answer_boxes(std::vector<int>(16, plat::ANSWER_NO));
      plat::set_env(&env);
      vmrdb::testing::reset();
      plat::close_all_files();
      int result = 90;
      const int code = plat::run_program([&] {
        result = body(env);
        return 0;
      });
      // However the copy ended, the others may stop waiting for it; the boxes it showed are
      // what a failure is told with.
      std::string boxes;
      for (const auto& b : env.boxes) boxes += plat::to_utf8(b.text) + "\n";
      (void)plat::write_whole_file(local + "/" + who + ".ended", boxes);
      return code == 0 ? result : 90;
    };
  }

  // The boxes the copy `who` showed, for the message of a failure.
  std::string boxes_of(const std::string& who) const {
    std::string b;
    (void)plat::read_whole_file(local + "/" + who + ".ended", b);
    return b.empty() ? "no box" : "boxes: " + b;
  }

  // What the selections of writer `who` found that it had not written.
  std::string mismatch_of(const std::string& who) const {
    std::string b;
    return plat::read_whole_file(local + "/" + who + ".table.mismatch", b) ? "\n" + b : std::string();
  }

  // Runs the bodies at once, each as a copy of its own.
  static std::vector<ChildEnd> run(const std::vector<std::function<int()>>& bodies) {
    return testsupport::run_in_children(bodies);
  }

  // A desktop on client b waits for a table's data file while one on client a repairs the table,
  // putting a new index in place (the test below).
  void repair_while_another_waits();

  // Makes the test table through client a: 24-byte records, key 1 CODE, key 2 GROUP and
  // CODE, key 3 NAME (many records share a key-3 value), stored scrambled.
  void make_table() {
    const auto ends = run({desktop(0, "maker", [](RealTimeEnv&) {
      using namespace vmrdb;
      if (!qdb_ok(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD))) return 1;
      if (!qdb_ok(QDB_INSERT_DATABASE(CATALOGUE, TABLE, DATA_PATH))) return 2;
      if (!qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 3;
      IndexHeader h;
      h.table_name = plat::pad_bytes(TABLE, 256);
      h.key_count = 3;
      h.record_length = 24;
      h.scramble_flag = 1;
      if (!qdb_ok(QDB_CREATE_HEAD(TABLE, h))) return 4;
      const std::vector<std::vector<std::tuple<const char*, int, int, int>>> keys = {
          {{"CODE", 1, 6, 1}}, {{"GROUP", 1, 2, 7}, {"CODE", 3, 6, 1}}, {{"NAME", 1, 4, 9}}};
      for (size_t k = 0; k < keys.size(); ++k) {
        KeyDefinition kd;
        for (size_t s = 0; s < keys[k].size(); ++s) {
          const auto& [field, key_pos, length, record_pos] = keys[k][s];
          kd.set_name(static_cast<int>(s), field);
          kd.key_positions[s] = static_cast<int16_t>(key_pos);
          kd.lengths[s] = static_cast<int16_t>(length);
          kd.record_positions[s] = static_cast<int16_t>(record_pos);
        }
        if (!qdb_ok(QDB_CREATE_KEY(static_cast<int16_t>(k + 1), kd))) return 5;
      }
      return 0;
    })});
    ASSERT_TRUE(ends[0].exited && ends[0].code == 0) << "table not made: " << ends[0].code;
  }
};

// --- the records of the test table and the writers' work

std::string rec(int code, int group, int name, const std::string& payload) {
  char b[16];
  std::snprintf(b, sizeof b, "C%05dG%1dN%03d", code, group, name);
  return std::string(b) + plat::pad_bytes(payload, 12);
}
int code_of(const std::string& r) { return std::stoi(r.substr(1, 5)); }
using Table = std::map<int, std::string>;  // records by code

std::string lines_of(const Table& t) {
  std::string out;
  for (const auto& [code, r] : t) out += r + "\n";
  return out;
}
Table table_of(const std::string& lines) {
  Table t;
  for (size_t at = 0; at + 25 <= lines.size(); at += 25) t[code_of(lines.substr(at, 24))] = lines.substr(at, 24);
  return t;
}

// Applies the records as one batch of the operation; the operation's result.
float apply_batch(float (*op)(const std::string&), const std::vector<std::string>& records) {
  const int fn = static_cast<int>(vmrdb::QDB_CREATE_TRAN(TABLE));
  if (fn <= 0) return 0;
  for (size_t i = 0; i < records.size(); ++i)
    if (plat::put_record(fn, static_cast<int64_t>(i + 1), records[i]) != 0) return 0;
  plat::close_file(fn);
  return op(TABLE);
}

// Every record of the table between two codes, in the order of key k (key 1 when the codes
// bound it); nullopt when the selection failed.
std::optional<std::vector<std::string>> select_all(int k, int low = 0, int high = 99999) {
  char lo[16], hi[16];
  std::snprintf(lo, sizeof lo, "C%05d", low);
  std::snprintf(hi, sizeof hi, "C%05d", high);
  std::string lower(64, '\0'), upper(64, '\xFF');
  if (k == 1) {
    lower.replace(0, 6, lo);
    upper.replace(0, 6, hi);
  }
  if (!vmrdb::qdb_ok(vmrdb::QDB_SELECT_RECORDS(TABLE, static_cast<int16_t>(k), lower, upper))) {
    if (vmrdb::QDB_LAST_SELECT_OUTCOME() == vmrdb::SelectOutcome::Empty) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> out;
  const int fn = static_cast<int>(vmrdb::QDB_OPEN_TRAN(TABLE));
  if (fn <= 0) return std::nullopt;
  int64_t count = 0;
  if (plat::record_count(fn, count) != 0) return std::nullopt;
  for (int64_t i = 1; i <= count; ++i) {
    std::string r;
    if (plat::get_record(fn, i, r) != 0) return std::nullopt;
    out.push_back(r);
  }
  plat::close_file(fn);
  return out;
}

// One writer's 1,000 batches on its own codes (10,000 x writer on), from a seed: inserts of 1-4
// new records, updates of 1-3 changing keys 2 and 3, deletes of 1-2, and now and then a
// selection of its own codes that must show exactly what it wrote. `before_batch(n, model, batch)`
// runs before batch n (a selection has an empty batch). Returns 0, or the number of the kind of batch that failed (10 + kind, 20 for
// a selection that did not match, which writes what differs to `report`.mismatch). Writes its
// table to `report` at the end.
int write_batches(int writer, uint32_t seed, const std::string& report,
                  const std::function<void(int, const Table&, const std::vector<std::string>&)>& before_batch = {}) {
  std::mt19937 random(seed);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  Table model;
  int next = 0;
  const int first = writer * 10000;
  if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
  for (int op = 0; op < 1000; ++op) {
    const int roll = pick(10);
    const int kind = model.size() < 5 || roll < 4 ? 0 : roll < 7 ? 1 : roll < 9 ? 2 : 3;
    std::vector<std::string> batch;
    std::vector<int> codes;
    for (const auto& [code, r] : model) codes.push_back(code);
    if (kind == 0) {
      for (int i = 1 + pick(4); i > 0; --i, ++next) batch.push_back(rec(first + next, pick(4), pick(20), "w" + std::to_string(op)));
    } else if (kind == 1 || kind == 2) {
      std::set<int> chosen;
      for (int i = kind == 1 ? 1 + pick(3) : 1 + pick(2); i > 0; --i) chosen.insert(codes[static_cast<size_t>(pick(static_cast<int>(codes.size())))]);
      for (int code : chosen) batch.push_back(kind == 1 ? rec(code, 4 + pick(4), pick(20), "u" + std::to_string(op)) : model[code]);
    }
    if (before_batch) before_batch(op, model, batch);
    if (kind == 3) {
      const auto got = select_all(1, first, first + 9999);
      std::vector<std::string> want;
      for (const auto& [code, r] : model) want.push_back(r);
      if (got && *got == want) continue;
      // What differs goes beside the report, for the message of the failure.
      std::string diff = "batch " + std::to_string(op) + (got ? "" : ": the selection failed") + "\n";
      const std::vector<std::string> none;
      const std::vector<std::string>& have = got ? *got : none;
      for (const std::string& r : want)
        if (std::find(have.begin(), have.end(), r) == have.end()) diff += "missing " + r + "\n";
      for (const std::string& r : have)
        if (std::find(want.begin(), want.end(), r) == want.end()) diff += "not written " + r + "\n";
      (void)plat::write_whole_file(report + ".mismatch", diff);
      return 20;
    }
    float (*apply_op)(const std::string&) =
        kind == 0 ? vmrdb::QDB_INSERT_RECORDS : kind == 1 ? vmrdb::QDB_UPDATE_RECORDS : vmrdb::QDB_DELETE_RECORDS;
    if (!vmrdb::qdb_ok(apply_batch(apply_op, batch))) return 10 + kind;
    for (const std::string& r : batch) {
      if (kind == 2)
        model.erase(code_of(r));
      else
        model[code_of(r)] = r;
    }
  }
  return plat::write_whole_file(report, lines_of(model)) == 0 ? 0 : 8;
}

// One more desktop in this process, working in `folder`: a scripted platform in force with
// room to wait, nothing of the record database kept from before, no file open.
struct DesktopHere {
  testsupport::ScopedWorkingFolder in;
  plat::ScriptedEnv env;
  explicit DesktopHere(const std::string& folder) : in(folder) {
    env.set_idle_limit(INT64_C(1) << 40);
    plat::set_env(&env);
    vmrdb::testing::reset();
    plat::close_all_files();
  }
};

// Checks the table as one more desktop finds it through client b: every key lists exactly
// `want` (key 1 in code order, the others as sets in their own order), and the files pass the
// structural check.
void expect_table(const SharedFolder& t, const Table& want) {
  DesktopHere desktop(t.folder(1));
  plat::ScriptedEnv& env = desktop.env;
  ASSERT_TRUE(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)));
  std::vector<std::string> all;
  for (const auto& [code, r] : want) all.push_back(r);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("key " + std::to_string(k));
    const auto got = select_all(k);
    ASSERT_TRUE(got.has_value());
    std::vector<std::string> sorted = *got;
    if (k > 1) std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.size(), all.size());
    EXPECT_EQ(sorted, all);
  }
  EXPECT_TRUE(env.boxes.empty());
  vmrdb::testing::reset();
  const vmrdb::test::FileCheck check = vmrdb::test::check_table_files(DATA_PATH);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(check.live_records, static_cast<int64_t>(want.size()));
  std::string catalogue;
  ASSERT_TRUE(plat::read_whole_file(CATALOGUE, catalogue));
  EXPECT_EQ(catalogue.at(512 + 508), '\0') << "the in-use flag is still set";
}

std::string read_report(const std::string& path) {
  std::string s;
  EXPECT_TRUE(plat::read_whole_file(path, s)) << path;
  return s;
}

// --- the tests

TEST_F(SharedFolder, TwoDesktopsDrawRequestNumbersNoneTwiceEachRegisteredOnce) {
  constexpr int DRAWS = 200;
  // The first start makes the database; the two desktops then start on it.
  const auto made = run({desktop(0, "first", [](RealTimeEnv&) {
    app::CREATEDATABASE();
    return 0;
  })});
  ASSERT_TRUE(made[0].exited && made[0].code == 0);
  std::vector<std::function<int()>> copies;
  for (int k = 0; k < 2; ++k)
    copies.push_back(desktop(k, "desktop" + std::to_string(k), [this, k](RealTimeEnv& env) {
      app::CREATEDATABASE();
      std::string drawn;
      for (int i = 0; i < DRAWS; ++i) {
        const std::optional<std::string> n = app::DRAW_REQUEST_NUMBER();
        if (!n) return 3;
        drawn += *n + "\n";
        // As a save does after the form record: the register entry under the number.
        if (app::SHINSEITRN_INSERT(*n, "E000000" + std::to_string(k), "N", "PX40T01", "T", 0) != -1) return 4;
      }
      if (!env.boxes.empty()) return 5;
      return plat::write_whole_file(local + "/drawn" + std::to_string(k), drawn) == 0 ? 0 : 6;
    }));
  const auto ends = run(copies);
  std::multiset<std::string> numbers;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ends[k].exited) << "desktop " << k << " ended by signal " << ends[k].signal;
    ASSERT_EQ(ends[k].code, 0) << "desktop " << k << ", " << boxes_of("desktop" + std::to_string(k));
    const std::string drawn = read_report(local + "/drawn" + std::to_string(k));
    for (size_t at = 0; at + 9 <= drawn.size(); at += 9) numbers.insert(drawn.substr(at, 8));
  }
  EXPECT_EQ(numbers.size(), 2u * DRAWS);
  EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), 2u * DRAWS) << "a number was drawn twice";

  // The register as a third desktop reads it through client b.
  const auto checked = run({desktop(1, "reader", [&](RealTimeEnv&) {
    app::CREATEDATABASE();
    const app::ReadResult reg = app::read_records(app::SHINSEITRAN, 1, {});
    if (reg.outcome != app::ReadOutcome::Records) return 7;
    std::string out;
    for (const std::string& r : reg.records) out += app::ShinseiTranRecord::decode(r).SHINSEINUMBER + "\n";
    return plat::write_whole_file(local + "/register", out) == 0 &&
                   plat::write_whole_file(local + "/counter", app::CONTROLMASTER_READ("SHINSEINO").value) == 0
               ? 0
               : 6;
  })});
  ASSERT_TRUE(checked[0].exited && checked[0].code == 0) << checked[0].code;
  const std::string reg = read_report(local + "/register");
  std::multiset<std::string> registered;
  for (size_t at = 0; at + 9 <= reg.size(); at += 9) registered.insert(reg.substr(at, 8));
  EXPECT_EQ(registered, numbers) << "every number drawn is in the register once, and nothing else";
  EXPECT_EQ(read_report(local + "/counter"), "00000400");
}

TEST_F(SharedFolder, TwoWritersOfAThousandMixedBatchesLoseAndDoubleNothing) {
  ASSERT_NO_FATAL_FAILURE(make_table());
  const auto ends = run({desktop(0, "writer1", [this](RealTimeEnv& env) {
                           const int r = write_batches(1, 11, local + "/writer1.table");
                           return r == 0 && !env.boxes.empty() ? 5 : r;
                         }),
                         desktop(1, "writer2", [this](RealTimeEnv& env) {
                           const int r = write_batches(2, 22, local + "/writer2.table");
                           return r == 0 && !env.boxes.empty() ? 5 : r;
                         })});
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ends[k].exited) << "writer " << k + 1 << " ended by signal " << ends[k].signal;
    ASSERT_EQ(ends[k].code, 0) << "writer " << k + 1 << ", " << boxes_of("writer" + std::to_string(k + 1))
                               << mismatch_of("writer" + std::to_string(k + 1));
  }
  Table want = table_of(read_report(local + "/writer1.table"));
  want.merge(table_of(read_report(local + "/writer2.table")));
  ASSERT_GT(want.size(), 500u);
  expect_table(*this, want);
}

TEST_F(SharedFolder, AWriterKilledInABatchLeavesItWholeOrAbsentAndTheOtherGoesOn) {
  ASSERT_NO_FATAL_FAILURE(make_table());
  constexpr int KILLED_IN = 300;
  // Writer 1 ends by a kill at the third write of its batch 300 (the first is the table's
  // in-use flag), having reported its table and the batch; writer 2 goes on with its 1,000
  // batches meanwhile, and a reader on writer 1's client selects the table over and over.
  const std::string done = local + "/writer2.ended";
  const auto ends = run(
      {desktop(0, "writer1",
               [this](RealTimeEnv&) {
                 return write_batches(1, 33, local + "/writer1.table", [this](int op, const Table& model, const std::vector<std::string>& batch) {
                   static bool armed = false;  // at the first batch that writes from KILLED_IN on
                   if (op < KILLED_IN || batch.empty() || armed) return;
                   armed = true;
                   std::string b;
                   for (const std::string& r : batch) b += r + "\n";
                   if (plat::write_whole_file(local + "/writer1.before", lines_of(model)) != 0 ||
                       plat::write_whole_file(local + "/writer1.batch", b) != 0)
                     _exit(7);
                   vmrdb::testing::set_write_hook([writes = 0]() mutable {
                     if (++writes == 3) raise(SIGKILL);
                   });
                 });
               }),
       desktop(1, "writer2",
               [this](RealTimeEnv& env) {
                 const int r = write_batches(2, 44, local + "/writer2.table");
                 return r == 0 && !env.boxes.empty() ? 5 : r;
               }),
       desktop(0, "reader", [done](RealTimeEnv& env) {
         if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
         int reads = 0;
         while (!plat::file_exists(done)) {
           const auto got = select_all(1);
           if (!got) return 20;
           // Each read sees one state of the table: codes in order, each once.
           for (size_t i = 1; i < got->size(); ++i)
             if (code_of((*got)[i - 1]) >= code_of((*got)[i])) return 21;
           ++reads;
           env.sleep10(5);  // a user who looks at a list now and then, not without a pause
         }
         return reads > 0 && env.boxes.empty() ? 0 : 22;
       })});
  ASSERT_FALSE(ends[0].exited) << "writer 1 was not killed: " << ends[0].code;
  EXPECT_EQ(ends[0].signal, SIGKILL);
  ASSERT_TRUE(ends[1].exited && ends[1].code == 0) << "writer 2: " << ends[1].code << ", " << boxes_of("writer2")
                                                   << mismatch_of("writer2");
  ASSERT_TRUE(ends[2].exited && ends[2].code == 0) << "reader: " << ends[2].code << ", " << boxes_of("reader");

  // Writer 1's table before its last batch, and each record of that batch before or after it.
  const Table before = table_of(read_report(local + "/writer1.before"));
  const std::string batch_lines = read_report(local + "/writer1.batch");
  Table want = table_of(read_report(local + "/writer2.table"));
  const size_t of_writer2 = want.size();
  {
    DesktopHere desktop(folder(1));
    ASSERT_TRUE(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)));
    const auto got = select_all(1, 10000, 19999);
    ASSERT_TRUE(got.has_value());
    Table found;
    for (const std::string& r : *got) found[code_of(r)] = r;
    Table writer1 = before;
    for (size_t at = 0; at + 25 <= batch_lines.size(); at += 25) {
      const std::string r = batch_lines.substr(at, 24);
      const int code = code_of(r);
      const std::optional<std::string> old = before.count(code) ? std::optional(before.at(code)) : std::nullopt;
      const std::optional<std::string> now = found.count(code) ? std::optional(found.at(code)) : std::nullopt;
      // An insert or an update leaves r or the old record, a delete the old record or nothing.
      EXPECT_TRUE(now == old || now == r || (!now && old)) << "record " << code << " neither before nor after the batch";
      if (now)
        writer1[code] = *now;
      else
        writer1.erase(code);
    }
    EXPECT_EQ(found, writer1) << "writer 1's finished batches";
    want.merge(writer1);
    vmrdb::testing::reset();
  }
  EXPECT_GT(want.size(), of_writer2);
  expect_table(*this, want);
}

// A desktop on client b has opened the index and waits for the data file while a desktop on
// client a repairs the table a killed writer left, putting a new index in place: client b may
// still show the old index under the name for a moment, and the waiting desktop must not write
// into it.
void SharedFolder::repair_while_another_waits() {
  ASSERT_NO_FATAL_FAILURE(make_table());
  std::vector<std::string> first;
  for (int i = 0; i < 60; ++i) first.push_back(rec(10000 + i, i % 4, i % 20, "first"));
  const std::vector<std::string> killed = {rec(10100, 1, 1, "killed"), rec(10101, 2, 2, "killed")};
  const std::vector<std::string> mine = {rec(20000, 3, 3, "mine")};
  const auto ends = run({desktop(0, "killed", [&](RealTimeEnv&) {
    if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
    if (!vmrdb::qdb_ok(apply_batch(vmrdb::QDB_INSERT_RECORDS, first))) return 10;
    vmrdb::testing::set_write_hook([writes = 0]() mutable {
      if (++writes == 3) raise(SIGKILL);
    });
    (void)apply_batch(vmrdb::QDB_INSERT_RECORDS, killed);
    return 11;
  })});
  ASSERT_FALSE(ends[0].exited) << ends[0].code;
  const auto waited = run({desktop(1, "waiting", [&](RealTimeEnv&) {
    if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
    // The entry as read just before the writer was killed: the flag clear. The open takes the
    // index by its name, and while it goes for the data file the other client repairs.
    vmrdb::testing::set_open_hook([this] {
      vmrdb::testing::set_open_hook(nullptr);
      const auto repaired = run({desktop(0, "repairing", [](RealTimeEnv&) {
        if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
        return select_all(1) ? 0 : 20;
      })});
      if (!repaired[0].exited || repaired[0].code != 0) _exit(30);
    });
    if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD(TABLE))) return 11;
    vmrdb::testing::forget_in_use_flag();
    if (!vmrdb::qdb_opened(vmrdb::QDB_LOCK_OPEN(DATA_PATH))) return 12;
    if (plat::put_record(vmrdb::testing::files().TRAN_FILENO, 1, mine[0]) != 0) return 13;
    const float inserted = vmrdb::QDB_INSERT(1);
    vmrdb::QDB_CLOSE();
    return vmrdb::qdb_ok(inserted) ? 0 : 14;
  })});
  ASSERT_TRUE(waited[0].exited && waited[0].code == 0) << waited[0].code << ", " << boxes_of("waiting")
                                                        << boxes_of("repairing");
  Table want;
  for (const std::string& r : first) want[code_of(r)] = r;
  want[code_of(mine[0])] = mine[0];
  expect_table(*this, want);
}

TEST_F(SharedFolder, AnIndexARepairPutInPlaceThroughOneClientIsTheOneTheOtherWrites) { repair_while_another_waits(); }

// The same where the waiting desktop's client keeps names for 30 seconds (entry-timeout): the
// old index's name gives the old file, which the server no longer knows, until the open looks
// the name up as the server has it (it ended the program, error 75 at QDB_OPEN).
TEST_F(SharedFolder, AnIndexARepairPutInPlaceIsTheOneAClientThatKeepsNamesWrites) {
  const std::optional<std::string> t30 = testsupport::variable("VARNEL_SHARED_TIMEOUT_30");
  ASSERT_TRUE(t30 && !t30->empty()) << "the script names the client that keeps names and lengths";
  on.b = *t30;
  repair_while_another_waits();
}

// --- pieces of work on one request

const std::string REQUEST = "00000001";

// The overtime record and the register entry of REQUEST with the count `n` (in the first
// reason line and in the entry's title).
std::string request_counted(int n) {
  app::ZangyouShinseiTranRecord r;
  r.SHINSEINUMBER = REQUEST;
  r.SYAINNUMBER = "E0000001";
  r.ZANGYOURIYUU[0] = std::to_string(n);
  return r.encode();
}
std::string entry_counted(int n) {
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = REQUEST;
  e.SYAINNUMBER = "E0000001";
  e.SHINSEIID = "PX40T01";
  e.SHINSEINAIYOU = std::to_string(n);
  return e.encode();
}
// The count of each record as stored now; -1 when it cannot be read.
std::pair<int, int> counts_now() {
  const std::optional<std::string> r = app::stored_record(app::ZANGYOUSHINSEITRAN, request_counted(0));
  const std::optional<std::string> e = app::stored_record(app::SHINSEITRAN, entry_counted(0));
  if (!r || !e || r->empty() || e->empty()) return {-1, -1};
  return {std::stoi(plat::trim(app::ZangyouShinseiTranRecord::decode(*r).ZANGYOURIYUU[0])),
          std::stoi(plat::trim(app::ShinseiTranRecord::decode(*e).SHINSEINAIYOU))};
}

// One piece of work: the count raised in both records, under the hold. 0 when done, 1 when the
// hold stayed with the other desktop through the whole wait, else what failed.
int raise_count() {
  app::RequestHold hold(REQUEST);
  if (hold.outcome() == app::HoldOutcome::Busy) return 1;
  if (!hold.held()) return 10;
  const auto [r, e] = counts_now();
  if (r < 0 || r != e) return 11;
  const app::RecordChange changes[] = {
      {&app::ZANGYOUSHINSEITRAN, request_counted(r), request_counted(r + 1)},
      {&app::SHINSEITRAN, entry_counted(r), entry_counted(r + 1)},
  };
  return app::write_work(hold, changes).end == app::WorkResult::End::Done ? 0 : 12;
}

TEST_F(SharedFolder, PiecesOfWorkOnOneRequestThroughTwoClientsAreAloneAndWhole) {
  constexpr int PIECES = 100;
  const auto made = run({desktop(0, "first", [](RealTimeEnv&) {
    app::CREATEDATABASE();
    app::RECOVER_UNFINISHED_WORK();
    return app::write_records(app::ZANGYOUSHINSEITRAN, app::WriteOp::Insert, {request_counted(0)}) &&
                   app::write_records(app::SHINSEITRAN, app::WriteOp::Insert, {entry_counted(0)})
               ? 0
               : 2;
  })});
  ASSERT_TRUE(made[0].exited && made[0].code == 0) << made[0].code;
  std::vector<std::function<int()>> copies;
  for (int k = 0; k < 2; ++k)
    copies.push_back(desktop(k, "desktop" + std::to_string(k), [this, k](RealTimeEnv& env) {
      app::CREATEDATABASE();
      app::RECOVER_UNFINISHED_WORK();
      int busy = 0;
      for (int done = 0; done < PIECES;) {
        const int r = raise_count();
        if (r > 1) return r;
        // Held through a whole wait: the user is told and tries again.
        if (r == 1) ++busy;
        else ++done;
        env.sleep10(1);  // a user between two actions
      }
      (void)plat::write_whole_file(local + "/busy" + std::to_string(k), std::to_string(busy));
      return env.boxes.empty() ? 0 : 5;
    }));
  const auto ends = run(copies);
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(ends[k].exited && ends[k].code == 0)
        << "desktop " << k << ": " << ends[k].code << ", " << boxes_of("desktop" + std::to_string(k));

  // Killed between the two writes of one more piece of work, through client a.
  const auto killed = run({desktop(0, "killed", [](RealTimeEnv&) {
    app::CREATEDATABASE();
    app::testing::set_work_hook([](app::testing::WorkStep s, int n) {
      if (s == app::testing::WorkStep::Write && n == 2) raise(SIGKILL);
    });
    (void)raise_count();
    return 3;
  })});
  ASSERT_FALSE(killed[0].exited) << killed[0].code;
  // Through client b: the hold puts the killed piece back, then raises the count once more.
  const auto after = run({desktop(1, "after", [this](RealTimeEnv&) {
    app::CREATEDATABASE();
    const auto [r, e] = counts_now();
    // The killed piece wrote the overtime record: read without the hold, the records disagree.
    if (r != 2 * PIECES + 1 || e != 2 * PIECES) return 20;
    if (raise_count() != 0) return 21;
    const auto [r2, e2] = counts_now();
    return r2 == 2 * PIECES + 1 && e2 == 2 * PIECES + 1 ? 0 : 22;
  })});
  EXPECT_TRUE(after[0].exited && after[0].code == 0) << after[0].code << ", " << boxes_of("after");
  std::string busy0, busy1;
  (void)plat::read_whole_file(local + "/busy0", busy0);
  (void)plat::read_whole_file(local + "/busy1", busy1);
  std::printf("waits given up: %s and %s\n", busy0.c_str(), busy1.c_str());
}

// --- first starts on a new folder

// The mount point the script names in `variable`; empty when it names none.
std::string mount_of(const char* variable) {
  const std::optional<std::string> m = testsupport::variable(variable);
  return m ? *m : std::string();
}

// The working folder of an office of the test's own (its settings folder beside it), made
// through client a; as seen through the client mounted at `mount`.
std::string make_office(const std::string& name, const std::string& a, const std::string& office) {
  testsupport::make_folders(a + "/" + name + "/" + office + "/work");
  testsupport::make_folders(a + "/" + name + "/" + office + "/etc");
  return "/" + name + "/" + office + "/work/";
}

// The database's files under the working folder `work`: its catalogue and the tables' files.
std::vector<std::string> database_names() {
  std::vector<std::string> names{"PX40.QDB"};
  for (const app::TableDef* t : app::TABLES)
    for (const char* ext : {".IDX", ".DAT"}) names.push_back(std::string(t->base) + ext);
  return names;
}

// Each of them with the identity of the file under its name now, one line each (0 where none is
// there): a file made anew under the name has another.
std::string identities(const std::string& work) {
  std::string out;
  for (const std::string& n : database_names()) {
    plat::FileStamp stamp;
    const int fn = plat::free_file();
    if (plat::open_binary(fn, work + "DataBase/" + n, plat::Share::Shared, false) == 0) {
      (void)plat::file_stamp(fn, stamp);
      plat::close_file(fn);
    }
    out += n + " " + std::to_string(stamp.ino) + "\n";
  }
  return out;
}

// A desktop whose client of the file server keeps a "not there" for a while (negative-timeout)
// looks at a new folder and waits for the start's hold while a desktop on another client makes
// the database. Under the hold it sees what the other made, past what its client kept, and
// opens it: no file the other made is made anew, and both desktops work on one database.
TEST_F(SharedFolder, ADesktopWhoseClientKeepsNotThereOpensTheDatabaseAnotherMadeWhileItWaited) {
  const std::string neg = mount_of("VARNEL_SHARED_NEGATIVE");
  ASSERT_FALSE(neg.empty()) << "the script names the client that keeps \"not there\"";
  using namespace first_start_fixture;
  const std::string work = make_office(name, on.a, "office");
  const Sync sync{testsupport::new_folder("sync")};
  const auto ends = run({
      // Through client a: held once it has the start's hold and begins the catalogue, until the
      // other waits for the hold; the files as it made them noted when the catalogue is in place.
      [&] {
        return first_start_fixture::desktop(on.a + work, sync, "first", "01", [&] {
          plat::set_trace_seam([&](const plat::FileEvent& e) {
            const auto ends_with = [](const std::string& p, const char* tail) {
              const std::string t(tail);
              return p.size() >= t.size() && p.compare(p.size() - t.size(), t.size(), t) == 0;
            };
            if (ends_with(e.path, "DataBase/PX40.QDB.NEW") && !sync.heard("first.held")) {
              sync.say("first.held");
              (void)sync.wait_any({"second.waiting", "second.ended"});
            }
            if (e.kind == plat::FileEvent::Kind::Rename && ends_with(e.to, "DataBase/PX40.QDB"))
              (void)plat::write_whole_file(sync.folder + "/made", identities(on.a + work));
          });
        });
      },
      // Through the client that keeps "not there": it starts on the folder the other is making.
      [&] {
        return first_start_fixture::desktop(neg + work, sync, "second", "02", [&] {
          (void)sync.wait_any({"first.held"});
          app::testing::set_start_hold_hook([&](int look) {
            if (look == 1) sync.say("second.waiting");
          });
        });
      },
  });
  expect_worked(ends[0], sync, "first");
  expect_worked(ends[1], sync, "second");
  EXPECT_TRUE(sync.heard("second.waiting")) << "the second desktop did not wait for the first";
  EXPECT_EQ(identities(on.a + work), read_report(sync.folder + "/made")) << "files made anew";
  expect_one_whole_database_in(on.a + work, {"01", "02"});
}

// A desktop whose client looked at the DataBase folder before another desktop made the
// database there, and keeps the "not there" answers, starts a few seconds later: it opens what
// the other made and works on it, told nothing.
TEST_F(SharedFolder, ADesktopWhoseClientKeptNotThereOpensTheDatabaseAnotherMadeJustBefore) {
  const std::string neg = mount_of("VARNEL_SHARED_NEGATIVE");
  ASSERT_FALSE(neg.empty()) << "the script names the client that keeps \"not there\"";
  using namespace first_start_fixture;
  const std::string work = make_office(name, on.a, "office");
  testsupport::make_folders(on.a + work + "DataBase");
  for (const std::string& n : database_names()) EXPECT_FALSE(plat::file_exists(neg + work + "DataBase/" + n)) << n;
  const Sync sync{testsupport::new_folder("sync")};
  const auto first = run({[&] { return first_start_fixture::desktop(on.a + work, sync, "first", "01", [] {}); }});
  expect_worked(first[0], sync, "first");
  const auto second = run({[&] { return first_start_fixture::desktop(neg + work, sync, "second", "02", [] {}); }});
  expect_worked(second[0], sync, "second");
  expect_one_whole_database_in(on.a + work, {"01", "02"});
}

// Three desktops start at the same moment on a new folder, each through a client of its own
// mounted as the README has it: one makes the database, the others wait for it and open what it
// made; none is told of damage (a client keeps the lengths it saw of a file for a moment after
// another client wrote it), and all three work on one database. Many trials, as the moment
// each desktop comes to each step differs.
TEST_F(SharedFolder, ThreeFirstStartsAtOnceMakeOneWholeDatabaseAndAllThreeWork) {
  const std::string c = mount_of("VARNEL_SHARED_CLIENT_C");
  ASSERT_FALSE(c.empty()) << "the script names a third client";
  using namespace first_start_fixture;
  const std::string mounts[] = {on.a, on.b, c};
  const std::string who[] = {"first", "second", "third"};
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string work = make_office(name, on.a, "office" + std::to_string(trial));
    const Sync sync{testsupport::new_folder("sync")};
    std::vector<std::function<int()>> desktops;
    for (int k = 0; k < 3; ++k)
      desktops.push_back([&, k] {
        return first_start_fixture::desktop(mounts[k] + work, sync, who[k], "0" + std::to_string(k + 1), [&] {
          // All three set off together (looked at without a sleep between: a sleep of the usual
          // 10 ms would stagger them more than a step of a first start lasts).
          sync.say(who[k] + ".ready");
          const auto given_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
          while (!(sync.heard("first.ready") && sync.heard("second.ready") && sync.heard("third.ready")) &&
                 std::chrono::steady_clock::now() < given_up)
            std::this_thread::yield();
        });
      });
    const auto ends = run(desktops);
    for (int k = 0; k < 3; ++k) expect_worked(ends[k], sync, who[k]);
    expect_one_whole_database_in(on.a + work, {"01", "02", "03"});
    if (HasFailure()) break;
  }
}

// --- a table made while a desktop runs

// A desktop that runs on one client while a later start on another client makes a table its
// catalogue did not list (the employee master: its entry zeroed and its files removed, as a
// failing disk or a careless tool leaves them) uses the new table at once, told nothing, whatever
// its client kept of the catalogue's blocks and of the table's names: a client as the README has
// it, one that keeps "not there" for 30 seconds, and one that keeps names and lengths for 30
// seconds. The running desktop read every table before (its client holds the catalogue's pages,
// and names of the old files). An entry zeroed is no free entry, and the later start lists the
// table in another block, which makes the running desktop look its names up again; an entry
// marked free (its name all "*", as a tool that takes a table out leaves it) is the block the
// later start lists the table in again, as it was: the running desktop then opens the new index
// and data file through the names its client kept of the old ones, which the server no longer
// has.
TEST_F(SharedFolder, ARunningDesktopUsesATableALaterStartMadeOnAnotherClient) {
  const std::string neg = mount_of("VARNEL_SHARED_NEGATIVE"), t30 = mount_of("VARNEL_SHARED_TIMEOUT_30");
  ASSERT_FALSE(neg.empty() || t30.empty()) << "the script names the clients that keep \"not there\", names and lengths";
  using namespace first_start_fixture;
  struct Case {
    const char* client;
    std::string mount;
    bool freed;  // the entry marked free, else zeroed
  };
  const Case cases[] = {{"as the README has it", on.a, false},
                        {"negative-timeout=30", neg, false},
                        {"entry-timeout=30 attribute-timeout=30", t30, false},
                        {"entry-timeout=30 attribute-timeout=30, the entry marked free", t30, true}};
  // What went wrong in a desktop, by its exit code.
  enum Code { WORKED = 0, NOT_ENDED = 2, BOXES = 3, NOT_READ = 4, NOT_STORED = 5, NOT_FOUND = 6, NOT_MADE = 7, NOT_READ_BEFORE = 8 };
  int office = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    const std::string work = make_office(name, on.a, "office" + std::to_string(++office));
    const Sync sync{testsupport::new_folder("sync")};
    // The boxes a desktop showed go to <who>.boxes, for the message of a failure.
    const auto boxes_to = [&](const plat::ScriptedEnv& env, const std::string& who) {
      std::string boxes;
      for (const plat::BoxShown& b : env.boxes) boxes += plat::to_utf8(b.caption) + ": " + plat::to_utf8(b.text) + "\n";
      (void)plat::write_whole_file(sync.folder + "/" + who + ".boxes", boxes);
    };
    const auto ends = run({
        // The running desktop: the first start, every table read; once the later start has
        // ended, every table read again and an employee stored and read back.
        [&] {
          testsupport::make_folders(sync.folder + "/running-tmp");
          testsupport::set_variable("TEMP", sync.folder + "/running-tmp");
          Program run;
          run.continue_in(c.mount + work);
          run.without_login();
          run.env.set_real_time_sleeps(true);
          run.env.set_idle_limit(INT64_C(1) << 40);
          Code code = WORKED;
          const auto read_all = [&](Code failed) {
            for (const app::TableDef* t : app::TABLES)
              if (app::read_records(*t, 1, {}).outcome == app::ReadOutcome::Failed && code == WORKED) code = failed;
          };
          run.then([&] {
               read_all(NOT_READ_BEFORE);
               sync.say("running");
               (void)sync.wait_any({"later.ended"});
             })
              .then([&] {
                read_all(NOT_READ);
                const std::string employee =
                    scenario::employee("9001", "新", "人", "01", "shinjin", "pw").encode();
                if (!app::write_records(app::SYAINMASTER, app::WriteOp::Insert, {employee})) {
                  if (code == WORKED) code = NOT_STORED;
                  return;
                }
                const app::ReadResult r = app::read_records(app::SYAINMASTER, 1, {});
                if (r.records != std::vector<std::string>{employee} && code == WORKED) code = NOT_FOUND;
              })
              .end();
          const int exit_code = run.start();
          boxes_to(run.env, "running");
          if (exit_code != 0 || run.exhausted) return static_cast<int>(NOT_ENDED);
          if (!run.env.boxes.empty()) return static_cast<int>(BOXES);
          return static_cast<int>(code);
        },
        // The later start, through client b: the employee master's entry zeroed or marked free
        // and its files removed first; it makes the table again.
        [&] {
          if (!sync.wait_any({"running"})) return static_cast<int>(NOT_ENDED);
          testsupport::make_folders(sync.folder + "/later-tmp");
          testsupport::set_variable("TEMP", sync.folder + "/later-tmp");
          Program later;
          later.continue_in(on.b + work);
          later.without_login();
          later.env.set_real_time_sleeps(true);
          later.env.set_idle_limit(INT64_C(1) << 40);
          const std::string db = later.folder + "DataBase/";
          // The offset of the employee master's entry in the catalogue (0: not listed).
          const auto entry_at = [&db] {
            std::string b;
            (void)plat::read_whole_file(db + "PX40.QDB", b);
            const std::string name = plat::pad_bytes(app::SYAINMASTER.name, 254);
            for (size_t at = 512; at + 512 <= b.size(); at += 512)
              if (b.compare(at, 254, name) == 0) return at;
            return size_t{0};
          };
          const size_t listed_at = entry_at();
          if (listed_at == 0) return static_cast<int>(NOT_MADE);
          if (c.freed)
            scenario::change_file(db + "PX40.QDB", [&](std::string& b) { b.replace(listed_at, 254, 254, '*'); });
          else
            scenario::zero_catalogue_entry(db, app::SYAINMASTER);
          for (const char* ext : {".IDX", ".DAT"})
            if (plat::delete_file(db + app::SYAINMASTER.base + ext) != 0) return static_cast<int>(NOT_MADE);
          later.end();
          const int exit_code = later.start();
          boxes_to(later.env, "later");
          sync.say("later.ended");
          if (exit_code != 0 || later.exhausted) return static_cast<int>(NOT_ENDED);
          if (!later.env.boxes.empty()) return static_cast<int>(BOXES);
          // Listed again in the block the entry was in exactly where it was marked free.
          if (!plat::file_exists(db + app::SYAINMASTER.base + ".IDX") || (entry_at() == listed_at) != c.freed)
            return static_cast<int>(NOT_MADE);
          return static_cast<int>(WORKED);
        },
    });
    expect_worked(ends[1], sync, "later");
    expect_worked(ends[0], sync, "running");
    expect_one_whole_database_in(on.a + work, {});
  }
}

// A look at a name (plat::look_at_name, what a start decides by) tells a file's length as the
// server has it, however long this machine's client keeps lengths: a file another client grew
// right after this client looked at it, named itself or through a link, through a client as the
// README has it and one that keeps lengths for 30 seconds. (Each case has a file of its own: a
// look at one name makes the client ask the server for that file again.)
TEST_F(SharedFolder, ALookAtANameTellsTheLengthTheServerHasNow) {
  const std::string t30 = mount_of("VARNEL_SHARED_TIMEOUT_30");
  ASSERT_FALSE(t30.empty()) << "the script names the client that keeps names and lengths";
  struct Case {
    std::string name, file;  // the name looked at, and the file it names
    plat::Links links;
  };
  const Case cases[] = {{"refused.bin", "refused.bin", plat::Links::Refuse},
                        {"followed.bin", "followed.bin", plat::Links::Follow},
                        {"link.bin", "linked.bin", plat::Links::Follow}};
  ASSERT_TRUE(testsupport::make_link("linked.bin", folder(1) + "/link.bin"));
  for (const std::string& mount : {on.a, t30}) {
    SCOPED_TRACE(mount);
    for (const Case& c : cases) ASSERT_EQ(plat::write_whole_file(folder(1) + "/" + c.file, "12345"), 0);
    for (const Case& c : cases) {
      plat::NameLook seen;
      ASSERT_EQ(plat::look_at_name(mount + "/" + name + "/" + c.name, c.links, seen), 0) << c.name;
      ASSERT_EQ(seen.length, 5) << c.name;
    }
    for (const Case& c : cases) ASSERT_EQ(plat::write_whole_file(folder(1) + "/" + c.file, std::string(100, 'x')), 0);
    for (const Case& c : cases) {
      plat::NameLook seen;
      ASSERT_EQ(plat::look_at_name(mount + "/" + name + "/" + c.name, c.links, seen), 0) << c.name;
      EXPECT_EQ(seen.kind, plat::NameLook::Kind::File) << c.name;
      EXPECT_EQ(seen.length, 100) << c.name;
    }
  }
}

// --- a desktop that goes on after another desktop replaced or removed a table's files

// The identity of the file the name `path` gives now, 0 when none.
uint64_t identity_of(const std::string& path) {
  const int fn = plat::free_file();
  plat::FileStamp stamp;
  if (plat::open_binary(fn, path, plat::Share::Shared, false) != 0) return 0;
  const int looked = plat::file_stamp(fn, stamp);
  plat::close_file(fn);
  return looked == 0 ? stamp.ino : 0;
}

// A desktop on a client that keeps names and lengths for 30 seconds (VARNEL_SHARED_TIMEOUT_30)
// has used the table, its files opened and closed, when a desktop on client a repairs it after a
// killed writer, putting a new index in place. Its next batch opens the index through the name
// its client kept, which gives the old file, unknown to the server: the batch is stored, told
// nothing (it was taken for another desktop's hold, and ended the program with error 75 at
// QDB_OPEN). (A data file made anew by a later start is ARunningDesktopUsesATableALaterStart-
// MadeOnAnotherClient's; a catalogue in place is never replaced.)
TEST_F(SharedFolder, ADesktopWhoseClientKeepsNamesGoesOnAfterAnotherDesktopsRepair) {
  const std::string t30 = mount_of("VARNEL_SHARED_TIMEOUT_30");
  ASSERT_FALSE(t30.empty()) << "the script names the client that keeps names and lengths";
  ASSERT_NO_FATAL_FAILURE(make_table());
  on.b = t30;
  std::vector<std::string> first;
  for (int i = 0; i < 60; ++i) first.push_back(rec(10000 + i, i % 4, i % 20, "first"));
  const std::vector<std::string> killed = {rec(10100, 1, 1, "killed"), rec(10101, 2, 2, "killed")};
  const std::vector<std::string> mine = {rec(20000, 3, 3, "mine")};
  const std::string used = local + "/used", repaired = local + "/repaired";
  const std::string index = folder(0) + "/DataBase/W.IDX";
  // What went wrong, by the exit code of the desktop that keeps names (1x) or of the one that
  // runs the other desktops (2x).
  const auto ends = run({
      desktop(1, "keeping",
              [&](RealTimeEnv& env) {
                if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 10;
                if (!vmrdb::qdb_ok(apply_batch(vmrdb::QDB_INSERT_RECORDS, first))) return 11;
                if (!select_all(1)) return 12;
                if (plat::write_whole_file(used, "") != 0) return 13;
                if (!testsupport::wait_until([&] { return plat::file_exists(repaired); }, 300000)) return 14;
                if (!vmrdb::qdb_ok(apply_batch(vmrdb::QDB_INSERT_RECORDS, mine))) return 15;
                return env.boxes.empty() ? 0 : 16;
              }),
      [&] {
        if (!testsupport::wait_until([&] { return plat::file_exists(used); }, 300000)) return 20;
        const uint64_t before = identity_of(index);
        const auto writer = run({desktop(0, "killed", [&](RealTimeEnv&) {
          if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
          vmrdb::testing::set_write_hook([writes = 0]() mutable {
            if (++writes == 3) raise(SIGKILL);
          });
          (void)apply_batch(vmrdb::QDB_INSERT_RECORDS, killed);
          return 10;
        })});
        if (writer[0].exited) return 21;
        const auto repairing = run({desktop(0, "repairing", [](RealTimeEnv&) {
          if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 9;
          return select_all(1) ? 0 : 20;
        })});
        if (!repairing[0].exited || repairing[0].code != 0) return 22;
        if (identity_of(index) == before) return 23;  // no new index in place
        return plat::write_whole_file(repaired, "") == 0 ? 0 : 24;
      },
  });
  ASSERT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of("repairing");
  ASSERT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of("keeping");
  Table want;
  for (const std::string& r : first) want[code_of(r)] = r;
  want[code_of(mine[0])] = mine[0];
  expect_table(*this, want);
}

// An index removed on the server (through another client) is missing for a desktop's next work
// at once, through a client of every kind the script mounts: the selection fails, told nothing
// by the library (its caller tells a missing table). How long the selection took with the index
// there and without it is printed for each client, a measure (it waited 3 to 7 seconds at every
// open of the table before), not a bound.
TEST_F(SharedFolder, AnIndexRemovedOnTheServerIsMissingAtOnceThroughEveryClient) {
  struct Case {
    const char* client;
    std::string mount;
  };
  const Case cases[] = {{"as the README has it", on.b},
                        {"negative-timeout=30", mount_of("VARNEL_SHARED_NEGATIVE")},
                        {"entry-timeout=30 attribute-timeout=30", mount_of("VARNEL_SHARED_TIMEOUT_30")},
                        {"kernel-writeback-cache=yes", mount_of("VARNEL_SHARED_WRITEBACK")},
                        {"fopen-keep-cache=yes", mount_of("VARNEL_SHARED_KEEP_CACHE")}};
  for (const Case& c : cases) ASSERT_FALSE(c.mount.empty()) << "the script names the client " << c.client;
  ASSERT_NO_FATAL_FAILURE(make_table());
  const std::string index = folder(0) + "/DataBase/W.IDX";
  {
    DesktopHere desktop(folder(0));
    ASSERT_TRUE(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD)));
    std::vector<std::string> records;
    for (int i = 0; i < 60; ++i) records.push_back(rec(10000 + i, i % 4, i % 20, "there"));
    ASSERT_TRUE(vmrdb::qdb_ok(apply_batch(vmrdb::QDB_INSERT_RECORDS, records)));
    vmrdb::testing::reset();
  }
  std::string index_bytes;
  ASSERT_TRUE(plat::read_whole_file(index, index_bytes));
  int office = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    on.b = c.mount;
    const std::string ready = local + "/ready" + std::to_string(++office);
    const std::string removed = local + "/removed" + std::to_string(office);
    const std::string times = local + "/times" + std::to_string(office);
    const auto ends = run({
        desktop(1, "client" + std::to_string(office),
                [&](RealTimeEnv& env) {
                  using Clock = std::chrono::steady_clock;
                  const auto ms = [](Clock::time_point from) {
                    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
                  };
                  if (!vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) return 10;
                  if (!select_all(1)) return 11;  // the client has the table's names now
                  auto from = Clock::now();
                  if (!select_all(1)) return 12;
                  const int64_t there = ms(from);
                  if (plat::write_whole_file(ready, "") != 0) return 13;
                  if (!testsupport::wait_until([&] { return plat::file_exists(removed); }, 300000)) return 14;
                  from = Clock::now();
                  if (select_all(1)) return 15;
                  const int64_t gone = ms(from);
                  from = Clock::now();
                  if (select_all(1)) return 16;
                  const int64_t again = ms(from);
                  if (plat::write_whole_file(times, std::to_string(there) + " " + std::to_string(gone) + " " +
                                                        std::to_string(again)) != 0)
                    return 17;
                  return env.boxes.empty() ? 0 : 18;
                }),
        [&] {
          if (!testsupport::wait_until([&] { return plat::file_exists(ready); }, 300000)) return 20;
          if (plat::delete_file(index) != 0) return 21;
          return plat::write_whole_file(removed, "") == 0 ? 0 : 22;
        },
    });
    EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code;
    EXPECT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of("client" + std::to_string(office));
    std::string measured;
    (void)plat::read_whole_file(times, measured);
    std::cout << "client " << c.client << ": a selection with the index took, then without it twice (ms): "
              << measured << std::endl;
    RecordProperty(std::string("ms ") + c.client, measured);
    // The index back in place (a file of its own) for the next client.
    ASSERT_EQ(plat::write_whole_file(index, index_bytes), 0);
  }
}

// --- two desktops save one master value at once

TEST_F(SharedFolder, TwoDesktopsSavingOneMasterValueAtOnceStoreItOnce) {
  constexpr int TRIALS = 5;
  // The masters' office, seeded on this machine once; each trial copies its DataBase folder to
  // an office of its own on the volume, through client a.
  std::string seeded;
  {
    scenario::Program setup;
    masters_fixture::seed_fixture();
    seeded = setup.folder + "DataBase/";
  }
  int offices = 0;
  for (const masters_race::SameValue& c : masters_race::same_values()) {
    std::vector<std::string> before;
    for (int trial = 1; trial <= TRIALS; ++trial) {
      SCOPED_TRACE(std::string(c.id) + ", trial " + std::to_string(trial));
      const std::string office = "/" + name + "/masters" + std::to_string(++offices) + "/";
      testsupport::make_folders(on.a + office + "work/DataBase");
      testsupport::make_folders(on.a + office + "etc");
      for (const std::string& file : plat::list_files(seeded))
        ASSERT_EQ(plat::copy_file(seeded + file, on.a + office + "work/DataBase/" + file), 0) << file;
      const std::string reports = testsupport::new_folder("race");
      const testsupport::Words words;
      std::vector<std::function<int()>> desktops;
      for (int k = 0; k < 2; ++k)
        desktops.push_back([&, k] {
          testsupport::make_folders(reports + "/tmp" + std::to_string(k));
          testsupport::set_variable("TEMP", reports + "/tmp" + std::to_string(k));
          return masters_race::desktop((k == 0 ? on.a : on.b) + office + "work/", words,
                                       reports + "/" + std::to_string(k), c, k);
        });
      const std::vector<ChildEnd> ends = run(desktops);
      std::array<std::string, 2> outcome;
      for (size_t k = 0; k < 2; ++k) {
        (void)plat::read_whole_file(reports + "/" + std::to_string(k), outcome[k]);
        EXPECT_TRUE(ends[k].exited && ends[k].code == 0) << "desktop " << k << ": " << outcome[k];
      }
      const size_t winner = masters_race::outcome_of(outcome[0]) == "won" ? 0 : 1;
      ASSERT_EQ(masters_race::outcome_of(outcome[winner]), "won") << outcome[0] << "\n" << outcome[1];
      ASSERT_EQ(masters_race::outcome_of(outcome[1 - winner]), "refused") << outcome[0] << "\n" << outcome[1];
      // The table as a start through client b finds it.
      std::vector<std::string> now;
      {
        scenario::Program next;
        next.continue_in(on.b + office + "work/");
        next.without_login();
        next.then([&] { now = scenario::all_records(*c.master->table); }).end();
        EXPECT_EQ(next.start(), 0);
      }
      if (before.empty()) {
        scenario::Program look;
        look.copy_database(seeded);
        look.without_login();
        look.then([&] { before = scenario::all_records(*c.master->table); }).end();
        EXPECT_EQ(look.start(), 0);
      }
      EXPECT_EQ(masters_race::stored_by_race(c, before, now), std::vector<std::string>{c.marks[winner]});
    }
  }
}

// --- a client that dies

TEST_F(SharedFolder, ADesktopWhoseClientDiesInAPieceOfWorkSaysTheFolderIsLostAndThatNothingWasSaved) {
  const std::optional<std::string> lost = testsupport::variable("VARNEL_SHARED_LOST");
  const std::optional<std::string> lost_pid = testsupport::variable("VARNEL_SHARED_LOST_PID");
  ASSERT_TRUE(lost && !lost->empty() && lost_pid && !lost_pid->empty()) << "the script names the client to kill";
  std::string pid_text;
  ASSERT_TRUE(plat::read_whole_file(*lost_pid, pid_text)) << *lost_pid;
  const pid_t client = static_cast<pid_t>(std::stol(pid_text));
  // The office, seeded through client a; its working and settings folders as a start uses them.
  const std::string office = "/" + name + "/office/";
  testsupport::make_folders(on.a + office + "work");
  testsupport::make_folders(on.a + office + "etc");
  {
    scenario::Program setup;
    setup.continue_in(on.a + office + "work/");
    work_fixture::seed_office();
  }
  // The applicant changes the hours of his overtime request through the client that is killed
  // once the piece of work has its record in the work file, before its first write.
  const std::string boxes_file = local + "/lost.boxes";
  const auto ends = run({[&] {
    scenario::Program run;
    run.continue_in(*lost + office + "work/");
    run.env.set_real_time_sleeps(true);
    run.env.set_idle_limit(INT64_C(1) << 40);
    app::testing::set_work_hook([&](app::testing::WorkStep s, int n) {
      if (s != app::testing::WorkStep::Write || n != 1) return;
      kill(client, SIGKILL);
      // Its mount answers nothing from then on.
      (void)testsupport::wait_until([&] { return !plat::dir_exists(*lost); });
    });
    run.login("yamada", "pw");
    work_fixture::open_from_list(run, "PX40T01", work_fixture::OVERTIME, 39);
    run.then([&] { run.env.boxes.clear(); }).click(14).type("\x0b" "4\x7f\x7f\x7f\x7f\t").fkey(12);
    std::string boxes;
    run.then([&] {
         for (const plat::BoxShown& b : run.env.boxes) boxes += plat::to_utf8(b.text) + "\n";
       })
        .fkey(10)
        .end();
    const int code = run.start();
    (void)plat::write_whole_file(boxes_file, boxes);
    return code;
  }});
  ASSERT_TRUE(ends[0].exited) << "ended by signal " << ends[0].signal;
  EXPECT_EQ(ends[0].code, 0);
  // The question, then one box: the folder lost, and nothing saved (nothing reached the tables;
  // the work file's record of the piece, which the dead client could not clear, lists them as
  // they are, and the next holder of the number clears it).
  EXPECT_EQ(read_report(boxes_file),
            "更新します。よろしいですか\n"
            "データベースのフォルダ (DataBase) に接続できないため、処理できませんでした。何も保存していません。\r"
            "ネットワークとファイルサーバーの様子を確かめてから、もう一度やり直してください。\n");
  // A desktop on client b starts and finds the request as it was.
  scenario::Program after;
  after.continue_in(on.b + office + "work/");
  after.without_login();
  after.then([&] { EXPECT_EQ(work_fixture::tables_now(), work_fixture::seeded()); }).end();
  EXPECT_EQ(after.start(), 0);
}

TEST_F(SharedFolder, TheStartUpCheckTellsWhetherTheVolumeCanBeShared) {
  const std::optional<std::string> bound = testsupport::variable("VARNEL_SHARED_BOUND");
  const std::optional<std::string> writeback = testsupport::variable("VARNEL_SHARED_WRITEBACK");
  const std::optional<std::string> keep_cache = testsupport::variable("VARNEL_SHARED_KEEP_CACHE");
  ASSERT_TRUE(bound && !bound->empty() && writeback && !writeback->empty() && keep_cache && !keep_cache->empty())
      << "the script names the bound folder and the clients of the start-up check";
  const bool caches = testsupport::variable("VARNEL_SHARED_CLIENT_CACHES") == std::optional<std::string>("1");
  // The test's folder on the volume through client a and through the clients mounted with the
  // kernel's write-back cache and with pages kept across opens, and a folder of the volume seen
  // through a bind mount. The volume's caches are told first, whatever the client's mount.
  struct Case {
    std::string at;
    plat::ShareFault fault;
    std::string detail;
  };
  const Case cases[] = {
      {folder(0) + "/DataBase", plat::ShareFault::None, ""},
      {*bound + "/DataBase", plat::ShareFault::None, ""},
      {*writeback + "/" + name + "/DataBase", plat::ShareFault::ClientWriteback, "--kernel-writeback-cache=yes"},
      {*keep_cache + "/" + name + "/DataBase", plat::ShareFault::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const plat::ShareCheck check = plat::check_sharing(c.at);
    if (caches) {
      EXPECT_EQ(check.fault, plat::ShareFault::ClientCache);
      EXPECT_NE(check.detail.find("quick-read"), std::string::npos) << check.detail;
      EXPECT_NE(check.detail.find("md-cache"), std::string::npos) << check.detail;
    } else {
      EXPECT_EQ(check.fault, c.fault) << check.detail;
      EXPECT_EQ(check.detail, c.detail);
    }
    EXPECT_EQ(testsupport::folder_entries(c.at), std::vector<std::string>{}) << "the check left its file";
  }
  if (caches) return;

  // A desktop started on the write-back client stops before anything is written, saying why and
  // what to mount instead.
  DesktopHere desktop(*writeback + "/" + name);
  const int code = plat::run_program([] {
    app::check_shared_folder();
    return 0;
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(desktop.env.boxes.size(), 1u);
  EXPECT_EQ(plat::to_utf8(desktop.env.boxes[0].text),
            "このフォルダではデータベースを複数のパソコンで共有できません: " + *writeback + "/" + name +
                "/DataBase\rGlusterFS のクライアントが、カーネルの書き込みキャッシュを使うようにマウントされています "
                "(--kernel-writeback-cache=yes)。kernel-writeback-cache を付けずに、ボリュームをマウントし直してください。"
                "\rファイルサーバーの設定を管理者に直してもらってから、もう一度起動してください。");
  EXPECT_EQ(testsupport::folder_entries(*writeback + "/" + name + "/DataBase"), std::vector<std::string>{});
}

}  // namespace
