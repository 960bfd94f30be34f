// The removal of the folders that earlier test runs left (scripts/remove-left-test-folders.sh),
// run on fixture folders in a folder of the test's own: what it takes and what it leaves, run as
// an ordinary user beside another user's folders; and, with real test binaries, that it takes a
// binary's folder exactly when the binary is gone, whatever PID namespace it ran in and whatever it
// left running.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/testing/testsupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string SCRIPT = "/scripts/remove-left-test-folders.sh";

// A process number that no process of this PID namespace has now.
int absent_pid() {
  int max = 32768;
  std::ifstream("/proc/sys/kernel/pid_max") >> max;
  for (int pid = max - 1; pid > 300; --pid)
    if (!testsupport::path_exists("/proc/" + std::to_string(pid))) return pid;
  return -1;
}

bool file_with(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A folder as a test binary leaves it: named after `pid`, its subfolders, with the lock file or
// (as binaries before the lock left them) without.
std::string left_folder(const std::string& place, int pid, const std::string& tail, bool with_lock) {
  const std::string folder = place + "/varnel-test-" + std::to_string(pid) + "-" + tail;
  for (const char* sub : {"", "/tmp", "/work", "/home", "/runtime"}) testsupport::make_folders(folder + sub);
  if (with_lock) file_with(folder + "/lock", "");
  file_with(folder + "/work/data", "what a test wrote");
  return folder;
}

// Gives the whole tree to the user.
void give(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path << ": " << std::strerror(errno);
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& e : fs::recursive_directory_iterator(path))
    ASSERT_EQ(lchown(e.path().c_str(), uid, gid), 0) << e.path() << ": " << std::strerror(errno);
}

void make_days_old(const std::string& path, int days) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
}

// A lock taken on the file as a live binary holds it, for the life of the object.
struct HeldLock {
  explicit HeldLock(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd >= 0) close(fd);
  }
  int fd;
  bool held = false;
};

// Runs the removal on `place`, as the user `as` (a name) when given.
testsupport::ChildRun run_removal(const std::string& script, const std::string& place,
                                  const std::optional<std::string>& as = std::nullopt) {
  if (!as) return testsupport::run_program("bash", {script, place}, {});
  const passwd* pw = getpwnam(as->c_str());
  return testsupport::run_program("setpriv",
                                  {"--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                                   "--clear-groups", "--", "bash", script, place},
                                  {});
}

// Whether every folder above `path` lets other users through.
bool others_reach(const std::string& path) {
  for (fs::path p = fs::path(path).parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st{};
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.root_path()) break;
  }
  return true;
}

// The folder of the ordinary user's run, which that user must reach: in this test's own folder
// when every folder above it lets others through (the test's folder opened to them), else (a test
// root closed to other users, as a private folder of the caller is) a new one in /tmp, removed
// when the test ends.
struct UsersFolder {
  UsersFolder() {
    if (others_reach(testsupport::fresh_dir())) {
      if (chmod(testsupport::fresh_dir().c_str(), 0711) == 0) path = testsupport::new_folder("removal");
      return;
    }
    std::string pattern = "/tmp/varnel-leftfolders-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0711) != 0) return;
    path = own = pattern;
  }
  ~UsersFolder() {
    std::error_code ignored;
    if (!own.empty()) fs::remove_all(own, ignored);
  }
  std::string path, own;
};

