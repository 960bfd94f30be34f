// The three modal pickers as a screen calls them: a small caller screen in the department
// master's place opens a picker with F1 and keeps what it returns. Rows byte for byte from a
// small fixture, decisions at full width by F12, the button and a double choice, cancelling by
// ESC, the button and the close box, the close question answered No, and tables with no row to
// decide on.
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/picker.h"
#include "app/schema.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }
std::string padded(const char* utf8, size_t n) { return plat::pad_bytes(cp(utf8), n); }

enum Which { PERSON = 0, DEPARTMENT = 1, EMPLOYEE = 2 };

constexpr int LIST = 1, CANCEL_BUTTON = 2, DECIDE_BUTTON = 3;
constexpr int16_t CALLER_LEVEL = 2;

// The caller: a dialog with one field. F1 in the field opens the picker; on -1 the caller puts
// the first value into its field, as the masters do with a chosen code.
struct Caller {
  Which which = DEPARTMENT;
  int returns = 0;  // picker calls that have returned
  int16_t result = 99;
  std::vector<std::string> values{"old 1", "old 2", "old 3"};
  int16_t level_on_return = 0;
};
Caller g_caller;

void caller_create() {
  int16_t& hwnd = app::hwnd_of("PX40M01");
  if (hwnd != 0) return;
  VMR_CREATEDIALOG(2, 3, 40, 10, 14, 15, 8, "caller");
  int16_t c = 2, r = 2;
  VMR_CREATE_FIELD(1, c, r, 20, 15, 0, 2, 2);
  hwnd = VMR_GETHWND();
}

void caller_main() {
  const int code = VMR_GETEVENTCODE(), field = VMR_GETEVENTFIELD();
  if (code == VMR_EV_DESTROY) app::hwnd_of("PX40M01") = 0;
  if (code != VMR_EV_LOSTFOCUS || field != 1 || VMR_GETLASTKEYSTATE() != VMR_KEY_F1) return;
  Caller& k = g_caller;
  switch (k.which) {
    case PERSON: k.result = app::SYAINSELECT(); break;
    case DEPARTMENT: k.result = app::BUSYOKENSAKU(k.values[0], k.values[1]); break;
    case EMPLOYEE: k.result = app::SYAINKENSAKU(k.values[0], k.values[1], k.values[2]); break;
  }
  ++k.returns;
  k.level_on_return = VMR_GETHWND();
  if (k.result == -1) VMR_SETWINDOWTEXT(1, k.which == PERSON ? app::state().LOGIN_SYAINCODE : k.values[0]);
}

// A run with the caller open, "KEEP" typed in its field and the picker opened by F1.
void open_picker(Program& run, Which which) {
  g_caller = Caller{};
  g_caller.which = which;
  run.without_login();
  app::register_screen("PX40M01", caller_create, caller_main);
  run.menu("BusyoMaster").type("KEEP").fkey(1).then([&run] {
    ASSERT_EQ(g_caller.returns, 0);  // the picker runs
    EXPECT_NE(VMR_GETHWND(), CALLER_LEVEL);
    EXPECT_FALSE(run.env.menu_bar_usable());
  });
}

int16_t picker_hwnd(Which which) {
  const app::AppState& st = app::state();
  return which == PERSON ? st.PX40S00_HWND : which == DEPARTMENT ? st.PX40S01_HWND : st.PX40S02_HWND;
}

// The rows of the open picker's list.
std::vector<std::string> rows_shown() {
  std::vector<std::string> rows;
  for (int16_t i = 0; i < vmrgui::state().OBJECT_TABLE[LIST].LAST - 1; ++i) rows.push_back(VMR_GETTEXT(LIST, i));
  return rows;
}

// A press on row `row` of the list (from 0, first visible row at the top).
void press_row(Program& run, int row) {
  run.then([&run, row] {
    const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[LIST];
    const int ch = vmrgui::state().CELL_HEIGHT;
    run.env.click((o.X1 + o.X2) / 2, o.Y1 - 2 + row * ch + ch / 2);
  });
}

// The fixture: departments with codes in and out of "01" to "99", one with a name of the full 40
// bytes; employees with short and full codes, names of 10 bytes, one without any permission.
void seed_fixture() {
  scenario::seed(app::BUSYOMASTER, {
                                        app::BusyoMasterRecord{"00", cp("対象外")}.encode(),
                                        app::BusyoMasterRecord{"01", cp("総務部")}.encode(),
                                        app::BusyoMasterRecord{"02", cp("東日本営業企画開発推進本部第一営業部門担")}.encode(),
                                        app::BusyoMasterRecord{"99", cp("最後の部")}.encode(),
                                        app::BusyoMasterRecord{"9A", "X"}.encode(),
                                        app::BusyoMasterRecord{"A1", "Y"}.encode(),
                                        app::BusyoMasterRecord{" 5", "Z"}.encode(),
                                    });
  app::SyainMasterRecord none = scenario::employee("E3", "禁止", "花子", "02", "kinshi", "pw");
  none.LOGINKYOKA = 0;
  scenario::seed(app::SYAINMASTER, {scenario::employee("E1", "山田", "太郎", "01", "yamada", "pw").encode(),
                                    scenario::employee("E0000002", "長谷川真理", "あいうえお", "99", "hase", "pw").encode(),
                                    none.encode()});
}

