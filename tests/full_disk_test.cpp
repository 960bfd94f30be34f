// A full disk is one failure. A piece of work on a request (a change saved from 申請書一覧, a
// rejection, a confirmation, an advance's settlement, a settlement's save) meets a disk that fills
// up at each of its writes in turn and stays full (testsupport::StuckDisk: every later write,
// flush or cut of the disk's files, and every new file made there, fails with ENOSPC; the making
// of a new file is one of the writes walked): the DataBase folder's disk alone; the
// DataBase folder and the private temporary folder on one disk; and that disk filling up at a
// write of a table's transaction file. The screen library's own files in the temporary folder
// ("Q....TMP", the calendar's) are left out: that library ends the program in the run-time
// error's box when one of them fails, by its design.
//
// Every run: no run-time error, no words of damage or of a restore; within one key press one box
// at most of the database's (the library's, or the record helpers' about a transaction file), and
// it tells the full disk; no box advising to wait (waiting does not make room); no file named in
// more than one box; the tables the next start finds as they were or as the piece leaves them; and
// where the piece was not done, the key press ends with the screen's box saying what was and was
// not saved, true to those tables and to the first box (a first box that says nothing reached the
// database is not followed by one that says a part written is left).
//
// Then the work file failing inside a piece's write: its read and look told as a read, its write and
// flush as a write, a full disk in words.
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

namespace {

using namespace work_fixture;
using namespace lost_fixture;
using request_pieces::ADVANCE;
using request_pieces::CHANGE;
using request_pieces::CONFIRMATION;
using request_pieces::Piece;
using request_pieces::REJECTION;
using request_pieces::SETTLEMENT;
using Kind = plat::SystemCall::Kind;

// Files of the temporary folder that the walks fill up: all but the screen library's own.
bool in_temporary_folder(std::string_view path) {
  if (path.find(temporary_folder()) == std::string_view::npos) return false;
  return !(path.size() > 4 && path.substr(path.size() - 4) == ".TMP");
}

bool transaction_file(std::string_view path) {
  return in_temporary_folder(path) && path.size() > 4 && path.substr(path.size() - 4) == ".TRN";
}

enum class Disk {
  DataBaseAlone,             // the DataBase folder's disk, at each of its writes
  WithTemporaryFolder,       // one disk for both folders, at each write of either
  AtATransactionFile,        // one disk for both, at each write of a transaction file
};

const char* disk_name(Disk d) {
  switch (d) {
    case Disk::DataBaseAlone: return "DataBaseAlone";
    case Disk::WithTemporaryFolder: return "WithTemporaryFolder";
    case Disk::AtATransactionFile: return "AtATransactionFile";
  }
  return "";
}

struct Walk {
  const Piece* piece;
  Disk disk;
  int64_t calls_today;  // the writes it walks today, for its parts
};

const Walk WALKS[] = {
    {&CHANGE, Disk::DataBaseAlone, 15},          {&CHANGE, Disk::WithTemporaryFolder, 28},
    {&CHANGE, Disk::AtATransactionFile, 13},     {&REJECTION, Disk::DataBaseAlone, 15},
    {&REJECTION, Disk::WithTemporaryFolder, 26}, {&REJECTION, Disk::AtATransactionFile, 11},
    {&CONFIRMATION, Disk::DataBaseAlone, 9},     {&CONFIRMATION, Disk::WithTemporaryFolder, 15},
    {&CONFIRMATION, Disk::AtATransactionFile, 6}, {&ADVANCE, Disk::DataBaseAlone, 15},
    {&ADVANCE, Disk::WithTemporaryFolder, 26},   {&ADVANCE, Disk::AtATransactionFile, 11},
    {&SETTLEMENT, Disk::DataBaseAlone, 27},      {&SETTLEMENT, Disk::WithTemporaryFolder, 47},
    {&SETTLEMENT, Disk::AtATransactionFile, 20},
};

// What a run showed: the boxes of its key press with OK alone, whether the disk filled up, and
// the tables the next start found.
struct Ran {
  int code = -1;
  std::vector<Box> boxes;
  bool met = false;
  Tables found;
};

// The piece run in a copy of the office, the disk filling up at the walk's write number `at` (0:
// never) from its key press on; then the next start reads the tables.
Ran run_piece(const Walk& w, int64_t at) {
  const Piece& p = *w.piece;
  Ran out;
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  std::string folder;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, office);
    bool armed = false;
    int64_t n = 0;
    const auto served = [&w](std::string_view path) {
      return in_database(path) || (w.disk != Disk::DataBaseAlone && in_temporary_folder(path));
    };
    const auto first = [&](const plat::SystemCall& call) {
      return armed && (w.disk != Disk::AtATransactionFile || transaction_file(call.path)) && ++n == at;
    };
    testsupport::StuckDisk disk(served, testsupport::StuckDisk::Fault::Full, first);
    size_t seen = 0;
    run.login(p.login, "pw");
    p.before(run);
    run.then([&] {
      (void)boxes_since(run, seen);
      armed = true;
    });
    p.press(run);
    run.then([&] {
      out.boxes = boxes_since(run, seen);
      armed = false;
    });
    request_pieces::close_screens(run);
    run.end();
    out.code = run.start();
    out.met = disk.stuck();
  }
  out.found = stored_in(folder);
  return out;
}

