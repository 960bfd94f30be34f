// This machine's client of the DataBase folder's file server dies while a call is in flight: the
// call may have been carried out and fails with ECONNABORTED, and every call after it fails with
// ENOTCONN (testsupport::LostClient, through the file layer's own mapping of the errors). At the
// start, in a list's read and in a number's draw, at each of their calls in turn, the user gets
// the one box that says the folder cannot be reached, and the program ends only where the start
// stops. (The pieces of work on requests: tests/work_faults_test.cpp at their writes,
// tests/failing_calls_test.cpp at every call.) Each kind of start is a test of its own.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/lostfolder.h"
#include "app/register.h"
#include "app/texts.h"
#include "app/work.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;

// The DataBase folder on a file server, whose client dies in each test.
struct LostClient : ::testing::Test {
  OnFileServer server;
};

// Walks the calls about the DataBase folder that a start makes while `armed` is set: start k
// (from 1, in a copy of `folder`, or in a new folder where `folder` is empty) has the client die
// at the k-th of them. `script` sets each start up (and arms it), `check` looks at it once it has
// ended, with its exit code; the walk ends with the first start in which the client did not die.
// Only the calls of `part` are walked.
void at_each_call(const std::string& folder,
                  const std::function<void(Program& run, bool& armed, const testsupport::LostClient& client)>& script,
                  const std::function<void(Program& run, int code)>& check,
                  const testsupport::Part& part = testsupport::Part{"Calls"}) {
  testsupport::PartWalk walk(part);
  for (int64_t at = part.first; part.holds(at); ++at) {
    SCOPED_TRACE("the client dies at call " + std::to_string(at));
    Program run;
    if (!folder.empty()) run.continue_in(folder);
    bool armed = false;
    int64_t n = 0;
    const testsupport::LostClient client(in_database, [&](const plat::SystemCall&) { return armed && ++n == at; });
    script(run, armed, client);
    const int code = run.start();
    if (!client.lost()) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    check(run, code);
  }
}

void at_each_call(const std::function<void(Program& run, bool& armed)>& script,
                  const std::function<void(Program& run, int code)>& check) {
  at_each_call(
      seeded_folder(), [&](Program& run, bool& armed, const testsupport::LostClient&) { script(run, armed); }, check);
}

// The office of seeded_folder(), in which an approval was cut (as by a kill) once its record in
// the work file was on the disk: the next start finds the slot, takes the hold of its number and
// puts the work back.
std::string folder_with_work_left() {
  const std::string folder = folder_with_approval_cut_at(1);
  std::string work_file;
  EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/PX40.WRK", work_file));
  EXPECT_NE(work_file.find("VARNELWK"), std::string::npos) << "no piece of work was left";
  return folder;
}

// The start meets the dead client at any of its calls about the DataBase folder (from its first
// look at the folder on, the look at a file just opened among them, through the putting back of
// a piece of work left and the login dialog's read of the employee master), also in a new folder,
// whose first start makes the database (the look gave a refused access there, 75, at the
// catalogue's registration and at a key's making): it stops in the lost folder's one box (code
// 1). It goes on only where the client died after it was done with the folder, and then shows no
// box.
struct Start {
  const char* id;  // in the test's name
  const char* name;
  std::function<std::string()> folder;  // the folder it starts in; empty: a new one
  bool login;                           // the start ends with the login dialog
  std::vector<int64_t> parts;           // the first calls of its parts (walks.h)
};
void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

const Start STARTS[] = {
    {"AStart", "a start", [] { return seeded_folder(); }, false, {1}},
    {"AStartThatPutsBackWorkLeft", "a start that puts back a piece of work left", folder_with_work_left, false,
     {1, 117}},
    {"AStartUpToTheLoginDialog", "a start up to the login dialog", [] { return seeded_folder(); }, true, {1, 91}},
    // 404 calls when the parts were set; the later the call, the more of the database a start
    // makes before it, so the parts are shorter towards the end.
    {"AFirstStart", "a first start", [] { return std::string(); }, false, {1, 203, 287, 351}},
};

// Each kind of start and a part of its calls.
using StartPart = std::tuple<Start, testsupport::Part>;
std::vector<StartPart> start_parts() {
  std::vector<StartPart> out;
  for (const Start& s : STARTS)
    for (const testsupport::Part& part : testsupport::parts("Calls", s.parts)) out.emplace_back(s, part);
  return out;
}

struct LostClientAtStart : LostClient, ::testing::WithParamInterface<StartPart> {};

