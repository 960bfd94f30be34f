/*
 * Keeps the library's one state object and passes rounding to checked platform helpers.
 */
#include "vmrgui/input/state.h"

#include "platform/numbers.h"

namespace vmrgui {

namespace {
State g_state;
}

State& state() { return g_state; }

// A fresh State replaces every table, map and flag.
void reset_state() { g_state = State{}; }

int round_away(double v) { return plat::checked_round_half_away(v, "VMRGUI"); }

int round_even(double v) { return plat::checked_round_half_even(v, "VMRGUI"); }

}  // namespace vmrgui
