// One key press, one failure: each call about the database's files that a piece of work makes
// (an open, a read, a look or a write of the DataBase folder's files or of a table's transaction
// file, the number's draw and the hold of the request's number among them) fails in turn, once
// with EIO as a failing disk's call does, or for good (EIO at that call and at every later one on
// the same file), or this machine's client of the folder's file server dies there
// (testsupport::LostClient). For a new money request from its 確定 to F12 and its question, a
// change saved from 申請書一覧, an approval and a confirmation, on copies of one seeded office on
// a file server. Every run: no run-time error; no damage or restore words (the files are
// intact); within one key press no file is named in more than one box; and where the work did
// not finish, the key press that tried it ends with the screen's box saying what was and was
// not saved, true to what the next start finds.
//
// Each walk is cut into parts (platform/testing/walks.h) that ctest runs as tests of their own (a
// part walks a range of the call numbers; the last walks on to the end of the walk).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;

// Control ids: the money forms' 確定 and first description; the quiet label of the approval and
// confirmation screens and their F12 button.
constexpr int CONFIRM = 6, TEKIYOU1 = 15, QUIET = 39, VIEW_F12 = 38;

// A piece of work: what runs before the walk's calls are counted (after the login), then its key
// presses, each a step of the script, whose boxes are looked at together; then, the walk over,
// what leaves the screens so that the program can be ended from its menu.
struct Piece {
  const char* name;
  int64_t calls_today;  // the calls its walk makes today (the most of the faults), for its parts
  const char* login;
  std::function<void(Program&)> before;
  std::vector<std::function<void(Program&)>> presses;
  std::function<void(Program&)> after = [](Program&) {};
};

const Piece PIECES[] = {
    {"NewMoneyRequest", 460, "yamada", [](Program& r) { r.menu("BuppinKounyu"); },
     {[](Program& r) { r.click(CONFIRM); }, [](Program& r) { r.click(TEKIYOU1); },
      [](Program& r) { r.type("本棚\t8000\t1\t"); },
      // The question is answered with its first button, はい.
      [](Program& r) { r.fkey(12); }}},
    // The applicant's list shows his newest request, 00000004 (未承認), first: F12 opens it for a
    // change; a description changed, F12 saves it.
    {"ChangeFromTheList", 230, "yamada",
     [](Program& r) { r.menu("ShinseiList").fkey(12).click(TEKIYOU1).type("\x0b" "本棚\t"); },
     {[](Program& r) { r.fkey(12); }},
     // F10 (はい) closes the form where the save left it open (modal: the menu bar waits for it),
     // or the list.
     [](Program& r) { r.fkey(10); }},
    {"Approval", 206, "sato", [](Program& r) { open_from_list(r, "PX40J02", AWAITING, QUIET); },
     {[](Program& r) { r.click(VIEW_F12); }}},
    {"Confirmation", 117, "keiri", [](Program& r) { open_from_list(r, "PX40K02", CONFIRMABLE, QUIET); },
     {[](Program& r) { r.fkey(12); }}},
};

enum class Fault { EioOnce, EioForGood, ClientDies };

struct FaultCase {
  const char* name;
  Fault fault;
};
const FaultCase FAULTS[] = {
    {"EioOnce", Fault::EioOnce},
    {"EioForGood", Fault::EioForGood},
    {"ClientDies", Fault::ClientDies},
};

// The calls walked: opens, reads, looks and writes (flushes and cuts too) of the DataBase folder's
// files and of the tables' transaction files.
bool walked(const plat::SystemCall& call) {
  using Kind = plat::SystemCall::Kind;
  const bool kind = call.kind == Kind::Open || call.kind == Kind::Read || call.kind == Kind::Look ||
                    call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
  const std::string_view p = call.path;
  return kind && (in_database(p) || (p.size() > 4 && p.substr(p.size() - 4) == ".TRN"));
}

// The files a box can name.
const char* const FILES[] = {"PX40.QDB", "PX40.WRK", "PX40CTL.IDX", "PX40CTL.DAT", "PX40CTL.TRN",
                             "PX40M01.IDX", "PX40M01.DAT", "PX40M01.TRN", "PX40M02.IDX", "PX40M02.DAT",
                             "PX40M02.TRN", "PX40M03.IDX", "PX40M03.DAT", "PX40M03.TRN", "PX40T00.IDX",
                             "PX40T00.DAT", "PX40T00.TRN", "PX40T01.IDX", "PX40T01.DAT", "PX40T01.TRN",
                             "PX40T02.IDX", "PX40T02.DAT", "PX40T02.TRN"};

// What a run showed, by key press, and what the next start finds.
struct Ran {
  int code = -1;
  std::vector<std::vector<Box>> presses;
  bool met = false;
  Tables found;
};

