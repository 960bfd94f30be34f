// The end signals (see signals.h): a handler that notes the signal and writes one byte to a
// pipe, both of which are safe inside a handler; everything else happens on the program's own
// thread when its waits see the request.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void on_end_signal(int sig) {
  const int saved = errno;
  if (g_signal == 0) g_signal = sig;
  // Non-blocking: a pipe that is full already wakes its reader.
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

int end_signal_fd() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  return g_pipe[0];
}

void drain_end_signal_fd() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  while (::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

void catch_end_signals() {
  (void)end_signal_fd();
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : END_SIGNALS) sigaddset(&sa.sa_mask, s);
  // A read or write of a database file that the signal interrupts goes on as if nothing came.
  sa.sa_flags = SA_RESTART;
  for (int s : END_SIGNALS) ::sigaction(s, &sa, nullptr);
}

int end_signal() { return g_signal; }

void testing::release_end_signals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int s : END_SIGNALS) ::sigaction(s, &sa, nullptr);
  g_signal = 0;
  drain_end_signal_fd();
}

}  // namespace plat
