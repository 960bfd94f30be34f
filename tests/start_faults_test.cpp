// Each call of the file layer about the DataBase folder fails in turn at the start (its checks,
// CREATEDATABASE, the look at the work file), of a first start in a new folder and of a later
// start that makes a table the catalogue does not list (its entry zeroed, its files gone): a
// read, a look or a write (a write, a flush, a cut) fails once with EIO, as a failing disk's
// does, or from there on at every call of that kind on that file; or this machine's client of
// the folder's file server dies with the call in flight (testsupport::LostClient) at any call.
// The start is told in one box that names the file or folder that failed and the error (the
// lost folder's one box for the dead client) and stops with code 1, or goes on told nothing:
// never the run-time error, never words of damage or of a restore about files that are whole;
// and the next start, without the fault, finishes or opens one whole database. (The calls of a
// login, a list and pieces of work: tests/failing_calls_test.cpp; the dead client at a start
// that puts work back: tests/lost_client_test.cpp.)
//
// A walk is long: it runs in parts (platform/testing/walks.h), each over its own range of call
// numbers (the last one on to the end of the walk), each part a test of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <ostream>
#include <vector>

#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/first_start_fixture.h"
#include "tests/lost_fixture.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"

namespace {

using scenario::Program;

enum class Setup { FirstStart, LaterStart };
enum class Fault { Once, ForGood, ClientDies };

struct Walk {
  const char* name;
  Setup setup;
  Fault fault;
  int64_t calls_today;  // the calls it walks today, for its parts
};
const Walk WALKS[] = {
    {"FirstStartAReadLookOrWriteFailsOnce", Setup::FirstStart, Fault::Once, 272},
    {"FirstStartAReadLookOrWriteFailsForGood", Setup::FirstStart, Fault::ForGood, 272},
    {"FirstStartTheClientDies", Setup::FirstStart, Fault::ClientDies, 418},
    {"LaterStartAReadLookOrWriteFailsOnce", Setup::LaterStart, Fault::Once, 345},
    {"LaterStartAReadLookOrWriteFailsForGood", Setup::LaterStart, Fault::ForGood, 345},
    {"LaterStartTheClientDies", Setup::LaterStart, Fault::ClientDies, 408},
};

// A walk's parts: about 28 calls each.
using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) { *os << w.walk->name << " " << testsupport::part_name(w.part); }

const char* const TOLD_NEVER[] = {"予期しないエラー", "壊れて", "バックアップから"};

bool read_look_or_write(const plat::SystemCall& call) {
  using Kind = plat::SystemCall::Kind;
  return call.kind == Kind::Read || call.kind == Kind::Look || call.kind == Kind::Write ||
         call.kind == Kind::Flush || call.kind == Kind::Truncate;
}

// Do the two paths (system form) name one file or folder of the DataBase folder? The start names
// them relative to the working folder, and its checks by their whole paths.
bool same_file(std::string_view a, std::string_view b) {
  const auto tail = [](std::string_view p) { return p.substr(p.rfind("DataBase")); };
  return tail(a) == tail(b);
}

// The DataBase folder of a later start, made once: a whole database whose employee master the
// catalogue no longer lists and whose files are gone, as tests/first_start_test.cpp makes it.
const std::string& later_start_folder() {
  static const std::string db = [] {
    Program setup;
    app::CREATEDATABASE();
    const std::string folder = setup.folder + "DataBase/";
    scenario::unlist_table(folder, app::SYAINMASTER);
    return folder;
  }();
  return db;
}

// What a start showed: its exit code, its boxes with OK alone (UTF-8), whether the fault came and
// at which path (system form).
struct Ran {
  int code = -1;
  std::vector<std::string> boxes;
  bool met = false;
  std::string path;
};

// A start of the walk's setup in a folder of its own (`folder` gets it), the fault coming at its
// call number `at` (of those it can come at) from the start's first call on.
Ran run_start(const Walk& w, int at, std::string& folder) {
  Ran out;
  // Made before this start's program: a program made later takes the platform from it.
  const std::string& seeded = later_start_folder();
  Program run;
  folder = run.folder;
  if (w.setup == Setup::LaterStart) run.copy_database(seeded);
  int n = 0;
  std::optional<testsupport::LostClient> client;
  std::optional<plat::SystemCall::Kind> stuck_kind;
  if (w.fault == Fault::ClientDies) {
    client.emplace(lost_fixture::in_database, [&](const plat::SystemCall& call) {
      if (++n != at) return false;
      out.path = std::string(call.path);
      return true;
    });
  } else {
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (!read_look_or_write(call) || !lost_fixture::in_database(call.path)) return plat::SystemFault{};
      if (out.met) {
        const bool again = w.fault == Fault::ForGood && call.kind == *stuck_kind && same_file(call.path, out.path);
        return again ? plat::SystemFault{EIO, false} : plat::SystemFault{};
      }
      if (++n != at) return plat::SystemFault{};
      out.met = true;
      out.path = std::string(call.path);
      stuck_kind = call.kind;
      return plat::SystemFault{EIO, false};
    });
  }
  run.without_login();
  run.end();
  out.code = run.start();
  if (client) out.met = client->lost();
  client.reset();
  plat::set_system_fault_seam(nullptr);
  for (const plat::BoxShown& b : run.env.boxes)
    if (b.buttons == plat::Buttons::Ok) out.boxes.push_back(plat::to_utf8(b.text));
  return out;
}

// The start as the walk wants it told (see the top of this file).
void expect_told(const Walk& w, const Ran& r) {
  for (const std::string& told : r.boxes)
    for (const char* never : TOLD_NEVER) EXPECT_EQ(told.find(never), std::string::npos) << told;
  if (r.code == 0) {
    EXPECT_EQ(r.boxes, std::vector<std::string>{}) << "the start went on and told something";
    return;
  }
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(r.boxes.size(), 1u) << (r.boxes.empty() ? std::string("no box") : r.boxes[0] + "\n" + r.boxes[1]);
  const std::string& told = r.boxes[0];
  if (w.fault == Fault::ClientDies) {
    EXPECT_EQ(told, lost_fixture::AT_START);
    return;
  }
  // The file or folder that failed, by its name, and the error: the error's number, or its
  // system name where the sharing check met it.
  const std::string name = r.path.substr(r.path.find_last_of('/') + 1);
  EXPECT_NE(told.find(name), std::string::npos) << name << " is not named: " << told;
  EXPECT_TRUE(told.find("エラー番号: 57") != std::string::npos || told.find("(EIO)") != std::string::npos) << told;
}

class StartFaults : public ::testing::TestWithParam<WalkPart> {};

TEST_P(StartFaults, OneBoxNamesTheFileAndTheNextStartHasOneWholeDatabase) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("at call " + std::to_string(at));
    std::string folder;
    const Ran r = run_start(w, static_cast<int>(at), folder);
    if (!r.met) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    SCOPED_TRACE("the fault at " + r.path);
    expect_told(w, r);
    first_start_fixture::expect_one_whole_database_in(folder, {});
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Walk, StartFaults, ::testing::ValuesIn(walk_parts::parts_of(WALKS, 28)),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           return std::string(i.param.walk->name) + "_" + testsupport::part_name(i.param.part);
                         });

}  // namespace
