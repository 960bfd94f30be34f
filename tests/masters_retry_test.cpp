// A master's save tried again after one whose end was not known. The first key press of each
// master's 新規, 更新 and 削除 meets a fault in the DataBase folder at each of its points in turn: a
// disk that fills up there and stays full (its points: each call a full disk refuses, a write,
// flush or cut or the making of a new file or folder; from the point on it refuses them all,
// nothing made), or one write that fails with EIO after the disk took it (its points: the writes).
// Where the press told something, room is made (the disk works again) and the user presses the
// same key again, the screen as the first press left it. The DataBase folder as the first press
// left it is kept aside and read by a start of its own.
//
// Each time: the tables end as the save leaves them (one record per code); the try again says
// "保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。…" exactly where the first press
// had finished (its record stored as it wrote it, or for a delete, gone), and saves where it had
// not, never refusing the record as already there or gone, and the screen goes on in key entry;
// no key press, the first or the try again, that told the full disk advises waiting. Each walk
// ends exactly past the points its table gives it.
// The walks run in parts (platform/testing/walks.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/masters_fixture.h"
#include "tests/walk_parts.h"

namespace {

using namespace lost_fixture;
using masters_fixture::MasterSpec;
using scenario::Program;
using Step = std::function<void(Program&)>;

const char* const EARLIER_TRY_DONE = "保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。今回は何も保存していません。";
// The masters' refusals of a record already there, or gone.
const char* const REFUSALS[] = {"指定のレコードは既に存在しています。", "指定のレコードは削除されたか存在していません。"};

// A master's save: the screen brought to it (not walked), the key press.
struct Piece {
  const char* name;
  const MasterSpec* master;
  Step before;
  int key;  // F12 or F9
};

void confirm(Program& r, const MasterSpec& m, const char* key, int mode) {
  r.menu(m.menu);
  masters_fixture::confirm_key(r, m, key, mode);
}

const Piece PIECES[] = {
    {"DepartmentNew", &masters_fixture::BUSYO,
     [](Program& r) {
       confirm(r, masters_fixture::BUSYO, "05", 1);
       r.type("開発部");
     },
     12},
    {"DepartmentChange", &masters_fixture::BUSYO,
     [](Program& r) {
       confirm(r, masters_fixture::BUSYO, "01", 2);
       r.type("\x0b" "総務課");
     },
     12},
    {"DepartmentDelete", &masters_fixture::BUSYO, [](Program& r) { confirm(r, masters_fixture::BUSYO, "01", 4); }, 9},
    {"EmployeeNew", &masters_fixture::SYAIN,
     [](Program& r) {
       confirm(r, masters_fixture::SYAIN, "E5", 1);
       r.type("鈴木\t二郎\tｽｽﾞｷｼﾞﾛｳ\t\t\t01\t").click(36).type("0900").type("1800").type("3000\t");
       r.click(54).type("suzuki5");
     },
     12},
    {"EmployeeChange", &masters_fixture::SYAIN,
     [](Program& r) {
       confirm(r, masters_fixture::SYAIN, "E1", 2);
       r.then([] { VMR_SETWINDOWTEXT(54, "yamada2"); });
     },
     12},
    {"EmployeeDelete", &masters_fixture::SYAIN, [](Program& r) { confirm(r, masters_fixture::SYAIN, "E2", 4); }, 9},
    {"ApproversNew", &masters_fixture::TANTOU,
     [](Program& r) {
       confirm(r, masters_fixture::TANTOU, "02", 1);
       r.type("E1");
     },
     12},
    {"ApproversChange", &masters_fixture::TANTOU,
     [](Program& r) {
       confirm(r, masters_fixture::TANTOU, "01", 2);
       r.click(15).type("E2");
     },
     12},
    {"ApproversDelete", &masters_fixture::TANTOU, [](Program& r) { confirm(r, masters_fixture::TANTOU, "01", 4); }, 9},
};

// The fault of the first press: a disk that fills up and stays full, or one write failing with EIO
// (lost_fixture::FirstPressFault).
using Fault = FirstPressFault::Fault;

// The three masters' records.
struct Masters {
  std::vector<std::string> departments, employees, approvers;
  bool operator==(const Masters&) const = default;
};

// As a start in a copy of the DataBase folder `db` finds them.
Masters masters_in(const std::string& db) {
  Masters m;
  Program look;
  look.copy_database(db);
  look.without_login();
  look.then([&] {
        m = {scenario::all_records(app::BUSYOMASTER), scenario::all_records(app::SYAINMASTER),
             scenario::all_records(app::SYONINTANTOUMASTER)};
      })
      .end();
  EXPECT_EQ(look.start(), 0);
  return m;
}

// What a run showed: its exit code, whether the script ran out, the boxes of the first press
// and of the try again (with OK alone), the state after the try again, whether the fault came and
// at what call (the making of a new file or folder?), the masters as the first press left them and
// as the run left them.
struct Ran {
  int code = -1;
  bool hung = false, met = false, creation = false;
  std::string point;
  int64_t makings_refused = 0;
  std::vector<Box> first, again;
  int state_after = 0;
  Masters after_first, found;
};

// The piece in a copy of the office, the fault at the write `at` of its key press (0: never);
// room made, the same key again where the press told something (`again`).
Ran run_piece(const Piece& p, Fault fault, int64_t at, bool again) {
  Ran out;
  const std::string aside = testsupport::new_folder("first") + "/";
  std::string db;
  {
    Program run;
    db = run.folder + "DataBase/";
    run.copy_database(masters_fixture::seeded_office());
    run.without_login();
    FirstPressFault disk(fault, at);
    size_t seen = 0;
    p.before(run);
    run.then([&] {
      (void)boxes_since(run, seen);
      disk.armed = true;
    });
    run.fkey(p.key);
    run.then([&] {
      out.first = boxes_since(run, seen);
      disk.over = true;  // room made
      for (const std::string& name : plat::list_files(db)) EXPECT_EQ(plat::copy_file(db + name, aside + name), 0);
    });
    if (again) {
      run.then([&] {
        if (!out.first.empty()) run.env.fkey(p.key);
      });
      run.then([&] {
        out.again = boxes_since(run, seen);
        out.state_after = masters_fixture::state_of(*p.master);
      });
    }
    run.end();
    out.code = run.start();
    out.hung = run.exhausted;
    out.met = disk.came;
    out.creation = disk.creation;
    out.point = disk.point_call;
    out.makings_refused = disk.makings_refused;
  }
  out.after_first = masters_in(aside);
  out.found = masters_in(db);
  return out;
}

bool says(const Box& b, const char* words) { return b.text.find(words) != std::string::npos; }

struct Walk {
  const Piece* piece;
  Fault fault;
  int64_t calls_today;  // the points of the first press it walks today, for its parts
};

// Each piece's points today, in the order of PIECES: the calls of its first press that the full
// disk refuses (its writes, flushes and cuts, and the making of new files and folders) and its
// writes (EIO). A walk ends exactly past them: a point more or fewer is a change of the piece's
// writes to look at, and its parts' bounds move with it. Today no save makes a new name in the
// DataBase folder, so the two counts are one. (A walk of some ten points takes a part of its own.)
std::vector<Walk> walks() {
  struct Points {
    int64_t disk_full, one_eio;
  };
  const Points points[] = {{7, 7}, {5, 5}, {7, 7}, {9, 9}, {7, 7}, {9, 9}, {7, 7}, {5, 5}, {7, 7}};
  static_assert(std::size(points) == std::size(PIECES));
  std::vector<Walk> out;
  for (size_t i = 0; i < std::size(PIECES); ++i) {
    out.push_back({&PIECES[i], Fault::DiskFull, points[i].disk_full});
    out.push_back({&PIECES[i], Fault::OneEio, points[i].one_eio});
  }
  return out;
}

const std::vector<Walk>& WALKS() {
  static const std::vector<Walk> w = walks();
  return w;
}

using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) {
  *os << w.walk->piece->name << " " << FirstPressFault::name(w.walk->fault) << " "
      << testsupport::part_name(w.part);
}

