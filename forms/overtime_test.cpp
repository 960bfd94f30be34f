// The overtime request entry as the applicant meets it: the dialog and its focus order, a request
// entered from the menu with the calendar, one opened from the list for a look, and the bad
// paths: the input checks, hours typed in full-width or not as a number, a declined question that
// uses its number up (also beyond the digits a single-precision counter holds), another
// employee's number, a delete stopped by its checks, an entry that moved on since the list was
// filled, a register write that fails.
#include "forms/overtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/files.h"
#include "tests/overtime_fixture.h"
#include "vmrcal/vmrcal.h"
#include "vmrdb/qdb.h"

namespace {

using namespace overtime_fixture;

// --- control ids of the entry
constexpr int NUMBER = 6, CONFIRM = 7, DATE = 12, HOURS = 14, REASON1 = 15, REASON2 = 16, CALENDAR = 42;
constexpr int BTN_F8 = 30, BTN_F9 = 31, BTN_F12 = 33;

const Ids STATE_CONTROLS = {6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 29, 30, 31, 32, 33, 42};
const Ids STATE1 = {7, 8, 29};
const Ids STATE2 = {12, 14, 15, 16, 17, 32, 33, 42};
const Ids STATE2_FROM_LIST = {12, 14, 15, 16, 17, 31, 32, 33, 42};
const Ids STATE3 = {30};

Ids released() { return released_of(STATE_CONTROLS); }
std::vector<int> radios() { return {check(8), check(9), check(10), check(11)}; }
int focus() { return vmrgui::state().FOCUS_ID; }

const std::string TITLE = cp("残業申請書");

// Erases a field's text through the keyboard: a click, Home, Delete as often as needed.
void erase(Program& run, int id, int length) { run.click(id).type("\x0b" + std::string(static_cast<size_t>(length), '\x7f')); }

TEST(OvertimeEntry, TheDialogItsFocusOrderAndARequestFromTheMenu) {
  Program run;
  seed_office();
  run.fake_calendar("2026/12/18");
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .then([&] {
        ASSERT_NE(app::state().PX40T01_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T01_HWND);
        const vmrgui::ObjectRecord& d = vmrgui::state().OBJECT_TABLE[0];
        EXPECT_EQ(text(0), TITLE);
        EXPECT_EQ(d.WIDTH, 80);
        EXPECT_EQ(d.MODE, 24);  // the height
        EXPECT_EQ(d.FORE, 14);
        EXPECT_EQ(d.BACK, 15);
        // No controls 13 and 41; the hours show through their mask, the calendar is id 42.
        Ids want;
        for (int id = 1; id <= 40; ++id)
          if (id != 13) want.push_back(id);
        want.push_back(42);
        EXPECT_EQ(controls_in_use(), want);
        EXPECT_EQ(vmrgui::state().CONTROL_MASK[HOURS], "##.##");
        EXPECT_EQ(text(3), cp("【申請内容】"));
        EXPECT_EQ(text(4), cp("【承認情報】"));
        EXPECT_EQ(text(5), cp("【申請者】"));
        EXPECT_EQ(text(40), cp("申 請 日"));
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(focus(), CONFIRM);  // the number field passes the focus on
        EXPECT_TRUE(run.env.menu_bar_usable());  // opened from the menu: modeless
        // Its _CREATE, called while it is open, refuses and leaves it as it is.
        const int16_t level = VMR_GETHWND();
        ASSERT_TRUE(app::open_screen("PX40T01"));
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "Varnelは既に起動しています", VARNEL, plat::Buttons::Ok, plat::Icon::Stop);
        EXPECT_EQ(VMR_GETHWND(), level);
        run.env.boxes.clear();
      })
      .click(CONFIRM)
      .then([&] {
        EXPECT_EQ(released(), STATE2);
        EXPECT_EQ(focus(), DATE);
        EXPECT_EQ(text(18), "2001");
        EXPECT_EQ(text(19), cp("佐藤一郎"));
        EXPECT_EQ(text(21), "2002");
        EXPECT_EQ(text(22), cp("鈴木次郎"));
        EXPECT_EQ(text(24), "");
        EXPECT_EQ(text(20), "");  // a new request has no decisions
        EXPECT_EQ(text(27), "1001");
        EXPECT_EQ(text(28), cp("山田太郎"));
        EXPECT_EQ(text(DATE), "2026/12/14");
      });
  // Tab through the released controls from the date: the calendar button comes last.
  Ids order;
  for (int i = 0; i < 8; ++i) run.keys("\t").then([&] { order.push_back(focus()); });
  run.then([&] { EXPECT_EQ(order, (Ids{14, 15, 16, 17, 32, 33, 42, 12})); })
      .click(CALENDAR)
      .then([&] { EXPECT_EQ(text(DATE), "2026/12/18"); })
      .click(HOURS)
      .type("7.5\t月末の締め処理\t請求書の確認\t")
      .then([&] { run.screenshot("overtime_entry_typed"); })
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        // Back in key entry with 新規 on, ready for the next request.
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_EQ(text(HOURS), "");
        EXPECT_EQ(text(18), "");

