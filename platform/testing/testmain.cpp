// The main function of every test binary. Test discovery runs the binary at build time, so
// Qt must never need a display here: the platform is "offscreen" unless the caller chose one.
//
// Each test process gets a fresh folder of its own (ctest runs tests side by side), and every
// place where the process or Qt could write lies inside it: TEMP is <fresh>/tmp (so the private
// temporary folder is per process), HOME is <fresh>/home with the XDG configuration, cache and
// data folders under it (Qt keeps the file dialog's settings there), XDG_RUNTIME_DIR is
// <fresh>/runtime, and the working directory is <fresh>/work, where a test may create its
// "DataBase" folder. The folder is removed when every test passed and kept for a look otherwise.
// A test binary a test starts (the test binary itself run again with one disabled test, as a
// helper or under a virtual display) makes its folder inside the starter's, named in
// VARNEL_TEST_FOLDER: a child the test kills on purpose never removes its own folder, and its
// starter's removal takes it along.
//
// The fresh folders lie under VARNEL_TEST_ROOT when it is set, else on the memory file system
// /dev/shm where it lets programs run and has RUN_NEEDS free, else in /tmp. The tests make and
// remove some hundred thousand files, and on a disk each of them waits on it: the whole suite
// took 90 s on a virtual machine's disk and 15 s in memory, on 8 processors (that was with every
// durable flush synced; a test process's syncs now stop short of the disk, testsupport.cpp). No
// test relies on a disk: power cuts, failing and full disks and file servers are the platform's
// seams.
//
// A folder that cannot be made (a VARNEL_TEST_ROOT that is missing, not writable or relative, a
// full disk), or one of its subfolders, or its lock, or a working directory that cannot be
// entered, stops the binary before any test with a line naming the folder and the reason, and
// code 2: tests run elsewhere would write in the caller's home and working directory, and fail,
// if at all, naming some temporary folder instead of the setting. A listing of the tests
// (--gtest_list_tests, which the build runs to discover them) runs no test, so it needs neither
// the folder nor Qt (whose start wants a runtime folder and would make one in /tmp): the build
// does not depend on where the tests will later run, and a bad VARNEL_TEST_ROOT is told when
// the tests run.
//
// A folder kept in memory is memory until the machine restarts: a failed binary's folder held
// 430 to 700 MB, and an afternoon of runs left 7.9 GB of them. So the test commands remove the
// top folders in memory whose owner is gone before they run (scripts/remove-left-test-folders.sh):
// that takes what a binary killed at its time limit could not remove, and what a failed run kept
// for a look until the next run. A top folder is named varnel-test-<pid>-XXXXXX after the process
// that owns it, for a person; whether the owner is gone tells the lock it holds on the file
// "lock" in the folder for its whole life (see lock_folder), as a pid means nothing in another PID
// namespace that shares the folder. A failed binary whose kept folder in memory is larger than
// KEPT_IN_MEMORY moves it to the disk (see kept_on_disk) and says where, so that a look at a
// large failure outlasts the next run without holding memory.
#include <fcntl.h>
#include <ftw.h>
#include <linux/magic.h>
#include <pthread.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include "platform/testing/testsupport.h"

extern char** environ;

namespace testsupport {
void set_fresh_dir(const std::string& dir);
}

