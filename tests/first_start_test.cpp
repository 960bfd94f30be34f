// Two desktops start on one DataBase folder that is still to be made, as on an office's first
// morning on a shared folder: each a process of its own, as two desktops are. One of them makes
// the database, the other waits for it and then opens what it made; so the folder is always one
// whole database that a later start runs on without a word, and both desktops work on it. The
// second desktop comes at the same moment as the first (many times, at staggered moments), or
// while the first is held at each of its file operations in turn, or is killed there: then the
// second finishes what the first began. A first start that lasts longer than the second's wait
// is told as such, and the second writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

namespace {

using scenario::Program;

// Files in a folder every process sees say where each one stands.
struct Sync {
  std::string folder;
  void say(const std::string& what) const { (void)plat::write_whole_file(folder + "/" + what, ""); }
  bool heard(const std::string& what) const { return plat::file_exists(folder + "/" + what); }
  // Waits in real time until one of `what` is said; false after a minute.
  bool wait_any(const std::vector<std::string>& what) const {
    return testsupport::wait_until([&] {
      for (const std::string& w : what)
        if (heard(w)) return true;
      return false;
    });
  }
};

// The department `code` as a desktop stores it.
app::BusyoMasterRecord department(const std::string& code) {
  return app::BusyoMasterRecord{code, plat::from_utf8("部署") + code};
}

// One desktop: the whole program in the working folder `folder`, with temporary files of its own
// and without the login; once the main window is up it reads every table, stores the department
// `code` and ends. `before` runs right before the start. Its exit code: 0 when it started
// without a box, read every table and stored the department, else what went wrong (its boxes
// are in <who>.boxes).
int desktop(const std::string& folder, const Sync& sync, const std::string& who, const std::string& code,
            const std::function<void()>& before) {
  testsupport::make_folders(sync.folder + "/" + who + "-tmp");
  testsupport::set_variable("TEMP", sync.folder + "/" + who + "-tmp");
  Program run;
  run.continue_in(folder);
  run.without_login();
  run.env.set_real_time_sleeps(true);
  run.env.set_idle_limit(INT64_C(1) << 40);
  bool stored = false, read = true;
  run.then([&] {
       for (const app::TableDef* t : app::TABLES)
         read = read && app::read_records(*t, 1, {}).outcome != app::ReadOutcome::Failed;
       stored = app::write_records(app::BUSYOMASTER, app::WriteOp::Insert, {department(code).encode()});
     })
      .end();
  before();
  const int exit_code = run.start();
  std::string boxes;
  for (const plat::BoxShown& b : run.env.boxes) boxes += plat::to_utf8(b.caption) + ": " + plat::to_utf8(b.text) + "\n";
  (void)plat::write_whole_file(sync.folder + "/" + who + ".boxes", boxes);
  if (exit_code != 0 || run.exhausted) return 2;
  if (!run.env.boxes.empty()) return 3;
  if (!read) return 5;
  return stored ? 0 : 4;
}

std::string boxes_of(const Sync& sync, const std::string& who) {
  std::string b;
  (void)plat::read_whole_file(sync.folder + "/" + who + ".boxes", b);
  return who + " showed: " + (b.empty() ? "no box\n" : b);
}

// The folder of `run` as its next start finds it: one catalogue in place that lists each table
// once (and nothing else but free or zeroed blocks), no catalogue of a making beside it, every
// table sound (the first read of each looks at its files whole) and the departments `codes`
// stored; no box.
void expect_one_whole_database(Program& run, std::vector<std::string> codes) {
  std::vector<std::string> stored;
  std::vector<std::string> unread;
  run.without_login();
  run.then([&] {
       for (const app::TableDef* t : app::TABLES)
         if (app::read_records(*t, 1, {}).outcome == app::ReadOutcome::Failed) unread.push_back(t->name);
       stored = scenario::all_records(app::BUSYOMASTER);
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << "the next start showed: " << plat::to_utf8(b.text);
  EXPECT_EQ(unread, std::vector<std::string>{});
  std::vector<std::string> want;
  for (const std::string& c : codes) want.push_back(department(c).encode());
  EXPECT_EQ(stored, want);
  EXPECT_FALSE(plat::name_taken(run.folder + "DataBase/PX40.QDB.NEW"));
  std::string catalogue;
  ASSERT_TRUE(plat::read_whole_file(run.folder + "DataBase/PX40.QDB", catalogue));
  int entries = 0;
  for (size_t at = 512; at + 512 <= catalogue.size(); at += 512) {
    const std::string name = catalogue.substr(at, 254);
    entries += name != std::string(254, ' ') && name != std::string(254, '*') && name != std::string(254, '\0');
  }
  EXPECT_EQ(entries, static_cast<int>(app::TABLES.size()));
  for (const app::TableDef* t : app::TABLES) {
    int listed = 0;
    for (size_t at = 512; at + 512 <= catalogue.size(); at += 512)
      listed += catalogue.compare(at, 254, plat::pad_bytes(t->name, 254)) == 0;
    EXPECT_EQ(listed, 1) << t->name;
  }
}

// Two first starts at once, the second a little later in each trial (from the same moment to
// past the time a first start takes), both through the whole program.
TEST(FirstStart, TwoAtOnceOnOneEmptyFolderMakeOneWholeDatabaseAndBothWork) {
  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Program run;
    const Sync sync{testsupport::new_folder("sync")};
    // Both set off together (looked at without a sleep between: a sleep of the usual 10 ms
    // would stagger them more than a first start lasts); the second then waits its delay.
    const auto together = [&](const std::string& who, const std::string& other, int delay_us) {
      return [&sync, who, other, delay_us] {
        sync.say(who + ".ready");
        const auto given_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!sync.heard(other + ".ready") && std::chrono::steady_clock::now() < given_up) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      };
    };
    const int delay_us = (trial % 20) * 1500;
    const auto ends = testsupport::run_in_children({
        [&] { return desktop(run.folder, sync, "first", "01", together("first", "second", 0)); },
        [&] { return desktop(run.folder, sync, "second", "02", together("second", "first", delay_us)); },
    });
    EXPECT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of(sync, "first");
    EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of(sync, "second");
    expect_one_whole_database(run, {"01", "02"});
    if (HasFailure()) break;
  }
}

// What a start makes: the database on a new folder (a first start), or a table the catalogue
// does not list, its entry zeroed and its files gone (a later start's making).
struct Making {
  const char* what;
  std::function<void(Program& run)> before;
};
const Making MAKINGS[] = {
    {"a first start", [](Program&) {}},
    {"a later start that makes the employee master again",
     [](Program& run) {
       app::CREATEDATABASE();
       const std::string db = run.folder + "DataBase/";
       scenario::zero_catalogue_entry(db, app::SYAINMASTER);
       for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::delete_file(db + app::SYAINMASTER.base + ext), 0);
     }},
};