bool says(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// A box of the database's: the library's own, or the record helpers' about a transaction file.
bool database_box(const Box& b) { return b.caption == "VmrDB" || says(b.text, "一時フォルダの"); }

const char* const FILES[] = {"PX40.QDB",    "PX40.WRK",    "PX40CTL.IDX", "PX40CTL.DAT", "PX40CTL.TRN", "PX40T00.IDX",
                             "PX40T00.DAT", "PX40T00.TRN", "PX40T01.IDX", "PX40T01.DAT", "PX40T01.TRN", "PX40T02.IDX",
                             "PX40T02.DAT", "PX40T02.TRN", "PX40P01.qpr"};

// The walk's checks of one run (see the top of this file); `before` and `after`: the tables as
// seeded and as the piece leaves them.
void check_run(const Ran& r, const Tables& before, const Tables& after) {
  std::string shown;
  for (const Box& b : r.boxes) shown += "\n  " + b.caption + ": " + b.text;
  SCOPED_TRACE("boxes:" + shown);
  EXPECT_EQ(r.code, 0);
  int database = 0;
  for (const Box& b : r.boxes) {
    for (const char* never : {"予期しないエラー", "壊れて", "バックアップから", "途中で止まった処理"})
      EXPECT_FALSE(says(b.text, never)) << b.text;
    if (!database_box(b)) continue;
    ++database;
    EXPECT_TRUE(says(b.text, "空き容量が足りません") || says(b.text, "空き容量が足りない")) << b.text;
  }
  EXPECT_LE(database, 1) << "a full disk is told in " << database << " of the database's boxes";
  EXPECT_EQ(waiting_on_a_full_disk(r.boxes), std::vector<std::string>{}) << "waiting does not make room";
  for (const char* file : FILES) {
    int naming = 0;
    for (const Box& b : r.boxes) naming += says(b.text, file) ? 1 : 0;
    EXPECT_LE(naming, 1) << file << " is named in " << naming << " boxes";
  }
  ASSERT_TRUE(r.found == before || r.found == after) << "the tables are neither as before nor as after the work";
  if (r.boxes.empty()) {
    EXPECT_EQ(r.found, after) << "the work was not done, and nothing was said";
    return;
  }
  const Box& last = r.boxes.back();
  const bool nothing_saved = says(last.text, "何も保存していません") || says(last.text, "取り消しました") ||
                             says(last.text, "登録を中止");
  const bool not_known = says(last.text, "分かりません");
  if (r.found == after) {
    EXPECT_FALSE(nothing_saved) << "done, but the box says nothing was saved";
    return;
  }
  EXPECT_NE(last.caption, "VmrDB") << "the key press ends with the database's box";
  EXPECT_TRUE(nothing_saved || not_known) << "the box does not say what was saved";
  // The first box's word on the database holds for the whole key press.
  if (says(r.boxes.front().text, "データベースには何も書き込んでいません")) {
    EXPECT_FALSE(says(last.text, "途中まで書き込んだ") || not_known) << "the boxes disagree";
  }
}

using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) {
  *os << w.walk->piece->name << " " << disk_name(w.walk->disk) << " " << testsupport::part_name(w.part);
}

class AtEachWrite : public ::testing::TestWithParam<WalkPart> {
 protected:
  OnFileServer server;
};

TEST_P(AtEachWrite, OneBoxForTheFullDiskAndTheScreenSaysWhatWasSaved) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  const Tables before = seeded();
  const Ran clean = run_piece(w, 0);
  for (const Box& b : clean.boxes) ADD_FAILURE() << "without a fault: " << b.text;
  const Tables& after = clean.found;
  ASSERT_NE(after, before);
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("at write " + std::to_string(at));
    const Ran r = run_piece(w, at);
    if (!r.met) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    check_run(r, before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, AtEachWrite, ::testing::ValuesIn(walk_parts::parts_of(WALKS, 20)),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           const Walk& w = *i.param.walk;
                           return std::string(w.piece->name) + "_" + disk_name(w.disk) + "_" +
                                  testsupport::part_name(i.param.part);
                         });

