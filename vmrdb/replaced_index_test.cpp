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
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>

#include "platform/cp932.h"
#include "platform/testing/testsupport.h"
#include "vmrdb/code_group_table.h"

namespace vmrdb::test {
namespace {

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

using Kind = plat::SystemCall::Kind;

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

// An index that is really gone stays missing after the looks: the open's answer for a missing
// file, which the caller tells (the library has no box for it).
TEST_F(ReplacedIndex, AnIndexReallyGoneIsStillMissing) {
  stale_name(Kind::Open, ENOENT, -1);
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
  EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Failed);
  EXPECT_TRUE(env.boxes.empty());
}

}  // namespace
}  // namespace vmrdb::test