// A start that makes something (CREATEDATABASE alone) held at each of its file operations in
// turn (writes, truncations, flushes, closes, renames) while a second desktop starts: the second
// waits for it and never runs beside a table that is not whole (it reads every table), and the
// first goes on, or is killed there and the second finishes what it began.
TEST(FirstStart, ASecondDesktopWaitsForAMakingHeldAtAnyStepOrFinishesItWhenItIsKilled) {
  // The flush to the disk only costs time here.
  plat::set_durable_flush_seam([](int) { return false; });
  for (const Making& making : MAKINGS) {
    for (const bool killed : {false, true}) {
      for (int64_t at = 1;; ++at) {
        SCOPED_TRACE(std::string(making.what) + (killed ? ", killed" : ", held") + " at file operation " +
                     std::to_string(at));
        Program run;
        run.env.set_real_time_sleeps(true);
        making.before(run);
        const Sync sync{testsupport::new_folder("sync")};
        const auto ends = testsupport::run_in_children({
            [&] {
              int64_t seen = 0;
              bool held = false;
              plat::set_fault_seam([&](int, int64_t) {
                if (++seen != at) return plat::FileFault{};
                held = true;
                sync.say("first.held");
                (void)sync.wait_any({"second.waiting", "second.ended"});
                if (killed) testsupport::kill_this_process();
                return plat::FileFault{};
              });
              app::CREATEDATABASE();
              sync.say("first.ended");
              return held ? 0 : 1;
            },
            [&] {
              const int code = desktop(run.folder, sync, "second", "02", [&] {
                app::testing::set_start_hold_hook([&](int look) {
                  if (look == 1) sync.say("second.waiting");
                });
                (void)sync.wait_any({"first.held", "first.ended"});
              });
              sync.say("second.ended");
              return code;
            },
        });
        const bool passed_every_operation = ends[0].exited && ends[0].code == 1;
        if (killed && !passed_every_operation)
          EXPECT_TRUE(!ends[0].exited && ends[0].signal == testsupport::kill_signal());
        else
          EXPECT_TRUE(ends[0].exited) << "signal " << ends[0].signal;
        EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of(sync, "second");
        expect_one_whole_database(run, {"02"});
        if (passed_every_operation || HasFailure()) break;
      }
    }
  }
  plat::set_durable_flush_seam(nullptr);
}

