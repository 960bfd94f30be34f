// What every benchmark prints beside its figures: the machine's load, and a median with its
// spread.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The load averages over 1, 5 and 15 minutes, "?" where the system does not tell them.
inline std::string load() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "?";
  char b[64];
  std::snprintf(b, sizeof b, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return b;
}

// Median and spread of one engine's figures.
struct Stat {
  double median = 0, low = 0, high = 0;
};

inline Stat stat_of(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

}  // namespace bench
