// Shared set-up of the VMRPR tests: the scripted platform answers every box, the state is
// fresh, and the temporary folder is this test process's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr::testing {

inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

inline const std::string& HEADER() {
  static const std::string h("\x00\x1B" "QPRV10\x01\x01", 10);
  return h;
}

// A binary sequence: the header, then the given commands.
inline std::string seq(const std::string& commands) { return HEADER() + commands; }

inline std::string u8(const char* utf8) { return plat::from_utf8(utf8); }

// Every print of the test goes to the PDF file `path` while this lives.
class PdfOutput {
 public:
  explicit PdfOutput(const std::string& path) {
    if (plat::file_exists(path)) plat::delete_file(path);
    setenv("VMRPR_PDF", path.c_str(), 1);
  }
  ~PdfOutput() { unsetenv("VMRPR_PDF"); }
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;
};

class VmrprTest : public ::testing::Test {
 protected:
  plat::ScriptedEnv env;

  void SetUp() override {
    plat::set_env(&env);
    reset_state();
    state().TEMP_FOLDER = plat::temp_folder();
  }
  void TearDown() override {
    plat::close_all_files();
    plat::set_env(nullptr);
  }

  std::string temp(const char* name) const { return state().TEMP_FOLDER + name; }

  // Writes a file in the working folder and gives its name.
  std::string file(const char* name, const std::string& bytes) {
    EXPECT_EQ(plat::write_whole_file(name, bytes), 0);
    return name;
  }

  std::string read(const std::string& path) {
    std::string out;
    EXPECT_TRUE(plat::read_whole_file(path, out)) << path;
    return out;
  }
};

}  // namespace vmrpr::testing
