// A table whose index another desktop's repair has just replaced, reached through a file server's
// client that still gives the old index under the name for a moment (a GlusterFS client's entry
// time-out). While the old index is still open anywhere (the repairing desktop keeps it open until
// its repair has ended, a desktop waiting for the table keeps it too, and the server learns of a
// close only after it), GlusterFS answers the open of that name, or its lock, "not there"; once it
// is closed everywhere, "stale", which the file layer tells as a refused access. Here the
// system-fault seam answers so for the index in a folder taken for a file server's
// (plat::testing::client_folders); tests/shared_folder.cpp meets the real thing.
// - A batch or selection whose open meets it, before the table is held or when the open takes the
//   new index once it holds it, works on the new index: the table is never taken for one without
//   an index (the batch answered 0 and the selection failed, with no word), and nothing is
//   written into the old one.
// - A repair whose open of the index meets it repairs, and the work goes on.
// - An index that is really gone is still missing for the open once it has looked again.
// - A client that keeps a name of a file the server no longer has answers its open, or the lock,
//   "stale" until the name is looked up: the index, the data file or the catalogue is looked up
//   and opened, and the work goes on, never waiting that out as another desktop's hold.
// - A missing index is told at once: on the machine's own disk by its one open, on a file server
//   after one look at the name; the wait while the server has the name is bounded by the clock.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/testing/testsupport.h"
#include "vmrdb/code_group_table.h"

namespace vmrdb::test {
namespace {

using Kind = plat::SystemCall::Kind;

class ReplacedIndex : public CodeGroupTest {
 protected:
  std::map<int, std::string> model;  // the table's records by code

  void SetUp() override {
    CodeGroupTest::SetUp();
    start(true);
    std::vector<std::string> records;
    for (int i = 0; i < 40; ++i) records.push_back(rec(i, i % 2 ? "AA" : "BB"));
    ASSERT_EQ(insert(TABLE, records), -1);
    for (const std::string& r : records) model[code_of(r)] = r;
  }
  void TearDown() override {
    plat::set_system_fault_seam(nullptr);
    CodeGroupTest::TearDown();
  }

  // The identity of the file the index's name gives now.
  static uint64_t index_identity() {
    const int fn = plat::free_file();
    plat::FileStamp stamp;
    if (plat::open_binary(fn, DATA_PATH + ".IDX", plat::Share::Shared, false) != 0) return 0;
    const int looked = plat::file_stamp(fn, stamp);
    plat::close_file(fn);
    return looked == 0 ? stamp.ino : 0;
  }

  // Another desktop (a copy of this process) finds the in-use flag a writer left in the middle of
  // a batch and repairs the table: a new index file in the place of the old one.
  static void repaired_by_another_desktop() {
    const uint64_t before = index_identity();
    const std::vector<testsupport::ChildEnd> ends = testsupport::run_in_children({[] {
      testing::reset();
      bool ok = qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD));
      if (ok) leave_flag_set(TABLE);
      ok = ok && qdb_ok(QDB_OPEN_RECORD(TABLE)) && QDB_OPEN(DATA_PATH) == 0;
      QDB_CLOSE();
      return ok ? 0 : 1;
    }});
    ASSERT_TRUE(ends[0].exited && ends[0].code == 0);
    ASSERT_NE(index_identity(), before) << "the repair put a new index in place";
  }

  // This machine's client answers for the index through the name it kept from before the
  // repair: `error` at the next `count` calls of `kind` about the index (-1: at every one).
  static void stale_name(plat::SystemCall::Kind kind, int error, int count) {
    auto left = std::make_shared<int>(count);
    plat::set_system_fault_seam([=](const plat::SystemCall& call) {
      const bool index = call.path.size() > 4 && call.path.substr(call.path.size() - 4) == ".IDX";
      if (call.kind != kind || !index || *left == 0) return plat::SystemFault{};
      --*left;
      return plat::SystemFault{error, false};
    });
  }

  // This machine's client keeps the name of the file ending in `suffix` from before another
  // desktop replaced it: each open of the name, or its lock (`kind`), answers ESTALE until the
  // name is looked up (a look at the name, not the open's own look at what it opened).
  static void stale_until_looked(const std::string& suffix, Kind kind) {
    auto stale = std::make_shared<bool>(true);
    auto opened = std::make_shared<bool>(false);
    plat::set_system_fault_seam([=](const plat::SystemCall& call) {
      const std::string_view p = call.path;
      if (p.size() < suffix.size() || p.substr(p.size() - suffix.size()) != suffix) return plat::SystemFault{};
      if (call.kind == Kind::Look && !std::exchange(*opened, false)) *stale = false;
      if (call.kind == Kind::Open) *opened = kind != Kind::Open || !*stale;
      return *stale && call.kind == kind ? plat::SystemFault{ESTALE, false} : plat::SystemFault{};
    });
  }