TEST(Pickers, RowsAreTheStoredFieldsAtFullWidthAndADecisionReturnsThem) {
  const std::string long_name = cp("東日本営業企画開発推進本部第一営業部門担");
  ASSERT_EQ(long_name.size(), 40u);
  struct Case {
    Which which;
    const char* title;
    std::vector<std::string> rows;
    const char* how;  // "F12", "button", "double": the decision on row `row`
    int row;
    std::vector<std::string> values;  // what the call hands back
    std::string field;                // the caller's field afterwards
  };
  const std::string e1 = "E1      ", e2 = "E0000002", e3 = "E3      ";
  const std::string yamada = padded("山田", 10), taro = padded("太郎", 10), hase = cp("長谷川真理"),
                    aiueo = cp("あいうえお"), kinshi = padded("禁止", 10), hanako = padded("花子", 10);
  const Case cases[] = {
      {DEPARTMENT, "部署検索",
       {"01 " + padded("総務部", 40) + " ", "02 " + long_name + " ", "99 " + padded("最後の部", 40) + " "},
       "F12", 0, {"01", padded("総務部", 40), "old 3"}, "01"},
      {DEPARTMENT, "部署検索",
       {"01 " + padded("総務部", 40) + " ", "02 " + long_name + " ", "99 " + padded("最後の部", 40) + " "},
       "button", 1, {"02", long_name, "old 3"}, "02"},
      {EMPLOYEE, "社員検索",
       {e2 + " " + hase + " " + aiueo + " ", e1 + " " + yamada + " " + taro + " ", e3 + " " + kinshi + " " + hanako + " "},
       "double", 1, {e1, yamada, taro}, "E1"},
      {EMPLOYEE, "社員検索",
       {e2 + " " + hase + " " + aiueo + " ", e1 + " " + yamada + " " + taro + " ", e3 + " " + kinshi + " " + hanako + " "},
       "F12", 2, {e3, kinshi, hanako}, "E3"},
      {PERSON, "ログイン者名選択",
       {e2 + " 99 " + hase + " " + aiueo + " ", e1 + " 01 " + yamada + " " + taro + " ", e3 + " 02 " + kinshi + " " + hanako + " "},
       "double", 1, {"old 1", "old 2", "old 3"}, "E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.how + " row " + std::to_string(c.row));
    Program run;
    seed_fixture();
    open_picker(run, c.which);
    run.then([&] {
      EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp(c.title));
      EXPECT_EQ(picker_hwnd(c.which), VMR_GETHWND());
      EXPECT_EQ(rows_shown(), c.rows);
      for (const std::string& r : rows_shown()) EXPECT_EQ(r.size(), c.which == DEPARTMENT ? 44u : c.which == EMPLOYEE ? 31u : 34u);
      EXPECT_EQ(VMR_GETPROTECT(DECIDE_BUTTON), 0);
    });
    if (std::string(c.how) == "double") {
      press_row(run, c.row);
      press_row(run, c.row);
    } else {
      for (int i = 0; i < c.row; ++i) run.keys("\x1f");  // Down
      if (std::string(c.how) == "F12")
        run.fkey(12);
      else
        run.click(DECIDE_BUTTON);
    }
    run.then([&] {
         EXPECT_EQ(g_caller.returns, 1);
         EXPECT_EQ(g_caller.result, -1);
         EXPECT_EQ(g_caller.values, c.values);
         EXPECT_EQ(g_caller.level_on_return, CALLER_LEVEL);
         EXPECT_EQ(picker_hwnd(c.which), 0);
         EXPECT_EQ(VMR_GETHWND(), CALLER_LEVEL);
         EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(1)), c.field);
         EXPECT_TRUE(run.env.menu_bar_usable());
       })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_TRUE(run.env.boxes.empty());
    // Only the person choice stores a login state, the same an employee login stores.
    if (c.which == PERSON)
      EXPECT_EQ(app::state().LOGIN_SYAINNAME, cp("山田太郎"));
    else
      EXPECT_TRUE(app::state().LOGIN_SYAINCODE.empty());
  }
}

