// The lists as their users meet them: an applicant, an approver and an accountant in turn log
// in, open their lists from the menu, open rows with F12, the F12 button and a double click,
// come back from the opened screens with or without a change, keep several lists open and
// close them; then the bad paths (an empty list, a screen open already, an unreadable register).
//
// Each user logs in through the login dialog at a start of the program of their own (there is
// no logout), in one working folder, so each finds the register as the one before left it. The
// screens the rows open are dialog stand-ins (tests/stub_screens.h) that "save" by rewriting
// the register entry with the register procedures.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/appstate.h"
#include "app/mainform.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/screens.h"
#include "lists/listdefs.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/scenario.h"
#include "tests/stub_screens.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

struct Slot {
  const char* code;
  uint8_t acted;
};

// Registers an entry through the register procedures, its approvers and acted flags filled in
// the buffer first, where the procedures take them from.
void register_entry(const char* number, const char* code, const char* name_utf8, const char* id,
                    const char* title, int16_t status, std::vector<Slot> slots = {}) {
  app::ShinseiTranRecord& buf = app::state().SHINSEITRAN_REC;
  buf = app::ShinseiTranRecord{};
  for (size_t k = 0; k < slots.size(); ++k) {
    buf.SYONINCODE[k] = slots[k].code;
    buf.SYONINFLAG[k] = slots[k].acted;
  }
  ASSERT_EQ(app::SHINSEITRN_INSERT(number, code, cp(name_utf8), id, title, status), -1) << number;
}

// The stored entry of a number.
app::ShinseiTranRecord entry_of(const std::string& number) {
  for (const std::string& r : scenario::all_records(app::SHINSEITRAN)) {
    app::ShinseiTranRecord e = app::ShinseiTranRecord::decode(r);
    if (e.SHINSEINUMBER == number) return e;
  }
  ADD_FAILURE() << "no entry " << number;
  return {};
}

// Rewrites an entry with a new status (and approver k marked as acted when k >= 0), as a
// screen that decided on it would.
void rewrite(const std::string& number, int16_t status, int acted_slot = -1) {
  const app::ShinseiTranRecord e = entry_of(number);
  app::state().SHINSEITRAN_REC = e;
  if (acted_slot >= 0) app::state().SHINSEITRAN_REC.SYONINFLAG[static_cast<size_t>(acted_slot)] = 1;
  ASSERT_EQ(app::SHINSEITRN_UPDATE(e.SHINSEINUMBER, e.SYAINNUMBER, e.SYAINNAME, e.SHINSEIID,
                                   e.SHINSEINAIYOU, status),
            -1);
}

// The three users, employees who log in with the password "pw": the applicant 1001 without
// authorities, the approver 2001 with approval and the accountant 3001 with accounting
// authority. The settlement menu is switched on for employees.
void seed_staff(Program& run) {
  app::SyainMasterRecord approver = scenario::employee("2001", "佐藤", "一郎", "02", "sato", "pw");
  approver.SYONINKENGEN = 1;
  app::SyainMasterRecord accountant = scenario::employee("3001", "経理", "花子", "03", "keiri", "pw");
  accountant.KEIRIKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw").encode(),
                                    approver.encode(), accountant.encode()});
  run.settings(cp("[APPLICATION]\r\n精算書機能=1\r\n"));
}

// The authority menus that can be opened now, in the bar's order.
std::vector<std::string> usable_menus(const Program& run) {
  std::vector<std::string> out;
  for (const char* m : app::AUTHORITY_MENUS)
    if (run.env.menu_enabled(m)) out.emplace_back(m);
  return out;
}

// What the stand-ins "save": the applicant's change keeps the status, the approver approves
// as the first slot, accounting confirms the settlement.
void write_as_the_screens(const std::string& screen, const std::string& number) {
  if (screen == "PX40T02") rewrite(number, app::MISYONIN);
  if (screen == "PX40J02") rewrite(number, app::SYONINCHU, 0);
  if (screen == "PX40K04") rewrite(number, app::KANRYOU);
}

// The screens the stand-ins loaded in this start, in order.
std::vector<std::string> loaded_screens() {
  std::vector<std::string> out;
  for (const stubs::HandOver& h : stubs::stubs().log)
    if (h.at_load) out.push_back(h.screen);
  return out;
}

