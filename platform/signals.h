// The signals with which the desktop and the user ask a program to end: SIGTERM (a logout or a
// shutdown), SIGHUP (the session or the terminal went away) and SIGINT (the terminal's Ctrl+C).
//
// Once they are caught, such a signal no longer ends the process where it stands. Its handler
// only notes it (a flag, and a byte in a pipe that wakes the desktop's waits); the program ends
// at its next wait for the user, through its own end and the clean-up of that end. Nothing is
// cleaned up inside the handler, and a database batch under way runs to its end first: the
// waits that see the request are those for the user, never those inside a batch.
#pragma once

namespace plat {

// Catches SIGTERM, SIGHUP and SIGINT from now on (system calls they interrupt are restarted).
// Programs started later get the system's default actions back.
void catch_end_signals();

// The first such signal that arrived since they were caught, 0 while none has.
int end_signal();
inline bool end_requested() { return end_signal() != 0; }

// The reading end of the pipe the handler writes to: readable once a signal arrived (the
// desktop watches it). Made at the first call; -1 when the system gave no pipe.
int end_signal_fd();
// Empties that pipe, so that a watcher is woken once per signal. The request stays noted.
void drain_end_signal_fd();

namespace testing {
// The system's default actions again, and no request noted: what a test process that ran a
// program under the scripted platform goes on with.
void release_end_signals();
}  // namespace testing

}  // namespace plat
