// The user's next try after a key press whose save was stopped: a new request of every kind of the
// catalogue (overtime, each money form's request and settlement), and a change, deletion,
// approval, rejection, confirmation and advance settlement of a money form and a change and
// approval of an overtime request, meet a fault in the DataBase folder at each point in turn of
// their first key press: the disk fills up there and stays full (its points: each call a full disk
// refuses, a write, flush or cut or the making of a new file or folder; from the point on it
// refuses them all), one write fails with EIO, or the folder is lost there (this machine's client
// of its file server dies with that write in flight; the points of these two: the writes). Then
// the disk has room again, or the folder is back, and the user presses the same key on the same
// screen again, as the first press's box asks where it told anything.
//
// Where the first press finished its piece (no box), the tables hold it once. Where it told
// something, the try again ends with no box or with the one box that says that the first try had
// been saved (with a new request's number), never in the words of someone else's change: it
// writes nothing exactly where it says so, and the piece is stored once (one request per new form:
// its form record and its register entry, under the number of the first try exactly where it
// says so). No slot of the work file is left under way after it, and the next start tells nothing.
// No key press, the first or the try again, that told the full disk advises waiting. Each walk
// ends exactly past the points its table gives it.
//
// The walks run in parts (platform/testing/walks.h), each part a test of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/formkinds.h"
#include "app/screens.h"
#include "app/work.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/request_pieces.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"
#include "tests/work_fixture.h"
#include "vmrgui/vmrgui.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;
using namespace lost_fixture;
using namespace request_pieces;

// The words of a try found saved (for a request, then its number).
const char* const EARLIER_TRY_DONE =
    "保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。今回は何も保存していません。";

std::string earlier_try_done(const std::string& number) {
  return std::string(EARLIER_TRY_DONE) + "\r申請番号: " + number;
}

// --- the fault of the first key press (lost_fixture::FirstPressFault)

using Fault = FirstPressFault::Fault;

// --- the work file, read by its format (app/work.h)

// The request numbers of the slots under way in the work file of the working folder `folder`: a
// slot of 4096 bytes that begins with "VARNELWK" and whose CRC-32 at byte 8 is that of its bytes
// 12 to 4095; its number at byte 16.
std::vector<std::string> slots_under_way(const std::string& folder) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/PX40.WRK", bytes)) << "the work file cannot be read";
  std::vector<std::string> numbers;
  for (size_t at = 0; at + 4096 <= bytes.size(); at += 4096) {
    const std::string_view slot = std::string_view(bytes).substr(at, 4096);
    if (slot.substr(0, 8) == "VARNELWK" && static_cast<uint32_t>(plat::get_i32(slot, 8)) == slot_crc(slot.substr(12)))
      numbers.emplace_back(slot.substr(16, 8));
  }
  return numbers;
}

// --- the pieces

// A piece walked: the piece; its screen's handle word and the button of its key (the key again
// is pressed while the screen shows the button released: the screen stayed on the form); that
// key (0: the button is clicked, as no key acts on it); the caption of the screen's boxes; the
// number it acts on (a new request: its number field).
struct Walked {
  std::string name;
  Piece piece;
  int16_t app::AppState::*hwnd;
  int button;
  int key;
  std::string caption;
  std::string number;
  int number_field = 0;
};

// The buttons of the keys: a money form's entry (F12, F9), the overtime entry's F12, the approval
// and confirmation's (F12, F8), the advance's settlement's F12, the overtime approval's 承認.
constexpr int ENTRY_F12 = 45, ENTRY_F9 = 43, OT_ENTRY_F12 = 33, VIEW_F12 = 38, VIEW_F8 = 36, ADVANCE_F12 = 35;

// Every new request of the catalogue: overtime, then each money kind's request and settlement,
// opened as the menu opens them, with a line typed.
std::vector<Walked> new_requests() {
  std::vector<Walked> out;
  const app::FormKind& overtime = app::OVERTIME_KIND();
  out.push_back({overtime.request.id, OVERTIME_REQUEST, overtime.request.hwnd, OT_ENTRY_F12, 12, overtime.name, "",
                 OT_NUMBER});
  for (const app::FormKind& k : app::MONEY_KINDS()) {
    for (const bool settlement : {false, true}) {
      const app::FormScreen& screen = settlement ? k.settlement : k.request;
      const std::string id = screen.id;
      const Piece p{"", "yamada",
                    [id](Program& r) {
                      r.then([id] { (void)app::open_screen(id); }).click(CONFIRM).click(TEKIYOU1).type("机\t11500\t2\t");
                    },
                    [](Program& r) { r.fkey(12); }};
      out.push_back({id, p, screen.hwnd, ENTRY_F12, 12, settlement ? k.settlement_name : k.name, "", NUMBER});
    }
  }
  return out;
}

