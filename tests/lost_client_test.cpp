// This machine's client of the DataBase folder's file server dies while a call is in flight: the
// call may have been carried out and fails with ECONNABORTED, and every call after it fails with
// ENOTCONN (testsupport::LostClient, through the file layer's own mapping of the errors). At the
// start, in a list's read and in a number's draw, at each of their calls in turn, the user gets
// the one box that says the folder cannot be reached, and the program ends only where the start
// stops. (The pieces of work on requests: tests/work_faults_test.cpp at their writes,
// tests/failing_calls_test.cpp at every call.)
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/register.h"
#include "platform/files.h"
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
// (from 1, in the seeded folder, or with `first_start` in a new one) has the client die at the
// k-th of them. `script` sets each start up (and arms it), `check` looks at it once it has ended,
// with its exit code; the walk ends with the first start in which the client did not die.
void at_each_call(const std::function<void(Program& run, bool& armed)>& script,
                  const std::function<void(Program& run, int code)>& check, bool first_start = false) {
  const std::string folder = first_start ? std::string() : seeded_folder();
  for (int at = 1;; ++at) {
    SCOPED_TRACE("the client dies at call " + std::to_string(at));
    Program run;
    if (!first_start) run.continue_in(folder);
    bool armed = false;
    int n = 0;
    const testsupport::LostClient client(in_database, [&](const plat::SystemCall&) { return armed && ++n == at; });
    script(run, armed);
    const int code = run.start();
    if (!client.lost()) break;
    check(run, code);
  }
}

// The start meets the dead client at any of its calls about the DataBase folder (from its first
// look at the folder on), the look at a file just opened among them, in a folder whose database
// is there and in a new one, whose first start makes it (the look gave a refused access there,
// 75, at the catalogue's registration and at a key's making): it stops in the lost folder's one
// box (code 1), or goes on where the client died after it was done with the folder.
TEST_F(LostClient, TheStartStopsInTheLostFolderBox) {
  for (const bool first_start : {false, true}) {
    SCOPED_TRACE(first_start ? "a first start" : "a start on the database");
    bool started = false;
    at_each_call(
        [&](Program& run, bool& armed) {
          armed = true;
          started = false;
          run.without_login();
          run.then([&] { started = true; }).end();
        },
        [&](Program& run, int code) {
          if (started) return;
          EXPECT_EQ(code, 1);
          EXPECT_EQ(told(run), std::vector<std::string>{AT_START});
        },
        first_start);
  }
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

}  // namespace
