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
// /dev/shm where it lets programs run and has a gigabyte free, else in /tmp. The tests make,
// sync and remove some hundred thousand files, and on a disk each of them waits on it: the whole
// suite took 90 s on a virtual machine's disk and 15 s in memory, on 8 processors. No test
// relies on a disk: power cuts, failing and full disks and file servers are the platform's seams.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include "platform/testing/testsupport.h"

namespace testsupport {
void set_fresh_dir(const std::string& dir);
}

namespace {

// Where a test binary that no other started makes its fresh folder (see the top of this file).
std::string test_root() {
  if (const char* root = getenv("VARNEL_TEST_ROOT"); root != nullptr && *root != '\0') return root;
  struct statvfs vfs;
  if (statvfs("/dev/shm", &vfs) == 0 && (vfs.f_flag & (ST_RDONLY | ST_NOEXEC)) == 0 &&
      static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize >= (1ULL << 30) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  testing::InitGoogleTest(&argc, argv);

  const char* starter = getenv("VARNEL_TEST_FOLDER");
  std::string tmpl = starter != nullptr ? std::string(starter) + "/child-XXXXXX" : test_root() + "/varnel-test-XXXXXX";
  const char* fresh = mkdtemp(tmpl.data());
  if (fresh != nullptr) {
    const std::string d = fresh;
    testsupport::set_fresh_dir(d);
    setenv("VARNEL_TEST_FOLDER", d.c_str(), 1);
    for (const char* sub : {"/tmp", "/work", "/home", "/home/.config", "/home/.cache", "/home/.local",
                            "/home/.local/share", "/runtime"})
      mkdir((d + sub).c_str(), 0700);
    setenv("TEMP", (d + "/tmp").c_str(), 1);
    unsetenv("TMP");
    setenv("HOME", (d + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d + "/home/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (d + "/home/.cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (d + "/home/.local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (d + "/runtime").c_str(), 1);
    if (chdir((d + "/work").c_str()) != 0) return 2;
  }

  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  if (rc == 0 && fresh != nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(testsupport::fresh_dir(), ec);
  }
  return rc;
}