  void expect_table_as_modelled() {
    plat::set_system_fault_seam(nullptr);
    std::vector<std::string> want;
    for (const auto& [code, r] : model) want.push_back(r);
    EXPECT_EQ(select(TABLE, 1, "CODE", ""), want);
    std::vector<std::string> by_group = select(TABLE, 2, "GROUP", "");
    std::sort(by_group.begin(), by_group.end());
    EXPECT_EQ(by_group, want);
    EXPECT_TRUE(env.boxes.empty());
  }
};


// A work of a desktop whose client looked the index up shortly before another desktop's repair:
// the open of the name, or its lock, answers "not there" once, then gives the new index.
TEST_F(ReplacedIndex, AWorkWhoseOpenTakesTheOldNameWorksOnTheNewIndex) {
  struct Case {
    const char* name;
    Kind kind;                       // the open of the name, or its lock
    std::vector<std::string> batch;  // written before the repair: its own open is not the one here
    float (*apply)(const std::string&);
    std::function<void(std::map<int, std::string>&)> effect;
  };
  const Case cases[] = {
      {"an insertion", Kind::Open, {rec(100, "CC")}, QDB_INSERT_RECORDS, [](auto& m) { m[100] = rec(100, "CC"); }},
      {"an update", Kind::Lock, {rec(3, "CC", 'u')}, QDB_UPDATE_RECORDS, [](auto& m) { m[3] = rec(3, "CC", 'u'); }},
      {"a deletion", Kind::Open, {rec(4, "BB"), rec(5, "AA")}, QDB_DELETE_RECORDS,
       [](auto& m) { m.erase(4), m.erase(5); }},
      {"a selection", Kind::Lock, {}, nullptr, [](auto&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.apply) {
      ASSERT_NO_FATAL_FAILURE(write_batch(TABLE, c.batch));
    }
    ASSERT_NO_FATAL_FAILURE(repaired_by_another_desktop());
    stale_name(c.kind, ENOENT, 1);
    if (c.apply) {
      EXPECT_EQ(c.apply(TABLE), -1);
    } else {
      EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), -1);
      EXPECT_EQ(read_transaction(TABLE).size(), model.size());
    }
    c.effect(model);
    expect_table_as_modelled();
  }
}

// A batch whose open took the index before another desktop's repair and waited for the data file
// meanwhile: once it holds the table it takes the new index by name, which answers "not there"
// once. The batch deletes from the new index, never from the old one.
TEST_F(ReplacedIndex, ABatchThatHeldTheOldIndexTakesTheNewOneThroughTheOldName) {
  ASSERT_NO_FATAL_FAILURE(write_batch(TABLE, {rec(7, "AA"), rec(8, "BB")}));
  testing::set_open_hook([] {
    testing::set_open_hook(nullptr);
    repaired_by_another_desktop();
    stale_name(Kind::Open, ENOENT, 1);
  });
  EXPECT_EQ(QDB_DELETE_RECORDS(TABLE), -1);
  model.erase(7);
  model.erase(8);
  expect_table_as_modelled();
}

// A writer was killed after another desktop's repair, and this desktop, whose client still has
// the name from before that repair, repairs again: its open of the index meets the stale name
// (ESTALE at the lock, twice) and goes on with the repair instead of telling it failed.
TEST_F(ReplacedIndex, ARepairWhoseOpenOfTheIndexMeetsTheOldNameRepairs) {
  ASSERT_NO_FATAL_FAILURE(repaired_by_another_desktop());
  leave_flag_set(TABLE);
  stale_name(Kind::Lock, ESTALE, 2);
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), -1);
  EXPECT_EQ(read_transaction(TABLE).size(), model.size());
  expect_table_as_modelled();
}

