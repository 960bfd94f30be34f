// The money forms as an applicant meets them: a request entered from the menu (approvers,
// applicant and date by 確定, a date from the calendar, two lines, the number and the records
// it leaves), then a settlement with its sheet; forms opened from the lists for a change, a
// delete or a look; and the bad paths: the input checks, declined questions, amounts out of
// range, numbers typed in full-width or not at all, a register write that fails, an entry that
// moved on since the list was filled, the calendar cancelled or missing. The ten instances and
// the amounts as tables.
#include "forms/moneyform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "printing/sheet.h"
#include "tests/scenario.h"
#include "vmrcal/vmrcal.h"
#include "vmrdb/qdb.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;
using scenario::entries_stored;
using scenario::expect_box;
using scenario::forms_stored;
using scenario::remove_entry;
using scenario::restatus;
using Ids = std::vector<int>;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

// --- control ids of the form
constexpr int NUMBER = 5, CONFIRM = 6, RADIO_NEW = 7, RADIO_UPDATE = 8, RADIO_INQUIRY = 9, RADIO_DELETE = 10;
constexpr int DATE = 11, PURPOSE1 = 12, CALENDAR = 64, TOTAL = 51;
constexpr int BTN_ESC = 41, BTN_F8 = 42, BTN_F9 = 43, BTN_F10 = 44, BTN_F12 = 45;
constexpr int TEKIYOU1 = 15, TANKA1 = 16, SURYOU1 = 17;

// The controls the states protect and release.
const Ids STATE_CONTROLS = {5,  6,  7,  8,  9,  10, 11, 12, 13, 64, 15, 16, 17, 18, 19, 20, 21,
                            22, 23, 24, 25, 26, 27, 28, 29, 41, 42, 43, 44, 45};
const Ids STATE1 = {6, 7, 41};
const Ids STATE2 = {11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 44, 45, 64};
const Ids STATE2_FROM_LIST = {11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                              24, 25, 26, 27, 28, 29, 43, 44, 45, 64};
const Ids STATE3 = {42};

