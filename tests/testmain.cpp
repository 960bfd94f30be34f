// The main function of every test binary. Test discovery runs the binary at build time, so
// Qt must never need a display here.
//
// Each test process gets a fresh folder of its own (ctest runs tests side by side): TEMP points
// at <fresh>/tmp, so the private temporary folder is per process, and the working directory is
// <fresh>/work, where a test may create its "DataBase" folder. Fixtures are found through
// VARNEL_SOURCE_DIR, screenshots go to testsupport::screenshot_dir().
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/testsupport.h"

namespace testsupport {

std::string source_dir() { return VARNEL_SOURCE_DIR; }

std::string screenshot_dir() {
  std::string d = std::string(VARNEL_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(d);
  return d;
}

static std::string g_fresh;
std::string fresh_dir() { return g_fresh; }

void set_variable(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace testsupport

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  testing::InitGoogleTest(&argc, argv);

  char tmpl[] = "/tmp/varnel-test-XXXXXX";
  if (char* d = mkdtemp(tmpl)) {
    testsupport::g_fresh = d;
    std::string tmp = testsupport::g_fresh + "/tmp";
    std::string work = testsupport::g_fresh + "/work";
    mkdir(tmp.c_str(), 0700);
    mkdir(work.c_str(), 0700);
    setenv("TEMP", tmp.c_str(), 1);
    unsetenv("TMP");
    if (chdir(work.c_str()) != 0) return 2;
  }

  QApplication app(argc, argv);
  int rc = RUN_ALL_TESTS();
  if (rc == 0 && !testsupport::g_fresh.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(testsupport::g_fresh, ec);
  }
  return rc;
}
