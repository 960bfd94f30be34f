// A full disk is told in every key press that meets it, the user's next try included. Each piece
// of work the full-disk walks cover (tests/full_disk_test.cpp, tests/work_faults_test.cpp, the
// full disk of tests/failing_calls_paths_test.cpp), the overtime approval too, meets a disk that
// fills up at each of its writes in turn (a new file's making among them) and stays full: the
// DataBase folder's disk alone, one disk for the DataBase folder and the private temporary folder,
// or the temporary folder's disk alone (the screen library's own files there, "Q....TMP", left
// out: that library ends the program in the run-time error's box when one of them fails, by its
// design). Where the first key press did not finish the piece (it told something), the user tries
// again with the disk still full: the same key again; the piece's list opened again; the list
// opened again and the form of its first row opened from it (the pieces on requests). What the
// first press left (a table marked in use, a piece of work left in the work file) is met there:
// the repair that a full disk stops, the work that cannot be put back, the number that cannot be
// drawn.
//
// Every key press: no run-time error, no words of damage or of a restore; at most one box of the
// database's (the library's, or the record helpers' about a transaction file); no file named in
// more than one box; where it told the full disk, no box advising to wait (the list refreshed after
// a save, the master's box, a read's, the export's): waiting does not make room; and where a write
// or a repair met the full disk, the press's boxes say that the disk is full (but where the first
// press finished its piece, told nothing, and met the full disk only at the writes after it, which
// the next key press meets), and a try refused for it (work left that cannot be put back, a number
// not drawn, the work file not written) is told to make room first, not to wait. The tables the
// next start finds, the disk freed, are as they were or as the piece leaves them, and the first
// press's last box is true to them. A start that finds a piece of work left, with the disk full,
// and its login are walked likewise, two starts in turn.
//
// The walks run in parts (platform/testing/walks.h), each part a test of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/request_pieces.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"
#include "tests/work_fixture.h"
#include "vmrgui/vmrgui.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;
using namespace request_pieces;
using Kind = plat::SystemCall::Kind;

// What the user does after a first key press that did not finish: the key presses of the try,
// each looked at on its own.
struct Again {
  const char* name;
  std::vector<Step> presses;
};

const Piece DEPT_NEW{"DepartmentNew", nullptr,
                     [](Program& r) { r.menu("BusyoMaster").type("05").click(5).click(4).type("開発部\t"); },
                     [](Program& r) { r.fkey(12); }};
const Piece DEPT_CHANGE{"DepartmentChange", nullptr,
                        [](Program& r) { r.menu("BusyoMaster").type("01").click(6).click(4).type("\x0b" "総務課\t"); },
                        [](Program& r) { r.fkey(12); }};
const Piece DEPT_DELETE{"DepartmentDelete", nullptr,
                        [](Program& r) { r.menu("BusyoMaster").type("01").click(8).click(4); },
                        [](Program& r) { r.fkey(9); }};
const Piece EMPLOYEE_NEW{"EmployeeNew", nullptr,
                         [](Program& r) {
                           r.menu("SyainMaster").type("E5").click(8).click(7);
                           r.type("鈴木\t二郎\tｽｽﾞｷｼﾞﾛｳ\t\t\t01\t").click(36).type("0900").type("1800").type("3000\t");
                           r.click(54).type("suzuki5");  // F12 ends it: whether another has it is read
                         },
                         [](Program& r) { r.fkey(12); }};
const Piece APPROVERS_CHANGE{"ApproversChange", nullptr,
                            // F12 ends the third approver's code: its name is looked up.
                            [](Program& r) { r.menu("BusyoTantou").type("01").click(7).click(5).click(18).type("3001"); },
                            [](Program& r) { r.fkey(12); }};