// One user's run of the removal among folders of every kind: what it takes and what it leaves
// and says. The machine's tests run as root, so the run is an ordinary user's ("nobody"), beside
// root's folders; it needs root to make them.
TEST(LeftFolders, AnOrdinaryUsersRunTakesOnlyItsOwnDeadFoldersAndEndsWellWhateverItLeaves) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's folders and running the removal as an ordinary user needs root";
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the removal as";
  if (!testsupport::program_found("setpriv") || !testsupport::program_found("flock"))
    GTEST_SKIP() << "setpriv or flock (util-linux) is missing";
  const uid_t user = pw->pw_uid;
  const gid_t group = pw->pw_gid;
  // The user reaches a folder of its own, and a copy of the script in it.
  const UsersFolder users;
  ASSERT_FALSE(users.path.empty()) << "no folder that the user reaches: " << std::strerror(errno);
  const std::string base = users.path, place = base + "/place", script = base + "/remove.sh";
  testsupport::make_folders(place);
  fs::copy_file(testsupport::source_dir() + SCRIPT, script);
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  give(base, user, group);
  const int dead = absent_pid(), live = static_cast<int>(getpid());
  ASSERT_GT(dead, 0);

  enum Inside { PLAIN, TWO_MB, READ_ONLY_FOLDER, UNREADABLE_FOLDER, ROOTS_FOLDER, CLOSED_ITSELF };
  enum Lock { FREE, HELD, NO_LOCK };
  struct Case {
    const char* what;
    const char* tail;
    bool users;  // else root's
    Lock lock;
    int pid;
    int days_old;
    Inside inside;
    bool removed;
  } cases[] = {
      {"a dead run's folder", "aaaaaa", true, FREE, dead, 0, TWO_MB, true},
      {"one holding a read-only folder", "bbbbbb", true, FREE, dead, 0, READ_ONLY_FOLDER, true},
      {"one that cannot be read itself", "cccccc", true, FREE, dead, 0, CLOSED_ITSELF, true},
      {"one holding a folder that cannot be read, of 1 MB", "cccddd", true, FREE, dead, 0, UNREADABLE_FOLDER, true},
      {"a day-old one without the lock, its pid gone", "dddddd", true, NO_LOCK, dead, 2, PLAIN, true},
      {"a live run's folder (its pid gone: another namespace's)", "eeeeee", true, HELD, dead, 2, PLAIN, false},
      {"another user's dead folder", "ffffff", false, FREE, dead, 0, TWO_MB, false},
      {"one holding a folder of another user", "gggggg", true, FREE, dead, 0, ROOTS_FOLDER, false},
      {"a new one without the lock, its pid gone", "hhhhhh", true, NO_LOCK, dead, 0, PLAIN, false},
      {"a day-old one without the lock, its pid a process", "iiiiii", true, NO_LOCK, live, 2, PLAIN, false},
      {"a day-old one without the lock holding a folder of another user", "jjjjjj", true, NO_LOCK, dead, 2, ROOTS_FOLDER,
       false},
  };
  std::vector<std::unique_ptr<HeldLock>> held;
  std::vector<std::string> folders;
  for (const Case& c : cases) {
    const std::string folder = left_folder(place, c.pid, c.tail, c.lock != NO_LOCK);
    folders.push_back(folder);
    if (c.inside == TWO_MB) file_with(folder + "/work/big", std::string(2 << 20, 'x'));
    if (c.inside == READ_ONLY_FOLDER || c.inside == UNREADABLE_FOLDER || c.inside == ROOTS_FOLDER) {
      testsupport::make_folders(folder + "/work/kept");
      file_with(folder + "/work/kept/file", c.inside == UNREADABLE_FOLDER ? std::string(1 << 20, 'x') : "x");
    }
    if (c.users) {
      give(folder, user, group);
    } else {
      ASSERT_EQ(chmod(folder.c_str(), 0700), 0);  // as mkdtemp makes it
    }
    if (c.inside == READ_ONLY_FOLDER || c.inside == UNREADABLE_FOLDER) {
      ASSERT_EQ(chmod((folder + "/work/kept").c_str(), c.inside == READ_ONLY_FOLDER ? 0500 : 0), 0);
    }
    if (c.inside == ROOTS_FOLDER) give(folder + "/work/kept", 0, 0);
    if (c.lock == HELD) {
      held.push_back(std::make_unique<HeldLock>(folder + "/lock"));
      ASSERT_TRUE(held.back()->held);
    }
    if (c.days_old > 0) make_days_old(folder, c.days_old);
    if (c.inside == CLOSED_ITSELF) {
      ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    }
  }

  const std::string left = "1 folder of other users (root), which only they can remove, 2 folders that could not be "
                           "removed even when made writable (the first: " +
                           folders[7] + ": " + std::strerror(EACCES) +
                           "), 1 folder of test binaries older than the lock, until a day old, as nothing shows "
                           "whether they are in use\n";
  const struct {
    const char* what;
    std::string said;
  } runs[] = {
      {"the first run",
       "tests: removed 5 folders that earlier test runs left in " + place + " (3 MB); left there " + left},
      {"the next run", "tests: left in " + place + " " + left},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    const testsupport::ChildRun removal = run_removal(script, place, "nobody");
    EXPECT_EQ(removal.code, 0) << removal.output;
    EXPECT_EQ(removal.output, run.said);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].what);
      EXPECT_EQ(testsupport::path_exists(folders[i]), !cases[i].removed);
      if (!cases[i].removed && (cases[i].inside == PLAIN || cases[i].inside == TWO_MB)) {
        EXPECT_TRUE(testsupport::path_exists(folders[i] + "/work/data"));
      }
    }
  }
}