// The repair's own open of the index, on a file server: where this client's open answers "not
// there" while the server has the name (a client that kept it from before another desktop's
// repair), it is opened again and the repair goes on; where the server has no such name the index
// is missing at once, after one look at it, with nothing waited for; and where the server has the
// name but the opens keep answering "not there", the wait ends with the clock's three seconds,
// the index then missing. (Taken for a missing index at its first "not there", the table stayed
// unrepaired and every work on it failed with no word; waited for without asking the server, a
// table really without its index cost three seconds at each open.)
TEST_F(ReplacedIndex, TheRepairsOpenOfTheIndexAsksTheServerAndWaitsOnlyForAnIndexItHas) {
  const struct {
    const char* name;
    int not_there;       // the opens of the index that answer "not there" (-1: all)
    bool gone;           // the server has no such name either
    bool repaired;
    int64_t least_ticks, most_ticks;  // the clock's ticks the selection took
  } cases[] = {
      {"not there twice, the server has it", 2, false, true, 0, 2},
      {"gone from the server", -1, true, false, 0, 0},
      // The repair's wait, then the open's.
      {"not there for good, the server has it", -1, false, false, 2 * plat::STALE_NAME_TICKS,
       2 * plat::STALE_NAME_TICKS + 4},
  };
  const std::string index = plat::os_path(DATA_PATH + ".IDX");
  const std::string kept = index + ".KEPT";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    leave_flag_set(TABLE);
    if (c.gone) {
      ASSERT_EQ(std::rename(index.c_str(), kept.c_str()), 0);
    }
    int left = c.not_there, looks = 0;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool is_index = call.path.size() > 4 && call.path.substr(call.path.size() - 4) == ".IDX";
      if (is_index && call.kind == Kind::Look) ++looks;
      if (!is_index || call.kind != Kind::Open || left == 0) return plat::SystemFault{};
      if (left > 0) --left;
      return plat::SystemFault{ENOENT, false};
    });
    const int64_t from = env.ticks();
    const float selected = QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF'));
    const int64_t took = env.ticks() - from;
    plat::set_system_fault_seam(nullptr);
    EXPECT_GE(took, c.least_ticks);
    EXPECT_LE(took, c.most_ticks);
    EXPECT_GT(looks, 0) << "the server was not asked";
    EXPECT_TRUE(env.boxes.empty());
    if (c.repaired) {
      EXPECT_EQ(selected, -1);
      EXPECT_EQ(read_transaction(TABLE).size(), model.size());
      expect_table_as_modelled();
      continue;
    }
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);
    if (c.gone) {
      ASSERT_EQ(std::rename(kept.c_str(), index.c_str()), 0);
    }
    // The index there again: the next open repairs.
    EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), -1);
    expect_table_as_modelled();
  }
}

// A name that still gives an index the file server no longer has once the open's wait is over (a
// client that keeps it past three seconds) is the index's failure: told with the file, in words
// that say what happened, and the number the file layer gives it (plat::ERR_STALE_NAME), never a
// refused access, which reads as another desktop's hold.
TEST_F(ReplacedIndex, AnIndexNameThatStaysStalePastTheWaitIsToldAsSuch) {
  // Each look at the open index whether it has lost its name answers that the server no longer
  // knows it: the second look in a row at the index after its lock or a read (the first asks what
  // the name gives), not the two of a look at the name as the server has it, after a close.
  std::vector<Kind> last;
  plat::set_system_fault_seam([&](const plat::SystemCall& call) {
    const bool is_index = call.path.size() > 4 && call.path.substr(call.path.size() - 4) == ".IDX";
    if (!is_index) return plat::SystemFault{};
    const bool removed_look = call.kind == Kind::Look && last.size() >= 2 && last.back() == Kind::Look &&
                              (last[last.size() - 2] == Kind::Lock || last[last.size() - 2] == Kind::Read);
    last.push_back(call.kind);
    return removed_look ? plat::SystemFault{ESTALE, false} : plat::SystemFault{};
  });
  const int64_t from = env.ticks();
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
  EXPECT_GE(env.ticks() - from, plat::STALE_NAME_TICKS);
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), plat::ERR_STALE_NAME);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(plat::to_utf8(env.boxes[0].text),
            "ファイルサーバーがこのファイルを古い名前のまま示し続けたため、開けませんでした\r"
            ".\\DataBase\\H.IDX\rエラー番号: 1101");
  env.boxes.clear();
  expect_table_as_modelled();
}

// An index that is really gone stays missing after the looks: the open's answer for a missing
// file, which the caller tells (the library has no box for it).
TEST_F(ReplacedIndex, AnIndexReallyGoneIsStillMissing) {
  stale_name(Kind::Open, ENOENT, -1);
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
  EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);
  EXPECT_TRUE(env.boxes.empty());
}