// The released controls of the current level among those the states touch, in id order.
Ids released() {
  Ids out;
  for (int id : STATE_CONTROLS)
    if (VMR_GETPROTECT(static_cast<int16_t>(id)) == 0) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

std::string text(int id) { return VMR_GETWINDOWTEXT(static_cast<int16_t>(id)); }
int check(int id) { return VMR_GETCHECK(static_cast<int16_t>(id)); }
std::vector<int> radios() { return {check(7), check(8), check(9), check(10)}; }

// --- the office: department 01 with its approvers, the applicant and an approver; the
// settlement menu is on for employees.
void seed_office(Program& run) {
  app::BusyoMasterRecord b;
  b.BUSYOCODE = "01";
  b.BUSYONAME = cp("総務部");
  scenario::seed(app::BUSYOMASTER, {b.encode()});
  app::SyainMasterRecord approver = scenario::employee("2001", "佐藤", "一郎", "01", "sato", "pw");
  approver.SYONINKENGEN = 1;
  scenario::seed(app::SYAINMASTER,
                 {scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw").encode(), approver.encode()});
  scenario::seed(app::SYONINTANTOUMASTER,
                 {scenario::approvers("01", {{"2001", "佐藤一郎"}, {"2002", "鈴木次郎"}, {"2003", "高橋三郎"}}).encode()});
  run.settings(cp("[APPLICATION]\r\n精算書機能=1\r\n"));
}

// --- records

// A stored form as the screens write it: two lines, approvers 2001 and 2002.
app::KinShinseiTranRecord form(const std::string& number, const char* kind, uint8_t flag,
                               std::array<uint8_t, 3> decisions = {0, 0, 0}) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = number;
  k.DENPYOTYPE = kind;
  k.SYAINNUMBER = "1001";
  k.SYAINNAME = cp("山田太郎");
  k.SHINSEIDATE = "2026/12/01";
  k.MOKUTEKI = {cp("会議用の備品"), ""};
  k.TEKIYOU = {cp("机"), cp("椅子"), "", "", ""};
  k.TANKA = {12000, 5000, 0, 0, 0};
  k.SURYOU = {2, 1, 0, 0, 0};
  k.KINGAKU = {24000, 5000, 0, 0, 0};
  k.GOUKEIKINGAKU = 29000;
  k.KARIBARAIFLAG = flag;
  k.SYONINCODE = {"2001", "2002", ""};
  k.SYONINNAME = {cp("佐藤一郎"), cp("鈴木次郎"), ""};
  k.SYONINSTATUS = decisions;
  return k;
}

// Seeds a form and its register entry (status, acted flags), as the screens and the approval
// screens leave them.
void seed_form(const app::KinShinseiTranRecord& k, const char* screen_id, const char* title_utf8,
               uint8_t status, std::array<uint8_t, 3> acted = {0, 0, 0}) {
  scenario::seed(app::KINSHINSEITRAN, {k.encode()});
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = k.SHINSEINUMBER;
  e.SYAINNUMBER = k.SYAINNUMBER;
  e.SYAINNAME = k.SYAINNAME;
  e.SHINSEIID = screen_id;
  e.SHINSEINAIYOU = cp(title_utf8);
  e.SHINSEISTATUS = status;
  e.SYONINCODE = {"2001", "2002", ""};
  e.SYONINFLAG = acted;
  scenario::seed(app::SHINSEITRAN, {e.encode()});
}

// --- the calendar: a fake VmrClDlg that keeps the request it was given and answers.
struct CalendarSeen {
  int runs = 0;
  CALENDAR_REQUEST request;
};

void fake_calendar(Program& run, std::optional<std::string> answer, CalendarSeen& seen) {
  run.fake_calendar(answer);  // puts the program file in place; the answer is given below
  run.env.fake_program(run.program_folder() + CALENDAR_PROGRAM, [answer, &seen](const std::vector<std::string>& args) {
    const int fn = plat::free_file();
    if (args.size() != 1 || plat::open_random(fn, args[0], CALENDAR_RECORD_LEN, plat::Share::Shared) != 0) return 1;
    plat::FileGuard guard(fn);
    std::string rec;
    if (plat::get_record(fn, 1, rec) != 0) return 1;
    ++seen.runs;
    seen.request = calendar_request_decode(rec);
    rec[0] = static_cast<char>(answer ? CALENDAR_CHOSEN : CALENDAR_CANCELLED);
    if (answer) rec.replace(6, CALENDAR_DATE_LEN, *answer);
    return plat::put_record(fn, 1, rec) == 0 ? 0 : 1;
  });
}

const std::string VARNEL = "Varnel";

// ---------------------------------------------------------------------------------------------

TEST(MoneyFormScenario, ARequestFromTheMenuThenASettlementWithItsSheet) {
  Program run;
  seed_office(run);
  CalendarSeen calendar;
  fake_calendar(run, "2026/12/20", calendar);
  std::vector<std::vector<std::string>> printed;
  std::string number_while_printing;
  run.fake_vmrpr([&](const std::vector<std::string>& args) {
    printed.push_back(args);
    // The save waits for the print utility: the screen still shows the settlement saved.
    number_while_printing = text(NUMBER);
    std::string sheet;
    EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, sheet));
    return 0;
  });

  run.login("yamada", "pw")
      .menu("BuppinKounyu")
      .then([&] {
        ASSERT_NE(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T02_HWND);
        EXPECT_EQ(text(0), cp("物品購入（仮払い）申請書"));
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_TRUE(run.env.menu_bar_usable());  // opened from the menu: modeless
      })
      .click(CONFIRM)
      .then([&] {
        EXPECT_EQ(released(), STATE2);
        EXPECT_EQ(text(30), "2001");
        EXPECT_EQ(text(31), cp("佐藤一郎"));
        EXPECT_EQ(text(33), "2002");
        EXPECT_EQ(text(34), cp("鈴木次郎"));
        EXPECT_EQ(text(36), "2003");
        EXPECT_EQ(text(37), cp("高橋三郎"));
        EXPECT_EQ(text(32), "");  // a new form has no decisions
        EXPECT_EQ(text(39), "1001");
        EXPECT_EQ(text(40), cp("山田太郎"));
        EXPECT_EQ(text(DATE), "2026/12/14");
      })
      .click(CALENDAR)
      .then([&] {
        EXPECT_EQ(text(DATE), "2026/12/20");
        ASSERT_EQ(calendar.runs, 1);
        EXPECT_EQ(calendar.request.kind, CALENDAR_KIND_ERA);
        EXPECT_EQ(calendar.request.title, plat::pad_bytes(cp("申請日"), CALENDAR_TITLE_LEN));
        EXPECT_EQ(calendar.request.date, "2026/12/14");  // the calendar opens at the field's date
        // Centred on the main window: its rectangle from the platform, less half the calendar.
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(run.env.window_rect(x, y, w, h));
        EXPECT_EQ(calendar.request.x, x + w / 2 - 140);
        EXPECT_EQ(calendar.request.y, y + h / 2 - 130);
      })
      .click(PURPOSE1)
      .type("会議用の備品\t\t机\t12000\t2\t椅子\t5000\t1\t")
      .then([&] { run.screenshot("moneyform_request_typed"); })
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        // Back in key entry with 新規 on, ready for the next form.
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_EQ(text(TOTAL), "");

        const std::vector<app::KinShinseiTranRecord> f = forms_stored();
        ASSERT_EQ(f.size(), 1u);
        app::KinShinseiTranRecord want = form("00000001", "1", 1);
        want.SHINSEIDATE = "2026/12/20";
        want.SYONINCODE = {"2001", "2002", "2003"};
        want.SYONINNAME = {cp("佐藤一郎"), cp("鈴木次郎"), cp("高橋三郎")};
        EXPECT_EQ(f[0].encode(), want.encode());
        const std::vector<app::ShinseiTranRecord> e = entries_stored();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].SHINSEINUMBER, "00000001");
        EXPECT_EQ(e[0].SYAINNUMBER, app::key_text("1001", 8));
        EXPECT_EQ(e[0].SYAINNAME, app::key_text(cp("山田太郎"), 20));
        EXPECT_EQ(e[0].SHINSEIID, "PX40T02 ");
        EXPECT_EQ(e[0].SHINSEINAIYOU, app::key_text(cp("物品購入申請書"), 30));
        EXPECT_EQ(e[0].SHINSEISTATUS, app::MISYONIN);
        EXPECT_EQ(e[0].SYONINCODE, (std::array<std::string, 3>{"2001    ", "2002    ", "2003    "}));
        EXPECT_EQ(e[0].SYONINFLAG, (std::array<uint8_t, 3>{0, 0, 0}));
        EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000001");
        EXPECT_TRUE(printed.empty());  // a request prints nothing
      })
      // The settlement, in its own screen beside the open request form.
      .menu("BuppinSeisan")
      .then([&] {
        ASSERT_NE(app::state().PX40T22_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T22_HWND);
        EXPECT_EQ(text(0), cp("物品購入精算書"));
        EXPECT_EQ(text(46), cp("精算番号"));
      })
      .click(CONFIRM)
      .click(PURPOSE1)
      .type("備品の精算\t\t机\t11500\t2\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0], (std::vector<std::string>{"PREVIEW", "PX40P01.qpr"}));
        EXPECT_EQ(run.env.started.back().at(0), run.program_folder() + "VMRPR");
        EXPECT_EQ(number_while_printing, "00000002");
        EXPECT_EQ(text(NUMBER), "");  // finished after the print utility ended
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(run.env.boxes.size(), 2u);  // the two questions only

        const std::vector<app::KinShinseiTranRecord> f = forms_stored();
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[1].SHINSEINUMBER, "00000002");
        EXPECT_EQ(f[1].DENPYOTYPE, "1");
        EXPECT_EQ(f[1].KARIBARAIFLAG, 0);
        EXPECT_EQ(f[1].GOUKEIKINGAKU, 23000);
        EXPECT_EQ(f[1].SHINSEIDATE, "2026/12/14");
        const std::vector<app::ShinseiTranRecord> e = entries_stored();
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[1].SHINSEIID, "PX40T22 ");
        EXPECT_EQ(e[1].SHINSEINAIYOU, app::key_text(cp("物品購入精算書"), 30));
        EXPECT_EQ(e[1].SHINSEISTATUS, app::SEISANMACHI);
        std::string sheet;
        EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, sheet));
        EXPECT_NE(sheet.find(cp("物品購入精算書")), std::string::npos);
      })
      .keys("\x1b")  // ESC closes the settlement form; the request form is current again
      .then([&] {
        EXPECT_EQ(app::state().PX40T22_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T02_HWND);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The request numbers of the current list's rows, in order.
std::vector<std::string> list_numbers() {
  std::vector<std::string> out;
  for (int16_t i = 0;; ++i) {
    const std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return out;
    out.push_back(r.substr(0, 8));
  }
}

// The status word at the end of the current list's row `i`.
std::string list_status(int16_t i) {
  const std::string r = VMR_GETTEXT(7, i);
  return plat::trim(r.substr(49));
}

TEST(MoneyFormScenario, FormsOpenedFromTheListsAreChangedDeletedAndViewed) {
  Program run;
  seed_office(run);
  seed_form(form("00000001", "1", 1, {1, 9, 0}), "PX40T02", "物品購入申請書", app::KYAKKA, {1, 1, 0});
  seed_form(form("00000002", "3", 1, {1, 0, 0}), "PX40T03", "出張旅費申請書", app::SYONINCHU, {1, 0, 0});
  seed_form(form("00000003", "4", 1), "PX40T04", "交通費申請書", app::MISYONIN);
  seed_form(form("00000004", "1", 0), "PX40T22", "物品購入精算書", app::SEISANMACHI);
  seed_form(form("00000005", "3", 0), "PX40T23", "出張旅費精算書", app::SEISANMACHI);
  int printed = 0;
  std::string sheet;
  run.fake_vmrpr([&](const std::vector<std::string>&) {
    ++printed;
    return 0;
  });
  auto form_of = [](const std::string& number) -> std::optional<app::KinShinseiTranRecord> {
    for (const app::KinShinseiTranRecord& f : forms_stored())
      if (f.SHINSEINUMBER == number) return f;
    return std::nullopt;
  };
  auto entry_of = [](const std::string& number) -> std::optional<app::ShinseiTranRecord> {
    for (const app::ShinseiTranRecord& e : entries_stored())
      if (e.SHINSEINUMBER == number) return e;
    return std::nullopt;
  };

  run.login("yamada", "pw")
      .menu("ShinseiList")
      .then([&] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000003", "00000002", "00000001"})); })
      // The rejected request opens for a change, over the list, with F9 and no menu bar.
      .keys("\x1f\x1f")
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T02_HWND);
        EXPECT_EQ(radios(), (std::vector<int>{0, 1, 0, 0}));
        EXPECT_EQ(released(), STATE2_FROM_LIST);
        EXPECT_FALSE(run.env.menu_bar_usable());
        EXPECT_EQ(text(NUMBER), "00000001");
        EXPECT_EQ(text(DATE), "2026/12/01");
        EXPECT_EQ(text(PURPOSE1), cp("会議用の備品"));
        EXPECT_EQ(text(TEKIYOU1), cp("机"));
        EXPECT_EQ(text(TANKA1), "12000");
        EXPECT_EQ(text(SURYOU1), "2");
        EXPECT_EQ(text(57), "24000");
        EXPECT_EQ(text(61), "0");  // an empty line shows its stored zero
        EXPECT_EQ(text(TOTAL), "29000");
        EXPECT_EQ(text(39), "1001");
        // Decisions beside the approvers that are there: 承認済, 却下, and none for slot 3.
        EXPECT_EQ(text(32), cp("承認済"));
        EXPECT_EQ(text(35), cp("却下"));
        EXPECT_EQ(text(38), "");
      })
      .click(TANKA1)
      .type("11000\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        expect_box(run, 0, "更新します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        // Saved, closed, and the list filled again: the request is unapproved once more.
        EXPECT_EQ(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
        EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        EXPECT_EQ(list_status(2), cp("未承認"));
        EXPECT_TRUE(run.env.menu_bar_usable());
        const app::KinShinseiTranRecord f = form_of("00000001").value();
        EXPECT_EQ(f.TANKA[0], 11000);
        EXPECT_EQ(f.KINGAKU[0], 22000);
        EXPECT_EQ(f.GOUKEIKINGAKU, 27000);
        EXPECT_EQ(f.SYONINSTATUS, (std::array<uint8_t, 3>{0, 0, 0}));
        EXPECT_EQ(f.SYONINCODE[0], app::key_text("2001", 8));  // the approvers stored on the form
        const app::ShinseiTranRecord e = entry_of("00000001").value();
        EXPECT_EQ(e.SHINSEISTATUS, app::MISYONIN);
        EXPECT_EQ(e.SYONINFLAG, (std::array<uint8_t, 3>{0, 0, 0}));
        EXPECT_EQ(e.SHINSEIID, "PX40T02 ");
      })
      // The unapproved request 3 is deleted with F9: form and entry go.
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40T04_HWND, 0);
        EXPECT_EQ(text(NUMBER), "00000003");
      })
      .answers({plat::ANSWER_YES})
      .fkey(9)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 2u);
        expect_box(run, 1, "削除します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        EXPECT_EQ(app::state().PX40T04_HWND, 0);
        EXPECT_FALSE(form_of("00000003").has_value());
        EXPECT_FALSE(entry_of("00000003").has_value());
        EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000002", "00000001"}));
      })
      // The request in approval opens for a look: only F8 and the close box act.
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40T03_HWND, 0);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 1, 0}));
        EXPECT_EQ(released(), STATE3);
        EXPECT_FALSE(run.env.menu_bar_usable());
        EXPECT_EQ(text(32), cp("承認済"));
        EXPECT_EQ(text(35), cp("未承認"));
      })
      .fkey(12)
      .fkey(9)
      .fkey(10)
      .keys("\x1b")
      .answers({plat::ANSWER_NO})
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 3u);  // the close question only
        expect_box(run, 2, "ダイアログを終了します。よろしいですか", VARNEL, plat::Buttons::YesNo,
                   plat::Icon::Question);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40T03_HWND);
        EXPECT_EQ(released(), STATE3);
      })
      .fkey(8)
      .then([&] {
        EXPECT_EQ(app::state().PX40T03_HWND, 0);
        EXPECT_EQ(run.env.boxes.size(), 3u);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");  // the form gave the hand-over back
        EXPECT_EQ(form_of("00000002")->encode(), form("00000002", "3", 1, {1, 0, 0}).encode());
      })
      .keys("\x1b")
      // A settlement changed and saved prints again; a deleted one does not.
      .menu("SeisanIchiran")
      .then([&] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000005", "00000004"})); })
      .keys("\x1f")
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40T22_HWND, 0);
        EXPECT_EQ(text(46), cp("精算番号"));
        EXPECT_EQ(released(), STATE2_FROM_LIST);
      })
      .click(TANKA1)
      .type("10000\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(app::state().PX40T22_HWND, 0);
        EXPECT_EQ(form_of("00000004")->TANKA[0], 10000);
        EXPECT_EQ(form_of("00000004")->KARIBARAIFLAG, 0);
        EXPECT_EQ(entry_of("00000004")->SHINSEISTATUS, app::SEISANMACHI);
      })
      .fkey(12)
      // The other settlement: F9 with the date erased is refused and leaves 削除 on; with the
      // date back, F12 asks to delete and deletes. Nothing is printed for it.
      .then([&] {
        ASSERT_NE(app::state().PX40T23_HWND, 0);
        EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, sheet));
        run.env.boxes.clear();
      })
      .click(DATE)
      .type("\x0b\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f")  // Home, then Delete ten times
      .answers({plat::ANSWER_OK})
      .fkey(9)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "精算日が未入力です。", cp("出張旅費精算書"), plat::Buttons::Ok, plat::Icon::Stop);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 0, 1}));
        EXPECT_TRUE(form_of("00000005").has_value());
      })
      .click(DATE)
      .type("2026/12/02\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 2u);  // the question, and nothing after it
        expect_box(run, 1, "削除します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        EXPECT_EQ(printed, 1);
        std::string now;
        EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, now));
        EXPECT_EQ(now, sheet);  // the last sheet is still the changed settlement's
        EXPECT_EQ(app::state().PX40T23_HWND, 0);
        EXPECT_FALSE(form_of("00000005").has_value());
        EXPECT_FALSE(entry_of("00000005").has_value());
        EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000004"}));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// --- bad input