// The pieces on a stored request, each on its screen opened from a list, or (the change) from the
// list itself.
std::vector<Walked> actions() {
  const app::FormKind& buppin = app::MONEY_KINDS()[0];
  const app::FormKind& overtime = app::OVERTIME_KIND();
  // The applicant's list shows his newest request first: the change is of AWAITING.
  return {
      {"Change", CHANGE, buppin.request.hwnd, ENTRY_F12, 12, buppin.name, AWAITING},
      {"Deletion", DELETION, buppin.request.hwnd, ENTRY_F9, 9, buppin.name, AWAITING},
      {"Approval", APPROVAL, buppin.approval.hwnd, VIEW_F12, 12, buppin.name, AWAITING},
      {"Rejection", REJECTION, buppin.approval.hwnd, VIEW_F8, 8, buppin.name, AWAITING},
      {"Confirmation", CONFIRMATION, buppin.confirmation.hwnd, VIEW_F12, 12, buppin.name, CONFIRMABLE},
      {"AdvanceSettled", ADVANCE, buppin.advance_settlement.hwnd, ADVANCE_F12, 12, buppin.name, SETTLEABLE},
      {"OvertimeChanged", OVERTIME_CHANGE, overtime.request.hwnd, OT_ENTRY_F12, 12, overtime.name, OVERTIME},
      {"OvertimeApproval", OVERTIME_APPROVAL, overtime.approval.hwnd, OT_APPROVE, 0, overtime.name, OVERTIME},
  };
}

// Does the screen of the piece still show the button of its key released: it stayed on the form,
// for the user to try again?
bool stays_on_the_form(const Walked& w) {
  if (app::state().*w.hwnd == 0 || VMR_GETHWND() != app::state().*w.hwnd) return false;
  const auto button = static_cast<int16_t>(w.button);
  return vmrgui::state().OBJECT_TABLE[static_cast<size_t>(button)].IN_USE == 1 && VMR_GETPROTECT(button) == 0;
}

// The key press of the piece again, where `again` says so when it comes: its function key, or a
// click on its button.
void press_again(Program& run, const Walked& w, const bool& again) {
  run.then([&run, &w, &again] {
    if (!again) return;
    if (w.key != 0) return run.env.fkey(w.key);
    const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[static_cast<size_t>(w.button)];
    run.env.click((o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2);
  });
}

// What a run showed: the boxes with OK alone of its first key press and of its try again, whether
// the user tried again (the screen stayed on the form), the number the form showed after the
// first, the pieces of work the try again began to write, whether the fault came and at what call
// (the making of a new file or folder?), the slots under way in the work file at its end, and
// what the next start told and found.
struct Ran {
  int code = -1;
  bool hung = false;
  std::vector<Box> first, again;
  bool tried_again = false;
  std::string first_number;
  int again_writes = 0;
  bool came = false, creation = false;
  std::string point;
  int64_t makings_refused = 0;
  std::vector<std::string> slots;
  std::vector<std::string> next_start_told;
  Tables found;
};

// The piece run in a copy of the office, the fault coming at write `at` of its first key press (0:
// never); the key again once the fault is over, where the screen stayed on the form. Then the next
// start reads the tables.
Ran run_piece(const Walked& w, Fault fault, int64_t at) {
  Ran out;
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  std::string folder;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, office);
    FirstPressFault f(fault, at);
    bool counting = false;
    app::testing::set_work_hook([&](WorkStep s, int k) {
      if (counting && s == WorkStep::Write && k == 0) ++out.again_writes;
    });
    size_t seen = 0;
    run.login(w.piece.login, "pw");
    w.piece.before(run);
    run.then([&] {
      (void)boxes_since(run, seen);
      f.armed = true;
    });
    w.piece.press(run);
    run.then([&] {
      out.first = boxes_since(run, seen);
      if (w.number_field != 0 && VMR_GETHWND() > 1) out.first_number = plat::trim(VMR_GETWINDOWTEXT(w.number_field));
      f.over = true;
      out.tried_again = stays_on_the_form(w);
      counting = true;
    });
    press_again(run, w, out.tried_again);
    run.then([&] {
      out.again = boxes_since(run, seen);
      counting = false;
    });
    close_screens(run);
    run.end();
    out.code = run.start();
    out.hung = run.exhausted;
    out.came = f.came;
    out.creation = f.creation;
    out.point = f.point_call;
    out.makings_refused = f.makings_refused;
    app::testing::set_work_hook(nullptr);
  }
  out.slots = slots_under_way(folder);
  Program next;
  next.continue_in(folder);
  next.without_login();
  next.then([&] {
    out.next_start_told = told(next);
    out.found = tables_now();
  });
  next.end();
  EXPECT_EQ(next.start(), 0);
  return out;
}

