// The common set-up of the screen library's tests: a clean library over a scripted platform,
// a settings folder of the test's own and no level files left from another test.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "platform/testing/testsupport.h"
#include "vmrgui/vmrgui.h"

namespace vmrgui::testing {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    plat::set_env(&env);
    etc = testsupport::fresh_dir() + "/etc/";
    testsupport::make_folders(etc);
    testsupport::set_variable("VARNEL_SYSCONFDIR", etc);
    testsupport::remove_tree(etc + "VMRGUI.INI");
    testsupport::remove_tree("VMRGUI.INI");
    testsupport::empty_folder(plat::os_path(plat::temp_folder()));
  }
  void TearDown() override {
    plat::close_all_files();
    plat::set_env(nullptr);
  }

  // Writes the settings file of the settings folder (in_etc) or of the working folder.
  void write_ini(const std::string& text, bool in_etc = true) {
    EXPECT_EQ(plat::write_whole_file(in_etc ? etc + "VMRGUI.INI" : "VMRGUI.INI", text), 0);
  }

  int at(int x, int y) { return env.surface().pixel(x, y); }

  plat::ScriptedEnv env{1024, 720};
  std::string etc;
};

}  // namespace vmrgui::testing