TEST(Pickers, CancellingReturnsZeroAndLeavesTheCallerAsItWas) {
  struct Case {
    Which which;
    const char* how;  // "ESC", "button", "close box"
  };
  const Case cases[] = {
      {DEPARTMENT, "ESC"}, {DEPARTMENT, "button"}, {DEPARTMENT, "close box"},
      {EMPLOYEE, "ESC"},   {EMPLOYEE, "button"},   {EMPLOYEE, "close box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.which == DEPARTMENT ? "部署検索 " : "社員検索 ") + c.how);
    Program run;
    seed_fixture();
    open_picker(run, c.which);
    run.keys("\x1f");  // a row other than the first is selected when the picker is left
    const std::string how = c.how;
    if (how == "ESC") run.keys("\x1b");
    if (how == "button") run.click(CANCEL_BUTTON);
    if (how == "close box") run.answers({plat::ANSWER_YES}).click(vmrgui::CLOSE_BOX_ID);
    run.then([&] {
         EXPECT_EQ(g_caller.returns, 1);
         EXPECT_EQ(g_caller.result, 0);
         EXPECT_EQ(g_caller.values, (std::vector<std::string>{"old 1", "old 2", "old 3"}));
         EXPECT_EQ(picker_hwnd(c.which), 0);
         EXPECT_EQ(VMR_GETHWND(), CALLER_LEVEL);
         EXPECT_EQ(app::state().PX40M01_HWND, CALLER_LEVEL);
         EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(1)), "KEEP");
       })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(run.env.boxes.size(), how == "close box" ? 1u : 0u);
  }
}

TEST(Pickers, TheCloseBoxAnsweredNoKeepsThePickerWithItsSelection) {
  Program run;
  seed_fixture();
  open_picker(run, EMPLOYEE);
  run.answers({plat::ANSWER_NO})
      .keys("\x1f\x1f")
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        const plat::BoxShown& b = run.env.boxes[0];
        EXPECT_EQ(b.text, cp("ダイアログを終了します。よろしいですか"));
        EXPECT_EQ(b.caption, "Varnel");
        EXPECT_EQ(b.buttons, plat::Buttons::YesNo);
        EXPECT_EQ(b.icon, plat::Icon::Question);
        EXPECT_EQ(app::state().PX40S02_HWND, VMR_GETHWND());
        EXPECT_EQ(VMR_GETCURSEL(LIST), 2);
        EXPECT_EQ(g_caller.returns, 0);
      })
      .fkey(12)
      .then([&] {
        EXPECT_EQ(g_caller.result, -1);
        EXPECT_EQ(g_caller.values[0], "E3      ");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Pickers, WithNoRowToDecideOnOnlyCancellingEndsThem) {
  struct Case {
    const char* name;
    Which which;
    const char* lost_file;  // a data file taken away while the program runs: the table cannot be read
    bool departments_out_of_range;
  };
  const Case cases[] = {
      {"no department stored", DEPARTMENT, nullptr, false},
      {"only codes outside 01 to 99", DEPARTMENT, nullptr, true},
      {"department master unreadable", DEPARTMENT, "PX40M01.DAT", false},
      {"no employee stored", EMPLOYEE, nullptr, false},
      {"employee master unreadable", EMPLOYEE, "PX40M02.DAT", false},
      {"no person stored", PERSON, nullptr, false},
      {"person list unreadable", PERSON, "PX40M02.DAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    scenario::seed(app::SYAINMASTER, {});
    scenario::seed(app::BUSYOMASTER, {});
    if (c.departments_out_of_range)
      scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"00", "A"}.encode(), app::BusyoMasterRecord{"AB", "B"}.encode()});
    if (c.lost_file) run.then([&] { ASSERT_EQ(plat::delete_file(run.folder + "DataBase/" + c.lost_file), 0); });
    open_picker(run, c.which);
    auto still_open = [&] {
      EXPECT_EQ(picker_hwnd(c.which), VMR_GETHWND());
      EXPECT_EQ(g_caller.returns, 0);
    };
    run.then([&] {
      EXPECT_TRUE(rows_shown().empty());
      EXPECT_EQ(VMR_GETPROTECT(DECIDE_BUTTON), 1);
    });
    run.fkey(12).then(still_open).click(DECIDE_BUTTON).then(still_open);
    press_row(run, 0);
    press_row(run, 0);
    run.then(still_open).keys("\x1b").then([&] {
      EXPECT_EQ(g_caller.result, 0);
      EXPECT_EQ(g_caller.values, (std::vector<std::string>{"old 1", "old 2", "old 3"}));
      EXPECT_EQ(VMR_GETHWND(), CALLER_LEVEL);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    // A table that cannot be read is named, never shown as one that holds nothing.
    if (c.lost_file) {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      EXPECT_NE(run.env.boxes[0].text.find(std::string(c.lost_file).substr(0, 7) + ")"), std::string::npos);
    } else {
      EXPECT_TRUE(run.env.boxes.empty());
    }
    EXPECT_TRUE(app::state().LOGIN_SYAINCODE.empty());
  }
}

TEST(Pickers, WindowEventsStillRunWhileAPickerWaits) {
  // The main window's close box asks its question from the picker's loop, as from the main loop.
  Program run;
  seed_fixture();
  open_picker(run, DEPARTMENT);
  run.answers({plat::ANSWER_NO})
      .close_window()
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
        EXPECT_EQ(run.env.boxes[0].buttons, plat::Buttons::YesNo);
        EXPECT_EQ(app::state().PX40S01_HWND, VMR_GETHWND());
      })
      .answers({plat::ANSWER_YES})
      .close_window()
      .then([&] { ADD_FAILURE() << "the program went on after Yes"; });
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 2u);
}

}  // namespace
