// Each call about the DataBase folder and the private temporary folder fails in turn on the paths
// the other walks leave (tests/failing_calls_test.cpp, tests/once_per_key_test.cpp and the start's
// and the pieces of work's walks): a master's save (new, changed, deleted; the three masters'
// writers), a settlement's save with its printed sheet, an overtime request's save, the CSV
// export, a list of one's own requests and accounting's list, the login-person picker, and a start
// that puts back a piece of work left in the work file. A call fails once with EIO, or with EIO at
// it and every later call about that file, or a full disk (ENOSPC) from a write or the making of a
// new file on (testsupport::full_disk_refuses), or no descriptor left (EMFILE) at an open, or this
// machine's client of the folder's file server dies there (testsupport::LostClient); the sheet's
// and the export's own files fail as well. The screen library's own level and row files in the
// temporary folder ("QDLG", "QLST"...) are not walked: that library ends the program in the
// run-time error's box when one of them fails, by its design.
//
// Every run: the program ends by its own end (code 0; a start that stops: code 1 and one box), no
// run-time error, no words of damage or of a restore (the files are whole), no wrong cause (a
// refused access for a dead client, a record stored already or gone for a file that failed, a
// folder that cannot be shared, permissions for a disk that failed), within one key press no file
// named in more than one box nor, where it told a full disk, any box advising to wait, a file that
// failed named where anything is told, and the tables the next start finds as they were or as the
// piece leaves them (a start: as it puts the work back). A save's last box says what was and was not
// saved, true to those tables.
//
// The walks run in parts (platform/testing/walks.h), each part a test of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"
#include "tests/work_fixture.h"
#include "vmrgui/controls.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;
using Kind = plat::SystemCall::Kind;

// --- the paths

// What a piece's last key press must tell when the piece did not end done.
enum class Save {
  None,    // a read: what it tells is the file's box (and the reader's own)
  Form,    // a piece of work on a request: nothing saved, or not known
  Master,  // a master's save: nothing saved or deleted, or not known
  Start,   // the start: goes on, or stops in one box
};

struct Piece {
  const char* name;
  const char* login;  // nullptr: a program without the login; "": the presses log in
  std::function<void(Program&)> before;                // after the login, not walked
  std::vector<std::function<void(Program&)>> presses;  // the walked key presses, each a step
  std::function<void(Program&)> after;                  // leaves the screens so that the menu can end it
  Save save;
};

constexpr int CONFIRM = 6, PURPOSE = 12;
void nothing(Program&) {}

const Piece DEPT_NEW{"DepartmentNew", nullptr,
                     [](Program& r) { r.menu("BusyoMaster").type("05").click(5).click(4).type("開発部\t"); },
                     {[](Program& r) { r.fkey(12); }}, nothing, Save::Master};
const Piece DEPT_CHANGE{"DepartmentChange", nullptr,
                        [](Program& r) { r.menu("BusyoMaster").type("01").click(6).click(4).type("\x0b" "総務課\t"); },
                        {[](Program& r) { r.fkey(12); }}, nothing, Save::Master};
const Piece DEPT_DELETE{"DepartmentDelete", nullptr,
                        [](Program& r) { r.menu("BusyoMaster").type("01").click(8).click(4); },
                        {[](Program& r) { r.fkey(9); }}, nothing, Save::Master};
const Piece EMPLOYEE_NEW{"EmployeeNew", nullptr,
                         [](Program& r) {
                           r.menu("SyainMaster").type("E5").click(8).click(7);
                           r.type("鈴木\t二郎\tｽｽﾞｷｼﾞﾛｳ\t\t\t01\t").click(36).type("0900").type("1800").type("3000\t");
                           r.click(54).type("suzuki5");  // F12 ends it: whether another has it is read
                         },
                         {[](Program& r) { r.fkey(12); }}, nothing, Save::Master};
const Piece APPROVERS_CHANGE{"ApproversChange", nullptr,
                            // F12 ends the third approver's code: its name is looked up.
                            [](Program& r) {
                              r.menu("BusyoTantou").type("01").click(7).click(5).click(18).type("3001");
                            },
                            {[](Program& r) { r.fkey(12); }}, nothing, Save::Master};
