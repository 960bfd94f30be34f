// Forked copies of the test process: several writers on one database at once, a running copy
// that holds the program's lock, a program that an end signal must end through its own end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/testsupport.h"

#include <fstream>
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