// Every file of the DataBase folder under `folder` with its bytes.
std::vector<std::pair<std::string, std::string>> database_bytes(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> names = plat::list_files(folder + "DataBase");
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/" + n, bytes)) << n;
    out.emplace_back(n, std::move(bytes));
  }
  return out;
}

// A first start on another desktop that lasts longer than the wait (held at its first write):
// the start says that another desktop is making the database and ends, having written nothing;
// the first then finishes.
TEST(FirstStart, ADesktopThatWaitsOutItsWaitSaysAnotherIsMakingTheDatabaseAndWritesNothing) {
  Program run;
  run.env.set_real_time_sleeps(true);
  const Sync sync{testsupport::new_folder("sync")};
  enum End { TOLD = 0, STARTED = 1, OTHER_BOXES = 2, WROTE = 3 };
  const auto ends = testsupport::run_in_children({
      [&] {
        bool held = false;
        plat::set_fault_seam([&](int, int64_t) {
          if (!held) {
            held = true;
            sync.say("first.held");
            (void)sync.wait_any({"second.ended"});
          }
          return plat::FileFault{};
        });
        app::CREATEDATABASE();
        return 0;
      },
      [&] {
        (void)sync.wait_any({"first.held"});
        testsupport::make_folders(sync.folder + "/second-tmp");
        testsupport::set_variable("TEMP", sync.folder + "/second-tmp");
        Program second;
        second.continue_in(run.folder);
        // The wait goes by the virtual clock, and there is no script step to fall due in it: a
        // start that went past it would end on the guard.
        second.env.set_idle_limit(20000);
        const auto before = database_bytes(second.folder);
        const int code = second.start();
        const bool wrote = database_bytes(second.folder) != before;
        sync.say("second.ended");
        if (code != 1) return static_cast<int>(STARTED);
        if (second.env.boxes.size() != 1 ||
            second.env.boxes[0].text != plat::from_utf8("ほかのパソコンがデータベース (DataBase フォルダ) を作っているため、"
                                                        "起動できませんでした。\rしばらくしてから、もう一度起動してください。"))
          return static_cast<int>(OTHER_BOXES);
        return static_cast<int>(wrote ? WROTE : TOLD);
      },
  });
  EXPECT_TRUE(ends[0].exited && ends[0].code == 0);
  EXPECT_TRUE(ends[1].exited && ends[1].code == TOLD) << ends[1].code;
  expect_one_whole_database(run, {});
}

}  // namespace
