// What the program leaves in the private temporary folder: the transaction files of the
// database carry whole records in plain (the employee master's login names and passwords) and
// the saved levels of the screens carry what was typed. Neither outlives a read, a failed
// batch or the program; what a killed run left goes at the next start, but never the files of
// a copy that is still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "app/dbio.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/masters_fixture.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

const char* const YAMADA_PASSWORD = "Pw-Yamada-7";
const char* const SATO_PASSWORD = "Pw-Sato-9";

// The names of the files of the private folder that hold `text`, sorted.
std::vector<std::string> private_files_holding(const std::string& text) {
  std::vector<std::string> out;
  const std::string folder = plat::temp_folder();
  for (const std::string& name : plat::list_files(folder)) {
    std::string bytes;
    if (plat::read_whole_file(folder + name, bytes) && bytes.find(text) != std::string::npos) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> files_holding_a_password() {
  std::vector<std::string> out = private_files_holding(YAMADA_PASSWORD);
  for (std::string& n : private_files_holding(SATO_PASSWORD)) out.push_back(std::move(n));
  return out;
}

void seed_employees() {
  app::SyainMasterRecord yamada = complete_employee("E1", "山田", "太郎", "01", "yamada", YAMADA_PASSWORD);
  yamada.MASTERKENGEN = 1;
  const app::SyainMasterRecord sato = complete_employee("E2", "佐藤", "花子", "01", "sato", SATO_PASSWORD);
  scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", cp("総務部")}.encode()});
  scenario::seed(app::SYAINMASTER, {yamada.encode(), sato.encode()});
}

TEST(PrivateFiles, NoPasswordOutlivesAReadAndNothingTypedOutlivesTheProgram) {
  Program run;
  seed_employees();
  const std::vector<std::string> none;
  constexpr int16_t BUSYO_SEARCH = 24;
  run.then([&] {
       // The login dialog's guest check has read every employee.
       EXPECT_EQ(app::state().PX40LIN_HWND, 2);
       EXPECT_EQ(files_holding_a_password(), none);
     })
      .login("yamada", YAMADA_PASSWORD)
      .then([&] {
        ASSERT_EQ(app::state().LOGIN_SYAINCODE, "E1");
        EXPECT_EQ(files_holding_a_password(), none);
      })
      .menu(SYAIN.menu);
  confirm_key(run, SYAIN, "E2", 2);  // 更新: the stored employee is shown, the password with it
  run.then([&] {
       EXPECT_EQ(text_of(55), SATO_PASSWORD);
       EXPECT_EQ(files_holding_a_password(), none);
     })
      .click(BUSYO_SEARCH)
      .then([&] {
        // The master is saved as a level under the search, its texts with it but for the
        // password, which stays in memory.
        ASSERT_NE(app::state().PX40S01_HWND, 0);
        EXPECT_FALSE(private_files_holding(cp("佐藤")).empty());
        EXPECT_EQ(files_holding_a_password(), none);
      })
      .keys("\x1b")
      .then([&] {
        ASSERT_EQ(app::state().PX40S01_HWND, 0);
        EXPECT_EQ(text_of(55), SATO_PASSWORD);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(files_holding_a_password(), none);
  EXPECT_EQ(private_files_holding("yamada"), none);
  for (const std::string& name : plat::list_files(plat::temp_folder())) {
    EXPECT_EQ(name.find(".TRN"), std::string::npos) << name;
    EXPECT_NE(name.substr(0, 4), "QDLF") << name;
    EXPECT_NE(name.substr(0, 4), "QDLG") << name;
    EXPECT_NE(name.substr(0, 4), "QLST") << name;
  }
}

TEST(PrivateFiles, ABatchTheLibraryDidNotApplyLeavesNoRecordBehind) {
  Program run;
  seed_employees();
  const app::SyainMasterRecord unknown = complete_employee("E9", "不在", "一", "01", "nobody", YAMADA_PASSWORD);
  struct Case {
    const char* name;
    app::WriteOp op;
  };
  const Case cases[] = {
      {"an update of an employee not stored", app::WriteOp::Update},
      {"a delete of an employee not stored", app::WriteOp::Delete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(app::write_records(app::SYAINMASTER, c.op, {unknown.encode()}));
    EXPECT_EQ(private_files_holding(YAMADA_PASSWORD), std::vector<std::string>{});
  }
}

// An end signal (a logout) that comes while a save writes its batch: the batch is finished, the
// program ends at its next wait through its own end, and nothing of the user's stays behind.
TEST(PrivateFiles, AnEndSignalDuringASaveLetsTheBatchFinishThenEndsThroughTheProgramsEnd) {
  // A copy of the test process: a signal the program did not catch would end it.
  const auto ends = testsupport::run_in_children({[] {
    Program run;
    run.without_login();
    bool went_on = false;
    int flushes = 0;
    open_master(run, BUSYO);
    run.type("07").click(BUSYO.confirm).type("経理部").then([&] {
      // The first flush to the disk is the table's in-use flag, before the batch's first write.
      plat::set_durable_flush_seam([&](int) {
        if (flushes++ == 0) std::raise(SIGTERM);
        return true;
      });
    });
    run.fkey(12).then([&] { went_on = true; }).end();
    const int code = run.start();
    plat::set_durable_flush_seam(nullptr);
    if (went_on || code != 0 || flushes < 2) return 1;
    for (const std::string& name : plat::list_files(plat::temp_folder()))
      if (name.rfind("QDL", 0) == 0 || name.find(".TRN") != std::string::npos) return 3;
    // The record is stored whole (read after the look: a read makes a transaction file).
    const std::vector<std::string> records = scenario::all_records(app::BUSYOMASTER);
    if (records != std::vector<std::string>{app::BusyoMasterRecord{"07", cp("経理部")}.encode()}) return 2;
    return 0;
  }});
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_TRUE(ends[0].exited) << "ended by signal " << ends[0].signal;
  EXPECT_EQ(ends[0].code, 0) << "1: the program did not end at its next wait, 2: the record, 3: files left";
}

// Files as a run killed with a password typed and read would leave them.
void leave_files_of_a_killed_run() {
  const std::string folder = plat::temp_folder();
  ASSERT_EQ(plat::write_whole_file(folder + "PX40M02.TRN", std::string("E1      ") + YAMADA_PASSWORD), 0);
  ASSERT_EQ(plat::write_whole_file(folder + "QDLF2.TMP", std::string("yamada\r\n") + YAMADA_PASSWORD), 0);
}

TEST(PrivateFiles, WhatAKilledRunLeftGoesAtTheNextStartButNotUnderARunningCopy) {
  {
    // A copy that runs already holds the program's lock: its files are in use.
    Program second;
    leave_files_of_a_killed_run();
    testsupport::WaitingChild first([] { return plat::acquire_single_instance("VARNEL_VARNELAPP"); });
    ASSERT_TRUE(first.ready());
    EXPECT_EQ(second.start(), 0);
    ASSERT_EQ(second.env.boxes.size(), 1u);
    EXPECT_EQ(private_files_holding(YAMADA_PASSWORD), (std::vector<std::string>{"PX40M02.TRN", "QDLF2.TMP"}));
  }
  Program next;
  leave_files_of_a_killed_run();
  next.then([&] { EXPECT_EQ(private_files_holding(YAMADA_PASSWORD), std::vector<std::string>{}); }).end();
  EXPECT_EQ(next.start(), 0);
}

}  // namespace