namespace {

// What the fresh folders of a whole run may take at once. A binary starts in memory only while
// that much is free there: the check at each start sees what the binaries already running hold,
// not what they will still write, so it must cover the whole run at ctest -j 8. The normal
// build's ctest -j 8 peaked at 243 MB (du of the folders every second or two over the whole run,
// at a load of 25 to 45), its largest folder at 93 MB; the sanitizer build's at 173 MB (what
// /dev/shm held, every second over a whole idle run), its largest folder at 90 MB; a failing
// walk's folder was seen at 430 to 700 MB. 4 GiB is some sixteen times the measured peak and six
// of the largest folders at once.
constexpr unsigned long long RUN_NEEDS = 4ULL << 30;
// A failed binary's folder up to this size stays in memory for a look until the next test
// command; a larger one is moved to the disk.
constexpr unsigned long long KEPT_IN_MEMORY = 64ULL << 20;

bool in_memory(const std::string& folder) {
  struct statfs fs;
  return statfs(folder.c_str(), &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

// Where the fresh folder of a binary that no other started goes (see the top of this file).
std::string test_root() {
  if (const char* root = getenv("VARNEL_TEST_ROOT"); root != nullptr && *root != '\0') return root;
  struct statvfs vfs;
  if (statvfs("/dev/shm", &vfs) == 0 && (vfs.f_flag & (ST_RDONLY | ST_NOEXEC)) == 0 &&
      static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize >= RUN_NEEDS && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return "/tmp";
}

// A kept folder moved out of memory goes to /tmp, or to /var/tmp where /tmp is itself in memory.
std::string kept_on_disk() { return in_memory("/tmp") ? "/var/tmp" : "/tmp"; }

// The memory a folder takes: the blocks of its files, as the memory file system counts them.
unsigned long long g_size = 0;
unsigned long long size_of(const std::string& folder) {
  g_size = 0;
  nftw(folder.c_str(),
       [](const char*, const struct stat* st, int, struct FTW*) {
         g_size += static_cast<unsigned long long>(st->st_blocks) * 512;
         return 0;
       },
       32, FTW_PHYS);
  return g_size;
}

// Keeps a failed binary's folder for a look and says where. A large one in memory is moved to
// the disk, so that it no longer holds memory: the move crosses file systems, so a rename cannot
// do it, and mv copies the tree with its links, pipes and modes kept before it removes it here.
void keep_for_a_look(const std::string& folder) {
  const unsigned long long size = size_of(folder);
  if (!in_memory(folder) || size <= KEPT_IN_MEMORY) {
    std::fprintf(stderr, "test: this binary's folder (%llu MB) is kept for a look: %s\n", size >> 20, folder.c_str());
    return;
  }
  const std::string to = kept_on_disk() + "/" + std::filesystem::path(folder).filename().string();
  // The working directory lies inside the folder; mv removes it from under us otherwise.
  const char* argv[] = {"mv", "--", folder.c_str(), to.c_str(), nullptr};
  pid_t pid = 0;
  int status = 0;
  const bool moved = chdir("/") == 0 && posix_spawnp(&pid, "mv", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (moved)
    std::fprintf(stderr, "test: this binary's folder (%llu MB) is kept for a look, moved out of memory: %s\n",
                 size >> 20, to.c_str());
  else
    std::fprintf(stderr, "test: this binary's folder (%llu MB) is kept for a look in memory, as it could not be moved to %s: %s\n",
                 size >> 20, to.c_str(), folder.c_str());
}

// The lock that tells the removal of left folders (scripts/remove-left-test-folders.sh) that a
// top folder is in use: a flock on <folder>/lock, held for the life of the process and dropped by
// the kernel at its end, however it ends, and seen alike from every PID namespace that shares the
// folder. The file is locked under another name and then renamed, so that no "lock" is ever seen
// unlocked while its binary lives.
//
// The folder lives exactly as long as the binary that made it. A flock belongs to the open file
// description, which a fork shares and an exec keeps unless it is closed on exec: the descriptor
// is closed on exec and in every forked copy (pthread_atfork), so neither the programs the binary
// starts (helper programs, X servers, the binary again for one test, which makes its folder inside
// this one) nor its forked copies hold the folder. They work for the binary's tests, which wait
// for them or end them; once the binary is gone nobody reads what they do, and a copy that waits
// to be killed (testsupport::WaitingChild) would otherwise keep a killed binary's folder for good.
int g_lock = -1;

bool lock_folder(const std::string& made, const char* how) {
  const std::string taking = made + "/lock-taking", lock = made + "/lock";
  g_lock = open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (g_lock < 0 || flock(g_lock, LOCK_EX | LOCK_NB) != 0 || rename(taking.c_str(), lock.c_str()) != 0) {
    std::fprintf(stderr, "test: cannot lock the folder %s%s: %s; no test was run\n", made.c_str(), how,
                 std::strerror(errno));
    return false;
  }
  pthread_atfork(nullptr, nullptr, [] {
    close(g_lock);
    g_lock = -1;
  });
  return true;
}

// Makes the fresh folder and its subfolders, locks a top folder and enters it; on failure says
// which folder could not be made and why, and returns false.
bool make_fresh_folder(std::string& made) {
  const char* starter = getenv("VARNEL_TEST_FOLDER");
  // The line names the setting the folder came from, so a typo in it is found at once.
  const char* root = getenv("VARNEL_TEST_ROOT");
  const char* how = starter != nullptr                    ? " (the starting test's VARNEL_TEST_FOLDER)"
                    : root != nullptr && *root != '\0' ? " (VARNEL_TEST_ROOT)"
                                                        : "";
  const std::string under = starter != nullptr ? starter : test_root();
  // A relative root is refused rather than taken from the working directory: ctest starts each
  // binary in its own build folder, so one setting would put the folders of one run in as many
  // places (missing in most), none of them where the caller stood.
  if (under.empty() || under.front() != '/') {
    std::fprintf(stderr,
                 "test: cannot make a fresh folder in %s%s: a relative path, and ctest starts each test binary in a "
                 "folder of its own; no test was run\n",
                 under.c_str(), how);
    return false;
  }
  std::string tmpl = under + (starter != nullptr ? "/child-XXXXXX" : "/varnel-test-" + std::to_string(getpid()) + "-XXXXXX");
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::fprintf(stderr, "test: cannot make a fresh folder in %s%s: %s; no test was run\n", under.c_str(), how,
                 std::strerror(errno));
    return false;
  }
  made = tmpl;
  // A half-made folder is removed: it holds nothing to look at.
  const auto give_up = [&made] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
    return false;
  };
  if (starter == nullptr && !lock_folder(made, how)) return give_up();
  for (const char* sub : {"/tmp", "/work", "/home", "/home/.config", "/home/.cache", "/home/.local",
                          "/home/.local/share", "/runtime"}) {
    if (mkdir((made + sub).c_str(), 0700) != 0) {
      std::fprintf(stderr, "test: cannot make the folder %s%s: %s; no test was run\n", (made + sub).c_str(), how,
                   std::strerror(errno));
      return give_up();
    }
  }
  if (chdir((made + "/work").c_str()) != 0) {
    std::fprintf(stderr, "test: cannot enter the folder %s/work%s: %s; no test was run\n", made.c_str(), how,
                 std::strerror(errno));
    return give_up();
  }
  testsupport::set_fresh_dir(made);
  setenv("VARNEL_TEST_FOLDER", made.c_str(), 1);
  setenv("TEMP", (made + "/tmp").c_str(), 1);
  unsetenv("TMP");
  setenv("HOME", (made + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (made + "/home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (made + "/home/.cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (made + "/home/.local/share").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (made + "/runtime").c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  testing::InitGoogleTest(&argc, argv);

  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const bool started = getenv("VARNEL_TEST_FOLDER") != nullptr;
  std::string fresh;
  if (!make_fresh_folder(fresh)) return 2;

  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  if (rc == 0) {
    std::error_code ec;
    std::filesystem::remove_all(fresh, ec);
  } else if (!started) {
    keep_for_a_look(fresh);
  }
  return rc;
}
