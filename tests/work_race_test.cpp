// Two desktops on one DataBase folder, two processes, act on one request at once, each through
// its screen as its user does: both load the request, then one acts and is held at a step of
// its piece of work while the other does its whole action, then the held one goes on. For each
// pair of actions and each step:
//
//   - held before it takes the hold: the other acts first and wins; the held one's checks read
//     what the other stored, and it is refused with the words its screen has for a request
//     that moved on or changed;
//   - held while it holds the number (before its checks, after them, between its two writes,
//     after its last write): the other waits for the hold, the held one wins, and the other
//     is refused so.
//
// Afterwards (read by a third start, which also looks at the work file) the two tables are
// exactly the seeded request with the winner's action, and nobody was told that work was
// done which was not stored. A desktop held up past its wait is told that another desktop is
// working on the request, and writes nothing. Each pair of actions is a test of its own.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/appstate.h"
#include "app/screens.h"
#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;

// --- what each desktop does

// An action of a user on one screen, opened as a list opens it; what it leaves of the request
// when it wins; the box it shows when it loses (UTF-8, with the screen's caption).
struct Action {
  const char* login;
  const char* screen;
  std::string number;
  int quiet_control;  // a control of the screen that takes no input: pressed once it is open
  std::function<void(Program&)> act;
  std::function<void(std::vector<std::string>& forms, std::vector<std::string>& entries)> wins;
  const char* refused;
  const char* caption;
};

struct Pair {
  const char* id;  // in the test's name
  const char* name;
  Action held, other;
};
void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

void press(Program& run, int id) { run.click(id); }

// An overtime decision that won: the request's decision bytes and its entry's flags and status.
auto overtime_decided(std::array<uint8_t, 3> decisions, uint8_t status) {
  return [decisions, status](std::vector<std::string>& forms, std::vector<std::string>& entries) {
    app::ZangyouShinseiTranRecord r = overtime_fixture::request(OVERTIME, decisions);
    std::array<uint8_t, 3> acted{};
    for (size_t k = 0; k < 3; ++k) acted[k] = decisions[k] != 0 ? 1 : 0;
    forms[0] = r.encode();
    entries[0] = overtime_fixture::entry(r, status, acted).encode();
  };
}

// The texts the screens have for a request that moved on or changed.
const char* const OVERTIME_CHANGED = "この申請書は画面を開いた後に変更されたため、承認も却下もできません。\r"
                                     "何も保存していません。一覧からもう一度開いて内容を確認してください。";
const char* const OVERTIME_MOVED_ON = "この申請書は一覧に表示された後に承認などで状態が変わったため、"
                                      "承認も却下もできません。\r何も保存していません。";
const char* const ENTRY_MOVED_ON = "この伝票は一覧に表示された後に承認などで状態が変わったため、"
                                   "変更も削除もできません。\r何も保存していません。";
const char* const MONEY_MOVED_ON = "この伝票は一覧に表示された後に状態が変わったため、処理できません。\r"
                                   "何も保存していません。";
const char* const FORM_CHANGED = "この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r"
                                 "何も保存していません。";

// The overtime approval's buttons, the entry's hours and third reason fields, the money entry's
// second purpose and third line, the money screens' quiet label.
constexpr int APPROVE = 25, REJECT = 33, OVERTIME_LABEL = 26, HOURS = 14, REASON3 = 17, ENTRY_LABEL = 39,
              MONEY_LABEL = 39, PURPOSE2 = 13, TEKIYOU3 = 21;

Action approve(const char* login, size_t slot, const char* refused = OVERTIME_CHANGED) {
  std::array<uint8_t, 3> d{};
  d[slot] = 1;
  return {login, "PX40J01", OVERTIME, OVERTIME_LABEL, [](Program& r) { press(r, APPROVE); },
          overtime_decided(d, app::SYONINCHU), refused, "残業申請書"};
}

Action reject(const char* login, size_t slot) {
  std::array<uint8_t, 3> d{};
  d[slot] = 9;
  return {login, "PX40J01", OVERTIME, OVERTIME_LABEL, [](Program& r) { press(r, REJECT); },
          overtime_decided(d, app::KYAKKA), OVERTIME_CHANGED, "残業申請書"};
}

