// A piece of work on a request meets, at each of its writes into the DataBase folder in turn (a
// write, flush or truncation, from the work file's record of it to its clearing), a fault that
// stays: this machine's client of the folder's file server dies with that write in flight
// (testsupport::LostClient: carried out, then ECONNABORTED, and ENOTCONN for every call after
// it), or the folder's disk fills up or starts failing there and stays so, the private temporary
// folder's too (testsupport::StuckDisk). Taking the work back then fails as well. Whatever it
// says, the screen's box is true to what the next start, the fault gone, keeps: nothing saved
// where it finds the tables as they were, not known whether saved where it may find either, and
// no box where it finds the work done; where it told a full disk, no box advises waiting. A lost
// client is told in that one box alone. Each fault
// in each piece of work is a test of its own.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;
using namespace lost_fixture;
using Disk = testsupport::StuckDisk::Fault;

// Control ids: the overtime entry's hours, the money forms' 確定 and first description, the quiet
// label of the money screens and of the overtime entry.
constexpr int OT_HOURS = 14, CONFIRM = 6, TEKIYOU1 = 15, QUIET = 39;

struct Piece {
  const char* id;  // in the test's name
  const char* name;
  const char* login;
  std::function<void(Program&)> act;  // after the login
  bool modal;                          // an entry screen opened from a list: F10 closes it
};
void PrintTo(const Piece& p, std::ostream* os) { *os << p.name; }

const Piece PIECES[] = {
    // The register entry a change writes is the one stored.
    {"OvertimeChanged", "the applicant's change of his overtime request", "yamada",
     [](Program& r) {
       open_from_list(r, "PX40T01", OVERTIME, QUIET);
       r.click(OT_HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t").fkey(12);
     },
     true},
    {"NewMoneyRequest", "a new money request", "yamada",
     [](Program& r) { r.menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t").fkey(12); },
     false},
    {"MoneyRequestDeleted", "the applicant's delete of a money request", "yamada",
     [](Program& r) {
       open_from_list(r, "PX40T02", AWAITING, QUIET);
       r.fkey(9);
     },
     true},
    {"MoneyFormApproved", "an approval of a money form", "sato",
     [](Program& r) {
       open_from_list(r, "PX40J02", AWAITING, QUIET);
       r.fkey(12);
     },
     false},
};

enum class Fault { LostClient, DiskFull, DiskFailing, DiskAndTemporaryFolderFull };

struct FaultCase {
  const char* name;
  Fault fault;
};
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }
const FaultCase FAULTS[] = {
    {"ClientDies", Fault::LostClient},
    {"DiskFull", Fault::DiskFull},
    {"DiskFailing", Fault::DiskFailing},
    {"DiskAndTemporaryFolderFull", Fault::DiskAndTemporaryFolderFull},
};

bool writes(const plat::SystemCall& call) {
  using Kind = plat::SystemCall::Kind;
  return call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
}

bool in_database_or_temporary_folder(std::string_view path) {
  return in_database(path) || path.find("/tmp/varnel-") != std::string_view::npos;
}

// What a piece of work left: the boxes its run showed with OK alone (caption and text, UTF-8),
// whether the fault came, and the tables the next start finds.
struct Left {
  std::vector<Box> boxes;
  bool met = false;
  Tables found;
};

// The piece run in a folder seeded anew, `fault` coming at its write number `at` into the folder
// from the work file's record on (0: never).
Left run_piece(const Piece& p, Fault fault, int at) {
  Left out;
  const std::string folder = seeded_folder();
  {
    Program run;
    run.continue_in(folder);
    bool armed = false;
    int n = 0;
    const auto at_write = [&](const plat::SystemCall& call) { return armed && writes(call) && ++n == at; };
    std::optional<testsupport::LostClient> client;
    std::optional<testsupport::StuckDisk> disk;
    if (fault == Fault::LostClient) client.emplace(in_database, at_write);
    else if (fault == Fault::DiskAndTemporaryFolderFull) disk.emplace(in_database_or_temporary_folder, Disk::Full, at_write);
    else disk.emplace(in_database, fault == Fault::DiskFull ? Disk::Full : Disk::Failing, at_write);
    run.login(p.login, "pw").then([&] {
      run.env.boxes.clear();
      app::testing::set_work_hook([&](WorkStep s, int k) { armed = armed || (s == WorkStep::Write && k == 0); });
    });
    p.act(run);
    run.then([&] {
      for (const plat::BoxShown& b : run.env.boxes)
        if (b.buttons == plat::Buttons::Ok) out.boxes.push_back({plat::to_utf8(b.caption), plat::to_utf8(b.text)});
      out.met = client ? client->lost() : disk->stuck();
    });
    if (p.modal) run.fkey(10);
    run.end();
    EXPECT_EQ(run.start(), 0);
    app::testing::set_work_hook(nullptr);
  }
  out.found = stored_in(folder);
  return out;
}

class AtEachWrite : public ::testing::TestWithParam<std::tuple<FaultCase, Piece>> {
 protected:
  OnFileServer server;
};

TEST_P(AtEachWrite, TheBoxIsTrueToWhatTheNextStartKeeps) {
  const auto& [fault, p] = GetParam();
  const bool lost_client = fault.fault == Fault::LostClient;
  SCOPED_TRACE(p.name);
  const Tables before = seeded(), after = run_piece(p, fault.fault, 0).found;
  ASSERT_NE(after, before);
  int told = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE("at write " + std::to_string(at));
    const Left r = run_piece(p, fault.fault, at);
    if (!r.met) break;
    // The database's own boxes aside (a lost client has none), the screen's box comes last.
    std::vector<std::string> screen;
    for (const auto& [caption, text] : r.boxes)
      if (caption != "VmrDB") screen.push_back(text);
    if (lost_client) {
      EXPECT_LE(r.boxes.size(), 1u);
    }
    EXPECT_EQ(waiting_on_a_full_disk(r.boxes), std::vector<std::string>{}) << "waiting does not make room";
    if (screen.empty()) {
      EXPECT_EQ(r.found, after) << "no box, and the work is not done";
      continue;
    }
    ++told;
    const std::string& box = screen.back();
    if (lost_client) {
      EXPECT_TRUE(box == NOTHING_SAVED || box == PUT_BACK_LATER || box == NOT_KNOWN) << box;
    }
    if (box.find("分かりません") != std::string::npos)
      EXPECT_TRUE(r.found == before || r.found == after) << box;
    else if (box.find("何も保存していません") != std::string::npos || box.find("取り消しました") != std::string::npos)
      EXPECT_EQ(r.found, before) << box;
    else
      ADD_FAILURE() << "the box says neither what was saved nor that it is not known: " << box;
  }
  EXPECT_GT(told, 0) << "the fault never stopped the piece of work";
}

INSTANTIATE_TEST_SUITE_P(Faults, AtEachWrite, ::testing::Combine(::testing::ValuesIn(FAULTS), ::testing::ValuesIn(PIECES)),
                         [](const ::testing::TestParamInfo<std::tuple<FaultCase, Piece>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).id;
                         });

}  // namespace