// A desktop whose client kept the names of the table's files, or of the catalogue, from before
// another desktop put new ones in their place: the open of such a name, or its lock, answers
// "stale" until the name is looked up. The desktop's next work opens the file the server has, at
// once, and is done, told nothing. (Taken for another desktop's hold, it was waited out for five
// seconds and ended the program with error 75.)
TEST_F(ReplacedIndex, AFileWhoseKeptNameIsStaleIsLookedUpAndOpened) {
  struct Case {
    const char* file;
    Kind kind;
  };
  const Case cases[] = {{".IDX", Kind::Lock}, {".IDX", Kind::Open}, {".DAT", Kind::Lock}, {".QDB", Kind::Lock}};
  int code = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.kind == Kind::Lock ? " at the lock" : " at the open"));
    const int64_t from = env.ticks();
    stale_until_looked(c.file, c.kind);
    if (std::string(c.file) == ".QDB") ASSERT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), -1);
    const std::string r = rec(++code, "CC");
    EXPECT_EQ(insert(TABLE, {r}), -1);
    model[code] = r;
    EXPECT_EQ(env.ticks(), from) << "waited as for another desktop's hold";
    expect_table_as_modelled();
  }
}

// An index that is not there is missing for the open at once: on the machine's own disk the open
// asks the disk itself, and nothing is looked at or waited for; on a file server one look at the
// name as the server has it says it is gone, and nothing is waited for either. (Waiting 300 looks
// on every open, the rest of a session on a table without its index took many seconds.)
class MissingIndex : public CodeGroupTest {
 protected:
  // The calls about the index of a selection of the table whose index was removed, and the
  // clock's ticks it took.
  struct Calls {
    int opens = 0, looks = 0;
    int64_t ticks = 0;
  };
  Calls select_without_index() {
    Calls calls;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool index = call.path.size() > 4 && call.path.substr(call.path.size() - 4) == ".IDX";
      if (index && call.kind == Kind::Open) ++calls.opens;
      if (index && call.kind == Kind::Look) ++calls.looks;
      return plat::SystemFault{};
    });
    const int64_t from = env.ticks();
    EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
    calls.ticks = env.ticks() - from;
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);
    EXPECT_TRUE(env.boxes.empty());
    return calls;
  }
  void TearDown() override {
    plat::set_system_fault_seam(nullptr);
    CodeGroupTest::TearDown();
  }
};

TEST_F(MissingIndex, OnTheMachinesOwnDiskItIsMissingAtItsOpen) {
  start(false);
  ASSERT_EQ(insert(TABLE, {rec(1, "AA")}), -1);
  ASSERT_EQ(plat::delete_file(DATA_PATH + ".IDX"), 0);
  const Calls calls = select_without_index();
  EXPECT_EQ(calls.looks, 0) << "looked at the name of an index the disk said was not there";
  EXPECT_EQ(calls.ticks, 0);
}

TEST_F(MissingIndex, OnAFileServerOneLookAtTheNameTellsItGone) {
  start(true);
  ASSERT_EQ(insert(TABLE, {rec(1, "AA")}), -1);
  ASSERT_EQ(plat::delete_file(DATA_PATH + ".IDX"), 0);
  const Calls calls = select_without_index();
  EXPECT_GT(calls.looks, 0);
  EXPECT_EQ(calls.ticks, 0) << "waited for an index the server does not have";
}

// The server has the index, but this client's opens of it keep answering "not there": they are
// tried again for three seconds of the clock, however long each takes (here 50 ms, as on a busy
// machine), not for a number of tries; then the index is missing for the open.
TEST_F(MissingIndex, OnAFileServerTheWaitForAnIndexItHasIsBoundedByTheClock) {
  start(true);
  ASSERT_EQ(insert(TABLE, {rec(1, "AA")}), -1);
  int opens = 0;
  plat::set_system_fault_seam([&](const plat::SystemCall& call) {
    const bool index = call.path.size() > 4 && call.path.substr(call.path.size() - 4) == ".IDX";
    if (!index || call.kind != Kind::Open) return plat::SystemFault{};
    ++opens;
    env.sleep10(5);
    return plat::SystemFault{ENOENT, false};
  });
  const int64_t from = env.ticks();
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
  const int64_t took = env.ticks() - from;
  plat::set_system_fault_seam(nullptr);
  EXPECT_GE(took, plat::STALE_NAME_TICKS);
  EXPECT_LT(took, plat::STALE_NAME_TICKS + 20) << opens << " opens";
  EXPECT_TRUE(env.boxes.empty());
}

}  // namespace
}  // namespace vmrdb::test