// The request numbers of the current list's rows, in order.
std::vector<std::string> numbers() {
  std::vector<std::string> out;
  for (int16_t i = 0;; ++i) {
    const std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return out;
    out.push_back(r.substr(0, 8));
  }
}

std::vector<std::string> rows() {
  std::vector<std::string> out;
  for (int16_t i = 0;; ++i) {
    std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return out;
    out.push_back(std::move(r));
  }
}

using Numbers = std::vector<std::string>;

// The list of this id is the current level, with these rows and this selection.
void expect_list(const char* id, const Numbers& want, int selected = 0) {
  ASSERT_NE(app::hwnd_of(id), 0) << id;
  EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(id)) << id;
  EXPECT_EQ(numbers(), want) << id;
  EXPECT_EQ(VMR_GETCURSEL(7), selected) << id;
}

// The current list names the login user: code and name.
void expect_login_labels(const char* code, const char* name_utf8) {
  EXPECT_EQ(VMR_GETWINDOWTEXT(2), code);
  EXPECT_EQ(VMR_GETWINDOWTEXT(4), cp(name_utf8));
}

// The last hand-over the stand-ins saw at their load event.
stubs::HandOver last_load() {
  for (auto it = stubs::stubs().log.rbegin(); it != stubs::stubs().log.rend(); ++it)
    if (it->at_load) return *it;
  ADD_FAILURE() << "no screen was loaded";
  return {};
}

// A press on row `row` of the current list box (the second press on the selected row chooses it).
void press_row(Program& run, int row) {
  run.then([&run, row] {
    const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[7];
    const int ch = vmrgui::state().CELL_HEIGHT;
    run.env.click((o.X1 + o.X2) / 2, o.Y1 - 2 + row * ch + ch / 2);
  });
}

