// Power cuts (vmrdb/powercut.h), a sample drawn with a fixed seed so that the test command stays
// fast (bench/powercut_bench runs every crash point): on a scrambled and a plain table, the
// disk states whole writes and sector pieces make, and those of a power cut inside a repair,
// each opened and compared with the model and checked. No finished record is lost or changed,
// each record of the batch under way is whole or absent (a record rewritten in place may come
// back torn: E1, counted apart), nothing is listed that no batch wrote, every key lists the same
// records, and the files pass the structural check.
#include <gtest/gtest.h>

#include "vmrdb/powercut.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

using namespace powercut;

class PowerCut : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);
  }
  static std::string report(const Totals& t) {
    std::string out = t.summary();
    for (const std::string& e : t.examples) out += "\n  " + e;
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, PowerCut, ::testing::Values(true, false));

TEST_P(PowerCut, WholeWritesAndSectorPiecesOfASampleOfCrashPoints) {
  const Recording rec = record_workload(GetParam());
  ASSERT_EQ(rec.ops.size(), 36u);
  for (const Kind kind : {Kind::WholeWrites, Kind::SectorPieces}) {
    SCOPED_TRACE(kind == Kind::WholeWrites ? "whole writes" : "sector pieces");
    const Totals t = explore(rec, kind, 40, 3, 20261215);
    EXPECT_GT(t.states, 80);
    EXPECT_EQ(t.violations(), 0) << report(t);
  }
}

TEST_P(PowerCut, InsideARepair) {
  const Totals t = explore_repair(GetParam(), 2, 20261215);
  EXPECT_GT(t.states, 20);
  EXPECT_EQ(t.violations(), 0) << report(t);
}

// The explorer sees what it is there to see: a finished record zeroed, a record in the data file
// that no batch wrote.
TEST_P(PowerCut, TheCheckFindsWhatGoesWrong) {
  const Recording rec = record_workload(GetParam());
  const size_t b = rec.ops.size();
  Pending p = pending_at(rec, rec.events.size());
  Choice all;
  for (size_t i : p.writes) all.pieces.emplace_back(pieces_of(rec.events[i]).size(), true);
  all.renames.assign(p.renames.size(), true);
  const Disk whole = build(rec, p, all);
  EXPECT_TRUE(check(whole, rec.before[b], nullptr).clean());
  struct Case {
    const char* what;
    std::function<void(Disk&)> damage;
  };
  const Case cases[] = {
      {"a finished record zeroed",
       [](Disk& d) {
         std::string& data = d.bytes[File::Data];
         for (size_t at = 0; at + RECLEN <= data.size(); at += RECLEN)
           if (data.find_first_not_of('\0', at) < at + RECLEN) {
             std::fill(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + RECLEN), '\0');
             return;
           }
       }},
      {"a record no batch wrote", [](Disk& d) { d.bytes[File::Data] += record(999, 1, 1, "never"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = whole;
    c.damage(d);
    EXPECT_FALSE(check(d, rec.before[b], nullptr).clean());
  }
}

}  // namespace
}  // namespace vmrdb::test