        app::ZangyouShinseiTranRecord want = request("00000001");
        want.SHINSEIDATE = "2026/12/18";
        want.ZANGYOUJIKAN = 7.5f;
        ASSERT_EQ(request_bytes(), std::vector<std::string>{want.encode()});
        ASSERT_EQ(entry_bytes(), std::vector<std::string>{entry(want, app::MISYONIN).encode()});
        EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000001");
      })
      .keys("\x1b")
      .then([&] { EXPECT_EQ(app::state().PX40T01_HWND, 0); })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The calendar is asked for the Japanese-era calendar titled 申請日, opening at the field's date.
TEST(OvertimeEntry, TheCalendarIsAskedForWithItsTitleAndKind) {
  Program run;
  seed_office();
  std::optional<CALENDAR_REQUEST> seen;
  run.fake_calendar(std::nullopt);  // the program file; the answer comes from the fake below
  run.env.fake_program(run.program_folder() + CALENDAR_PROGRAM, [&seen](const std::vector<std::string>& args) {
    const int fn = plat::free_file();
    if (args.size() != 1 || plat::open_random(fn, args[0], CALENDAR_RECORD_LEN, plat::Share::Shared) != 0) return 1;
    plat::FileGuard guard(fn);
    std::string rec;
    if (plat::get_record(fn, 1, rec) != 0) return 1;
    seen = calendar_request_decode(rec);
    rec[0] = static_cast<char>(CALENDAR_CANCELLED);
    return plat::put_record(fn, 1, rec) == 0 ? 0 : 1;
  });
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .click(CONFIRM)
      .click(CALENDAR)
      .then([&] {
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->kind, CALENDAR_KIND_ERA);
        EXPECT_EQ(seen->title, plat::pad_bytes(cp("申請日"), CALENDAR_TITLE_LEN));
        EXPECT_EQ(seen->date, "2026/12/14");
        EXPECT_EQ(text(DATE), "2026/12/14");  // cancelled: the date stays
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The calendar button clicked and keys typed after it in one go, as a user types ahead of a busy
// program: the keys are the calendar's (handed over to it), and so are those typed while it is
// up; none reaches the form, before or after. Meanwhile the menu, the close box and clicks on the
// form do nothing.
TEST(OvertimeEntry, KeysTypedAfterTheCalendarButtonAreTheCalendars) {
  Program run;
  seed_office();
  std::vector<std::string> handed_at_start;
  bool menu_refused = false, close_refused = false, looked = false;
  run.fake_calendar("2026/12/01");
  run.env.fake_program(run.program_folder() + CALENDAR_PROGRAM, [&](const std::vector<std::string>& args) {
    handed_at_start = run.env.handed_keys;
    run.env.keys("8");
    menu_refused = !run.env.choose_menu("EndProgram");
    close_refused = !run.env.close_main_window();
    const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[REASON1];
    run.env.click((o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2);
    const int fn = plat::free_file();
    if (args.size() != 1 || plat::open_random(fn, args[0], CALENDAR_RECORD_LEN, plat::Share::Shared) != 0) return 1;
    plat::FileGuard guard(fn);
    std::string rec;
    if (plat::get_record(fn, 1, rec) != 0) return 1;
    rec[0] = static_cast<char>(CALENDAR_CHOSEN);
    rec.replace(6, CALENDAR_DATE_LEN, plat::pad_bytes("2026/12/01", CALENDAR_DATE_LEN));
    return plat::put_record(fn, 1, rec) == 0 ? 0 : 1;
  });
  const std::vector<std::string> typed = {"\t", "\t", std::string(1, plat::KEY_UP), "\t", "\t", " ", "7"};
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .click(CONFIRM)
      .then([&] {
        const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[CALENDAR];
        run.env.mouse_move((o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2);
        run.env.mouse_buttons(plat::MOUSE_LEFT);
        run.env.mouse_buttons(0);
        for (const std::string& k : typed) run.env.keys(k);
      })
      .until([&] { return !run.env.started.empty() && !run.env.key_pending(); })
      .then([&] {
        EXPECT_EQ(handed_at_start, typed);
        std::vector<std::string> all = typed;
        all.push_back("8");
        EXPECT_EQ(run.env.handed_keys, all);
        EXPECT_TRUE(menu_refused);
        EXPECT_TRUE(close_refused);
        EXPECT_FALSE(run.env.program_event_pending());
        EXPECT_EQ(text(DATE), "2026/12/01");
        EXPECT_EQ(text(REASON1), "");
        EXPECT_EQ(text(REASON2), "");
        EXPECT_EQ(text(REASON2 + 1), "");
        looked = true;
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(looked) << "the program ended before the form was looked at";
}

// --- bad input

TEST(OvertimeEntry, TheFirstMissingValueIsToldWithTheTitleAndGetsTheFocus) {
  struct Case {
    const char* name;
    std::function<void(Program&)> before;  // after the screen opened in state 1
    std::function<void(Program&)> act;
    const char* message;
    int focus;
    Ids released;
  };
  const auto confirm = [](Program& r) { r.click(CONFIRM); };
  const auto f12 = [](Program& r) { r.fkey(12); };
  const auto number_typed = [](Program& r) { r.then([] { VMR_SETWINDOWTEXT(NUMBER, "00000009"); }); };
  const auto nothing_typed = [](Program& r) { r.click(CONFIRM); };
  const auto reason_only = [](Program& r) { r.click(CONFIRM).click(REASON1).type("締め処理\t"); };
  const auto hours_only = [](Program& r) { r.click(CONFIRM).click(HOURS).type("2\t").click(REASON2).type("二行目\t"); };
  const Case cases[] = {
      // The number field is never released: the focus passes on to 確定.
      {"新規 with a number", number_typed, confirm, "新規の場合、申請書番号は入力を行わないでください。", CONFIRM, STATE1},
      {"no hours", reason_only, f12, "残業時間が未入力です。", HOURS, STATE2},
      {"no hours, nothing typed", nothing_typed, f12, "残業時間が未入力です。", HOURS, STATE2},
      {"no first reason line", hours_only, f12, "残業理由が未入力です。", REASON1, STATE2},
      {"hours blank", [](Program& r) { r.click(CONFIRM).click(HOURS).type("   \t締め処理\t"); }, f12,
       "残業時間が未入力です。", HOURS, STATE2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    run.login("yamada", "pw").menu("ZangyouSinsei");
    c.before(run);
    run.then([&run] { run.env.boxes.clear(); }).answers({plat::ANSWER_OK});
    c.act(run);
    run.then([&] {
         ASSERT_EQ(run.env.boxes.size(), 1u);
         expect_box(run, 0, c.message, TITLE, plat::Buttons::Ok, plat::Icon::Stop);
         EXPECT_EQ(focus(), c.focus);
         EXPECT_EQ(released(), c.released);
         EXPECT_TRUE(request_bytes().empty());
         EXPECT_TRUE(entry_bytes().empty());
         EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, app::ReadOutcome::None);  // no number drawn
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// The hours are read as typed: full-width digits and points from the input method (one committed
// string) are the number they are, kana are refused as they are typed, and a text the save cannot
// read whole is named before a number is drawn. Nothing is stored as 0 in silence.
TEST(OvertimeEntry, HoursAreReadAsTypedAndWhatIsNoNumberIsNeverStored) {
  struct Case {
    const char* name;
    const char* typed;  // from the hours on
    int beeps;
    const char* message;  // the box of F12; nullptr: the question, answered Yes, and the request stored
    float hours;
  };
  const Case cases[] = {
      {"full-width digits and point", "７．５\t締め処理\t", 0, nullptr, 7.5f},
      {"the point of kana input", "２。２５\t締め処理\t", 0, nullptr, 2.25f},
      {"kana", "ナナ\t締め処理\t", 2, "残業時間が未入力です。", 0},
      {"hours read only in part", "７．５．１締め処理\t", 0,
       "残業時間は数値として読めません。\r数字で入力し直してください。", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    run.login("yamada", "pw")
        .menu("ZangyouSinsei")
        .click(CONFIRM)
        .click(HOURS)
        .type(c.typed)
        .answers({c.message != nullptr ? plat::ANSWER_OK : plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          EXPECT_EQ(run.env.beeps, c.beeps);
          ASSERT_EQ(run.env.boxes.size(), 1u);
          if (c.message == nullptr) {
            expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
            ASSERT_EQ(requests_stored().size(), 1u);
            EXPECT_EQ(requests_stored()[0].ZANGYOUJIKAN, c.hours);
            return;
          }
          expect_box(run, 0, c.message, TITLE, plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(focus(), HOURS);
          EXPECT_EQ(released(), STATE2);
          EXPECT_TRUE(request_bytes().empty());
          EXPECT_TRUE(entry_bytes().empty());
          EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, app::ReadOutcome::None);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// F12 answered No uses its number up and keeps everything; the number is the counter's digits
// plus one even where a single-precision number would repeat itself (16777217 is not one).
TEST(OvertimeEntry, ADeclinedQuestionUsesItsNumberUpAndKeepsTheInput) {
  Program run;
  seed_office();
  app::ControlMasterRecord counter;
  counter.CONTROLNAME = "SHINSEINO";
  counter.CONTROLVALUE = "16777216";
  scenario::seed(app::CONTROLMASTER, {counter.encode()});
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .click(CONFIRM)
      .click(HOURS)
      .type("3\t客先対応\t")
      .answers({plat::ANSWER_NO})
      .fkey(12)
      .then([&] {
        expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        EXPECT_EQ(text(NUMBER), "16777217");  // drawn before the question, and used up
        EXPECT_EQ(released(), STATE2);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(plat::trim(text(HOURS)), "3");
        EXPECT_EQ(plat::trim(text(REASON1)), cp("客先対応"));
        EXPECT_EQ(text(18), "2001");
        EXPECT_TRUE(request_bytes().empty());
        EXPECT_TRUE(entry_bytes().empty());
      })
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(requests_stored().size(), 1u);
        EXPECT_EQ(requests_stored()[0].SHINSEINUMBER, "16777218");
        EXPECT_EQ(requests_stored()[0].ZANGYOUJIKAN, 3.0f);
        EXPECT_EQ(entries_stored().at(0).SHINSEINUMBER, "16777218");
        EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "16777218");
      })
      // F10 declined keeps everything; accepted, the screen starts again with 新規 on.
      .click(CONFIRM)
      .click(HOURS)
      .type("1\t")
      .answers({plat::ANSWER_NO})
      .fkey(10)
      .then([&] { EXPECT_EQ(plat::trim(text(HOURS)), "1"); })
      .answers({plat::ANSWER_YES})
      .fkey(10)
      .then([&] {
        expect_box(run, 3, "現在編集中の内容を破棄します。よろしいですか", "", plat::Buttons::YesNo,
                   plat::Icon::Question);
        EXPECT_EQ(text(HOURS), "");
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(app::state().PX40T01_HWND, VMR_GETHWND());  // opened from the menu: it stays
      })
      .click(CONFIRM)  // 確定 starts a new request at once
      .then([&] { EXPECT_EQ(released(), STATE2); })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 4u);
}

// A number handed over whose request belongs to another employee is missing to this one: told,
// then key entry with 新規 on and nothing shown.
TEST(OvertimeEntry, AnotherEmployeesRequestIsNotFound) {
  Program run;
  seed_office();
  app::ZangyouShinseiTranRecord other = request("00000005");
  other.SYAINNUMBER = "2001";
  other.SYAINNAME = cp("佐藤一郎");
  seed_request(other, app::MISYONIN);
  hand_over_through_menu("PX40T01", "00000005", 0);
  run.login("yamada", "pw")
      .answers({plat::ANSWER_OK})
      .menu(LAUNCH_MENU)
      .then([&] {
        ASSERT_NE(app::state().PX40T01_HWND, 0);
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "指定の伝票番号は存在しません", "", plat::Buttons::Ok, plat::Icon::Stop);
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_EQ(text(HOURS), "");
        EXPECT_EQ(text(27), "");
        EXPECT_FALSE(run.env.menu_bar_usable());  // opened as from a list: modal
      })
      .keys("\x1b")
      .then([&] {
        EXPECT_EQ(app::state().PX40T01_HWND, 0);
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
        EXPECT_EQ(request_bytes(), std::vector<std::string>{other.encode()});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A request in approval opens from the list for a look: 照会, state 3, the stored values, and
// only F8 and the close box act.
TEST(OvertimeEntry, ARequestInApprovalIsOnlyViewed) {
  Program run;
  seed_office();
  app::ZangyouShinseiTranRecord r = request("00000003", {1, 0, 0});
  r.ZANGYOUJIKAN = 0.25f;
  seed_request(r, app::SYONINCHU, {1, 0, 0});
  run.login("yamada", "pw")
      .menu("ShinseiList")
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40T01_HWND, 0);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 1, 0}));
        EXPECT_EQ(released(), STATE3);
        EXPECT_FALSE(run.env.menu_bar_usable());
        EXPECT_EQ(text(NUMBER), "00000003");
        EXPECT_EQ(text(HOURS), "0.25");
        EXPECT_EQ(text(REASON1), cp("月末の締め処理"));
        EXPECT_EQ(text(REASON2), cp("請求書の確認"));
        EXPECT_EQ(text(17), "");
        EXPECT_EQ(text(DATE), "2026/12/01");
        EXPECT_EQ(text(27), "1001");
        // Decisions beside the approvers that are there only.
        EXPECT_EQ(text(20), cp("承認済"));
        EXPECT_EQ(text(23), cp("未承認"));
        EXPECT_EQ(text(26), "");
      })
      .fkey(12)
      .fkey(9)
      .fkey(10)
      .keys("\x1b")
      .answers({plat::ANSWER_NO})
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);  // the close question only
        expect_box(run, 0, "ダイアログを終了します。よろしいですか", VARNEL, plat::Buttons::YesNo,
                   plat::Icon::Question);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T01_HWND);
        EXPECT_EQ(released(), STATE3);
      })
      .click(BTN_F8)
      .then([&] {
        EXPECT_EQ(app::state().PX40T01_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");
        EXPECT_EQ(request_bytes(), std::vector<std::string>{r.encode()});
        EXPECT_EQ(entry_of("00000003")->SHINSEISTATUS, app::SYONINCHU);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// F9 with the hours erased is refused and leaves 削除 on; with the hours back, F12 asks to
// delete and deletes the request with its register entry.
TEST(OvertimeEntry, ADeleteStoppedByItsChecksIsFinishedByF12) {
  Program run;
  seed_office();
  seed_request(request("00000002", {0, 9, 0}), app::KYAKKA, {0, 1, 0});
  run.login("yamada", "pw")
      .menu("ShinseiList")
      .fkey(12)
      .then([&] {
        EXPECT_EQ(radios(), (std::vector<int>{0, 1, 0, 0}));
        EXPECT_EQ(released(), STATE2_FROM_LIST);
        EXPECT_EQ(text(23), cp("却下"));
      });
  erase(run, HOURS, 5);
  run.answers({plat::ANSWER_OK})
      .fkey(9)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "残業時間が未入力です。", TITLE, plat::Buttons::Ok, plat::Icon::Stop);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 0, 1}));
        EXPECT_EQ(released(), STATE2_FROM_LIST);
        EXPECT_TRUE(request_of("00000002").has_value());
      })
      .click(HOURS)
      .type("1\t")
      .answers({plat::ANSWER_NO, plat::ANSWER_YES})
      .click(BTN_F9)  // declined: 削除 stays on, nothing deleted
      .then([&] {
        expect_box(run, 1, "削除します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 0, 1}));
        EXPECT_TRUE(request_of("00000002").has_value());
      })
      .click(BTN_F12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 3u);
        expect_box(run, 2, "削除します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        EXPECT_EQ(app::state().PX40T01_HWND, 0);
        EXPECT_TRUE(request_bytes().empty());
        EXPECT_TRUE(entry_bytes().empty());
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
        EXPECT_TRUE(list_numbers().empty());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(OvertimeEntry, ARequestWhoseEntryMovedOnSinceTheListWasFilledIsNotWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> meanwhile;
    int key;
    const char* message;
    bool closes;
    std::vector<std::string> rows_after;  // the list's rows once it is current again
  };
  const auto approved = [](const std::string&) { restatus("00000001", app::SYONINCHU); };
  const auto completed = [](const std::string&) { restatus("00000001", app::KANRYOU); };
  const auto removed = [](const std::string&) { remove_entry("00000001"); };
  const auto unreadable = [](const std::string& folder) {
    ASSERT_EQ(plat::delete_file(folder + "DataBase/PX40T00.DAT"), 0);
  };
  const char* moved = "この伝票は一覧に表示された後に承認などで状態が変わったため、変更も削除もできません。\r"
                      "何も保存していません。";
  const Case cases[] = {
      {"changed after an approval", approved, 12, moved, true, {"00000001"}},
      {"deleted after the approval completed it", completed, 9, moved, true, {}},
      {"changed after the entry was removed", removed, 12, moved, true, {}},
      {"a register that cannot be read", unreadable, 9,
       "申請データを読み込めませんでした。何も保存していません。\rしばらくしてからもう一度やり直してください。", false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    const app::ZangyouShinseiTranRecord stored = request("00000001");
    seed_request(stored, app::MISYONIN);
    run.login("yamada", "pw")
        .menu("ShinseiList")
        .fkey(12)
        .then([&] { ASSERT_NE(app::state().PX40T01_HWND, 0); })
        .click(HOURS)
        .type("\x0b" "4\t")
        .then([&] {
          c.meanwhile(run.folder);
          run.env.boxes.clear();
        })
        .answers({plat::ANSWER_YES, plat::ANSWER_OK})
        .fkey(c.key)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 2u);
          expect_box(run, 1, c.message, TITLE, plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(request_bytes(), std::vector<std::string>{stored.encode()});
          if (!c.closes) {
            EXPECT_EQ(VMR_GETHWND(), app::state().PX40T01_HWND);
            EXPECT_EQ(released(), STATE2_FROM_LIST);
            return;
          }
          // Given up: the screen closed, and the list shows the register as it is now.
          EXPECT_EQ(app::state().PX40T01_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
          EXPECT_EQ(list_numbers(), c.rows_after);
        })
        .then([&] {
          if (app::state().PX40T01_HWND == 0) return;
          run.env.answer_boxes({plat::ANSWER_YES});  // F10 closes the screen opened from the list
          run.env.fkey(10);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(OvertimeEntry, AFailedRegisterWriteTakesTheRecordWriteBack) {
  struct Case {
    const char* name;
    bool from_list;  // the stored request 00000001 opened from the list of own requests
    int key;         // 12 or 9
    Ids released;
  };
  const app::ZangyouShinseiTranRecord stored = request("00000001", {0, 9, 0});
  const Case cases[] = {
      {"a new request", false, 12, STATE2},
      {"a change", true, 12, STATE2_FROM_LIST},
      {"a delete", true, 9, STATE2_FROM_LIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    if (c.from_list) seed_request(stored, app::KYAKKA, {0, 1, 0});
    const std::vector<std::string> before = request_bytes();
    const std::vector<std::string> entries_before = entry_bytes();
    run.login("yamada", "pw");
    if (c.from_list) run.menu("ShinseiList").fkey(12);
    else run.menu("ZangyouSinsei").click(CONFIRM);
    run.click(HOURS)
        .type("\x0b" "6\x7f\x7f\x7f\x7f\t棚卸し\t")
        .then([&] {
          run.env.boxes.clear();
          scenario::fail_register_write_after(app::ZANGYOUSHINSEITRAN);
        })
        .answers({plat::ANSWER_YES, plat::ANSWER_OK, plat::ANSWER_OK})
        .fkey(c.key)
        .then([&] {
          vmrdb::testing::set_write_hook(nullptr);
          plat::set_fault_seam(nullptr);
          // The question, the database's box of the failed write, and ours.
          ASSERT_EQ(run.env.boxes.size(), 3u);
          expect_box(run, 2,
                     "申請データに書き込めなかったため、伝票の保存を取り消しました。入力した内容は画面に残っています。\r"
                     "しばらくしてからもう一度やり直してください。",
                     TITLE, plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(request_bytes(), before);
          EXPECT_EQ(entry_bytes(), entries_before);
          // The screen as it was: its state, what was typed.
          EXPECT_NE(app::state().PX40T01_HWND, 0);
          EXPECT_EQ(released(), c.released);
          EXPECT_EQ(plat::trim(text(HOURS)), "6");
          EXPECT_EQ(text(NUMBER), "00000001");
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        })
        .answers({plat::ANSWER_YES})
        .fkey(10)
        .end();
    EXPECT_EQ(run.start(), 0);
    vmrdb::testing::set_write_hook(nullptr);
    plat::set_fault_seam(nullptr);
  }
}

}  // namespace