// The piece run in a copy of the office, the fault coming at its walked call number `at` (0:
// never) from its first key press on; then the next start reads the tables.
Ran run_piece(const Piece& p, Fault fault, int at) {
  Ran out;
  const std::string seeded = office_with_work_file() + "DataBase/";
  std::string folder;
  {
    Program run;
    folder = run.folder;
    run.copy_database(seeded);
    bool armed = false;
    int n = 0;
    std::optional<testsupport::LostClient> client;
    bool failed = false;
    std::string failing;  // the file that fails for good
    if (fault == Fault::ClientDies) {
      client.emplace(in_database, [&](const plat::SystemCall&) { return armed && ++n == at; });
    } else {
      plat::set_system_fault_seam([&, fault](const plat::SystemCall& call) {
        if (!walked(call)) return plat::SystemFault{};
        if (!failing.empty() && call.path == failing) return plat::SystemFault{EIO, false};
        if (failed || !armed || ++n != at) return plat::SystemFault{};
        failed = true;
        if (fault == Fault::EioForGood) failing = std::string(call.path);
        return plat::SystemFault{EIO, false};
      });
    }
    size_t seen = 0;
    const auto take_boxes = [&] { return boxes_since(run, seen); };
    run.login(p.login, "pw");
    p.before(run);
    run.then([&] {
      (void)take_boxes();
      armed = true;
    });
    for (const auto& press : p.presses) {
      press(run);
      run.then([&] { out.presses.push_back(take_boxes()); });
    }
    run.then([&] { armed = false; });
    p.after(run);
    run.end();
    out.code = run.start();
    out.met = client ? client->lost() : failed;
    client.reset();
    plat::set_system_fault_seam(nullptr);
  }
  out.found = stored_in(folder);
  return out;
}

bool says(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The walk's checks of one run; `before` and `after`: the tables as seeded and as the piece leaves
// them.
void check_run(const Ran& r, const Tables& before, const Tables& after) {
  std::string shown;
  for (size_t k = 0; k < r.presses.size(); ++k)
    for (const Box& b : r.presses[k]) shown += "\n  [" + std::to_string(k + 1) + "] " + b.caption + ": " + b.text;
  SCOPED_TRACE("boxes:" + shown);
  EXPECT_EQ(r.code, 0);
  bool told = false;
  for (size_t k = 0; k < r.presses.size(); ++k) {
    SCOPED_TRACE("key press " + std::to_string(k + 1));
    const std::vector<Box>& boxes = r.presses[k];
    told = told || !boxes.empty();
    for (const Box& b : boxes) {
      EXPECT_FALSE(says(b.text, "予期しないエラー")) << b.text;
      EXPECT_FALSE(says(b.text, "壊れて")) << b.text;
      EXPECT_FALSE(says(b.text, "バックアップから")) << b.text;
      // The office has no work left in the work file.
      EXPECT_FALSE(says(b.text, "途中で止まった処理")) << b.text;
    }
    for (const char* file : FILES) {
      int naming = 0;
      for (const Box& b : boxes) naming += says(b.text, file) ? 1 : 0;
      EXPECT_LE(naming, 1) << file << " is named in " << naming << " boxes";
    }
  }
  ASSERT_TRUE(r.found == before || r.found == after) << "the tables are neither as before nor as after the work";
  // The last key press is the one that saves; the one whose boxes say what happened to the work.
  const std::vector<Box>& last = r.presses.back();
  if (last.empty()) {
    // Stopped at an earlier key press (the work never began), or done.
    if (r.found != after) {
      EXPECT_TRUE(told) << "the work was not done, and nothing was said";
    }
    return;
  }
  const Box& box = last.back();
  const bool nothing_saved = says(box.text, "何も保存していません") || says(box.text, "取り消しました") ||
                             says(box.text, "登録を中止");
  const bool not_known = says(box.text, "分かりません");
  if (r.found == after && before != after) {
    EXPECT_FALSE(nothing_saved) << "done, but the box says nothing was saved: " << box.text;
    return;
  }
  EXPECT_NE(box.caption, "VmrDB") << "the key press ends with the database's box: " << box.text;
  EXPECT_TRUE(nothing_saved || not_known) << "the box does not say what was saved: " << box.text;
}

// A walk's parts: about 50 calls each, the last one on to the end.
struct Walk {
  const Piece* piece;
  const FaultCase* fault;
  testsupport::Part part;
};

void PrintTo(const Walk& w, std::ostream* os) {
  *os << w.piece->name << ", " << w.fault->name << ", " << testsupport::part_name(w.part);
}

std::vector<Walk> walks() {
  std::vector<Walk> out;
  for (const Piece& p : PIECES)
    for (const FaultCase& f : FAULTS)
      for (const testsupport::Part& part : testsupport::even_parts("Calls", p.calls_today, 50))
        out.push_back({&p, &f, part});
  return out;
}

class OncePerKey : public ::testing::TestWithParam<Walk> {
 protected:
  OnFileServer server;
};

TEST_P(OncePerKey, OneBoxPerFileAndTheScreenSaysWhatWasSaved) {
  const Piece& p = *GetParam().piece;
  testsupport::PartWalk walk(GetParam().part);
  const Tables before = seeded();
  const Ran clean = run_piece(p, Fault::EioOnce, 0);
  for (const std::vector<Box>& press : clean.presses) {
    EXPECT_TRUE(press.empty()) << press.front().text;
  }
  const Tables& after = clean.found;
  ASSERT_NE(after, before);
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("at call " + std::to_string(at));
    const Ran r = run_piece(p, GetParam().fault->fault, static_cast<int>(at));
    if (!r.met) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    check_run(r, before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, OncePerKey, ::testing::ValuesIn(walks()),
                         [](const ::testing::TestParamInfo<Walk>& i) {
                           return std::string(i.param.piece->name) + "_" + i.param.fault->name + "_" +
                                  testsupport::part_name(i.param.part);
                         });

}  // namespace