TEST(ListScenario, ApplicantApproverAndAccountantWorkThroughTheirLists) {
  std::string office;               // the working folder the three starts share
  std::vector<std::string> opened;  // the screens loaded, over the three starts

  // --- the applicant
  {
    Program run;
    office = run.folder;
    seed_staff(run);
    register_entry("00000001", "1001", "山田太郎", "PX40T02", "Printer toner", app::MISYONIN, {{"2001", 0}, {"2002", 0}});
    register_entry("00000002", "1001", "山田太郎", "PX40T03", "Trip to Osaka", app::SYONINCHU, {{"2001", 1}, {"2002", 0}});
    register_entry("00000003", "1001", "山田太郎", "PX40T04", "Bus fares", app::SYONINZUMI, {{"2001", 1}, {"2002", 1}});
    register_entry("00000004", "1001", "山田太郎", "PX40T24", "Bus fares settled", app::SEISANMACHI, {{"2001", 1}, {"2002", 1}});
    register_entry("00000005", "1001", "山田太郎", "PX40T06", "Advance", app::KARIBARAICHU, {{"2001", 1}, {"2002", 1}});
    register_entry("00000006", "1001", "山田太郎", "PX40T26", "Advance settled", app::KANRYOU, {{"2001", 1}, {"2002", 1}});
    register_entry("00000007", "1002", "岡田花子", "PX40T05", "Paper", app::MISYONIN, {{"2001", 0}});
    register_entry("00000009", "1002", "岡田花子", "PX40T03", "Trip to Kobe", app::SYONINZUMI, {{"2001", 1}});
    stubs::register_all(stubs::Kind::Dialog);
    stubs::stubs().write = write_as_the_screens;

    run.login("yamada", "pw")
        .menu("ShinseiList")
        .then([&] {
          expect_list("PX40L01", {"00000005", "00000003", "00000002", "00000001"});
          EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp("申請一覧表"));
          EXPECT_EQ(VMR_GETWINDOWTEXT(1), cp("社員ｺｰﾄﾞ"));
          EXPECT_EQ(VMR_GETWINDOWTEXT(2), "1001");
          EXPECT_EQ(VMR_GETWINDOWTEXT(3), cp("社員名"));
          EXPECT_EQ(VMR_GETWINDOWTEXT(4), cp("山田太郎"));
          EXPECT_TRUE(run.env.menu_bar_usable());
          run.screenshot("lists_own_requests");
        })
        // F12 opens the first row in its form, view-only: the advance is paid.
        .fkey(12)
        .then([&] {
          const stubs::HandOver h = last_load();
          EXPECT_EQ(h.screen, "PX40T06");
          EXPECT_EQ(h.number, "00000005");
          EXPECT_EQ(h.view_only, 1);
          EXPECT_EQ(VMR_GETHWND(), app::hwnd_of("PX40T06"));
          EXPECT_NE(app::hwnd_of("PX40L01"), 0);
          EXPECT_FALSE(run.env.menu_bar_usable());
        })
        .keys("\x1b")  // the form closes without saving
        .then([&] { expect_list("PX40L01", {"00000005", "00000003", "00000002", "00000001"}); })
        // Meanwhile the approvers reject request 3: the row still shows it approved, and opens so.
        .then([&] { rewrite("00000003", app::KYAKKA); })
        .keys("\x1f")  // down
        .click(10)     // the button F12:決定
        .then([&] {
          const stubs::HandOver h = last_load();
          EXPECT_EQ(h.screen, "PX40T04");
          EXPECT_EQ(h.number, "00000003");
          EXPECT_EQ(h.view_only, 1);
        })
        .keys("\x1b")
        .then([&] {
          // Nothing written: the same rows (not re-read), the selection where it was.
          expect_list("PX40L01", {"00000005", "00000003", "00000002", "00000001"}, 1);
          EXPECT_EQ(rows()[1].substr(48), cp(" 承認済"));
        });
    // A double click on the last row opens the unapproved request for a change, which is saved.
    press_row(run, 3);
    press_row(run, 3);
    run.then([&] {
         const stubs::HandOver h = last_load();
         EXPECT_EQ(h.screen, "PX40T02");
         EXPECT_EQ(h.number, "00000001");
         EXPECT_EQ(h.view_only, 0);
       })
        .fkey(12)
        .then([&] {
          // Refilled from the register, the selection back on the first row.
          expect_list("PX40L01", {"00000005", "00000003", "00000002", "00000001"}, 0);
          EXPECT_EQ(rows()[1].substr(48), cp(" 却下"));
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        })
        .keys("\x1b")  // closes without a question
        .then([&] {
          EXPECT_EQ(app::hwnd_of("PX40L01"), 0);
          EXPECT_EQ(VMR_GETHWND(), 1);
          EXPECT_TRUE(run.env.boxes.empty());
        })
        .menu("SeisanIchiran")
        .then([&] {
          expect_list("PX40L21", {"00000004"});
          expect_login_labels("1001", "山田太郎");
        })
        .fkey(10)
        .then([&] {
          EXPECT_EQ(app::hwnd_of("PX40L21"), 0);
          EXPECT_TRUE(run.env.boxes.empty());
          // The lists leave the menus as the login set them.
          EXPECT_EQ(usable_menus(run), (std::vector<std::string>{"SinseiMenu", "SeisanMenu"}));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    for (const std::string& s : loaded_screens()) opened.push_back(s);
  }

  // --- an approver, at the next start
  {
    Program run;
    run.continue_in(office);
    stubs::register_all(stubs::Kind::Dialog);
    stubs::stubs().write = write_as_the_screens;
    run.login("sato", "pw")
        .menu("SyouninMachiIchiran")
        .then([&] {
          expect_list("PX40L02", {"00000001", "00000007"});
          EXPECT_EQ(VMR_GETWINDOWTEXT(1), cp("承認ｺｰﾄﾞ"));
          EXPECT_EQ(VMR_GETWINDOWTEXT(2), "2001");
          EXPECT_EQ(VMR_GETWINDOWTEXT(4), cp("佐藤一郎"));
          EXPECT_EQ(rows()[1].substr(49, 10), cp("岡田花子  "));
        })
        .fkey(12)
        .then([&] {
          const stubs::HandOver h = last_load();
          EXPECT_EQ(h.screen, "PX40J02");
          EXPECT_EQ(h.number, "00000001");
          EXPECT_EQ(h.view_only, 0);
        })
        .fkey(12)  // approved: the request leaves this approver's list
        .then([&] {
          expect_list("PX40L02", {"00000007"});
          EXPECT_EQ(entry_of("00000001").SHINSEISTATUS, app::SYONINCHU);
        })
        .fkey(10)
        .then([&] { EXPECT_EQ(app::hwnd_of("PX40L02"), 0); })
        .menu("KyakkaIchiran")
        .then([&] {
          expect_list("PX40L04", {"00000003"});
          expect_login_labels("2001", "佐藤一郎");
        })
        .answers({plat::ANSWER_NO, plat::ANSWER_YES})
        .click(vmrgui::CLOSE_BOX_ID)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          const plat::BoxShown& b = run.env.boxes[0];
          EXPECT_EQ(b.text, cp("ダイアログを終了します。よろしいですか"));
          EXPECT_EQ(b.caption, "Varnel");
          EXPECT_EQ(b.buttons, plat::Buttons::YesNo);
          EXPECT_EQ(b.icon, plat::Icon::Question);
          expect_list("PX40L04", {"00000003"});
        })
        .click(vmrgui::CLOSE_BOX_ID)
        .then([&] {
          EXPECT_EQ(run.env.boxes.size(), 2u);
          EXPECT_EQ(app::hwnd_of("PX40L04"), 0);
          EXPECT_EQ(VMR_GETHWND(), 1);
          EXPECT_EQ(usable_menus(run), (std::vector<std::string>{"SinseiMenu", "SeisanMenu", "SyouninMenu"}));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    for (const std::string& s : loaded_screens()) opened.push_back(s);
  }

  // --- accounting, at the next start, with three lists open at once
  {
    Program run;
    run.continue_in(office);
    stubs::register_all(stubs::Kind::Dialog);
    stubs::stubs().write = write_as_the_screens;
    run.login("keiri", "pw")
        .menu("KeiriSyoninIchiran")
        .then([&] {
          expect_list("PX40L11", {"00000004", "00000009"});
          expect_login_labels("3001", "経理花子");
        })
        .fkey(12)
        .then([&] {
          const stubs::HandOver h = last_load();
          EXPECT_EQ(h.screen, "PX40K04");
          EXPECT_EQ(h.number, "00000004");
          EXPECT_EQ(h.view_only, 0);
        })
        .fkey(12)  // confirmed: the settlement is completed
        .then([&] { expect_list("PX40L11", {"00000009"}); })
        .menu("Miseisan")
        .then([&] {
          expect_list("PX40L12", {"00000005"});
          expect_login_labels("3001", "経理花子");
        })
        .menu("Seisanzumi")
        .then([&] {
          expect_list("PX40L13", {"00000006", "00000004"});
          expect_login_labels("3001", "経理花子");
          // A form completed meanwhile is not shown until the list is filled again.
          register_entry("00000008", "1002", "岡田花子", "PX40T05", "Paper settled", app::KANRYOU);
        })
        .answers({plat::ANSWER_OK})
        .menu("Seisanzumi")
        .then([&] {
          EXPECT_TRUE(run.box_shown("申請書一覧は既に開いています"));
          expect_list("PX40L13", {"00000006", "00000004"});
        })
        .fkey(12)
        .then([&] {
          const stubs::HandOver h = last_load();
          EXPECT_EQ(h.screen, "PX40E06");
          EXPECT_EQ(h.number, "00000006");
          EXPECT_EQ(h.view_only, 1);
        })
        .keys("\x1b")
        .then([&] { expect_list("PX40L13", {"00000006", "00000004"}); })
        .keys("\x1b")
        .then([&] { expect_list("PX40L12", {"00000005"}); })
        .keys("\x1b")
        .then([&] { expect_list("PX40L11", {"00000009"}); })
        .keys("\x1b")
        .then([&] {
          EXPECT_EQ(VMR_GETHWND(), 1);
          for (const char* id : {"PX40L11", "PX40L12", "PX40L13"}) EXPECT_EQ(app::hwnd_of(id), 0) << id;
          EXPECT_EQ(run.env.boxes.size(), 1u);  // this start's one box: the list open already
          EXPECT_EQ(usable_menus(run), (std::vector<std::string>{"SinseiMenu", "SeisanMenu", "KeiriMenu"}));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    for (const std::string& s : loaded_screens()) opened.push_back(s);
  }
  // Every screen opened got its hand-over by the time it loaded, and only the ones chosen.
  EXPECT_EQ(opened, (std::vector<std::string>{"PX40T06", "PX40T04", "PX40T02", "PX40J02", "PX40K04", "PX40E06"}));
}

TEST(ListScenario, AnEmptyListOpensNothingAndTheHandOverStaysEmpty) {
  Program run;
  seed_staff(run);
  scenario::seed(app::SHINSEITRAN, {});
  stubs::register_all(stubs::Kind::Dialog);
  run.login("yamada", "pw")
      .then([&] {
        app::state().SELECTED_REQUEST_NUMBER = "00000099";
        app::state().VIEW_ONLY_FLAG = 1;
      })
      .menu("ShinseiList")
      .then([&] { expect_list("PX40L01", {}); })
      .fkey(12)
      .click(10)
      .then([&] {
        EXPECT_TRUE(stubs::stubs().log.empty());
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
        expect_list("PX40L01", {});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());  // an empty register is no failure
}

TEST(ListScenario, ARowWhoseScreenIsOpenGetsItsRefusalAndTheListStays) {
  Program run;
  seed_staff(run);
  register_entry("00000001", "1001", "山田太郎", "PX40T02", "Printer toner", app::MISYONIN, {{"2001", 0}});
  stubs::register_all(stubs::Kind::Dialog);
  run.login("yamada", "pw")
      .menu("BuppinKounyu")  // the form, opened for a new request
      .menu("ShinseiList")
      .answers({plat::ANSWER_OK, plat::ANSWER_OK})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        const plat::BoxShown& b = run.env.boxes[0];
        EXPECT_EQ(b.text, cp("Varnelは既に起動しています"));
        EXPECT_EQ(b.caption, "Varnel");
        EXPECT_EQ(b.icon, plat::Icon::Stop);
        EXPECT_EQ(b.buttons, plat::Buttons::Ok);
        expect_list("PX40L01", {"00000001"});
        // The hand-over stays as the open step set it.
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "00000001");
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
        // Asked to open once more while it is open, the list refuses in the same words.
        lists::PX40L01_CREATE();
        EXPECT_EQ(run.env.boxes.size(), 2u);
        EXPECT_EQ(run.env.boxes[1].text, cp("Varnelは既に起動しています"));
        expect_list("PX40L01", {"00000001"});
      })
      .keys("\x1b")
      .then([&] {
        // Closing the list of own requests empties the number it handed over.
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");
        EXPECT_EQ(VMR_GETHWND(), app::hwnd_of("PX40T02"));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The register cannot be read: its data file gone (nothing names it but the list), or the
// selection's transaction file in the temporary folder cannot be read back (named first, with
// its error). The list stays empty and says so, and the program goes on.
TEST(ListScenario, AnUnreadableRegisterIsToldAndTheListStaysEmpty) {
  for (const bool read_back : {false, true}) {
    SCOPED_TRACE(read_back ? "its transaction file cannot be read back" : "its data file is gone");
    Program run;
    seed_staff(run);
    register_entry("00000001", "1001", "山田太郎", "PX40T02", "Printer toner", app::MISYONIN, {{"2001", 0}});
    run.login("yamada", "pw")
        .then([&] {
          if (!read_back) {
            ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40T00.DAT"), 0);
            return;
          }
          plat::set_system_fault_seam([](const plat::SystemCall& call) {
            const std::string_view tail = "PX40T00.TRN";
            const bool at = call.kind == plat::SystemCall::Kind::Read && call.path.size() >= tail.size() &&
                            call.path.substr(call.path.size() - tail.size()) == tail;
            return at ? plat::SystemFault{EIO, false} : plat::SystemFault{};
          });
        })
        .menu("ShinseiList")
        .then([&] {
          plat::set_system_fault_seam(nullptr);
          ASSERT_EQ(run.env.boxes.size(), read_back ? 2u : 1u);
          if (read_back)
            EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text),
                      "一時フォルダのファイルを読み込めないため、読み込みを中止しました。\r" +
                          plat::to_utf8(plat::temp_folder()) + "PX40T00.TRN\rエラー番号: 57");
          const plat::BoxShown& b = run.env.boxes.back();
          EXPECT_EQ(b.text, cp("申請データを読み込めませんでした。一覧には何も表示されません。\r"
                               "しばらくしてから一覧を開き直してください。"));
          EXPECT_EQ(b.caption, "Varnel");
          EXPECT_EQ(b.icon, plat::Icon::Stop);
          EXPECT_EQ(b.buttons, plat::Buttons::Ok);
          expect_list("PX40L01", {});
          EXPECT_EQ(VMR_GETWINDOWTEXT(2), "1001");
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