class TryAgain : public ::testing::TestWithParam<WalkPart> {};

TEST_P(TryAgain, AfterAnUnknownEndSavesOnceAndSaysWhereTheFirstTryFinished) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  const Masters before = masters_in(masters_fixture::seeded_office());
  const Ran clean = run_piece(*w.piece, w.fault, 0, false);
  for (const Box& b : clean.first) ADD_FAILURE() << "without a fault: " << b.text;
  const Masters& after = clean.found;
  ASSERT_NE(after, before);
  int64_t finished_told = 0;  // first presses that finished and told something
  MakingsWalked makings;
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("the fault at call " + std::to_string(at));
    const Ran r = run_piece(*w.piece, w.fault, at, true);
    if (!r.met) {
      EXPECT_EQ(at - 1, w.calls_today) << "the walk has " << at - 1 << " points, its table " << w.calls_today;
      walk.ended(at);
      break;
    }
    walk.walked(at);
    makings.add(r.creation, r.makings_refused);
    std::string shown;
    for (const Box& b : r.first) shown += "\n first: " + b.caption + ": " + b.text;
    for (const Box& b : r.again) shown += "\n again: " + b.caption + ": " + b.text;
    SCOPED_TRACE(r.point + ", boxes:" + shown);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.hung);
    // No key press that told the full disk advises waiting: waiting makes no room.
    EXPECT_EQ(waiting_on_a_full_disk(r.first), std::vector<std::string>{}) << "the first press";
    EXPECT_EQ(waiting_on_a_full_disk(r.again), std::vector<std::string>{}) << "the key again";
    ASSERT_TRUE(r.after_first == before || r.after_first == after) << "the first press left neither";
    EXPECT_TRUE(r.found == after) << "one save, tried twice, is not stored once";
    if (r.first.empty()) {
      EXPECT_TRUE(r.after_first == after) << "the first press told nothing, and did not save";
      continue;
    }
    const bool finished = r.after_first == after;
    finished_told += finished ? 1 : 0;
    for (const Box& b : r.again)
      for (const char* refusal : REFUSALS) EXPECT_FALSE(says(b, refusal)) << "refused as someone else's doing";
    if (finished) {
      ASSERT_EQ(r.again.size(), 1u) << "the first try finished, and the try again does not say so";
      EXPECT_EQ(r.again[0].text, EARLIER_TRY_DONE);
      EXPECT_EQ(r.again[0].caption, "Varnel");
    } else {
      EXPECT_TRUE(r.again.empty()) << "the first try had not finished, and the try again did not just save";
    }
    EXPECT_EQ(r.state_after, 1);
  }
  // The walk reaches a first try that finished where its user was not told so (a write after the
  // record's, the in-use flag's clearing among them).
  std::printf("first presses that finished and told something: %lld of %lld\n", static_cast<long long>(finished_told),
              static_cast<long long>(walk.count));
  if (walk.part.first == 1) {
    EXPECT_GT(finished_told, 0);
  }
}

std::vector<WalkPart> parts() {
  std::vector<WalkPart> out;
  for (const Walk& w : WALKS())
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, 20)) out.push_back({&w, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Masters, TryAgain, ::testing::ValuesIn(parts()),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           const Walk& w = *i.param.walk;
                           return std::string(w.piece->name) + "_" + FirstPressFault::name(w.fault) + "_" +
                                  testsupport::part_name(i.param.part);
                         });

}  // namespace
