// The office the tests of pieces of work on requests run in (two desktops at once, kills, power
// cuts), and how they look at what the tables hold.
//
// Department 01 with the approvers 2001 and 2002; the applicant 1001 (yamada); the accountants
// 3101 (keiri) and 3102 (keiri2). Stored, each with its register entry:
//   00000001  an overtime request of 1001 awaiting its approvers (未承認)
//   00000002  a money form (物品購入, kind 1) both approvers approved (承認済)
//   00000003  a money form whose advance was paid (仮払中), total 12,345
//   00000004  a money form of 1001 awaiting its approvers (未承認)
// and the counter at 00000004.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/work.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/overtime_fixture.h"
#include "tests/scenario.h"

namespace work_fixture {

// The CRC-32 (zip's and PNG's) a slot of the work file carries at byte 8, of its bytes 12 to
// 4095 (`slot`: those bytes), computed here from the format at the top of app/work.h so that the
// tests read and make slots without the code they check.
inline uint32_t slot_crc(std::string_view slot) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : slot) {
    c ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

using overtime_fixture::cp;
using scenario::Program;

inline const std::string OVERTIME = "00000001", CONFIRMABLE = "00000002", SETTLEABLE = "00000003",
                         AWAITING = "00000004";

inline app::KinShinseiTranRecord money_form(const std::string& number, std::array<uint8_t, 3> decisions = {1, 1, 0}) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = number;
  k.DENPYOTYPE = "1";
  k.SYAINNUMBER = "1001";
  k.SYAINNAME = cp("山田太郎");
  k.SHINSEIDATE = "2026/12/01";
  k.MOKUTEKI = {cp("会議用の備品"), ""};
  k.TEKIYOU = {cp("机"), cp("椅子"), "", "", ""};
  k.TANKA = {5000, 2345, 0, 0, 0};
  k.SURYOU = {2, 1, 0, 0, 0};
  k.KINGAKU = {10000, 2345, 0, 0, 0};
  k.GOUKEIKINGAKU = 12345;
  k.KARIBARAIFLAG = 1;
  k.SYONINCODE = {"2001", "2002", ""};
  k.SYONINNAME = {cp("佐藤一郎"), cp("鈴木次郎"), ""};
  k.SYONINSTATUS = decisions;
  return k;
}

inline app::ShinseiTranRecord money_entry(const app::KinShinseiTranRecord& k, uint8_t status) {
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = k.SHINSEINUMBER;
  e.SYAINNUMBER = k.SYAINNUMBER;
  e.SYAINNAME = k.SYAINNAME;
  e.SHINSEIID = "PX40T02";
  e.SHINSEINAIYOU = cp("物品購入申請書");
  e.SHINSEISTATUS = status;
  e.SYONINCODE = k.SYONINCODE;
  for (size_t i = 0; i < 3; ++i) e.SYONINFLAG[i] = k.SYONINSTATUS[i] != 0 ? 1 : 0;
  return e;
}

// Seeds the office into the database of the current run's folder.
inline void seed_office() {
  overtime_fixture::seed_office();
  app::SyainMasterRecord keiri = scenario::employee("3101", "経理", "花子", "03", "keiri", "pw");
  keiri.KEIRIKENGEN = 1;
  app::SyainMasterRecord keiri2 = scenario::employee("3102", "経理", "次郎", "03", "keiri2", "pw");
  keiri2.KEIRIKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {keiri.encode(), keiri2.encode()});
  overtime_fixture::seed_request(overtime_fixture::request(OVERTIME), app::MISYONIN);
  const std::vector<std::pair<app::KinShinseiTranRecord, uint8_t>> money = {
      {money_form(CONFIRMABLE), app::SYONINZUMI},
      {money_form(SETTLEABLE), app::KARIBARAICHU},
      {money_form(AWAITING, {0, 0, 0}), app::MISYONIN},
  };
  for (const auto& [k, status] : money) {
    scenario::seed(app::KINSHINSEITRAN, {k.encode()});
    scenario::seed(app::SHINSEITRAN, {money_entry(k, status).encode()});
  }
  EXPECT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", AWAITING), -1);
}

// A working folder with the office seeded, made by a run of its own that has ended.
inline std::string seeded_folder() {
  Program setup;
  seed_office();
  return setup.folder;
}

// The working folder of the office seeded once for the whole test program (a seeding takes longer
// than a run), its work file as any piece of work leaves it (a slot written and cleared), so that
// the hold of a number reads it.
inline const std::string& office_with_work_file() {
  static const std::string folder = [] {
    const std::string f = seeded_folder();
    EXPECT_EQ(plat::write_whole_file(f + "DataBase/PX40.WRK", std::string(4096, '\0')), 0);
    return f;
  }();
  return folder;
}

// The request tables and the register as stored: the records of the overtime requests, then of
// the money forms, and the register entries, each in key-1 order.
struct Tables {
  std::vector<std::string> forms, entries;
  bool operator==(const Tables&) const = default;
};

