#include "vmrgui/input/state.h"

#include <cmath>

namespace vmrgui {

namespace {
State g_state;
}

State& state() { return g_state; }

void reset_state() { g_state = State{}; }

int round_away(double v) { return static_cast<int>(std::round(v)); }

int round_even(double v) {
  double f = std::floor(v);
  double d = v - f;
  if (d > 0.5) return static_cast<int>(f) + 1;
  if (d < 0.5) return static_cast<int>(f);
  long long i = static_cast<long long>(f);
  return static_cast<int>(i % 2 == 0 ? i : i + 1);
}

}  // namespace vmrgui
