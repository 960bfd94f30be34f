// A DataBase folder that cannot be reached in the middle of a piece of work on a request (the
// file server, or this machine's client of it, gone): from a step of the work on, every open of
// a file of the folder fails as a dead client's does. The user gets one box that says the folder
// cannot be reached and whether anything was saved, and the program goes on; what the box said
// is what the next start, with the folder back, finds stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/screens.h"
#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "tests/work_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;
using namespace lost_fixture;

// The entry screens' quiet label and hours, the overtime approval's label and approve button.
constexpr int QUIET = 39, HOURS = 14, OT_LABEL = 26, OT_APPROVE = 25;

// From now on every open of a file of the DataBase folder fails as the folder's lost client
// makes it fail.
void lose_the_folder() {
  plat::set_open_fault_seam([](std::string_view path) {
    return path.find("/DataBase/") != std::string_view::npos ? plat::ERR_DEVICE_UNAVAILABLE : 0;
  });
}

// The folder is lost while the register's batch is on its way: its record was written, the
// flush that follows fails, and so does every open after it.
void lose_the_folder_in_the_register_write() {
  plat::set_fault_seam([](int fn, int64_t offset) {
    if (offset != plat::FAULT_AT_FLUSH || fn != vmrdb::testing::files().DATA_FILENO ||
        vmrdb::testing::table().data_file.find("PX40T00.DAT") == std::string::npos)
      return plat::FileFault{};
    lose_the_folder();
    return plat::FileFault{plat::ERR_DEVICE_UNAVAILABLE, 0};
  });
}

// The folder is lost before the hold, where the work file is opened anew (a run that had to let
// it go): its open fails as the lost client's does, and nothing is waited for.
void lose_the_folder_and_the_work_file() {
  plat::close_file(app::state().WORK_FILENO);
  lose_the_folder();
}

void folder_back() {
  app::testing::set_work_hook(nullptr);
  plat::set_open_fault_seam(nullptr);
  plat::set_fault_seam(nullptr);
}

// The applicant's change of his overtime request: 4 hours.
void change_hours(Program& run) {
  open_from_list(run, "PX40T01", OVERTIME, QUIET);
  run.click(HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t").fkey(12);
}

Tables hours_changed() {
  Tables t = seeded();
  app::ZangyouShinseiTranRecord r = overtime_fixture::request(OVERTIME);
  r.ZANGYOUJIKAN = 4.0f;
  t.forms[0] = r.encode();
  t.entries[0] = overtime_fixture::entry(r, app::MISYONIN).encode();
  return t;
}

TEST(LostFolder, APieceOfWorkThatLosesTheFolderTellsItInOneBoxAndWhetherAnythingWasSaved) {
  struct Case {
    const char* name;
    const char* login;
    std::function<void(Program&)> act;
    WorkStep step;  // where the folder is lost
    int n;
    std::function<void()> lose;
    const char* told;
    std::string caption;
    bool stays_modal;  // the screen stays, and F10 closes it
    Tables after;      // what the next start finds, the folder back
  };
  const Case cases[] = {
      {"the applicant's change, at its hold", "yamada", change_hours, WorkStep::Hold, 0,
       lose_the_folder_and_the_work_file, NOTHING_SAVED, cp("残業申請書"), true, seeded()},
      {"the applicant's change, before its checks", "yamada", change_hours, WorkStep::Held, 0, lose_the_folder,
       NOTHING_SAVED, cp("残業申請書"), true, seeded()},
      {"the applicant's change, before its first write", "yamada", change_hours, WorkStep::Write, 1, lose_the_folder,
       NOTHING_SAVED, cp("残業申請書"), true, seeded()},
      // The register entry a change writes is the one stored: with the request written, the work
      // is whole, and the next start keeps it.
      {"the applicant's change, before its second write", "yamada", change_hours, WorkStep::Write, 2, lose_the_folder,
       NOT_KNOWN, cp("残業申請書"), true, hours_changed()},
      {"the applicant's change, in its second write", "yamada", change_hours, WorkStep::Write, 2,
       lose_the_folder_in_the_register_write, NOT_KNOWN, cp("残業申請書"), true, hours_changed()},
      {"an approval of a money form, before its checks", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J02", AWAITING, QUIET);
         r.fkey(12);
       },
       WorkStep::Held, 0, lose_the_folder, NOTHING_SAVED, cp("物品購入申請書"), false, seeded()},
      {"an overtime approval, before its second write", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J01", OVERTIME, OT_LABEL);
         r.click(OT_APPROVE);
       },
       WorkStep::Write, 2, lose_the_folder, PUT_BACK_LATER, cp("残業申請書"), false, seeded()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder;
    {
      Program run;
      folder = run.folder;
      seed_office();
      run.login(c.login, "pw").then([&] {
        run.env.boxes.clear();
        app::testing::set_work_hook([&c](WorkStep s, int n) {
          if (s == c.step && n == c.n) c.lose();
        });
      });
      c.act(run);
      run.then([&] {
        folder_back();
        // Questions aside, the one box; the program goes on.
        EXPECT_EQ(told(run), std::vector<std::string>{c.told});
        EXPECT_EQ(run.env.boxes.back().caption, c.caption);
      });
      if (c.stays_modal) run.fkey(10);
      run.end();
      EXPECT_EQ(run.start(), 0);
      folder_back();
    }
    Program next;
    next.continue_in(folder);
    next.without_login();
    next.then([&] { EXPECT_EQ(tables_now(), c.after); }).end();
    EXPECT_EQ(next.start(), 0);
  }
}

}  // namespace