TEST_P(LostClientAtStart, TheStartStopsInTheLostFolderBox) {
  const Start& c = std::get<0>(GetParam());
  SCOPED_TRACE(c.name);
  bool started = false, lost_before = false;
  at_each_call(
      c.folder(),
      [&](Program& run, bool& armed, const testsupport::LostClient& client) {
        armed = true;
        started = false;
        if (!c.login) run.without_login();
        run.then([&] {
             started = true;
             lost_before = client.lost();
           })
            .end();
      },
      [&](Program& run, int code) {
        if (started) {
          EXPECT_FALSE(lost_before) << "the start went on past the dead client";
          EXPECT_EQ(told(run), std::vector<std::string>{});
          return;
        }
        EXPECT_EQ(code, 1);
        EXPECT_EQ(told(run), std::vector<std::string>{AT_START});
      },
      std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EachCall, LostClientAtStart, ::testing::ValuesIn(start_parts()),
                         [](const ::testing::TestParamInfo<StartPart>& i) {
                           return std::string(std::get<0>(i.param).id) + "_" + testsupport::part_name(std::get<1>(i.param));
                         });

// A login reads the employee master: the dead client met there is told in the one box that says
// so, in place of the library's box and the login's own, and the dialog stays for another try.
TEST_F(LostClient, ALoginTellsTheLostFolderInOneBox) {
  std::vector<std::string> boxes;
  bool logged_in = false;
  at_each_call(
      [&](Program& run, bool& armed) {
        run.then([&] {
             run.env.boxes.clear();
             armed = true;
           })
            .login("yamada", "pw")
            .then([&] {
              armed = false;
              boxes = told(run);
              logged_in = app::state().PX40LIN_HWND == 0;
            })
            .end();
      },
      [&](Program&, int code) {
        EXPECT_EQ(code, 0);
        // Where the client died once the employee was read, the login is done.
        if (!logged_in) EXPECT_EQ(boxes, std::vector<std::string>{NOT_READ});
      });
}

// A list fills from the register: the dead client met in its read is told in the one box that
// says so, in place of the library's box and the list's own, and the program goes on.
TEST_F(LostClient, AListReadTellsTheLostFolderInOneBox) {
  std::vector<std::string> boxes;
  at_each_call(
      [&](Program& run, bool& armed) {
        run.login("sato", "pw")
            .then([&] {
              run.env.boxes.clear();
              armed = true;
            })
            .menu("SyouninMachiIchiran")
            .then([&] {
              armed = false;
              boxes = told(run);
            })
            .fkey(10)
            .end();
      },
      [&](Program&, int code) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{NOT_READ});
      });
}

// A number drawn for a new form meets the dead client: the draw fails, told in the lost folder's
// box, and nothing ends the program (a failed unlock of the counter while the failed write was
// being handled did).
TEST_F(LostClient, ANumbersDrawTellsTheLostFolderAndTheProgramGoesOn) {
  std::optional<std::string> drawn;
  std::vector<std::string> boxes;
  at_each_call(
      [&](Program& run, bool& armed) {
        run.without_login();
        run.then([&] {
             armed = true;
             drawn = app::DRAW_REQUEST_NUMBER();
             armed = false;
             boxes = told(run);
           })
            .end();
      },
      [&](Program&, int code) {
        EXPECT_EQ(code, 0);
        // Where the client died once the number was written, the draw is done.
        if (!drawn) EXPECT_EQ(boxes, std::vector<std::string>{NOTHING_SAVED});
      });
}

// A keeping of the loss made inside another (a read or a draw inside a piece of work) is part of
// the outer one: what the outer met before it stays, what it meets the outer meets, and the
// database's boxes stay kept until the outer ends.
TEST_F(LostClient, AKeepingInsideAnotherKeepsTheOutersLoss) {
  struct Case {
    const char* name;
    bool before_inner;  // the client dies at the outer's read before the inner keeping (which
                        // reads nothing), else at the inner's read
  };
  const Case cases[] = {{"met before the inner keeping", true}, {"met in the inner keeping", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = seeded_folder();
    Program run;
    run.continue_in(folder);
    run.without_login();
    run.then([&] {
         bool dying = false;
         const testsupport::LostClient client(in_database, [&](const plat::SystemCall&) { return dying; });
         const auto read = [] { return app::read_records(app::SYAINMASTER, 1, {}).outcome; };
         {
           const app::FolderLostKept outer;
           dying = c.before_inner;
           if (c.before_inner) EXPECT_EQ(read(), app::ReadOutcome::Failed);
           {
             const app::FolderLostKept inner;
             if (!c.before_inner) {
               dying = true;
               EXPECT_EQ(read(), app::ReadOutcome::Failed);
             }
           }
           EXPECT_TRUE(app::tell_read_lost(app::texts().VARNEL));
           EXPECT_EQ(read(), app::ReadOutcome::Failed);  // kept still: no box of the database
         }
         EXPECT_EQ(told(run), std::vector<std::string>{NOT_READ});
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