const Piece SETTLEMENT{"SettlementSave", "yamada",
                       [](Program& r) {
                         r.menu("BuppinSeisan").click(CONFIRM).click(PURPOSE).type("備品の精算\t\t机\t11500\t2\t");
                       },
                       {[](Program& r) { r.fkey(12); }}, nothing, Save::Form};
const Piece OVERTIME_REQUEST{"OvertimeRequest", "yamada",
                             [](Program& r) { r.menu("ZangyouSinsei").click(7).click(14).type("7.5\t月末の締め処理\t"); },
                             {[](Program& r) { r.fkey(12); }}, nothing, Save::Form};
const Piece EXPORT{"Export", "keiri",
                   [](Program& r) {
                     // 未承認, 承認済 and 仮払中 of the whole year: the office's three money forms.
                     r.menu("ExportShin").click(3).click(5).click(7).click(8).then([] {
                       VMR_SETWINDOWTEXT(13, "2026/01/01");
                       VMR_SETWINDOWTEXT(16, "2026/12/31");
                     });
                   },
                   {[](Program& r) { r.click(18); }}, nothing, Save::None};
const Piece OWN_LIST{"OwnList", "yamada", nothing, {[](Program& r) { r.menu("ShinseiList"); }}, nothing, Save::None};
const Piece ACCOUNTING_LIST{"AccountingList", "keiri", nothing, {[](Program& r) { r.menu("KeiriSyoninIchiran"); }},
                            nothing, Save::None};
// The guest's login and its choice of the person it acts for; ESC leaves a picker that shows no row.
const Piece PERSON_PICKER{"PersonPicker", "", nothing,
                          {[](Program& r) { r.login("plomb", "plomb"); }, [](Program& r) { r.fkey(12); }},
                          [](Program& r) { r.keys("\x1b"); }, Save::None};
// The walk begins at the start's first hold of a number left in the work file (below).
const Piece START_WITH_WORK_LEFT{"StartWithWorkLeft", nullptr, nothing, {}, nothing, Save::Start};

// --- the faults

enum class Fault { EioOnce, EioForGood, DiskFull, EmfileOnce, ClientDies };

const char* fault_name(Fault f) {
  switch (f) {
    case Fault::EioOnce: return "EioOnce";
    case Fault::EioForGood: return "EioForGood";
    case Fault::DiskFull: return "DiskFull";
    case Fault::EmfileOnce: return "EmfileOnce";
    case Fault::ClientDies: return "ClientDies";
  }
  return "";
}

// The files a walk's faults come at: the DataBase folder's, the temporary folder's but the screen
// library's own ("Q....TMP"), the settlement sheet and the export's file (and its replacement).
bool walked_file(std::string_view path) {
  if (in_database(path)) return true;
  if (path.find("PX40P01.qpr") != std::string_view::npos || path.find("/export/") != std::string_view::npos)
    return true;
  return our_temporary_file(path);
}

bool walked_call(Fault f, const plat::SystemCall& call) {
  const Kind k = call.kind;
  switch (f) {
    case Fault::EioOnce:
    case Fault::EioForGood:
      return k != Kind::Close && k != Kind::Permissions;
    case Fault::DiskFull:
      return testsupport::full_disk_refuses(call);
    case Fault::EmfileOnce:
      return k == Kind::Open;
    case Fault::ClientDies:
      return true;
  }
  return false;
}

// A walk: a piece, a fault, the calls it walks (all those the fault can come at, or a few), and
// its parts (about 60 calls each: a second or so of processor time).
struct Walk {
  const Piece* piece;
  Fault fault;
  std::function<bool(const plat::SystemCall&)> only;  // nullptr: every call the fault can come at
  const char* only_name;
  int64_t calls_today;  // how many it walks today, for its parts
};

// The settlement's sheet file, and the locks of the catalogue (the counter's among them).
bool sheet_or_catalogue_lock(const plat::SystemCall& call) {
  return call.path.find("PX40P01.qpr") != std::string_view::npos ||
         (call.kind == Kind::Lock && call.path.find("PX40.QDB") != std::string_view::npos);
}