const Piece EXPORT{"Export", "keiri",
                   [](Program& r) {
                     // 未承認, 承認済 and 仮払中 of the whole year: the office's three money forms.
                     r.menu("ExportShin").click(3).click(5).click(7).click(8).then([] {
                       VMR_SETWINDOWTEXT(13, "2026/01/01");
                       VMR_SETWINDOWTEXT(16, "2026/12/31");
                     });
                   },
                   [](Program& r) { r.click(18); }, nullptr, true};
const Piece ACCOUNTING_LIST{"AccountingList", "keiri", [](Program&) {}, [](Program& r) { r.menu("KeiriSyoninIchiran"); },
                            nullptr, true, true};

// The tries after the first press: the same key again; the piece's list opened again; that list
// and the form of its first row (F12).
Again same_key(const Piece& p) {
  if (p.reopens) return {"SameKey", {close_screens, p.press}};
  return {"SameKey", {p.press}};
}
Again list_again(const Piece& p) {
  const std::string list = p.list;
  return {"ListAgain", {close_screens, [list](Program& r) { r.menu(list); }}};
}
Again form_from_the_list(const Piece& p) {
  const std::string list = p.list;
  return {"FormFromTheList", {close_screens, [list](Program& r) { r.menu(list); }, [](Program& r) { r.fkey(12); }}};
}

enum class Disk {
  DataBaseAlone,         // the DataBase folder's disk
  WithTemporaryFolder,   // one disk for both folders
  TemporaryFolderAlone,  // the private temporary folder's disk: the DataBase folder's has room
};

const char* disk_name(Disk d) {
  switch (d) {
    case Disk::DataBaseAlone: return "DataBaseAlone";
    case Disk::WithTemporaryFolder: return "WithTemporaryFolder";
    case Disk::TemporaryFolderAlone: return "TemporaryFolderAlone";
  }
  return "";
}

struct Walk {
  const Piece* piece;
  Disk disk;
  Again again;
  int64_t calls_today;  // the writes of the first press it walks today, for its parts
};

// The overtime approval (PX40J01) of the request awaiting its approvers; its buttons have no keys.
constexpr int OT_APPROVE = 25, OT_LABEL = 26;
const Piece OVERTIME_APPROVAL{"OvertimeApproval", "sato",
                              [](Program& r) { open_from_list(r, "PX40J01", OVERTIME, OT_LABEL); },
                              [](Program& r) { r.click(OT_APPROVE); }, "SyouninMachiIchiran"};

std::vector<Walk> walks() {
  // The writes (and new files) each walk takes the full disk to today, for its parts (0: not
  // walked). The temporary folder's disk alone: the DataBase folder's writes go through, so a save
  // can be done and the list's refresh after it be stopped, and a read, a master's save or the
  // export stop at their transaction files alone.
  struct Counted {
    const Piece* piece;
    int64_t database_alone, with_temporary_folder, temporary_folder_alone;
  };
  const Counted counted[] = {
      {&NEW_REQUEST, 27, 44, 17},      {&CHANGE, 15, 28, 13},          {&DELETION, 21, 31, 10},
      {&OVERTIME_REQUEST, 27, 44, 17}, {&OVERTIME_CHANGE, 15, 25, 10}, {&APPROVAL, 15, 26, 11},
      {&REJECTION, 15, 26, 11},        {&OVERTIME_APPROVAL, 15, 26, 11}, {&CONFIRMATION, 9, 15, 6},
      {&ADVANCE, 15, 26, 11},          {&SETTLEMENT, 27, 47, 20},      {&DEPT_NEW, 8, 10, 2},
      {&DEPT_CHANGE, 6, 8, 2},         {&DEPT_DELETE, 8, 10, 2},       {&EMPLOYEE_NEW, 10, 13, 3},
      {&APPROVERS_CHANGE, 6, 11, 5},
      // The reads write only into the temporary folder (their transaction files).
      {&EXPORT, 0, 8, 8},              {&ACCOUNTING_LIST, 0, 4, 4},
  };
  std::vector<Walk> out;
  for (const Counted& c : counted) {
    std::vector<Again> agains{same_key(*c.piece)};
    if (c.piece->list != nullptr) {
      agains.push_back(list_again(*c.piece));
      agains.push_back(form_from_the_list(*c.piece));
    }
    for (const Again& a : agains) {
      if (c.database_alone != 0) out.push_back({c.piece, Disk::DataBaseAlone, a, c.database_alone});
      out.push_back({c.piece, Disk::WithTemporaryFolder, a, c.with_temporary_folder});
      out.push_back({c.piece, Disk::TemporaryFolderAlone, a, c.temporary_folder_alone});
    }
  }
  return out;
}

