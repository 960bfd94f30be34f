// Long walks split into parts that ctest runs as separate tests.
//
// A walk takes a fault, a kill or a hold to each point of a piece of code in turn (its calls,
// writes or file operations, numbered from 1 in the order the code makes them, until the first
// number the code no longer reaches), or runs a fixed count of trials. Walked whole in one test
// it needs more processor time than a busy machine gives a test within its time limit, so a walk
// is a parametrised test over parts:
//   - part k walks the points [first, last]; the next part begins at last + 1;
//   - the last part has no last point: it walks on until the walk ends, so no point is ever left
//     out when the code grows to make more calls;
//   - a part whose first point lies past the end of the walk (the code makes fewer calls than
//     its bounds were set for) says so and is skipped: nothing is lost, its bounds want moving;
//   - each point is walked with the checks it had in the whole walk; a check over the whole walk
//     (that the fault came at all) is made by the first part, which holds the walk's first point.
// A part's loop tells a PartWalk each point it walked and the point where the walk ended, and
// the PartWalk holds the part to the rules above when the test leaves it: a part that walked
// none of its points fails (the first part: the fault never came), unless it is the skip of a
// part past the end; the last part fails unless its walk reached its end. So bounds set wrong,
// or a loop that stops early, are never a silent gap. Each part prints the points it walked.
// Bounds are set so that the parts need about the same processor time, a second or so each on an
// idle machine of today (scripts/tests-under-load.sh --processor-time measures it). What a part
// waits on beside other work is kept small instead of cut by: a test process's durable flushes
// stop short of the disk (platform/testing/testsupport.cpp), and they were what the walks that
// run the program to its end at every point waited on, a few hundred of them per second of
// processor, with their folders on a disk that a writer of large files synced
// (scripts/tests-under-load.sh --disk-waits counts a test's syncs, forks and file restores and
// the time spent in them). The sanitizer build walks the same parts, three to ten times slower:
// cut four times finer there, every part paid the start of its binary and its fixture again and
// the build's tests took twice as long, so that build has a longer time limit instead
// (CMakeLists.txt).
//
// In a test:
//
//   class EachCall : public ::testing::TestWithParam<testsupport::Part> {};
//   TEST_P(EachCall, ...) {
//     testsupport::PartWalk walk(GetParam());
//     for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
//       if (!reached(at)) {
//         walk.ended(at);
//         break;
//       }
//       walk.walked(at);
//       ... the checks at the point `at`
//     }
//   }
//   INSTANTIATE_TEST_SUITE_P(Faults, EachCall, ::testing::ValuesIn(testsupport::parts("Calls", {1, 60, 120})),
//                            testsupport::PartName());
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// The points [first, last] of a walk; last 0: on to the end of the walk. `points` names what a
// point is ("Calls", "Operations", "Trials"), for the test's name. `ends_walk`: the walk's last
// part (a part alone is the whole walk), whose walk must reach its end within it, whatever its
// bound says.
struct Part {
  const char* points = "Points";
  int64_t first = 1;
  int64_t last = 0;
  bool ends_walk = true;
  bool holds(int64_t point) const { return point >= first && (last == 0 || point <= last); }
  bool is_last() const { return last == 0; }
};

// The parts of a walk that begin at `firsts` (1 first, rising): [firsts[0], firsts[1] - 1], ...,
// [firsts.back(), the end].
inline std::vector<Part> parts(const char* points, const std::vector<int64_t>& firsts) {
  std::vector<Part> out;
  for (size_t i = 0; i < firsts.size(); ++i)
    out.push_back(i + 1 < firsts.size() ? Part{points, firsts[i], firsts[i + 1] - 1, false} : Part{points, firsts[i]});
  return out;
}

// The parts of a walk of `today` points (as many as it had when its parts were set), about
// `per_part` points each: the last walks on past `today` to wherever the walk ends.
inline std::vector<Part> even_parts(const char* points, int64_t today, int64_t per_part) {
  const int64_t count = std::max<int64_t>(1, (today + per_part - 1) / per_part);
  const int64_t each = (today + count - 1) / count;
  std::vector<int64_t> firsts;
  for (int64_t k = 0; k < count; ++k) firsts.push_back(1 + k * each);
  return parts(points, firsts);
}

// The part as a test's name shows it: "Calls1To59", "Calls120On".
inline std::string part_name(const Part& p) {
  return std::string(p.points) + std::to_string(p.first) + (p.is_last() ? "On" : "To" + std::to_string(p.last));
}
inline void PrintTo(const Part& p, std::ostream* os) { *os << part_name(p); }

// The name generator of INSTANTIATE_TEST_SUITE_P over parts alone.
struct PartName {
  std::string operator()(const ::testing::TestParamInfo<Part>& i) const { return part_name(i.param); }
};

// One part's walk under way (see the top of this file). Declared before the part's loop, it is
// checked when the test leaves it; a test that failed already is not checked again, as its walk
// stops at the failure.
class PartWalk {
 public:
  explicit PartWalk(const Part& walked_part) : part(walked_part) {}
  PartWalk(const PartWalk&) = delete;
  PartWalk& operator=(const PartWalk&) = delete;
  ~PartWalk() {
    std::printf("%s: %lld walked%s\n", part_name(part).c_str(), static_cast<long long>(count),
                end_ == 0 ? "" : (", the walk ends at " + std::to_string(end_)).c_str());
    if (skipped_ || ::testing::Test::HasFailure()) return;
    if (count == 0) {
      ADD_FAILURE() << "the part " << part_name(part) << " walked none of its points"
                    << (part.first == 1 && end_ == 1 ? ": the fault never came" : "");
    }
    if (part.ends_walk && end_ == 0) {
      ADD_FAILURE() << "the last part " << part_name(part) << " stopped before its walk reached its end";
    }
  }

  // The point `point` was reached and walked with its checks.
  void walked(int64_t point) {
    EXPECT_TRUE(part.holds(point)) << "the part " << part_name(part) << " walked " << part.points << " " << point;
    ++count;
  }

  // The walk has ended at `point`: the code no longer reaches it. Where that is the part's own
  // first point (past the first part), the walk ends before the part: it says so and is skipped.
  void ended(int64_t point) {
    end_ = point;
    if (point != part.first || part.first == 1) return;
    skipped_ = true;
    GTEST_SKIP() << "the walk ends before " << part.points << " " << part.first << ", where the part "
                 << part_name(part) << " begins: nothing is left unwalked, but the parts' bounds want moving";
  }

  const Part part;
  int64_t count = 0;  // the points walked

 private:
  int64_t end_ = 0;  // where the walk ended (0: not within this part)
  bool skipped_ = false;
};

}  // namespace testsupport