// --- the work file inside a piece's write

// The work file fails inside the piece's write: its first read or look after the hold is taken,
// where the write begins by finding its slot (EIO); or the write or flush of the slot (EIO, or
// the disk full). The box says the record of the work could not be read, or written, names the
// file and its error (a full disk in words, and that room must be made first), and nothing is
// saved.
struct WorkFileCase {
  const char* name;
  Kind kind;
  int error;
  const Piece* piece;
  const char* told;
};
void PrintTo(const WorkFileCase& c, std::ostream* os) { *os << c.name; }

const char* const NOT_READ_57 = "処理の記録をデータベースのフォルダから読み込めなかったため、処理を中止しました。"
                                "何も保存していません。\r.\\DataBase\\PX40.WRK\rエラー番号: 57";
const char* const NOT_WRITTEN_57 = "処理の記録をデータベースのフォルダに書き込めなかったため、処理を中止しました。"
                                   "何も保存していません。\r.\\DataBase\\PX40.WRK\rエラー番号: 57";
const char* const NOT_WRITTEN_FULL = "処理の記録をデータベースのフォルダに書き込めなかったため、処理を中止しました。"
                                     "何も保存していません。\r.\\DataBase\\PX40.WRK\r"
                                     "ディスクの空き容量が足りません。ディスクに空きを作ってから、もう一度やり直してください。";

const WorkFileCase WORK_FILE_CASES[] = {
    {"ReadInAConfirmation", Kind::Read, EIO, &CONFIRMATION, NOT_READ_57},
    {"LookInAConfirmation", Kind::Look, EIO, &CONFIRMATION, NOT_READ_57},
    {"ReadInARejection", Kind::Read, EIO, &REJECTION, NOT_READ_57},
    {"LookInARejection", Kind::Look, EIO, &REJECTION, NOT_READ_57},
    {"WriteInAConfirmation", Kind::Write, EIO, &CONFIRMATION, NOT_WRITTEN_57},
    {"FlushInARejection", Kind::Flush, EIO, &REJECTION, NOT_WRITTEN_57},
    {"FullAtTheWriteInAConfirmation", Kind::Write, ENOSPC, &CONFIRMATION, NOT_WRITTEN_FULL},
    {"FullAtTheFlushInARejection", Kind::Flush, ENOSPC, &REJECTION, NOT_WRITTEN_FULL},
};

class WorkFileInAWrite : public ::testing::TestWithParam<WorkFileCase> {};

TEST_P(WorkFileInAWrite, IsToldAsWhatFailed) {
  const WorkFileCase& c = GetParam();
  const Piece& p = *c.piece;
  const bool writing = c.kind == Kind::Write || c.kind == Kind::Flush;
  std::vector<Box> boxes;
  bool failed = false;
  const std::string office = office_with_work_file() + "DataBase/";
  std::string folder;
  {
    Program run;
    folder = run.folder;
    run.copy_database(office);
    bool armed = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (!armed || failed || call.kind != c.kind || call.path.find("PX40.WRK") == std::string_view::npos)
        return plat::SystemFault{};
      failed = true;
      return plat::SystemFault{c.error, false};
    });
    // A read or look: from the hold to the slot's write, where the write finds its slot; a write
    // or flush: the slot's.
    app::testing::set_work_hook([&](app::testing::WorkStep s, int n) {
      if (s == app::testing::WorkStep::Held && !writing) armed = true;
      if (s == app::testing::WorkStep::Write && n == 0) armed = writing;
      if (s == app::testing::WorkStep::Write && n == 1) armed = false;
    });
    size_t seen = 0;
    run.login(p.login, "pw");
    p.before(run);
    run.then([&] { (void)boxes_since(run, seen); });
    p.press(run);
    run.then([&] { boxes = boxes_since(run, seen); });
    request_pieces::close_screens(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
    plat::set_system_fault_seam(nullptr);
    app::testing::set_work_hook(nullptr);
  }
  ASSERT_TRUE(failed) << "the work file was not reached inside the piece's write";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, c.told);
  EXPECT_EQ(stored_in(folder), seeded());
}

INSTANTIATE_TEST_SUITE_P(Faults, WorkFileInAWrite, ::testing::ValuesIn(WORK_FILE_CASES),
                         [](const ::testing::TestParamInfo<WorkFileCase>& i) { return std::string(i.param.name); });

}  // namespace