const Walk WALKS[] = {
    {&DEPT_NEW, Fault::EioOnce, nullptr, "", 80},
    {&DEPT_NEW, Fault::EioForGood, nullptr, "", 80},
    {&DEPT_NEW, Fault::DiskFull, nullptr, "", 11},
    {&DEPT_NEW, Fault::EmfileOnce, nullptr, "", 7},
    {&DEPT_NEW, Fault::ClientDies, nullptr, "", 54},
    {&DEPT_CHANGE, Fault::EioForGood, nullptr, "", 79},
    {&DEPT_CHANGE, Fault::DiskFull, nullptr, "", 9},
    {&DEPT_CHANGE, Fault::ClientDies, nullptr, "", 53},
    {&DEPT_DELETE, Fault::EioForGood, nullptr, "", 81},
    {&DEPT_DELETE, Fault::DiskFull, nullptr, "", 11},
    {&DEPT_DELETE, Fault::ClientDies, nullptr, "", 55},
    {&EMPLOYEE_NEW, Fault::EioForGood, nullptr, "", 84},
    {&EMPLOYEE_NEW, Fault::DiskFull, nullptr, "", 13},
    {&APPROVERS_CHANGE, Fault::EioForGood, nullptr, "", 79},
    {&APPROVERS_CHANGE, Fault::DiskFull, nullptr, "", 11},
    {&SETTLEMENT, Fault::EioForGood, sheet_or_catalogue_lock, "SheetAndLocks", 238},
    {&SETTLEMENT, Fault::DiskFull, nullptr, "", 164},
    {&SETTLEMENT, Fault::EmfileOnce, nullptr, "", 47},
    {&OVERTIME_REQUEST, Fault::DiskFull, nullptr, "", 44},
    {&EXPORT, Fault::EioForGood, nullptr, "", 146},
    {&EXPORT, Fault::DiskFull, nullptr, "", 11},
    {&EXPORT, Fault::EmfileOnce, nullptr, "", 16},
    {&EXPORT, Fault::ClientDies, nullptr, "", 101},
    {&OWN_LIST, Fault::EioForGood, nullptr, "", 89},
    {&OWN_LIST, Fault::ClientDies, nullptr, "", 59},
    {&ACCOUNTING_LIST, Fault::EioForGood, nullptr, "", 81},
    {&ACCOUNTING_LIST, Fault::DiskFull, nullptr, "", 4},
    {&ACCOUNTING_LIST, Fault::EmfileOnce, nullptr, "", 8},
    {&PERSON_PICKER, Fault::EioForGood, nullptr, "", 59},
    {&PERSON_PICKER, Fault::EmfileOnce, nullptr, "", 5},
    {&PERSON_PICKER, Fault::ClientDies, nullptr, "", 30},
    {&START_WITH_WORK_LEFT, Fault::EioForGood, nullptr, "", 205},
    {&START_WITH_WORK_LEFT, Fault::DiskFull, nullptr, "", 17},
    {&START_WITH_WORK_LEFT, Fault::ClientDies, nullptr, "", 159},
};

// --- the offices

// The office in which an approval was cut (as by a kill) after the form's write, before the
// register entry's: the next start finds the slot and puts the form back.
const std::string& office_with_work_left() {
  static const std::string folder = folder_with_approval_cut_at(2);
  return folder;
}

// What a run showed: its exit code, whether the script ran out (a hang), the boxes of each walked
// key press with OK alone (the last press's taken at the run's end: what it sets off may still be
// waiting when a step after it comes; the start's, all of them), whether the fault came and at
// which call, and the tables the next start found.
struct Ran {
  int code = -1;
  bool hung = false;
  std::vector<std::vector<Box>> presses;
  bool met = false;
  std::string kind, path;
  AllTables found;
};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Open: return "open";
    case Kind::Read: return "read";
    case Kind::Write: return "write";
    case Kind::Flush: return "flush";
    case Kind::Truncate: return "cut";
    case Kind::Lock: return "lock";
    case Kind::Close: return "close";
    case Kind::Look: return "look";
    case Kind::Name: return "name";
    case Kind::Permissions: return "permissions";
  }
  return "";
}