const std::vector<Walk>& WALKS() {
  static const std::vector<Walk> w = walks();
  return w;
}

// The disk of the run: from the arming on, the write `at` fills it up (0: never) and every write
// after it fails too (a write, flush or cut, or the making of a new file: ENOSPC, nothing written or
// made; testsupport::full_disk_refuses). `met` is set at each write, flush or making that fails (a
// cut that fails shrinks nothing, and is told by no one).
struct FillingDisk {
  FillingDisk(Disk disk, int64_t at) {
    plat::set_system_fault_seam([this, disk, at](const plat::SystemCall& call) {
      const bool served = (disk != Disk::TemporaryFolderAlone && in_database(call.path)) ||
                          (disk != Disk::DataBaseAlone && our_temporary_file(call.path));
      if (!armed || !served || !testsupport::full_disk_refuses(call)) return plat::SystemFault{};
      if (!stuck && ++n != at) return plat::SystemFault{};
      stuck = true;
      if (call.kind != Kind::Truncate) met = true;
      return plat::SystemFault{ENOSPC, false};
    });
  }
  ~FillingDisk() { plat::set_system_fault_seam(nullptr); }
  FillingDisk(const FillingDisk&) = delete;
  FillingDisk& operator=(const FillingDisk&) = delete;
  bool armed = false, stuck = false, met = false;
  int64_t n = 0;
};

// What one key press showed: its boxes with OK alone, and whether a write met the full disk.
struct Press {
  std::vector<Box> boxes;
  bool met = false;
};

// What a run showed: its exit code, whether the script ran out (a hang), each walked key press,
// whether the disk filled up, and the tables the next start found.
struct Ran {
  int code = -1;
  bool hung = false;
  std::vector<Press> presses;
  bool stuck = false;
  AllTables found;
};

// The piece run in a copy of the office, the disk filling up at the walk's write number `at` of
// its key press (0: never) and staying full; with the tries after it when `again`. Then the next
// start, the disk freed, reads the tables.
Ran run_piece(const Walk& w, int64_t at, bool again) {
  const Piece& p = *w.piece;
  Ran out;
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  std::string folder;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, office);
    EXPECT_EQ(plat::make_dir(run.folder + "export"), 0);
    run.env.answer_file_dialogs({run.folder + "export/out", run.folder + "export/again"});
    FillingDisk disk(w.disk, at);
    size_t seen = 0;
    const auto take_press = [&] {
      out.presses.push_back({boxes_since(run, seen), disk.met});
      disk.met = false;
    };
    if (p.login == nullptr) run.without_login();
    else run.login(p.login, "pw");
    p.before(run);
    run.then([&] {
      (void)boxes_since(run, seen);
      disk.armed = true;
    });
    p.press(run);
    run.then(take_press);
    if (again) {
      for (const Step& press : w.again.presses) {
        press(run);
        run.then(take_press);
      }
    }
    close_screens(run);
    run.end();
    out.code = run.start();
    out.hung = run.exhausted;
    out.stuck = disk.stuck;
  }
  read_at_next_start(folder, [&] { out.found = all_tables(); });
  return out;
}