// Erases the text of a field through the keyboard (the field editor keeps what it is editing,
// so a text set from outside would not stay): a click, Home, Delete as often as needed.
void erase(Program& run, int id, int length) {
  run.click(id).type("\x0b" + std::string(static_cast<size_t>(length), '\x7f'));
}

TEST(MoneyFormChecks, TheFirstMissingValueIsToldWithTheFormNameAndGetsTheFocus) {
  struct Case {
    const char* name;
    const char* menu;
    const char* caption;
    std::function<void(Program&)> before;  // after the screen opened in state 1
    std::function<void(Program&)> act;
    const char* message;
    int focus;      // where the input goes next
    Ids released;   // the state kept
  };
  const auto confirm = [](Program& r) { r.click(CONFIRM); };
  const auto f12 = [](Program& r) { r.fkey(12); };
  // F10 answered Yes leaves no mode on; 確定 then wants a number.
  const auto discarded = [](Program& r) { r.click(CONFIRM).answers({plat::ANSWER_YES}).fkey(10); };
  const auto number_typed = [](Program& r) { r.then([] { VMR_SETWINDOWTEXT(NUMBER, "00000009"); }); };
  const auto no_date = [](Program& r) {
    r.click(CONFIRM);
    erase(r, DATE, 10);
  };
  const auto nothing_typed = [](Program& r) { r.click(CONFIRM); };
  const auto tekiyou_only = [](Program& r) { r.click(CONFIRM).click(TEKIYOU1).type("机\t"); };
  // The number field is never released: the focus passes on to 確定.
  const Case cases[] = {
      {"request, no mode, no number", "BuppinKounyu", "物品購入申請書", discarded, confirm, "申請番号が未入力です。",
       CONFIRM, STATE1},
      {"settlement, no mode, no number", "BuppinSeisan", "物品購入精算書", discarded, confirm,
       "精算番号が未入力です。", CONFIRM, STATE1},
      {"request, 新規 with a number", "RyohiShinsei", "出張旅費申請書", number_typed, confirm,
       "新規の場合、申請書番号は入力を行わないでください。", CONFIRM, STATE1},
      {"settlement, 新規 with a number", "RyohiSeisan", "出張旅費精算書", number_typed, confirm,
       "新規の場合、精算書番号は入力を行わないでください。", CONFIRM, STATE1},
      {"request, no date", "Koutsuhi", "交通費申請書", no_date, f12, "申請日が未入力です。", DATE, STATE2},
      {"settlement, no date", "KoutsuhiSeisan", "交通費精算書", no_date, f12, "精算日が未入力です。", DATE, STATE2},
      {"no description on line 1", "SyoumouKounyu", "消耗品購入申請書", nothing_typed, f12, "適用が未入力です。",
       TEKIYOU1, STATE2},
      {"no unit price on line 1", "KaribaraiSeisan", "仮払い精算書", tekiyou_only, f12, "金額が未入力です。", TANKA1,
       STATE2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    run.login("yamada", "pw").menu(c.menu);
    c.before(run);
    run.then([&run] { run.env.boxes.clear(); }).answers({plat::ANSWER_OK});
    c.act(run);
    run.then([&] {
         ASSERT_EQ(run.env.boxes.size(), 1u);
         expect_box(run, 0, c.message, cp(c.caption), plat::Buttons::Ok, plat::Icon::Stop);
         EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
         EXPECT_EQ(released(), c.released);
         EXPECT_TRUE(forms_stored().empty());
         EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, app::ReadOutcome::None);  // no number drawn
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(MoneyFormChecks, DeclinedQuestionsKeepTheInputAndUseTheNumberUp) {
  Program run;
  seed_office(run);
  int printed = 0;
  run.fake_vmrpr([&](const std::vector<std::string>&) {
    ++printed;
    return 0;
  });
  run.login("yamada", "pw")
      .menu("BuppinKounyu")
      .click(CONFIRM)
      .click(TEKIYOU1)
      .type("机\t12000\t2\t")
      .answers({plat::ANSWER_NO})
      .fkey(12)
      .then([&] {
        EXPECT_EQ(text(NUMBER), "00000001");  // drawn before the question, and used up
        EXPECT_EQ(released(), STATE2);
        EXPECT_EQ(radios(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(plat::trim(text(TEKIYOU1)), cp("机"));
        EXPECT_EQ(text(57), "24000");
        EXPECT_EQ(text(TOTAL), "24000");
        EXPECT_TRUE(forms_stored().empty());
        EXPECT_TRUE(entries_stored().empty());
      })
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(forms_stored().size(), 1u);
        EXPECT_EQ(forms_stored()[0].SHINSEINUMBER, "00000002");
        EXPECT_EQ(entries_stored().at(0).SHINSEINUMBER, "00000002");
      })
      .menu("KaribaraiSeisan")
      .click(CONFIRM)
      .click(TEKIYOU1)
      .type("前払い\t30000\t1\t")
      .answers({plat::ANSWER_NO})
      .fkey(12)
      .then([&] {
        EXPECT_EQ(printed, 0);  // nothing saved, nothing printed
        EXPECT_EQ(text(NUMBER), "00000003");
        EXPECT_EQ(forms_stored().size(), 1u);
      })
      // F10 declined keeps everything; accepted, it empties the form and leaves no mode on.
      .answers({plat::ANSWER_NO})
      .fkey(10)
      .then([&] {
        EXPECT_EQ(plat::trim(text(TEKIYOU1)), cp("前払い"));
        EXPECT_EQ(released(), STATE2);
      })
      .answers({plat::ANSWER_YES})
      .fkey(10)
      .then([&] {
        expect_box(run, 4, "現在編集中の内容を破棄します。よろしいですか", "", plat::Buttons::YesNo,
                   plat::Icon::Question);
        EXPECT_EQ(text(TEKIYOU1), "");
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(app::state().PX40T26_HWND, VMR_GETHWND());  // opened from the menu: it stays
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 5u);
}

TEST(MoneyFormChecks, AmountsOutOfRangeAreRefusedBeforeANumberIsDrawn) {
  struct Case {
    const char* name;
    const char* menu;
    // Typed from line 1's description on; a full field passes the input on by itself.
    const char* lines;
    const char* message;
    const char* caption;
    int focus;
    std::vector<std::string> amounts;  // labels 57 to 61, then the total
  };
  const Case cases[] = {
      {"line 2 beyond 32 bits", "BuppinKounyu", "机\t1\t1\t椅子\t9999999" "9999",
       "明細2行目の金額が扱える範囲を超えています。\r単価か数量を見直してください。", "物品購入申請書", 19,
       {"1", "99989990001", "0", "0", "0", "99989990002"}},
      {"total beyond 32 bits", "BuppinKounyu", "机\t9999999" "200\t椅子\t9999999" "200\t",
       "申請額計が扱える範囲を超えています。\r明細の金額を見直してください。", "物品購入申請書", TEKIYOU1 + 6,
       {"1999999800", "1999999800", "0", "0", "0", "3999999600"}},
      {"a settlement's total", "SyoumouhinSeisan", "机\t9999999" "200\t椅子\t9999999" "200\t",
       "精算額計が扱える範囲を超えています。\r明細の金額を見直してください。", "消耗品購入精算書", TEKIYOU1 + 6,
       {"1999999800", "1999999800", "0", "0", "0", "3999999600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    run.login("yamada", "pw")
        .menu(c.menu)
        .click(CONFIRM)
        .click(TEKIYOU1)
        .type(c.lines)
        .answers({plat::ANSWER_OK})
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, c.message, cp(c.caption), plat::Buttons::Ok, plat::Icon::Stop);
          std::vector<std::string> shown;
          for (int id = 57; id <= 61; ++id) shown.push_back(text(id));
          shown.push_back(text(TOTAL));
          EXPECT_EQ(shown, c.amounts);
          EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
          EXPECT_EQ(text(NUMBER), "");
          EXPECT_EQ(released(), STATE2);
          EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, app::ReadOutcome::None);
          EXPECT_TRUE(forms_stored().empty());
          EXPECT_TRUE(entries_stored().empty());
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// Unit prices and quantities are read as typed: full-width digits, signs and points from the
// input method (one committed string) are the numbers they are; kana are refused as they are
// typed; a text the save cannot read whole, however it reached the field, is named with the form
// name before a number is drawn. Nothing is stored as 0 in silence.
TEST(MoneyFormChecks, NumbersAreReadAsTypedAndWhatIsNoNumberIsNeverStored) {
  struct Case {
    const char* name;
    const char* menu;
    const char* typed;                             // from line 1's description on
    std::vector<std::pair<int, const char*>> set;  // then put into controls another way (UTF-8)
    int beeps;
    const char* message;  // the box of F12; nullptr: the question, answered Yes, and the form stored
    const char* caption;
    int focus;
    // As stored: lines 1 and 2 (unit price, quantity, amount), then the total.
    std::vector<int32_t> stored;
  };
  const char* const not_a_number = "は数値として読めません。\r数字で入力し直してください。";
  const auto named = [&](const char* name) { return std::string(name) + not_a_number; };
  const std::string price1 = named("明細1行目の単価"), quantity2 = named("明細2行目の数量"),
                    price2 = named("明細2行目の単価");
  const Case cases[] = {
      {"full-width digits, sign and point", "BuppinKounyu", "机\t８００\t２\t椅子\t１２００．４\t－３\t", {}, 0,
       nullptr, "", 0, {800, 2, 1600, 1200, -3, -3600, -2000}},
      {"a settlement's line", "SyoumouhinSeisan", "紙\t５００\t１０\t", {}, 0, nullptr, "", 0,
       {500, 10, 5000, 0, 0, 0, 5000}},
      {"kana in the unit price", "BuppinKounyu", "机\tハッピャク\t２\t", {}, 5, "金額が未入力です。",
       "物品購入申請書", TANKA1, {}},
      {"a unit price read only in part", "BuppinKounyu", "机\t１－２\t２\t", {}, 0, price1.c_str(),
       "物品購入申請書", TANKA1, {}},
      {"a quantity with two points", "RyohiShinsei", "机\t800\t1\t椅子\t500\t1..2", {}, 0, quantity2.c_str(),
       "出張旅費申請書", SURYOU1 + 3, {}},
      {"full-width digits put in another way", "KaribaraiSeisan", "前払い\t30000\t1\t", {{TANKA1 + 3, "５００"}}, 0,
       price2.c_str(), "仮払い精算書", TANKA1 + 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
    run.login("yamada", "pw").menu(c.menu).click(CONFIRM).click(TEKIYOU1).type(c.typed).click(PURPOSE1);
    run.then([&] {
         for (const auto& [id, value] : c.set) VMR_SETWINDOWTEXT(static_cast<int16_t>(id), cp(value));
       })
        .answers({c.message != nullptr ? plat::ANSWER_OK : plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          EXPECT_EQ(run.env.beeps, c.beeps);
          ASSERT_EQ(run.env.boxes.size(), 1u);
          if (c.message == nullptr) {
            expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
            const std::vector<app::KinShinseiTranRecord> f = forms_stored();
            ASSERT_EQ(f.size(), 1u);
            const std::vector<int32_t> stored = {f[0].TANKA[0], f[0].SURYOU[0], f[0].KINGAKU[0], f[0].TANKA[1],
                                                 f[0].SURYOU[1], f[0].KINGAKU[1], f[0].GOUKEIKINGAKU};
            EXPECT_EQ(stored, c.stored);
            return;
          }
          expect_box(run, 0, c.message, cp(c.caption), plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
          EXPECT_EQ(released(), STATE2);
          EXPECT_EQ(text(NUMBER), "");
          EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").outcome, app::ReadOutcome::None);
          EXPECT_TRUE(forms_stored().empty());
          EXPECT_TRUE(entries_stored().empty());
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(MoneyFormChecks, AFailedRegisterWriteTakesTheFormWriteBack) {
  struct Case {
    const char* name;
    bool from_list;  // the stored request 00000001 opened from the list of own requests
    int key;         // 12 or 9
    std::vector<std::string> forms_after;  // the form table as it must be afterwards
    Ids released;
  };
  const app::KinShinseiTranRecord stored = form("00000001", "1", 1, {0, 9, 0});
  const Case cases[] = {
      {"a new form", false, 12, {}, STATE2},
      {"a change", true, 12, {stored.encode()}, STATE2_FROM_LIST},
      {"a delete", true, 9, {stored.encode()}, STATE2_FROM_LIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> entries_before;
    Program run;
    seed_office(run);
    if (c.from_list) seed_form(stored, "PX40T02", "物品購入申請書", app::KYAKKA, {0, 1, 0});
    run.login("yamada", "pw");
    if (c.from_list) run.menu("ShinseiList").fkey(12);
    else run.menu("BuppinKounyu").click(CONFIRM);
    run.click(TEKIYOU1)
        .type("本棚\t8000\t1\t")
        .then([&] {
          run.env.boxes.clear();
          entries_before = scenario::all_records(app::SHINSEITRAN);
          scenario::fail_register_write_after(app::KINSHINSEITRAN);
        })
        .answers({plat::ANSWER_YES, plat::ANSWER_OK, plat::ANSWER_OK})
        .fkey(c.key)
        .then([&] {
          vmrdb::testing::set_write_hook(nullptr);
          plat::set_fault_seam(nullptr);
          // The question, the database's box of the failed write naming the register's data
          // file, and ours.
          ASSERT_EQ(run.env.boxes.size(), 3u);
          EXPECT_NE(run.env.boxes[1].text.find("PX40T00.DAT"), std::string::npos);
          expect_box(run, 2,
                     "申請データに書き込めなかったため、伝票の保存を取り消しました。入力した内容は画面に残っています。\r"
                     "しばらくしてからもう一度やり直してください。",
                     cp("物品購入申請書"), plat::Buttons::Ok, plat::Icon::Stop);
          std::vector<std::string> after;
          for (const app::KinShinseiTranRecord& f : forms_stored()) after.push_back(f.encode());
          EXPECT_EQ(after, c.forms_after);
          EXPECT_EQ(scenario::all_records(app::SHINSEITRAN), entries_before);
          // The screen as it was: its state, its mode, what was typed.
          EXPECT_NE(app::state().PX40T02_HWND, 0);
          EXPECT_EQ(released(), c.released);
          EXPECT_EQ(plat::trim(text(TEKIYOU1)), cp("本棚"));
          EXPECT_EQ(text(NUMBER), "00000001");
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        })
        .answers({plat::ANSWER_YES})
        .fkey(10)  // a form opened from a list closes; one from the menu goes back to key entry
        .end();
    EXPECT_EQ(run.start(), 0);
    vmrdb::testing::set_write_hook(nullptr);
    plat::set_fault_seam(nullptr);
  }
}

TEST(MoneyFormChecks, AFormWhoseEntryMovedOnSinceTheListWasFilledIsNotWritten) {
  struct Case {
    const char* name;
    const char* list;
    const char* screen;
    const char* form_name;
    const char* kind;
    uint8_t flag, status;
    std::function<void(const std::string& folder)> meanwhile;
    int key;
    const char* message;
    bool closes;
    std::vector<std::string> rows_after;  // the list's rows once it is current again
  };
  const auto approved = [](const std::string&) { restatus("00000001", app::SYONINCHU); };
  const auto confirmed = [](const std::string&) { restatus("00000001", app::KANRYOU); };
  const auto removed = [](const std::string&) { remove_entry("00000001"); };
  const auto unreadable = [](const std::string& folder) {
    ASSERT_EQ(plat::delete_file(folder + "DataBase/PX40T00.DAT"), 0);
  };
  const char* moved = "この伝票は一覧に表示された後に承認などで状態が変わったため、変更も削除もできません。\r"
                      "何も保存していません。";
  const Case cases[] = {
      {"changed after an approval", "ShinseiList", "PX40T02", "物品購入申請書", "1", 1, app::MISYONIN, approved, 12,
       moved, true, {"00000001"}},
      {"deleted after an approval", "ShinseiList", "PX40T02", "物品購入申請書", "1", 1, app::KYAKKA, approved, 9,
       moved, true, {"00000001"}},
      {"changed after the entry was removed", "ShinseiList", "PX40T02", "物品購入申請書", "1", 1, app::MISYONIN,
       removed, 12, moved, true, {}},
      {"a settlement confirmed meanwhile", "SeisanIchiran", "PX40T24", "交通費精算書", "4", 0, app::SEISANMACHI,
       confirmed, 12, moved, true, {}},
      {"a register that cannot be read", "ShinseiList", "PX40T02", "物品購入申請書", "1", 1, app::MISYONIN, unreadable,
       12,
       "申請データを読み込めませんでした。何も保存していません。\rしばらくしてからもう一度やり直してください。",
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    const app::KinShinseiTranRecord stored = form("00000001", c.kind, c.flag);
    seed_form(stored, c.screen, c.form_name, c.status);
    int printed = 0;
    run.fake_vmrpr([&](const std::vector<std::string>&) {
      ++printed;
      return 0;
    });
    run.login("yamada", "pw")
        .menu(c.list)
        .fkey(12)
        .then([&] { ASSERT_NE(app::hwnd_of(c.screen), 0); })
        .click(TEKIYOU1)
        .type("本棚\t8000\t1\t")
        .then([&] {
          c.meanwhile(run.folder);
          run.env.boxes.clear();
        })
        .answers({plat::ANSWER_YES, plat::ANSWER_OK})
        .fkey(c.key)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 2u);
          expect_box(run, 1, c.message, cp(c.form_name), plat::Buttons::Ok, plat::Icon::Stop);
          std::vector<std::string> after;
          for (const app::KinShinseiTranRecord& f : forms_stored()) after.push_back(f.encode());
          EXPECT_EQ(after, std::vector<std::string>{stored.encode()});
          EXPECT_EQ(printed, 0);
          if (!c.closes) {
            EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.screen));
            EXPECT_EQ(released(), STATE2_FROM_LIST);
            return;
          }
          // Given up: the form closed, and the list shows the register as it is now.
          EXPECT_EQ(app::hwnd_of(c.screen), 0);
          EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.list == std::string("ShinseiList") ? "PX40L01" : "PX40L21"));
          EXPECT_EQ(list_numbers(), c.rows_after);
        })
        .then([&] {
          if (app::hwnd_of(c.screen) == 0) return;
          run.env.answer_boxes({plat::ANSWER_YES});  // F10 closes the form opened from the list
          run.env.fkey(10);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(MoneyFormChecks, ACancelledOrMissingCalendarLeavesTheDate) {
  struct Case {
    const char* name;
    bool calendar_present;
    std::vector<std::string> boxes;  // UTF-8
  };
  const Case cases[] = {
      {"cancelled", true, {}},
      {"VmrClDlg missing", false, {"カレンダープログラム VmrClDlg が見つかりません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    CalendarSeen seen;
    if (c.calendar_present) fake_calendar(run, std::nullopt, seen);
    else (void)run.program_folder();  // an empty folder: no calendar beside the program
    run.login("yamada", "pw")
        .menu("RyohiSeisan")
        .click(CONFIRM)
        .then([&] { run.env.boxes.clear(); })
        .answers({plat::ANSWER_OK})
        .click(CALENDAR)
        .then([&] {
          EXPECT_EQ(text(DATE), "2026/12/14");
          EXPECT_EQ(seen.runs, c.calendar_present ? 1 : 0);
          if (c.calendar_present) {
            EXPECT_EQ(seen.request.title, plat::pad_bytes(cp("精算日"), CALENDAR_TITLE_LEN));
          }
          ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
          for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(run.env.boxes[i].text, cp(c.boxes[i].c_str()));
          EXPECT_EQ(released(), STATE2);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// A counter that cannot be drawn stops the save with the frame's message, before the question.
TEST(MoneyFormChecks, ACounterThatCannotBeDrawnStopsTheSaveBeforeTheQuestion) {
  Program run;
  seed_office(run);
  run.login("yamada", "pw")
      .menu("BuppinKounyu")
      .click(CONFIRM)
      .click(TEKIYOU1)
      .type("机\t12000\t2\t")
      .then([&] {
        run.env.boxes.clear();
        ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40CTL.DAT"), 0);
      })
      .answers({plat::ANSWER_OK})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);  // no question follows
        expect_box(run, 0, "申請番号を採番できませんでした。登録を中止します。\rしばらくしてからもう一度やり直してください。",
                   VARNEL, plat::Buttons::Ok, plat::Icon::Stop);
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_EQ(released(), STATE2);
        EXPECT_TRUE(forms_stored().empty());
        EXPECT_TRUE(entries_stored().empty());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A list row whose form is not stored under the screen's kind: told, then key entry with no
// mode on, where ESC closes the screen and gives the hand-over back.
TEST(MoneyFormChecks, AHandedOverNumberWithoutItsFormIsToldAndEscCloses) {
  Program run;
  seed_office(run);
  seed_form(form("00000001", "3", 1), "PX40T02", "物品購入申請書", app::MISYONIN);  // stored as kind 3
  run.login("yamada", "pw")
      .menu("ShinseiList")
      .answers({plat::ANSWER_OK})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "指定の伝票番号は存在しません", "", plat::Buttons::Ok, plat::Icon::Stop);
        ASSERT_NE(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(released(), STATE1);
        EXPECT_EQ(radios(), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(text(NUMBER), "");
        EXPECT_FALSE(run.env.menu_bar_usable());
      })
      .keys("\x1b")
      .then([&] {
        EXPECT_EQ(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L01_HWND);
        EXPECT_TRUE(run.env.menu_bar_usable());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// --- tables

TEST(MoneyFormTables, TheTenInstances) {
  struct Instance {
    const char* id;
    const char* menu;
    const char* title;
    const char* form_name;
    const char* purpose;
    const char* kind;
    uint8_t flag, status;
    const char* labels[4];  // 46 number, 47 content, 49 applicant, 52 total
    const char* calendar;
  };
  const char* const request_labels[4] = {"申請番号", "申請内容", "申請者名", "申請額計"};
  const char* const settlement_labels[4] = {"精算番号", "精算内容", "精算者名", "精算額計"};
  auto request = [&](const char* id, const char* menu, const char* title, const char* name, const char* purpose,
                     const char* kind) {
    return Instance{id, menu, title, name, purpose, kind, 1, app::MISYONIN,
                    {request_labels[0], request_labels[1], request_labels[2], request_labels[3]}, "申請日"};
  };
  auto settlement = [&](const char* id, const char* menu, const char* title, const char* purpose, const char* kind) {
    return Instance{id, menu, title, title, purpose, kind, 0, app::SEISANMACHI,
                    {settlement_labels[0], settlement_labels[1], settlement_labels[2], settlement_labels[3]},
                    "精算日"};
  };
  const Instance instances[] = {
      request("PX40T02", "BuppinKounyu", "物品購入（仮払い）申請書", "物品購入申請書", "申請目的", "1"),
      request("PX40T03", "RyohiShinsei", "出張旅費（仮払い）申請書", "出張旅費申請書", "出張目的", "3"),
      request("PX40T04", "Koutsuhi", "交通費（仮払い）申請書", "交通費申請書", "申請目的", "4"),
      request("PX40T05", "SyoumouKounyu", "消耗品購入（仮払い）申請書", "消耗品購入申請書", "申請目的", "5"),
      request("PX40T06", "KaribaraiShinsei", "仮払い申請書", "仮払い申請書", "申請目的", "6"),
      settlement("PX40T22", "BuppinSeisan", "物品購入精算書", "精算目的", "1"),
      settlement("PX40T23", "RyohiSeisan", "出張旅費精算書", "出張目的", "3"),
      settlement("PX40T24", "KoutsuhiSeisan", "交通費精算書", "精算目的", "4"),
      settlement("PX40T25", "SyoumouhinSeisan", "消耗品購入精算書", "精算目的", "5"),
      settlement("PX40T26", "KaribaraiSeisan", "仮払い精算書", "精算目的", "6"),
  };

  Program run;
  seed_office(run);
  CalendarSeen calendar;
  fake_calendar(run, "2026/12/24", calendar);
  std::vector<std::string> sheets;  // the sheet's bytes at each print
  run.fake_vmrpr([&](const std::vector<std::string>&) {
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, bytes));
    sheets.push_back(bytes);
    return 0;
  });
  run.login("yamada", "pw");
  int number = 0;
  for (const Instance& in : instances) {
    ++number;
    // The answers of its three boxes: the refusal, the missing description, the question.
    run.answers({plat::ANSWER_OK, plat::ANSWER_OK, plat::ANSWER_YES});
    run.then([&run] { run.env.boxes.clear(); })
        .menu(in.menu)
        .then([&] {
          SCOPED_TRACE(in.id);
          ASSERT_NE(app::hwnd_of(in.id), 0);
          EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(in.id));
          EXPECT_EQ(text(0), cp(in.title));
          EXPECT_EQ(text(46), cp(in.labels[0]));
          EXPECT_EQ(text(47), cp(in.labels[1]));
          EXPECT_EQ(text(49), cp(in.labels[2]));
          EXPECT_EQ(text(52), cp(in.labels[3]));
          EXPECT_EQ(text(63), cp(in.purpose));
          EXPECT_EQ(text(50), cp("申 請 日"));
          // Its _CREATE, called while it is open, refuses and leaves it as it is.
          const int16_t level = VMR_GETHWND();
          ASSERT_TRUE(app::open_screen(in.id));
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, "Varnelは既に起動しています", VARNEL, plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(VMR_GETHWND(), level);
          EXPECT_EQ(app::hwnd_of(in.id), level);
        })
        .click(CONFIRM)
        .fkey(12)
        .click(CALENDAR)
        .click(TEKIYOU1)
        .type("品\t100\t3\t")
        .fkey(12)
        .then([&, number] {
          SCOPED_TRACE(in.id);
          ASSERT_EQ(run.env.boxes.size(), 3u);
          expect_box(run, 1, "適用が未入力です。", cp(in.form_name), plat::Buttons::Ok, plat::Icon::Stop);
          EXPECT_EQ(calendar.request.title, plat::pad_bytes(cp(in.calendar), CALENDAR_TITLE_LEN));
          const std::vector<app::KinShinseiTranRecord> f = forms_stored();
          ASSERT_EQ(f.size(), static_cast<size_t>(number));
          const app::KinShinseiTranRecord& k = f.back();
          const std::string digits = std::to_string(number);
          EXPECT_EQ(k.SHINSEINUMBER, std::string(8 - digits.size(), '0') + digits);
          EXPECT_EQ(k.DENPYOTYPE, in.kind);
          EXPECT_EQ(k.KARIBARAIFLAG, in.flag);
          EXPECT_EQ(k.SHINSEIDATE, "2026/12/24");
          EXPECT_EQ(k.GOUKEIKINGAKU, 300);
          const app::ShinseiTranRecord e = entries_stored().back();
          EXPECT_EQ(plat::trim(e.SHINSEIID), in.id);
          EXPECT_EQ(plat::trim(e.SHINSEINAIYOU), cp(in.form_name));
          EXPECT_EQ(e.SHINSEISTATUS, in.status);
          // Settlements print their sheet under the form name; requests print nothing.
          const size_t settlements_so_far = number > 5 ? static_cast<size_t>(number - 5) : 0;
          ASSERT_EQ(sheets.size(), settlements_so_far);
          if (!sheets.empty() && number > 5) {
            EXPECT_NE(sheets.back().find(cp(in.form_name)), std::string::npos);
          }
        })
        .keys("\x1b")
        .then([&] { EXPECT_EQ(app::hwnd_of(in.id), 0); });
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

TEST(MoneyFormTables, Amounts) {
  struct Case {
    const char* name;
    std::array<std::string, 5> prices, quantities;
    std::array<int64_t, 5> amounts;
    int64_t total;
    int out_of_range;
  };
  const Case cases[] = {
      {"two lines", {"12000", "5000", "", "", ""}, {"2", "1", "", "", ""}, {24000, 5000, 0, 0, 0}, 29000, 0},
      {"empty quantity", {"1500", "", "", "", ""}, {"", "", "", "", ""}, {0, 0, 0, 0, 0}, 0, 0},
      {"negative quantity", {"1000", "300", "", "", ""}, {"3", "-2", "", "", ""}, {3000, -600, 0, 0, 0}, 2400, 0},
      {"lines 2 to 5 without price", {"100", "", "", "", ""}, {"1", "5", "7", "9", "9999"}, {100, 0, 0, 0, 0}, 100, 0},
      {"blanks of the field", {"   250   ", "", "", "", ""}, {"   4", "", "", "", ""}, {1000, 0, 0, 0, 0}, 1000, 0},
      {"halves away from zero", {"12.5", "10", "", "", ""}, {"2", "-2.5", "", "", ""}, {26, -30, 0, 0, 0}, -4, 0},
      {"the largest typed line", {"9999999", "", "", "", ""}, {"9999", "", "", "", ""},
       {99989990001, 0, 0, 0, 0}, 99989990001, 1},
      {"line 3 too large", {"1", "1", "9999999", "1", ""}, {"1", "1", "300", "1", ""},
       {1, 1, 2999999700, 1, 0}, 2999999703, 3},
      {"at the upper end", {"2147483647", "", "", "", ""}, {"1", "", "", "", ""}, {2147483647, 0, 0, 0, 0},
       2147483647, 0},
      {"at the lower end", {"-2147483648", "", "", "", ""}, {"1", "", "", "", ""}, {-2147483648LL, 0, 0, 0, 0},
       -2147483648LL, 0},
      {"one past the lower end", {"-2147483648", "", "", "", ""}, {"-1", "", "", "", ""},
       {2147483648LL, 0, 0, 0, 0}, 2147483648LL, 1},
      {"a price beyond 32 bits", {"2147483648", "", "", "", ""}, {"1", "", "", "", ""}, {0, 0, 0, 0, 0}, 0, 1},
      {"a quantity beyond 16 bits", {"1", "", "", "", ""}, {"32768", "", "", "", ""}, {0, 0, 0, 0, 0}, 0, 1},
      {"only the total too large", {"9999999", "9999999", "", "", ""}, {"200", "200", "", "", ""},
       {1999999800, 1999999800, 0, 0, 0}, 3999999600, forms::TOTAL_OUT_OF_RANGE},
      {"a total back in range", {"2147483647", "-1", "", "", ""}, {"1", "1", "", "", ""},
       {2147483647, -1, 0, 0, 0}, 2147483646, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const forms::MoneyAmounts a = forms::money_amounts(c.prices, c.quantities);
    EXPECT_EQ(std::vector<int64_t>(std::begin(a.amount), std::end(a.amount)),
              std::vector<int64_t>(c.amounts.begin(), c.amounts.end()));
    EXPECT_EQ(a.total, c.total);
    EXPECT_EQ(a.out_of_range, c.out_of_range);
  }
}

// A purpose as long as its field (61 cells) is stored in its 60 bytes cut before the character
// that would be split, never with half a character at the end.
TEST(MoneyFormTables, APurposeFillingItsFieldIsStoredCutAtACharacter) {
  Program run;
  seed_office(run);
  std::string purpose = "a";
  for (int i = 0; i < 30; ++i) purpose += "購";
  run.login("yamada", "pw")
      .menu("SyoumouKounyu")
      .click(CONFIRM)
      .click(PURPOSE1)
      .type(purpose)  // the full field passes the input on by itself
      .then([&] { EXPECT_EQ(text(PURPOSE1), cp(purpose.c_str())); })
      .click(TEKIYOU1)
      .type("紙\t500\t1\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(forms_stored().size(), 1u);
        std::string want = cp(purpose.c_str()).substr(0, 59) + " ";
        EXPECT_EQ(forms_stored()[0].MOKUTEKI[0], want);
        EXPECT_EQ(forms_stored()[0].MOKUTEKI[1], std::string(60, ' '));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
