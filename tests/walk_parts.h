// What the tests that take a fault to each call in turn share, over a table of walks each cut in
// parts (platform/testing/walks.h): a walk with one of its parts, and the parts of every walk of
// the table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/testing/walks.h"

namespace walk_parts {

// A walk of a test's table and one of its parts. The test shows it with a PrintTo of its own for
// WalkPart<its Walk> (found through the walk's type).
template <class Walk>
struct WalkPart {
  const Walk* walk;
  testsupport::Part part;
};

// Every walk of `walks`, each in parts of about `per_part` of the `calls_today` it walks.
template <class Walk, size_t N>
std::vector<WalkPart<Walk>> parts_of(const Walk (&walks)[N], int64_t per_part) {
  std::vector<WalkPart<Walk>> out;
  for (const Walk& w : walks)
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, per_part))
      out.push_back({&w, part});
  return out;
}

}  // namespace walk_parts