// The piece run in a copy of its office, the fault coming at the walk's call number `at` (0:
// never) from the piece's first walked key press on (the start: from its first hold of a number
// left); then the next start reads the tables.
Ran run_piece(const Walk& w, int64_t at) {
  const Piece& p = *w.piece;
  const bool start = p.save == Save::Start;
  const std::string seeded = (start ? office_with_work_left() : office_with_work_file()) + "DataBase/";
  Ran out;
  std::string folder;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, seeded);
    EXPECT_EQ(plat::make_dir(run.folder + "export"), 0);
    run.env.answer_file_dialogs({run.folder + "export/out"});
    bool armed = false;
    int64_t n = 0;
    const auto fault_here = [&](const plat::SystemCall& call) {
      if (!armed || (w.only && !w.only(call)) || ++n != at) return false;
      out.kind = kind_name(call.kind);
      out.path = std::string(call.path);
      return true;
    };
    std::optional<testsupport::LostClient> client;
    bool failed = false;
    std::string failing;
    if (w.fault == Fault::ClientDies) {
      client.emplace(in_database, fault_here);
    } else {
      plat::set_system_fault_seam([&](const plat::SystemCall& call) {
        if (!walked_file(call.path) || !walked_call(w.fault, call)) return plat::SystemFault{};
        const int error = w.fault == Fault::DiskFull ? ENOSPC : w.fault == Fault::EmfileOnce ? EMFILE : EIO;
        if (failed) {
          const bool again = (w.fault == Fault::EioForGood && call.path == failing) || w.fault == Fault::DiskFull;
          return again ? plat::SystemFault{error, false} : plat::SystemFault{};
        }
        if (!fault_here(call)) return plat::SystemFault{};
        failed = true;
        failing = std::string(call.path);
        return plat::SystemFault{error, false};
      });
    }
    if (start)
      app::testing::set_work_hook(
          [&](app::testing::WorkStep s, int) { armed = armed || s == app::testing::WorkStep::Hold; });
    size_t seen = 0;
    const auto take_boxes = [&] { return boxes_since(run, seen); };
    if (p.login == nullptr) run.without_login();
    else if (*p.login != '\0') run.login(p.login, "pw");
    p.before(run);
    if (!start) {
      run.then([&] {
        (void)take_boxes();
        armed = true;
      });
    }
    for (size_t k = 0; k < p.presses.size(); ++k) {
      p.presses[k](run);
      if (k + 1 < p.presses.size()) run.then([&] { out.presses.push_back(take_boxes()); });
    }
    p.after(run);
    run.end();
    out.code = run.start();
    out.hung = run.exhausted;
    out.presses.push_back(take_boxes());
    out.met = client ? client->lost() : failed;
    client.reset();
    plat::set_system_fault_seam(nullptr);
    app::testing::set_work_hook(nullptr);
  }
  read_at_next_start(folder, [&] { out.found = all_tables(); });
  return out;
}