bool says(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// A box of the database's: the library's own, or the record helpers' about a transaction file.
bool database_box(const Box& b) { return b.caption == "VmrDB" || says(b.text, "一時フォルダの"); }

bool tells_full_disk(const Box& b) { return says(b.text, "空き容量が足り"); }

// The files a box can name.
const char* const FILES[] = {"PX40.QDB",    "PX40.WRK",    "PX40CTL.IDX", "PX40CTL.DAT", "PX40CTL.TRN", "PX40M01.IDX",
                             "PX40M01.DAT", "PX40M01.TRN", "PX40M02.IDX", "PX40M02.DAT", "PX40M02.TRN", "PX40M03.IDX",
                             "PX40M03.DAT", "PX40M03.TRN", "PX40T00.IDX", "PX40T00.DAT", "PX40T00.TRN", "PX40T01.IDX",
                             "PX40T01.DAT", "PX40T01.TRN", "PX40T02.IDX", "PX40T02.DAT", "PX40T02.TRN", "PX40P01.qpr"};

// The screens' refusals of a try that waiting does not mend where the disk is full: a piece of work
// left that cannot be put back, a number that cannot be drawn, the work file that cannot be
// written.
const char* const REFUSALS[] = {"途中で止まった処理が残って", "申請番号を採番できませんでした", "処理記録ファイルを読み書き",
                                "処理の記録をデータベースのフォルダに書き込め"};

// The checks of one key press of a run (see the top of this file); `finished`: the press finished
// its piece, and the writes after that met the full disk.
void check_press(const Press& p, bool first, bool finished) {
  int database = 0;
  for (const Box& b : p.boxes) {
    for (const char* never : {"予期しないエラー", "壊れて", "バックアップから"}) EXPECT_FALSE(says(b.text, never)) << b.text;
    // Nothing is left of an earlier piece of work when the first press comes.
    if (first) {
      EXPECT_FALSE(says(b.text, "途中で止まった処理")) << b.text;
    }
    if (database_box(b)) ++database;
  }
  EXPECT_LE(database, 1) << "the database told the key press in " << database << " boxes";
  for (const char* file : FILES) {
    int naming = 0;
    for (const Box& b : p.boxes) naming += says(b.text, file) ? 1 : 0;
    EXPECT_LE(naming, 1) << file << " is named in " << naming << " boxes";
  }
  // Where the key press told the full disk, no box of it advises waiting, whatever it is about (a
  // save not made, a list or a read that stopped, the export).
  EXPECT_EQ(waiting_on_a_full_disk(p.boxes), std::vector<std::string>{});
  if (!p.met) return;
  if (!finished) {
    bool told = false;
    for (const Box& b : p.boxes) told = told || tells_full_disk(b);
    EXPECT_TRUE(told) << "a write met the full disk, and the key press does not say so";
  }
  // What refuses the user's try where the full disk stops it says that room must be made first,
  // never to wait and try again.
  for (const Box& b : p.boxes)
    for (const char* refusal : REFUSALS)
      if (says(b.text, refusal)) {
        EXPECT_TRUE(says(b.text, "空きを作って")) << b.text;
        EXPECT_FALSE(says(b.text, "しばらくしてから")) << b.text;
      }
}

// The walk's checks of one run; `before` and `after`: the tables as seeded and as the piece leaves
// them.
void check_run(const Walk& w, const Ran& r, const AllTables& before, const AllTables& after) {
  std::string shown;
  for (size_t k = 0; k < r.presses.size(); ++k) {
    shown += "\n press " + std::to_string(k + 1) + (r.presses[k].met ? ", the full disk met:" : ":");
    for (const Box& b : r.presses[k].boxes) shown += "\n  " + b.caption + ": " + b.text;
  }
  SCOPED_TRACE("boxes:" + shown);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.hung);
  ASSERT_FALSE(r.presses.empty());
  ASSERT_TRUE(r.found == before || r.found == after) << "the tables are neither as before nor as after the piece";
  const Press& first = r.presses.front();
  const bool finished = first.boxes.empty();
  for (size_t k = 0; k < r.presses.size(); ++k) check_press(r.presses[k], k == 0, k == 0 && finished);
  if (w.piece->reads_only) return;
  if (finished) {
    EXPECT_EQ(r.found, after) << "the piece was not done, and nothing was said";
    return;
  }
  const Box& last = first.boxes.back();
  const bool nothing_saved = says(last.text, "何も保存していません") || says(last.text, "削除していません") ||
                             says(last.text, "取り消しました") || says(last.text, "登録を中止");
  const bool not_known = says(last.text, "分かりません");
  if (r.found == after) {
    EXPECT_FALSE(nothing_saved) << "the first press says nothing was saved, and the piece is done";
    return;
  }
  EXPECT_NE(last.caption, "VmrDB") << "the first press ends with the database's box";
  EXPECT_TRUE(nothing_saved || not_known) << "the first press does not say what was saved";
}