// What a failure shows of them: each record's number, and each entry's status and acted flags.
inline void PrintTo(const Tables& t, std::ostream* os) {
  for (const std::string& f : t.forms) *os << "form " << f.substr(0, 8) << " ";
  for (const std::string& e : t.entries) {
    const app::ShinseiTranRecord r = app::ShinseiTranRecord::decode(e);
    *os << "entry " << r.SHINSEINUMBER << " status " << int(r.SHINSEISTATUS) << " acted " << int(r.SYONINFLAG[0])
        << int(r.SYONINFLAG[1]) << int(r.SYONINFLAG[2]) << " ";
  }
}

// Read in a step of a run.
inline Tables tables_now() {
  Tables t;
  t.forms = scenario::all_records(app::ZANGYOUSHINSEITRAN);
  for (std::string& r : scenario::all_records(app::KINSHINSEITRAN)) t.forms.push_back(std::move(r));
  t.entries = scenario::all_records(app::SHINSEITRAN);
  return t;
}

// The tables a piece can change: the requests, the register and the three masters.
struct AllTables {
  Tables requests;
  std::vector<std::string> departments, employees, approvers;
  bool operator==(const AllTables&) const = default;
};

// Read in a step of a run.
inline AllTables all_tables() {
  return {tables_now(), scenario::all_records(app::BUSYOMASTER), scenario::all_records(app::SYAINMASTER),
          scenario::all_records(app::SYONINTANTOUMASTER)};
}

// The settings file of an office that uses the settlement forms.
inline const char* const SETTLEMENTS_ON = "[APPLICATION]\r\n精算書機能=1\r\n";

// The private temporary folder (system form), as this test process has it.
inline const std::string& temporary_folder() {
  static const std::string folder = plat::os_path(plat::temp_folder());
  return folder;
}

// A file of the temporary folder the program's own work makes: all but the screen library's own
// ("Q....TMP").
inline bool our_temporary_file(std::string_view path) {
  if (path.find(temporary_folder()) == std::string_view::npos) return false;
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return !(name.size() > 4 && name[0] == 'Q' && name.substr(name.size() - 4) == ".TMP");
}

// Readies a walk's run in a copy of the DataBase folder `database`: the settlement forms on, the
// print utility done at once, and the temporary folder looked at before a seam can ask for it.
inline void ready_walk_run(Program& run, const std::string& database) {
  (void)temporary_folder();
  run.settings(plat::from_utf8(SETTLEMENTS_ON));
  run.copy_database(database);
  run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
}

// Runs `read` in a step of the next start in the working folder `folder`, without the login.
inline void read_at_next_start(const std::string& folder, const std::function<void()>& read) {
  Program next;
  next.continue_in(folder);
  next.without_login();
  next.then(read).end();
  EXPECT_EQ(next.start(), 0);
}

// The tables as the next start in the working folder `folder` finds them.
inline Tables stored_in(const std::string& folder) {
  Tables t;
  read_at_next_start(folder, [&] { t = tables_now(); });
  return t;
}

// The tables as seeded.
inline Tables seeded() {
  Tables t;
  t.forms = {overtime_fixture::request(OVERTIME).encode(), money_form(CONFIRMABLE).encode(),
             money_form(SETTLEABLE).encode(), money_form(AWAITING, {0, 0, 0}).encode()};
  t.entries = {overtime_fixture::entry(overtime_fixture::request(OVERTIME), app::MISYONIN).encode(),
               money_entry(money_form(CONFIRMABLE), app::SYONINZUMI).encode(),
               money_entry(money_form(SETTLEABLE), app::KARIBARAICHU).encode(),
               money_entry(money_form(AWAITING, {0, 0, 0}), app::MISYONIN).encode()};
  return t;
}

// Opens a screen as a list does (the number, a change allowed), then presses one of its
// controls that takes no input, which lets its load event through.
inline void open_from_list(Program& run, const std::string& screen, const std::string& number, int quiet_control) {
  run.then([screen, number] {
       app::state().SELECTED_REQUEST_NUMBER = number;
       app::state().VIEW_ONLY_FLAG = 0;
       (void)app::open_screen(screen);
     })
      .click(quiet_control);
}

// A working folder with the office seeded, in which sato's approval of AWAITING was cut (as by a
// kill) before the write `write` of its record changes (1: its slot in the work file on the disk,
// none of the records): the next start finds the slot and puts the work back.
inline std::string folder_with_approval_cut_at(int write) {
  constexpr int QUIET = 39;  // a label of the approval screen
  const std::string folder = seeded_folder();
  Program run;
  run.continue_in(folder);
  run.login("sato", "pw").then([write] {
    app::testing::set_work_hook([write](app::testing::WorkStep s, int n) {
      if (s == app::testing::WorkStep::Write && n == write) plat::end_program(0);
    });
  });
  open_from_list(run, "PX40J02", AWAITING, QUIET);
  run.fkey(12);
  EXPECT_EQ(run.start(), 0);
  app::testing::set_work_hook(nullptr);
  return folder;
}

}  // namespace work_fixture