// The applicant's change of his overtime request: the hours, or a third reason line.
Action change_hours(const char* refused = ENTRY_MOVED_ON) {
  return {"yamada", "PX40T01", OVERTIME, ENTRY_LABEL,
          [](Program& r) { r.click(HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t").fkey(12); },
          [](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            app::ZangyouShinseiTranRecord r = overtime_fixture::request(OVERTIME);
            r.ZANGYOUJIKAN = 4.0f;
            forms[0] = r.encode();
            entries[0] = overtime_fixture::entry(r, app::MISYONIN).encode();
          },
          refused, "残業申請書"};
}

Action change_reason() {
  return {"yamada", "PX40T01", OVERTIME, ENTRY_LABEL, [](Program& r) { r.click(REASON3).type("棚卸し\t").fkey(12); },
          [](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            app::ZangyouShinseiTranRecord r = overtime_fixture::request(OVERTIME);
            r.ZANGYOURIYUU[2] = plat::from_utf8("棚卸し");
            forms[0] = r.encode();
            entries[0] = overtime_fixture::entry(r, app::MISYONIN).encode();
          },
          FORM_CHANGED, "残業申請書"};
}

Action delete_request(const char* refused = ENTRY_MOVED_ON) {
  return {"yamada", "PX40T01", OVERTIME, ENTRY_LABEL, [](Program& r) { r.fkey(9); },
          [](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            forms.erase(forms.begin());
            entries.erase(entries.begin());
          },
          refused, "残業申請書"};
}

// The applicant's change of his money form awaiting its approvers: a second purpose, or a third
// line's description.
Action change_money_form(int field, const char* typed, const std::function<void(app::KinShinseiTranRecord&)>& wins) {
  return {"yamada", "PX40T02", AWAITING, MONEY_LABEL,
          [field, typed](Program& r) { r.click(field).type(std::string(typed) + "\t").fkey(12); },
          [wins](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            app::KinShinseiTranRecord k = money_form(AWAITING, {0, 0, 0});
            wins(k);
            forms[3] = k.encode();
            entries[3] = money_entry(k, app::MISYONIN).encode();
          },
          FORM_CHANGED, "物品購入申請書"};
}
Action change_purpose() {
  return change_money_form(PURPOSE2, "急ぎ", [](app::KinShinseiTranRecord& k) { k.MOKUTEKI[1] = plat::from_utf8("急ぎ"); });
}
Action change_line() {
  return change_money_form(TEKIYOU3, "棚", [](app::KinShinseiTranRecord& k) { k.TEKIYOU[2] = plat::from_utf8("棚"); });
}

// The first approver rejects the money form awaiting its approvers.
Action reject_money() {
  return {"sato", "PX40J02", AWAITING, MONEY_LABEL, [](Program& r) { r.fkey(8); },
          [](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            const app::KinShinseiTranRecord k = money_form(AWAITING, {9, 0, 0});
            forms[3] = k.encode();
            entries[3] = money_entry(k, app::KYAKKA).encode();
          },
          FORM_CHANGED, "物品購入申請書"};
}

Action reject_again() {
  return {"suzuki", "PX40J02", CONFIRMABLE, MONEY_LABEL, [](Program& r) { r.fkey(8); },
          [](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            app::KinShinseiTranRecord k = money_form(CONFIRMABLE);
            k.SYONINSTATUS = {1, 9, 0};
            forms[1] = k.encode();
            entries[1] = money_entry(k, app::KYAKKA).encode();
          },
          MONEY_MOVED_ON, "物品購入申請書"};
}

Action confirm() {
  return {"keiri", "PX40K02", CONFIRMABLE, MONEY_LABEL, [](Program& r) { r.fkey(12); },
          [](std::vector<std::string>&, std::vector<std::string>& entries) {
            entries[1] = money_entry(money_form(CONFIRMABLE), app::KARIBARAICHU).encode();
          },
          MONEY_MOVED_ON, "物品購入申請書"};
}

Action settle(const char* login, int32_t amount) {
  return {login, "PX40E02", SETTLEABLE, MONEY_LABEL, [amount](Program& r) { r.type(std::to_string(amount)).fkey(12); },
          [amount](std::vector<std::string>& forms, std::vector<std::string>& entries) {
            app::KinShinseiTranRecord k = money_form(SETTLEABLE);
            k.KARIBARAIKINGAKU = -12345;
            k.SEISANKINGAKU = amount;
            k.SEISANZANDAKA = amount - 12345;
            forms[2] = k.encode();
            entries[2] = money_entry(k, app::KANRYOU).encode();
          },
          MONEY_MOVED_ON, "物品購入申請書"};
}

// --- the harness: words both desktops hear say where each stands (testsupport::Words), and a
// folder both see holds their temporary files and what they showed

struct Sync {
  explicit Sync(std::string f) : folder(std::move(f)) {}
  std::string folder;
  testsupport::Words words;
  void say(const std::string& what) const { words.say(what); }
  // Waits in real time for the other desktop; false after a minute (the desktop then fails).
  bool wait(const std::string& what) const { return words.wait_any({what}); }
};

// Where the held desktop is held.
struct Point {
  const char* name;
  WorkStep step;
  int n;
  bool before_hold() const { return step == WorkStep::Hold; }
};
const Point POINTS[] = {
    {"before it takes the hold", WorkStep::Hold, 0},
    {"holding, before its checks", WorkStep::Held, 0},
    {"checked, its slot flushed, before its first write", WorkStep::Write, 1},
    {"between its two writes", WorkStep::Write, 2},
    {"after its last write", WorkStep::Write, 3},
};

// One desktop: a copy of the program in the shared working folder with temporary files of its
// own, its user logged in, the screen of `a` loaded; then `act_when` (held: the other has loaded
// its screen; other: the held one is held), the action, and whether what it showed is what
// `lost` calls for. The process's exit code: 0 when it is, else what went wrong (its boxes are
// in <who>.boxes).
int desktop(const std::string& folder, const Sync& sync, const std::string& who, const Action& a,
            const std::string& act_when, bool lost, const std::function<void(WorkStep, int)>& hook) {
  testsupport::make_folders(sync.folder + "/" + who + "-tmp");
  testsupport::set_variable("TEMP", sync.folder + "/" + who + "-tmp");
  Program run;
  run.continue_in(folder);
  run.env.set_real_time_sleeps(true);
  run.env.set_idle_limit(INT64_C(1) << 40);
  bool acting = false;
  app::testing::set_work_hook([&](WorkStep s, int n) {
    if (acting) hook(s, n);
  });
  bool waited = true;
  run.login(a.login, "pw");
  open_from_list(run, a.screen, a.number, a.quiet_control);
  run.then([&] {
        sync.say(who + ".loaded");
        waited = sync.wait(act_when);
        acting = true;
      });
  a.act(run);
  run.end();
  const int code = run.start();
  const std::vector<plat::BoxShown>& shown = run.env.boxes;
  std::string boxes;
  for (const plat::BoxShown& b : shown) boxes += plat::to_utf8(b.caption) + ": " + plat::to_utf8(b.text) + "\n";
  (void)plat::write_whole_file(sync.folder + "/" + who + ".boxes", boxes);
  if (code != 0 || run.exhausted) return 2;
  if (!waited) return 3;
  // The messages (the questions before a save are answered Yes).
  std::vector<const plat::BoxShown*> told;
  for (const plat::BoxShown& b : shown)
    if (b.buttons == plat::Buttons::Ok) told.push_back(&b);
  if (told.size() != (lost ? 1u : 0u)) return 4;
  if (lost && (told[0]->text != plat::from_utf8(a.refused) || told[0]->caption != plat::from_utf8(a.caption))) return 5;
  return 0;
}

std::string boxes_of(const Sync& sync, const std::string& who) {
  std::string b;
  (void)plat::read_whole_file(sync.folder + "/" + who + ".boxes", b);
  return who + " showed: " + (b.empty() ? "no box\n" : b);
}

const Pair PAIRS[] = {
    {"TwoApprovals", "two approvers approve", approve("sato", 0), approve("suzuki", 1)},
    {"AnApprovalAndARejection", "an approval and a rejection", approve("sato", 0), reject("suzuki", 1)},
    {"AnApprovalAndAChange", "an approval and the applicant's change", approve("sato", 0), change_hours()},
    {"ADeleteAndAnApproval", "the applicant's delete and an approval", delete_request(),
     approve("sato", 0, OVERTIME_MOVED_ON)},
    {"ARejectionAgainAndAConfirmation", "a rejection again and accounting's confirmation", reject_again(), confirm()},
    {"TwoSettlements", "two accountants settle one advance", settle("keiri", 10000), settle("keiri2", 20000)},
    // The applicant's own saves on two desktops, and his save after a rejection he has not seen:
    // the later save is refused, never written over the earlier one.
    {"TwoChanges", "the applicant's change on two desktops", change_hours(FORM_CHANGED), change_reason()},
    {"ARejectionAndAChange", "a rejection and the applicant's change", reject("suzuki", 1), change_hours(FORM_CHANGED)},
    {"ADeleteAndAChange", "the applicant's delete and his change on another desktop", delete_request(FORM_CHANGED),
     change_hours()},
    {"TwoChangesOfAMoneyForm", "the applicant's change of a money form on two desktops", change_purpose(),
     change_line()},
    {"AMoneyFormsRejectionAndAChange", "a money form's rejection and the applicant's change", reject_money(),
     change_purpose()},
};

class EachPair : public ::testing::TestWithParam<Pair> {};

TEST_P(EachPair, ActOnOneRequestOneAfterTheOtherAtEveryStep) {
  const Pair& pair = GetParam();
  for (const Point& point : POINTS) {
    SCOPED_TRACE(std::string(pair.name) + ", held " + point.name);
    const std::string folder = seeded_folder();
    const Sync sync{testsupport::new_folder("sync")};
    const bool held_wins = !point.before_hold();
    bool paused = false;
    // Held at its point until the other has done its action (before the hold) or waits for
    // the hold (holding); it says when it has let the hold go.
    const auto held_hook = [&](WorkStep s, int n) {
      if (s == WorkStep::Released) sync.say("held.released");
      if (paused || s != point.step || (s == WorkStep::Write && n != point.n)) return;
      paused = true;
      sync.say("held.paused");
      (void)sync.wait(point.before_hold() ? "other.released" : "other.waiting");
    };
    // Waits for the hold only while the held one holds it, until it has let it go.
    const auto other_hook = [&](WorkStep s, int n) {
      if (s == WorkStep::Released) sync.say("other.released");
      if (s != WorkStep::HoldWait || n != 1) return;
      sync.say("other.waiting");
      (void)sync.wait("held.released");
    };
    const auto ends = testsupport::run_in_children({
        [&] { return desktop(folder, sync, "held", pair.held, "other.loaded", !held_wins, held_hook); },
        [&] { return desktop(folder, sync, "other", pair.other, "held.paused", held_wins, other_hook); },
    });
    EXPECT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of(sync, "held");
    EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of(sync, "other");
    Tables want = seeded();
    (held_wins ? pair.held : pair.other).wins(want.forms, want.entries);
    EXPECT_EQ(stored_in(folder), want);
  }
}

INSTANTIATE_TEST_SUITE_P(TwoDesktops, EachPair, ::testing::ValuesIn(PAIRS),
                         [](const ::testing::TestParamInfo<Pair>& i) { return std::string(i.param.id); });

TEST(TwoDesktops, ADesktopHeldUpPastItsWaitIsToldAndWritesNothing) {
  const std::string folder = seeded_folder();
  const Sync sync{testsupport::new_folder("sync")};
  Action held = approve("sato", 0);
  Action other = approve("suzuki", 1);
  other.refused = "ほかの端末が同じ伝票を処理しているため、処理できませんでした。何も保存していません。\r"
                  "しばらくしてからもう一度やり直してください。";
  bool paused = false;
  const auto held_hook = [&](WorkStep s, int) {
    if (paused || s != WorkStep::Held) return;
    paused = true;
    sync.say("held.paused");
    (void)sync.wait("other.released");
  };
  // The other waits its whole wait, then tells its user and goes on (it never held the number).
  const auto other_hook = [&](WorkStep s, int) {
    if (s == WorkStep::Hold) sync.say("other.asked");
  };
  const auto ends = testsupport::run_in_children({
      [&] { return desktop(folder, sync, "held", held, "other.loaded", false, held_hook); },
      [&] {
        const int code = desktop(folder, sync, "other", other, "held.paused", true, other_hook);
        sync.say("other.released");
        return code;
      },
  });
  EXPECT_TRUE(ends[0].exited && ends[0].code == 0) << ends[0].code << ", " << boxes_of(sync, "held");
  EXPECT_TRUE(ends[1].exited && ends[1].code == 0) << ends[1].code << ", " << boxes_of(sync, "other");
  Tables want = seeded();
  held.wins(want.forms, want.entries);
  EXPECT_EQ(stored_in(folder), want);
}

}  // namespace