// The tables as seeded: what a run whose writes all fail keeps.
const AllTables& seeded_tables() {
  static const AllTables t = [] {
    const std::string office = office_with_work_file() + "DataBase/";
    AllTables out;
    Program look;
    look.copy_database(office);
    look.without_login();
    look.then([&] { out = all_tables(); }).end();
    EXPECT_EQ(look.start(), 0);
    return out;
  }();
  return t;
}

using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) {
  *os << w.walk->piece->name << " " << disk_name(w.walk->disk) << " " << w.walk->again.name << " "
      << testsupport::part_name(w.part);
}

class NextKeyPress : public ::testing::TestWithParam<WalkPart> {
 protected:
  OnFileServer server;
};

TEST_P(NextKeyPress, TellsTheFullDiskItMeets) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  const AllTables& before = seeded_tables();
  const Ran clean = run_piece(w, 0, false);
  for (const Box& b : clean.presses.front().boxes) ADD_FAILURE() << "without a fault: " << b.text;
  const AllTables& after = clean.found;
  if (!w.piece->reads_only) {
    ASSERT_NE(after, before);
  }
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("the disk full at write " + std::to_string(at));
    const Ran first = run_piece(w, at, false);
    if (!first.stuck) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    // The user tries again where the first press told something: it did not finish the piece.
    check_run(w, first.presses.front().boxes.empty() ? first : run_piece(w, at, true), before, after);
  }
}

std::vector<WalkPart> parts() {
  std::vector<WalkPart> out;
  for (const Walk& w : WALKS())
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, 15))
      out.push_back({&w, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Walks, NextKeyPress, ::testing::ValuesIn(parts()),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           const Walk& w = *i.param.walk;
                           return std::string(w.piece->name) + "_" + disk_name(w.disk) + "_" + w.again.name + "_" +
                                  testsupport::part_name(i.param.part);
                         });

// --- a start that finds a piece of work left

// The office in which an approval was cut (as by a kill) after the form's write, before the
// register entry's: a start finds the slot and puts the form back.
const std::string& office_with_work_left() {
  static const std::string folder = folder_with_approval_cut_at(2);
  return folder;
}

struct StartWalk {
  Disk disk;
  int64_t calls_today;  // the writes of the first start it walks today, for its parts
};

const StartWalk START_WALKS[] = {{Disk::DataBaseAlone, 8}, {Disk::WithTemporaryFolder, 32}};

// What a start showed: its exit code, and its key presses (the start to its login dialog, then
// the login; a start that stopped: all it told, as one).
struct Started {
  int code = -1;
  bool hung = false;
  std::vector<Press> presses;
};