std::string shown(const Ran& r) {
  std::string s = "\n first press (the form shows " + r.first_number + "):";
  for (const Box& b : r.first) s += "\n  " + b.caption + ": " + b.text;
  s += r.tried_again ? "\n the key again (" + std::to_string(r.again_writes) + " pieces of work written):"
                     : std::string("\n the screen left the form");
  for (const Box& b : r.again) s += "\n  " + b.caption + ": " + b.text;
  return s;
}

// What every run holds: its end, the next start, no key press that told the full disk advising to
// wait (waiting makes no room), and the try again's boxes: none, or the one that says the first try
// had been saved (`words`), exactly where the try again wrote nothing.
void check_run(const Walked& w, const Ran& r, const std::string& words) {
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(r.next_start_told.empty()) << "the next start told: " << r.next_start_told.front();
  EXPECT_EQ(waiting_on_a_full_disk(r.first), std::vector<std::string>{}) << "the first press";
  EXPECT_EQ(waiting_on_a_full_disk(r.again), std::vector<std::string>{}) << "the key again";
  // A screen stays on its form only after a box that says why.
  if (!r.tried_again) return;
  EXPECT_FALSE(r.first.empty()) << "the screen stayed on the form, and nothing was said";
  EXPECT_TRUE(r.slots.empty()) << "a slot about " << r.slots.front() << " is left under way after the try again";
  const bool told_saved = r.again.size() == 1 && r.again[0].text.find(EARLIER_TRY_DONE) == 0;
  EXPECT_TRUE(r.again.empty() || told_saved) << "the try again told something else";
  if (told_saved) {
    EXPECT_EQ(r.again[0].caption, w.caption);
    EXPECT_EQ(r.again[0].text, words);
  }
  EXPECT_EQ(told_saved, r.again_writes == 0) << "the try again wrote " << r.again_writes << " pieces of work";
}

// --- the walks' points

// The points of a walk today, per fault: the calls of the first press the fault stops (for the
// full disk, the making of a new file or folder too), for its parts. A walk ends exactly past them:
// a point more or fewer is a change of the piece's writes to look at, and its parts' bounds move
// with it. Today no first press makes a new name in the DataBase folder before its fault (its
// tables and the work file are there), so the full disk's points are its writes; the new files it
// refuses come after the point (an index rebuilt beside its table), in some runs of each walk.
struct Points {
  int64_t disk_full, one_eio, folder_lost;
  int64_t of(Fault f) const {
    return f == Fault::DiskFull ? disk_full : f == Fault::OneEio ? one_eio : folder_lost;
  }
};

// The fault did not come at `at`: the walk ends there, past its `today` points.
void walk_ends(testsupport::PartWalk& walk, int64_t at, int64_t today) {
  EXPECT_EQ(at - 1, today) << "the walk has " << at - 1 << " points, its table " << today;
  walk.ended(at);
}

// --- a new request tried again

struct NewWalk {
  size_t request;  // in new_requests()
  Fault fault;
  int64_t calls_today;  // the writes of the first press it walks today, for its parts
};

const std::vector<Walked>& NEW_REQUESTS() {
  static const std::vector<Walked> w = new_requests();
  return w;
}

// Every kind's entry saves a new request through the same code: one count for all.
const Points NEW_POINTS = {27, 27, 27};

std::vector<NewWalk> new_walks() {
  std::vector<NewWalk> out;
  for (size_t i = 0; i < NEW_REQUESTS().size(); ++i)
    for (Fault f : {Fault::DiskFull, Fault::OneEio, Fault::FolderLost}) out.push_back({i, f, NEW_POINTS.of(f)});
  return out;
}

using NewPart = walk_parts::WalkPart<NewWalk>;

std::string new_part_name(const NewPart& p) {
  return NEW_REQUESTS()[p.walk->request].name + "_" + FirstPressFault::name(p.walk->fault) + "_" +
         testsupport::part_name(p.part);
}
void PrintTo(const NewPart& p, std::ostream* os) { *os << new_part_name(p); }

class NewRequestAgain : public ::testing::TestWithParam<NewPart> {
 protected:
  OnFileServer server;
};

// The new request's form and register entry beside those seeded: the tables hold one of each,
// under one number, which is returned ("" when not so).
std::string the_one_request(const Tables& found) {
  const Tables before = seeded();
  std::vector<std::string> forms, entries;
  for (const std::string& f : found.forms)
    if (std::find(before.forms.begin(), before.forms.end(), f) == before.forms.end()) forms.push_back(f.substr(0, 8));
  for (const std::string& e : found.entries)
    if (std::find(before.entries.begin(), before.entries.end(), e) == before.entries.end())
      entries.push_back(e.substr(0, 8));
  EXPECT_EQ(found.forms.size(), before.forms.size() + 1) << "form records";
  EXPECT_EQ(found.entries.size(), before.entries.size() + 1) << "register entries";
  if (forms.size() != 1 || entries.size() != 1 || forms != entries) return "";
  return forms.front();
}