bool says(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The files a box can name.
const char* const FILES[] = {"PX40.QDB",    "PX40.WRK",    "PX40CTL.IDX", "PX40CTL.DAT", "PX40CTL.TRN", "PX40M01.IDX",
                             "PX40M01.DAT", "PX40M01.TRN", "PX40M02.IDX", "PX40M02.DAT", "PX40M02.TRN", "PX40M03.IDX",
                             "PX40M03.DAT", "PX40M03.TRN", "PX40T00.IDX", "PX40T00.DAT", "PX40T00.TRN", "PX40T01.IDX",
                             "PX40T01.DAT", "PX40T01.TRN", "PX40T02.IDX", "PX40T02.DAT", "PX40T02.TRN", "PX40P01.qpr"};

// A file's name, as the boxes give it (the base of a transaction file's or a new index's name
// counts as its table's).
std::string named(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.find('.');
  return name.rfind(".CSV") != std::string::npos ? "out.CSV" : dot == std::string::npos ? name : name.substr(0, dot);
}

// The walk's checks of one run (see the top of this file); `before` and `after`: the tables as
// seeded and as the piece leaves them.
void check_run(const Walk& w, const Ran& r, const AllTables& before, const AllTables& after) {
  std::string shown;
  for (const auto& press : r.presses)
    for (const Box& b : press) shown += "\n  " + b.caption + ": " + b.text;
  SCOPED_TRACE("the fault at the " + r.kind + " of " + r.path + "; boxes:" + shown);
  const Piece& p = *w.piece;
  EXPECT_FALSE(r.hung);
  std::vector<Box> all;
  for (const auto& press : r.presses) all.insert(all.end(), press.begin(), press.end());
  if (p.save == Save::Start && r.code != 0) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(all.size(), 1u) << "a start that stops says so in one box";
  } else {
    EXPECT_EQ(r.code, 0);
  }
  for (const Box& b : all) {
    // No fault walked is a refusal of the file's place: no words of permissions for the export's
    // or the sheet's file either.
    for (const char* never : {"予期しないエラー", "壊れて", "バックアップから", "途中で止まった処理", "共有できません",
                              "既に存在", "削除されたか存在していません", "存在しません", "保存先と書き込みの権限",
                              "書き込みの権限と空き容量"})
      EXPECT_FALSE(says(b.text, never)) << b.text;
    if (w.fault == Fault::ClientDies) {
      EXPECT_FALSE(says(b.text, "エラー番号: 75")) << b.text;
    }
  }
  for (const auto& press : r.presses)
    for (const char* file : FILES) {
      int naming = 0;
      for (const Box& b : press) naming += says(b.text, file) ? 1 : 0;
      EXPECT_LE(naming, 1) << file << " is named in " << naming << " boxes of one key press";
    }
  for (const auto& press : r.presses)
    EXPECT_EQ(waiting_on_a_full_disk(press), std::vector<std::string>{}) << "waiting does not make room";
  // A file that failed at a call and may be failing still is named where anything is told (a full
  // disk fails every file's writes: the box names the first it stopped).
  if ((w.fault == Fault::EioOnce || w.fault == Fault::EioForGood || w.fault == Fault::EmfileOnce) && !all.empty()) {
    bool told = false;
    for (const Box& b : all) told = told || says(b.text, named(r.path).c_str());
    EXPECT_TRUE(told) << named(r.path) << " failed and is not named";
  }
  if (p.save == Save::Start) {
    if (r.code == 0) {
      EXPECT_EQ(r.found, after) << "the work left is not put back";
    }
    return;
  }
  ASSERT_TRUE(r.found == before || r.found == after) << "the tables are neither as before nor as after the piece";
  if (p.save == Save::None || all.empty()) {
    if (all.empty() && p.save != Save::None) {
      EXPECT_EQ(r.found, after) << "the save was not done, and nothing was said";
    }
    return;
  }
  const std::string& last = all.back().text;
  const bool nothing = says(last, "何も保存していません") || says(last, "削除していません") ||
                       says(last, "取り消しました") || says(last, "登録を中止");
  const bool not_known = says(last, "分かりません");
  if (r.found == after) {
    EXPECT_FALSE(nothing) << "done, but the last box says nothing was saved";
    return;
  }
  EXPECT_NE(all.back().caption, "VmrDB") << "the key press ends with the database's box";
  EXPECT_TRUE(nothing || not_known) << "the last box does not say what was saved";
}

// --- the walks in parts

using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) {
  *os << w.walk->piece->name << " " << fault_name(w.walk->fault) << " " << testsupport::part_name(w.part);
}

class EachCall : public ::testing::TestWithParam<WalkPart> {
 protected:
  OnFileServer server;
};

TEST_P(EachCall, ToldOnceForWhatItIs) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  const Ran clean = run_piece(w, 0);
  for (const Box& b : clean.presses.back()) ADD_FAILURE() << "without a fault: " << b.text;
  // The tables as seeded: a run that fails its first call and keeps nothing (the start: puts the
  // work back whatever it meets, as the next start does).
  AllTables before;
  {
    const std::string seeded =
        (w.piece->save == Save::Start ? office_with_work_left() : office_with_work_file()) + "DataBase/";
    Program look;
    ASSERT_NO_FATAL_FAILURE(look.copy_database(seeded));
    look.without_login();
    look.then([&] { before = all_tables(); }).end();
    ASSERT_EQ(look.start(), 0);
  }
  const AllTables& after = clean.found;
  if (w.piece->save == Save::Master || w.piece->save == Save::Form) {
    ASSERT_NE(after, before);
  }
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("at call " + std::to_string(at));
    const Ran r = run_piece(w, at);
    if (!r.met) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    check_run(w, r, before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, EachCall, ::testing::ValuesIn(walk_parts::parts_of(WALKS, 60)),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           const Walk& w = *i.param.walk;
                           return std::string(w.piece->name) + "_" + fault_name(w.fault) + w.only_name + "_" +
                                  testsupport::part_name(i.param.part);
                         });

}  // namespace
