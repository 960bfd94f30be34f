// Power cuts (vmrdb/powercut.h), a sample drawn with a fixed seed so that the test command stays
// within reason (bench/powercut_bench runs every crash point): on tables shaped like each of the
// application's, scrambled and plain, the disk states whole writes, sector pieces and torn
// writes make, and those of a power cut inside a repair, each opened and compared with the model
// and checked. No finished record is lost or changed, each record of the batch under way is
// whole or absent (a record rewritten in place may come back torn: E1, counted apart), nothing
// is listed that no batch wrote, every key lists the same records, and the files pass the
// structural check.
#include <gtest/gtest.h>

#include "vmrdb/powercut.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

using namespace powercut;

std::string report(const Totals& t) {
  std::string out = t.summary();
  for (const std::string& e : t.examples) out += "\n  " + e;
  return out;
}

class PowerCut : public QdbTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);
  }
  const Shape& shape() const { return shapes()[static_cast<size_t>(std::get<0>(GetParam()))]; }
  bool scrambled() const { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(ApplicationTables, PowerCut,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(shapes().size())), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return shapes()[static_cast<size_t>(std::get<0>(info.param))].name +
                                  (std::get<1>(info.param) ? "_scrambled" : "_plain");
                         });

TEST_P(PowerCut, EveryKindOfStateAtASampleOfCrashPoints) {
  const Recording rec = record_workload(shape(), scrambled());
  ASSERT_EQ(rec.ops.size(), 36u);
  uint32_t seed = 20261215;
  for (const Kind kind : KINDS) {
    SCOPED_TRACE(kind_name(kind));
    const Totals t = explore(rec, kind, 16, 2, seed++);
    EXPECT_GT(t.states, 20);
    EXPECT_EQ(t.violations(), 0) << report(t);
  }
}

TEST_P(PowerCut, InsideARepair) {
  const Totals t = explore_repair(shape(), scrambled(), 2, 20261215);
  EXPECT_GT(t.states, 20);
  EXPECT_EQ(t.violations(), 0) << report(t);
}

// An insertion inside the key range rewrites a node that holds records of earlier batches, its
// entries shifted one slot on. Whatever part of that rewrite reaches the disk (only its first
// sectors, only its last ones; one node, or the nodes of every key at once), the records of the
// earlier batch stay, each listed under every key.
TEST_P(PowerCut, ARewriteTornAtASectorKeepsTheRecordsOfEarlierBatches) {
  // The first batch fills the root of every key with twelve records; the second puts one in
  // front of them under every key.
  const Shape& s = shape();
  Op first{Op::Insert, {}}, second{Op::Insert, {}};
  for (int i = 0; i < 12; ++i) first.records.push_back(record(s, 780 + 10 * i, 10 + i, 10 + i, "earlier" + std::to_string(i)));
  second.records.push_back(record(s, 779, 0, 0, "in front"));
  const Recording rec = record_batches(s, scrambled(), {first, second});
  Totals t;
  for (size_t cut = rec.start[1] + 1; cut <= rec.start[2]; ++cut) {
    const Pending p = pending_at(rec, cut);
    std::vector<size_t> nodes;  // the pending writes of the index
    for (size_t w = 0; w < p.writes.size(); ++w)
      if (rec.events[p.writes[w]].file == File::Index && rec.events[p.writes[w]].kind == plat::FileEvent::Kind::Write)
        nodes.push_back(w);
    // Each write of the index alone, and all of them at once, torn at each sector boundary:
    // its sectors before the boundary kept and not the others, or the others and not those.
    for (size_t alone = 0; alone <= nodes.size(); ++alone) {
      for (const bool first_part : {true, false}) {
        for (size_t at = 1; at < 3; ++at) {
          Choice c;
          for (size_t w = 0; w < p.writes.size(); ++w) {
            const size_t n = pieces_of(rec.events[p.writes[w]]).size();
            const bool torn = std::find(nodes.begin(), nodes.end(), w) != nodes.end() &&
                              (alone == nodes.size() || nodes[alone] == w);
            std::vector<bool> keep(n, true);
            for (size_t i = 0; torn && i < n; ++i) keep[i] = first_part == (i < std::min(at, n - 1));
            c.pieces.push_back(keep);
          }
          c.renames.assign(p.renames.size(), true);
          t.add(check(s, build(rec, p, c), rec.before[1], &rec.ops[1]), "event " + std::to_string(cut));
        }
      }
    }
  }
  t.distinct = t.states;
  EXPECT_GT(t.states, 10);
  EXPECT_EQ(t.violations(), 0) << report(t);
}

// The explorer sees what it is there to see: a finished record zeroed, a record in the data file
// that no batch wrote (on the table of three keys).
class PowerCutCheck : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    env.set_idle_limit(INT64_C(1) << 40);
  }
  const Shape& shape() const { return *shape_named("SYAINMASTER"); }
  bool scrambled() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, PowerCutCheck, ::testing::Bool(), ::testing::PrintToStringParamName());

TEST_P(PowerCutCheck, FindsWhatGoesWrong) {
  const Recording rec = record_workload(shape(), scrambled());
  const size_t b = rec.ops.size();
  Pending p = pending_at(rec, rec.events.size());
  Choice all;
  for (size_t i : p.writes) all.pieces.emplace_back(pieces_of(rec.events[i]).size(), true);
  all.renames.assign(p.renames.size(), true);
  const Disk whole = build(rec, p, all);
  EXPECT_TRUE(check(shape(), whole, rec.before[b], nullptr).clean());
  const int reclen = shape().reclen;
  struct Case {
    const char* what;
    std::function<void(Disk&)> damage;
  };
  const Case cases[] = {
      {"a finished record zeroed",
       [reclen](Disk& d) {
         std::string& data = d.bytes[File::Data];
         for (size_t at = 0; at + reclen <= data.size(); at += reclen)
           if (data.find_first_not_of('\0', at) < at + reclen) {
             std::fill(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + reclen), '\0');
             return;
           }
       }},
      {"a record no batch wrote", [this](Disk& d) { d.bytes[File::Data] += record(shape(), 3000, 1, 1, "never"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = whole;
    c.damage(d);
    EXPECT_FALSE(check(shape(), d, rec.before[b], nullptr).clean());
  }
}

}  // namespace
}  // namespace vmrdb::test
