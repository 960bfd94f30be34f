// The common set-up of the screen library's tests: a clean library over a scripted platform,
// a settings folder of the test's own and no level files left from another test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "tests/testsupport.h"
#include "vmrgui/vmrgui.h"

namespace vmrgui::testing {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    plat::set_env(&env);
    etc = testsupport::fresh_dir() + "/etc/";
    std::filesystem::create_directories(etc);
    setenv("VARNEL_SYSCONFDIR", etc.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove(etc + "VMRGUI.INI", ec);
    std::filesystem::remove("VMRGUI.INI", ec);
    for (const auto& e : std::filesystem::directory_iterator(plat::temp_folder(), ec))
      std::filesystem::remove(e.path(), ec);
  }
  void TearDown() override {
    plat::close_all_files();
    plat::set_env(nullptr);
  }

  // Writes the settings file of the settings folder (in_etc) or of the working folder.
  void write_ini(const std::string& text, bool in_etc = true) {
    plat::write_whole_file(in_etc ? etc + "VMRGUI.INI" : "VMRGUI.INI", text);
  }

  int at(int x, int y) { return env.surface().pixel(x, y); }

  plat::ScriptedEnv env{1024, 720};
  std::string etc;
};

}  // namespace vmrgui::testing