TEST_P(NewRequestAgain, IsStoredOnceAndToldWhereTheFirstTryWasSaved) {
  const NewWalk& nw = *GetParam().walk;
  const Walked& w = NEW_REQUESTS()[nw.request];
  testsupport::PartWalk walk(GetParam().part);
  const Ran clean = run_piece(w, nw.fault, 0);
  for (const Box& b : clean.first) ADD_FAILURE() << "without a fault: " << b.text;
  ASSERT_NE(the_one_request(clean.found), "");
  MakingsWalked makings;
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("the fault at call " + std::to_string(at));
    const Ran r = run_piece(w, nw.fault, at);
    if (!r.came) {
      walk_ends(walk, at, nw.calls_today);
      break;
    }
    walk.walked(at);
    makings.add(r.creation, r.makings_refused);
    SCOPED_TRACE(r.point + ", boxes:" + shown(r));
    const std::string stored = the_one_request(r.found);
    ASSERT_NE(stored, "") << "not one request stored";
    // The try again says the first try was saved exactly where the request is stored under the
    // number the first try drew.
    check_run(w, r, earlier_try_done(r.first_number));
    if (r.tried_again) {
      EXPECT_EQ(stored == r.first_number, !r.again.empty()) << "stored under " << stored;
    }
  }
}

std::vector<NewPart> new_parts() {
  static const std::vector<NewWalk> walks = new_walks();
  std::vector<NewPart> out;
  for (const NewWalk& w : walks)
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, 30)) out.push_back({&w, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Walks, NewRequestAgain, ::testing::ValuesIn(new_parts()),
                         [](const ::testing::TestParamInfo<NewPart>& i) { return new_part_name(i.param); });

// --- an action on a stored request tried again

struct ActionWalk {
  size_t action;  // in actions()
  Fault fault;
  int64_t calls_today;
};

const std::vector<Walked>& ACTIONS() {
  static const std::vector<Walked> w = actions();
  return w;
}

// In the order of actions().
const Points ACTION_POINTS[] = {
    {15, 15, 15},  // Change
    {21, 21, 21},  // Deletion
    {15, 15, 15},  // Approval
    {15, 15, 15},  // Rejection
    {9, 9, 9},     // Confirmation
    {15, 15, 15},  // AdvanceSettled
    {15, 15, 15},  // OvertimeChanged
    {15, 15, 15},  // OvertimeApproval
};

std::vector<ActionWalk> action_walks() {
  std::vector<ActionWalk> out;
  for (size_t i = 0; i < ACTIONS().size(); ++i)
    for (Fault f : {Fault::DiskFull, Fault::OneEio, Fault::FolderLost})
      out.push_back({i, f, ACTION_POINTS[i].of(f)});
  return out;
}

using ActionPart = walk_parts::WalkPart<ActionWalk>;

std::string action_part_name(const ActionPart& p) {
  return ACTIONS()[p.walk->action].name + "_" + FirstPressFault::name(p.walk->fault) + "_" +
         testsupport::part_name(p.part);
}
void PrintTo(const ActionPart& p, std::ostream* os) { *os << action_part_name(p); }

class ActionAgain : public ::testing::TestWithParam<ActionPart> {
 protected:
  OnFileServer server;
};

TEST_P(ActionAgain, IsDoneOnceAndNeverToldAsAnotherUsersChange) {
  const ActionWalk& aw = *GetParam().walk;
  const Walked& w = ACTIONS()[aw.action];
  testsupport::PartWalk walk(GetParam().part);
  const Ran clean = run_piece(w, aw.fault, 0);
  for (const Box& b : clean.first) ADD_FAILURE() << "without a fault: " << b.text;
  const Tables& after = clean.found;
  ASSERT_NE(after, seeded());
  MakingsWalked makings;
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("the fault at call " + std::to_string(at));
    const Ran r = run_piece(w, aw.fault, at);
    if (!r.came) {
      walk_ends(walk, at, aw.calls_today);
      break;
    }
    walk.walked(at);
    makings.add(r.creation, r.makings_refused);
    SCOPED_TRACE(r.point + ", boxes:" + shown(r));
    check_run(w, r, earlier_try_done(w.number));
    EXPECT_EQ(r.found, after) << "the piece is not stored as done once";
  }
}

std::vector<ActionPart> action_parts() {
  static const std::vector<ActionWalk> walks = action_walks();
  std::vector<ActionPart> out;
  for (const ActionWalk& w : walks)
    for (const testsupport::Part& part : testsupport::even_parts("Calls", w.calls_today, 30)) out.push_back({&w, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Walks, ActionAgain, ::testing::ValuesIn(action_parts()),
                         [](const ::testing::TestParamInfo<ActionPart>& i) { return action_part_name(i.param); });

}  // namespace