// A binary that ends while the removal looks at its folder, between the look at its lock and the
// lock taken: the folder goes whole (the binary ended and removed it), or only its lock has gone
// yet (the binary, alive still, removes the rest). Neither is a folder left, stuck or the
// removal's own, and no lock is made again in it. The moment comes from a `flock` found first on
// PATH, which does what the binary does there, once, and then runs the real one.
TEST(LeftFolders, AFolderThatGoesWhileTheRemovalLooksIsNeitherLeftNorMadeAgain) {
  if (!testsupport::program_found("flock")) GTEST_SKIP() << "flock (util-linux) is missing";
  const struct {
    const char* what;
    const char* goes;   // what the binary removes at that moment
    bool binary_lives;  // and holds its lock meanwhile
  } cases[] = {
      {"the binary ended and removed its folder", "rm -rf -- \"$VANISHING\"", false},
      {"the binary removes its folder and its lock has gone", "rm -f -- \"$VANISHING/lock\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string place = testsupport::new_folder("place"), shims = testsupport::new_folder("shims");
    const int dead = absent_pid();
    // Taken first (the names sort so), and a dead one beside it, taken as ever.
    const std::string going = left_folder(place, dead, "aaaaaa", true);
    const std::string beside = left_folder(place, dead, "zzzzzz", true);
    std::optional<HeldLock> binary;
    if (c.binary_lives) ASSERT_TRUE(binary.emplace(going + "/lock").held);
    const std::string once = shims + "/done";
    ASSERT_TRUE(file_with(shims + "/flock", std::string("#!/bin/bash\n") + "if [ ! -e \"$ONCE\" ]; then touch \"$ONCE\"; " +
                                              c.goes + "; fi\nPATH=${PATH#*:} exec flock \"$@\"\n"));
    ASSERT_EQ(chmod((shims + "/flock").c_str(), 0755), 0);

    const testsupport::ChildRun removal =
        testsupport::run_program("bash", {testsupport::source_dir() + SCRIPT, place},
                                 {{"PATH", shims + ":" + testsupport::variable("PATH").value_or("/usr/bin:/bin")},
                                  {"VANISHING", going},
                                  {"ONCE", once}});
    EXPECT_TRUE(testsupport::path_exists(once)) << "the removal never took a lock";
    EXPECT_EQ(removal.code, 0) << removal.output;
    EXPECT_EQ(removal.output, "tests: removed 1 folder that earlier test runs left in " + place + " (0 MB)\n");
    EXPECT_FALSE(testsupport::path_exists(beside));
    // The live binary's folder is its own to remove.
    EXPECT_EQ(testsupport::path_exists(going + "/work/data"), c.binary_lives);
    EXPECT_FALSE(testsupport::path_exists(going + "/lock")) << "a lock was made again in a folder going away";
  }
}

// --- real test binaries

// Run by the tests below in a binary of its own: leaves what VARNEL_HELPER_LEAVES names running
// ("copy": a forked copy of itself, "program": a program it started), writes that one's process
// and its own folder to the named pipe VARNEL_HELPER_READY, waits for a byte on the named pipe
// VARNEL_HELPER_GO, and then uses its folder as any test does.
TEST(LeftFolders, DISABLED_Helper) {
  const std::string leaves = testsupport::variable("VARNEL_HELPER_LEAVES").value_or("");
  pid_t left = 0;
  // What it leaves ends by itself after ten minutes, should the test that ends it fail first.
  if (leaves == "copy") {
    left = fork();
    if (left == 0) {
      sleep(600);
      _exit(0);
    }
  } else if (leaves == "program") {
    const char* argv[] = {"sleep", "600", nullptr};
    ASSERT_EQ(posix_spawnp(&left, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  {
    std::ofstream ready(testsupport::variable("VARNEL_HELPER_READY").value_or(""));
    ready << left << " " << testsupport::fresh_dir() << "\n";
  }
  const int go = open(testsupport::variable("VARNEL_HELPER_GO").value_or("").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(go, 0);
  char byte = 0;
  ASSERT_EQ(read(go, &byte, 1), 1);
  close(go);
  ASSERT_TRUE(testsupport::path_exists(testsupport::fresh_dir() + "/work"));
  std::string temp;
  EXPECT_NO_THROW(temp = plat::temp_folder());
  EXPECT_TRUE(file_with(temp + "written", "after the removal ran"));
}

// A helper binary started with its folder under `place`, and the pipes it talks through.
struct Helper {
  Helper(const std::string& place, const std::vector<std::string>& before, const std::string& leaves)
      : ready(testsupport::new_folder("pipes") + "/ready"), go(fs::path(ready).parent_path().string() + "/go") {
    EXPECT_TRUE(testsupport::make_fifo(ready));
    EXPECT_TRUE(testsupport::make_fifo(go));
    // Both held open here, so that neither end of the helper waits on its open.
    ready_fd = open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    go_fd = open(go.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<std::string> args = before;
    args.insert(args.end(), {testsupport::this_program(), "--gtest_also_run_disabled_tests",
                             "--gtest_filter=LeftFolders.DISABLED_Helper"});
    program.emplace(args.front(), std::vector<std::string>(args.begin() + 1, args.end()),
                    std::vector<std::pair<std::string, std::optional<std::string>>>{
                        {"VARNEL_TEST_ROOT", place},
                        {"VARNEL_TEST_FOLDER", std::nullopt},
                        {"VARNEL_HELPER_LEAVES", leaves},
                        {"VARNEL_HELPER_READY", ready},
                        {"VARNEL_HELPER_GO", go}});
  }
  ~Helper() {
    if (ready_fd >= 0) close(ready_fd);
    if (go_fd >= 0) close(go_fd);
  }

  // Waits until the helper says it is ready (false when it ended first): the process it left
  // running and its folder.
  bool wait_ready() {
    std::string said;
    for (int waited = 0; waited < 60000 && said.find('\n') == std::string::npos; waited += 100) {
      pollfd p{ready_fd, POLLIN, 0};
      if (poll(&p, 1, 100) == 1) {
        char buffer[512];
        const ssize_t n = read(ready_fd, buffer, sizeof buffer);
        if (n > 0) said.append(buffer, static_cast<size_t>(n));
      } else if (!program->running()) {
        break;
      }
    }
    std::istringstream in(said);
    return static_cast<bool>(in >> left >> folder);
  }
  void let_go() { EXPECT_EQ(write(go_fd, "g", 1), 1); }

  std::string ready, go;
  int ready_fd = -1, go_fd = -1;
  std::optional<testsupport::StartedProgram> program;
  long long left = 0;
  std::string folder;
};

// A test binary in another PID namespace, named after a process number that no process has here,
// works in a folder where both see it: the removal leaves that folder while the binary lives (and
// takes a dead one beside it), and the binary goes on and passes.
TEST(LeftFolders, ALiveBinaryInAnotherPidNamespaceKeepsItsFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "making a PID namespace with its own /proc needs root";
  if (!testsupport::program_found("unshare") || !testsupport::program_found("flock"))
    GTEST_SKIP() << "unshare or flock (util-linux) is missing";
  const testsupport::ChildRun can = testsupport::run_program("unshare", {"-p", "-f", "--mount-proc", "true"}, {});
  if (can.code != 0) GTEST_SKIP() << "no PID namespace can be made here: " << can.output;
  const std::string place = testsupport::new_folder("place");
  const std::string dead = left_folder(place, absent_pid(), "zzzzzz", true);
  // The namespace's next process number is set, so that the binary gets one absent here.
  const int pid = absent_pid();
  Helper helper(place,
                {"unshare", "-p", "-f", "--kill-child", "--mount-proc", "sh", "-c",
                 "echo \"$0\" >/proc/sys/kernel/ns_last_pid && \"$@\"; exit $?", std::to_string(pid - 1)},
                "");
  ASSERT_TRUE(helper.wait_ready()) << helper.program->wait(1000).output;
  EXPECT_EQ(fs::path(helper.folder).parent_path(), fs::path(place));
  EXPECT_EQ(fs::path(helper.folder).filename().string().rfind("varnel-test-" + std::to_string(pid) + "-", 0), 0u)
      << helper.folder;
  ASSERT_FALSE(testsupport::path_exists("/proc/" + std::to_string(pid)));

  const testsupport::ChildRun removal = run_removal(testsupport::source_dir() + SCRIPT, place);
  EXPECT_EQ(removal.code, 0) << removal.output;
  EXPECT_EQ(removal.output, "tests: removed 1 folder that earlier test runs left in " + place + " (0 MB)\n");
  EXPECT_FALSE(testsupport::path_exists(dead));
  EXPECT_TRUE(testsupport::path_exists(helper.folder + "/work"));

  helper.let_go();
  const testsupport::ChildRun run = helper.program->wait();
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(testsupport::folder_entries(place), std::vector<std::string>{});
}

// A binary killed while what it left runs on (a forked copy, a program it started): the folder
// goes with the binary, as the lock is the binary's alone.
TEST(LeftFolders, WhatAKilledBinaryLeftRunningDoesNotKeepItsFolder) {
  if (!testsupport::program_found("flock")) GTEST_SKIP() << "flock (util-linux) is missing";
  for (const char* leaves : {"copy", "program"}) {
    SCOPED_TRACE(leaves);
    const std::string place = testsupport::new_folder("place");
    Helper helper(place, {}, leaves);
    ASSERT_TRUE(helper.wait_ready()) << helper.program->wait(1000).output;
    ASSERT_GT(helper.left, 0);
    const testsupport::ChildRun removal_while_alive = run_removal(testsupport::source_dir() + SCRIPT, place);
    EXPECT_EQ(removal_while_alive.code, 0) << removal_while_alive.output;
    EXPECT_EQ(removal_while_alive.output, "");
    EXPECT_TRUE(testsupport::path_exists(helper.folder + "/work"));

    helper.program->send(SIGKILL);
    helper.program->wait();
    EXPECT_EQ(kill(static_cast<pid_t>(helper.left), 0), 0) << "what the binary left ended with it";
    const testsupport::ChildRun removal = run_removal(testsupport::source_dir() + SCRIPT, place);
    kill(static_cast<pid_t>(helper.left), SIGKILL);
    EXPECT_EQ(removal.code, 0) << removal.output;
    EXPECT_EQ(removal.output.rfind("tests: removed 1 folder that earlier test runs left in " + place + " (", 0), 0u)
        << removal.output;
    EXPECT_FALSE(testsupport::path_exists(helper.folder));
  }
}

}  // namespace
