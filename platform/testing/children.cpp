// Forked copies of the test process: several writers on one database at once, a running copy
// that holds the program's lock, a program that an end signal must end through its own end; the
// words they say to each other.
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/testing/testsupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace testsupport {

namespace {

ChildEnd end_of(int status) {
  ChildEnd e;
  if (WIFEXITED(status)) {
    e.exited = true;
    e.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  }
  return e;
}

}  // namespace

void kill_this_process() {
  raise(SIGKILL);
  _exit(137);  // not reached: SIGKILL cannot be caught
}

int kill_signal() { return SIGKILL; }

void end_child_programs() {
  const pid_t self = getpid();
  for (const std::string& name : folder_entries("/proc")) {
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/<pid>/stat: "pid (command) state ppid ...", the command possibly holding blanks.
    std::ifstream in("/proc/" + name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == self) kill(static_cast<pid_t>(std::stol(name)), SIGTERM);
  }
}

std::vector<ChildEnd> run_in_children(const std::vector<std::function<int()>>& bodies) {
  std::vector<pid_t> pids;
  for (const auto& body : bodies) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    pids.push_back(pid);
  }
  std::vector<ChildEnd> ends;
  for (pid_t pid : pids) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      ends.push_back(ChildEnd{});
      continue;
    }
    ends.push_back(end_of(status));
  }
  return ends;
}

// The words live in one shared anonymous mapping. A word is said by claiming the next slot,
// writing it there and marking the slot ready, then moving `said` on and waking every waiter on
// it: a waiter takes `said` before it looks, and sleeps only while `said` still has that value,
// so no word said between its look and its sleep is missed. Nothing is ever locked, so a copy
// killed anywhere holds nobody up.
struct Words::Shared {
  static constexpr int SLOTS = 256, LENGTH = 60;
  uint32_t said = 0;
  uint32_t claimed = 0;
  struct Slot {
    uint32_t ready = 0;
    char word[LENGTH] = {};
  } slots[SLOTS];
};

Words::Words() {
  void* at = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) {
    std::perror("testsupport::Words: mmap");
    std::abort();
  }
  shared_ = new (at) Shared();
}

Words::~Words() { munmap(shared_, sizeof(Shared)); }

void Words::say(std::string_view word) const {
  if (word.size() >= Shared::LENGTH) {
    std::fprintf(stderr, "testsupport::Words: the word %.*s is too long\n", static_cast<int>(word.size()), word.data());
    std::abort();
  }
  if (heard(word)) return;
  const uint32_t slot = std::atomic_ref(shared_->claimed).fetch_add(1);
  if (slot >= static_cast<uint32_t>(Shared::SLOTS)) {
    std::fprintf(stderr, "testsupport::Words: more than %d words\n", Shared::SLOTS);
    std::abort();
  }
  Shared::Slot& s = shared_->slots[slot];
  std::memcpy(s.word, word.data(), word.size());
  std::atomic_ref(s.ready).store(1, std::memory_order_release);
  std::atomic_ref(shared_->said).fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, &shared_->said, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool Words::heard(std::string_view word) const {
  const uint32_t claimed = std::atomic_ref(shared_->claimed).load(std::memory_order_acquire);
  for (uint32_t i = 0; i < claimed && i < static_cast<uint32_t>(Shared::SLOTS); ++i) {
    Shared::Slot& s = shared_->slots[i];
    if (std::atomic_ref(s.ready).load(std::memory_order_acquire) == 0) continue;
    if (std::string_view(s.word) == word) return true;
  }
  return false;
}

bool Words::wait(const std::function<bool()>& done, int limit_ms) const {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point given_up = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    const uint32_t said = std::atomic_ref(shared_->said).load(std::memory_order_acquire);
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(given_up - Clock::now()).count();
    if (left <= 0) return done();
    const timespec wait_for{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    // Woken by a word, or at once where one came since `said` was taken; EINTR looks again.
    syscall(SYS_futex, &shared_->said, FUTEX_WAIT, said, &wait_for, nullptr, 0);
  }
}

bool Words::wait_any(const std::vector<std::string>& words, int limit_ms) const {
  return wait(
      [&] {
        for (const std::string& w : words)
          if (heard(w)) return true;
        return false;
      },
      limit_ms);
}

bool Words::wait_all(const std::vector<std::string>& words, int limit_ms) const {
  return wait(
      [&] {
        for (const std::string& w : words)
          if (!heard(w)) return false;
        return true;
      },
      limit_ms);
}

WaitingChild::WaitingChild(const std::function<bool()>& setup) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const char answer = setup() ? 'y' : 'n';
    if (write(fds[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(fds[1]);
  char answer = 0;
  if (pid_ > 0 && read(fds[0], &answer, 1) == 1) ready_ = answer == 'y';
  close(fds[0]);
}

WaitingChild::~WaitingChild() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace testsupport
