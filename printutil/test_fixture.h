// Shared set-up of the VMRPR tests: the scripted platform answers every box, the state is
// fresh, and the temporary folder is this test process's own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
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

// Runs act on the visible top-level window named `name` as soon as it shows: a modal window is
// answered when it is there, however late that is. One that never shows fails the test after
// 5 s.
inline void when_shown(const char* name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, name, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == name && w->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(w);
        return;
      }
    }
    if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << name << " never showed";
    }
  });
  timer->start(10);
}

// Every print of the test goes to the PDF file `path` while this lives.
class PdfOutput {
 public:
  explicit PdfOutput(const std::string& path) {
    if (plat::file_exists(path)) {
      EXPECT_EQ(plat::delete_file(path), 0);
    }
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
