/*
 * Owns the one AppState; reset_state overwrites it with a fresh default.
 */
#include "app/appstate.h"

namespace app {

namespace {
AppState g_state;
}  // namespace

AppState& state() { return g_state; }

void reset_state() { g_state = AppState{}; }

}  // namespace app
