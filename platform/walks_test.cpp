// The parts' contract of platform/testing/walks.h, each way of breaking it made on purpose: a
// part's walk is run against a reporter that catches what it reports, as a test using it would
// report it.
#include "platform/testing/walks.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {
namespace {

TEST(Walks, APartFailsWhenItWalkedNothingOrTheLastStoppedBeforeTheEnd) {
  const Part first{"Calls", 1, 40, false};
  const Part middle{"Calls", 41, 80, false};
  const Part last{"Calls", 81};
  struct Case {
    const char* what;
    Part part;
    int64_t from, to;  // the points walked, from..to (none where to < from)
    int64_t end;       // where the walk ended (0: not within the part)
    const char* failure;  // what the failure says ("" none)
    bool skipped;
  } cases[] = {
      {"a middle part walked whole", middle, 41, 80, 0, "", false},
      {"the walk ends in a middle part", middle, 41, 50, 51, "", false},
      {"the last part on to the walk's end", last, 81, 130, 131, "", false},
      {"a whole walk in one part", Part{"Calls"}, 1, 5, 6, "", false},
      {"a part past the walk's end", middle, 0, -1, 41, "", true},
      {"a middle part that walked nothing", middle, 0, -1, 0, "walked none of its points", false},
      {"a first part where the fault never came", first, 0, -1, 1, "the fault never came", false},
      {"the last part stopped at a nominal bound", Part{"Calls", 81, 120, true}, 81, 120, 0,
       "stopped before its walk reached its end", false},
      {"the last part stopped early", last, 81, 90, 0, "stopped before its walk reached its end", false},
      {"a point walked outside the part", middle, 81, 81, 0, "walked Calls 81", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::TestPartResultArray results;
    {
      const ::testing::ScopedFakeTestPartResultReporter catcher(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      PartWalk walk(c.part);
      for (int64_t at = c.from; at <= c.to; ++at) walk.walked(at);
      if (c.end != 0) walk.ended(c.end);
    }
    std::vector<std::string> failures;
    bool skipped = false;
    for (int i = 0; i < results.size(); ++i) {
      const ::testing::TestPartResult& r = results.GetTestPartResult(i);
      if (r.failed()) failures.emplace_back(r.message());
      skipped = skipped || r.skipped();
    }
    EXPECT_EQ(skipped, c.skipped);
    if (*c.failure == '\0') {
      EXPECT_EQ(failures, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
  }
}

// The parts of a walk follow one another from its first point, and only the last, open to the end,
// must reach the walk's end.
TEST(Walks, PartsCoverEveryPointOnceAndOnlyTheLastEndsTheWalk) {
  struct Case {
    std::vector<Part> parts;
    int64_t count;
  } cases[] = {
      {even_parts("Calls", 347, 16), 22}, {even_parts("Calls", 100, 20), 5}, {even_parts("Calls", 36, 40), 1},
      {parts("Calls", {1, 203, 287, 351}), 4}, {parts("Calls", {1}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(part_name(c.parts.front()) + ", " + std::to_string(c.parts.size()) + " parts");
    ASSERT_EQ(static_cast<int64_t>(c.parts.size()), c.count);
    int64_t next = 1;
    for (const Part& p : c.parts) {
      EXPECT_EQ(p.first, next);
      const bool last = &p == &c.parts.back();
      EXPECT_EQ(p.ends_walk, last);
      EXPECT_EQ(p.is_last(), last);
      if (!last) {
        EXPECT_GE(p.last, p.first);
      }
      next = p.last + 1;
    }
  }
}

}  // namespace
}  // namespace testsupport
