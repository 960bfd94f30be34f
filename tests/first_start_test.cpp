// Two desktops start on one DataBase folder that is still to be made, as on an office's first
// morning on a shared folder: each a process of its own, as two desktops are. One of them makes
// the database, the other waits for it and then opens what it made; so the folder is always one
// whole database that a later start runs on without a word, and both desktops work on it. The
// second desktop comes at the same moment as the first (many times, at staggered moments), or
// while the first is held at each of its file operations in turn, or is killed there: then the
// second finishes what the first began. A first start that lasts longer than the second's wait
// is told as such, and the second writes nothing.
//
// The trials and the walks over the file operations run in parts, each a test of its own
// (platform/testing/walks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/first_start_fixture.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

namespace {

using namespace first_start_fixture;
using scenario::Program;

// Two first starts at once, the second a little later in each trial (from the same moment to
// past the time a first start takes), both through the whole program: 100 trials, going through
// every delay five times, in parts of 4.
constexpr int64_t TRIALS = 100;
class TwoFirstStarts : public ::testing::TestWithParam<testsupport::Part> {};

TEST_P(TwoFirstStarts, AtOnceOnOneEmptyFolderMakeOneWholeDatabaseAndBothWork) {
  const testsupport::Part& part = GetParam();
  testsupport::PartWalk walk(part);
  for (int64_t trial = part.first; part.holds(trial); ++trial) {
    if (trial > TRIALS) {
      walk.ended(trial);
      break;
    }
    walk.walked(trial);
    SCOPED_TRACE("trial " + std::to_string(trial));
    Program run;
    const Sync sync{testsupport::new_folder("sync")};
    // Both set off together, woken within microseconds of each other (a sleep of the usual 10 ms
    // between looks would stagger them more than a first start lasts); the second then waits
    // its delay.
    const auto together = [&](const std::string& who, int delay_us) {
      return [&sync, who, delay_us] {
        sync.say(who + ".ready");
        (void)sync.words.wait_all({"first.ready", "second.ready"});
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      };
    };
    const int delay_us = static_cast<int>((trial - 1) % 20) * 1500;
    const auto ends = testsupport::run_in_children({
        [&] { return desktop(run.folder, sync, "first", "01", together("first", 0)); },
        [&] { return desktop(run.folder, sync, "second", "02", together("second", delay_us)); },
    });
    EXPECT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of(sync, "first");
    EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of(sync, "second");
    expect_one_whole_database(run, {"01", "02"});
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Trials, TwoFirstStarts, ::testing::ValuesIn(testsupport::even_parts("Trials", TRIALS, 4)),
                         testsupport::PartName());

// A walk over the file operations of a making: whether the first desktop is killed there (else
// held), and the part of the operations walked.
using HeldOrKilled = std::tuple<bool, testsupport::Part>;
std::string held_or_killed_name(const ::testing::TestParamInfo<HeldOrKilled>& i) {
  return std::string(std::get<0>(i.param) ? "Killed_" : "Held_") + testsupport::part_name(std::get<1>(i.param));
}

// A start that makes something (CREATEDATABASE alone, after `before` set the folder up) held at
// each of its file operations in turn (writes, truncations, flushes, closes, renames: those of
// the walk's part, the walk ending with a making that passed every operation) while a second
// desktop starts: the second waits for it and never runs beside a table that is not whole (it
// reads every table), and the first goes on, or is killed there and the second finishes what it
// began.
void a_second_desktop_waits_for_the_making_or_finishes_it(const HeldOrKilled& walk,
                                                          const std::function<void(Program& run)>& before) {
  const bool killed = std::get<0>(walk);
  const testsupport::Part& part = std::get<1>(walk);
  testsupport::PartWalk part_walk(part);
  // The flush to the disk only costs time here.
  plat::set_durable_flush_seam([](int) { return false; });
  for (int64_t at = part.first; part.holds(at); ++at) {
    SCOPED_TRACE(std::string(killed ? "killed" : "held") + " at file operation " + std::to_string(at));
    Program run;
    run.env.set_real_time_sleeps(true);
    before(run);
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
    if (passed_every_operation)
      part_walk.ended(at);
    else
      part_walk.walked(at);
    if (passed_every_operation || ::testing::Test::HasFailure()) break;
  }
  plat::set_durable_flush_seam(nullptr);
}

// The first start on a new folder: 117 file operations when the parts were set, some 6 a part.
class FirstStartMaking : public ::testing::TestWithParam<HeldOrKilled> {};

TEST_P(FirstStartMaking, ASecondDesktopWaitsForAFirstStartHeldAtAnyStepOrFinishesItWhenItIsKilled) {
  a_second_desktop_waits_for_the_making_or_finishes_it(GetParam(), [](Program&) {});
}

INSTANTIATE_TEST_SUITE_P(EachOperation, FirstStartMaking,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::ValuesIn(testsupport::even_parts("Operations", 117, 6))),
                         held_or_killed_name);

// A later start that makes the employee master again, which the catalogue does not list (its
// entry zeroed) and whose files are gone: 36 file operations, 6 a part.
class LaterStartMaking : public ::testing::TestWithParam<HeldOrKilled> {};

TEST_P(LaterStartMaking, ASecondDesktopWaitsForALaterStartMakingATableOrFinishesItWhenItIsKilled) {
  a_second_desktop_waits_for_the_making_or_finishes_it(GetParam(), [](Program& run) {
    app::CREATEDATABASE();
    scenario::unlist_table(run.folder + "DataBase/", app::SYAINMASTER);
  });
}

INSTANTIATE_TEST_SUITE_P(EachOperation, LaterStartMaking,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(testsupport::even_parts("Operations", 36, 6))),
                         held_or_killed_name);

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