// `starts` starts in turn in a copy of the office, each logging in, the disk filling up at the
// write `at` from the first start's first hold of the number left (0: never) and staying full;
// then the next start, the disk freed, reads the tables.
std::vector<Started> run_starts(Disk d, int64_t at, int starts, bool& stuck, AllTables& found) {
  const std::string office = office_with_work_left() + "DataBase/";  // made by runs of its own
  std::vector<Started> out;
  std::string folder;
  (void)temporary_folder();  // looked at before the seam that asks for it
  {
    FillingDisk disk(d, at);
    app::testing::set_work_hook([&](app::testing::WorkStep s, int) {
      disk.armed = disk.armed || s == app::testing::WorkStep::Hold;
    });
    for (int k = 0; k < starts; ++k) {
      Started started;
      Program run;
      if (k == 0) {
        folder = run.folder;
        run.copy_database(office);
      } else {
        run.continue_in(folder);
      }
      size_t seen = 0;
      const auto take_press = [&] {
        started.presses.push_back({boxes_since(run, seen), disk.met});
        disk.met = false;
      };
      // The first step comes once the start has shown the login dialog.
      run.then(take_press);
      run.login("yamada", "pw");
      run.then(take_press);
      run.end();
      started.code = run.start();
      started.hung = run.exhausted;
      if (started.code != 0) take_press();
      out.push_back(std::move(started));
      if (k == 0) folder = run.folder;
    }
    stuck = disk.stuck;
    app::testing::set_work_hook(nullptr);
  }
  read_at_next_start(folder, [&] { found = all_tables(); });
  return out;
}

void PrintTo(const walk_parts::WalkPart<StartWalk>& w, std::ostream* os) {
  *os << disk_name(w.walk->disk) << " " << testsupport::part_name(w.part);
}

class NextStart : public ::testing::TestWithParam<walk_parts::WalkPart<StartWalk>> {
 protected:
  OnFileServer server;
};

// Each start, and each login, tells the full disk it meets in one box of the database's: the
// start's putting back and its login dialog's read are one telling, so the employee master's
// transaction file is named first at the login, not twice. A start that stops says so in one
// box. The work left is put back by the start that can.
TEST_P(NextStart, TellsTheFullDiskItMeets) {
  const StartWalk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  bool stuck = false;
  AllTables after;
  const std::vector<Started> clean = run_starts(w.disk, 0, 1, stuck, after);
  for (const Press& p : clean.front().presses)
    for (const Box& b : p.boxes) ADD_FAILURE() << "without a fault: " << b.text;
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("the disk full at write " + std::to_string(at));
    AllTables found;
    const std::vector<Started> starts = run_starts(w.disk, at, 2, stuck, found);
    if (!stuck) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    std::string shown;
    for (size_t k = 0; k < starts.size(); ++k)
      for (size_t j = 0; j < starts[k].presses.size(); ++j) {
        const Press& p = starts[k].presses[j];
        shown += "\n start " + std::to_string(k + 1) + (j == 0 ? ", to the login" : ", the login") +
                 (p.met ? ", the full disk met:" : ":");
        for (const Box& b : p.boxes) shown += "\n  " + b.caption + ": " + b.text;
      }
    SCOPED_TRACE("boxes:" + shown);
    for (const Started& s : starts) {
      EXPECT_FALSE(s.hung);
      if (s.code != 0) {
        EXPECT_EQ(s.code, 1);
        ASSERT_EQ(s.presses.size(), 1u);
        ASSERT_EQ(s.presses[0].boxes.size(), 1u) << "a start that stops says so in one box";
        EXPECT_TRUE(tells_full_disk(s.presses[0].boxes[0]));
        continue;
      }
      for (const Press& p : s.presses) check_press(p, false, false);
    }
    EXPECT_EQ(found, after) << "the work left is not put back";
  }
}

std::vector<walk_parts::WalkPart<StartWalk>> start_parts() {
  std::vector<walk_parts::WalkPart<StartWalk>> out;
  for (const StartWalk& w : START_WALKS)
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, 15))
      out.push_back({&w, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Walks, NextStart, ::testing::ValuesIn(start_parts()),
                         [](const ::testing::TestParamInfo<walk_parts::WalkPart<StartWalk>>& i) {
                           return std::string(disk_name(i.param.walk->disk)) + "_" + testsupport::part_name(i.param.part);
                         });

}  // namespace
