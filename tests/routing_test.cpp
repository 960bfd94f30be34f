// The main loop's routing, with small test screens in the screen table: menu requests open
// screens, an open screen is not opened twice, unknown requests are dropped, events go to the
// screen of the current level, a modal dialog keeps the menu bar unusable, a double click on a
// list row chooses it once.
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/mainform.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

// A test screen: a dialog with one field (or one list box), its handle word kept as a real
// screen keeps it, and the events its _MAIN was given.
struct TestScreen {
  std::string id;
  int16_t modal = 0;
  bool list = false;
  std::vector<std::pair<int, int>> events;  // (field, code) seen by _MAIN
  int chosen_rows = 0;                      // (list, 24) seen
};

TestScreen g_a, g_b;

void create(TestScreen& s) {
  int16_t& hwnd = app::hwnd_of(s.id);
  if (hwnd != 0) return;
  VMR_CREATEDIALOG(0, 0, 40, 12, 14, 0, 8, s.id);
  int16_t c = 2, r = 2;
  if (s.list) {
    VMR_CREATE_LISTBOX(1, c, r, 20, 5, 15, 0);
    for (const char* row : {"row 1", "row 2", "row 3"}) VMR_ADDSTRING(1, row);
    VMR_DISP_LISTBOX(1);
  } else {
    VMR_CREATE_FIELD(1, c, r, 20, 15, 0, 2, 2);
  }
  VMR_SETDIALOGMODAL(s.modal);
  hwnd = VMR_GETHWND();
}

void main_of(TestScreen& s) {
  const int code = VMR_GETEVENTCODE(), field = VMR_GETEVENTFIELD();
  s.events.emplace_back(field, code);
  if (code == VMR_EV_DBLCLICK && field == 1) ++s.chosen_rows;
  if (code == VMR_EV_DESTROY) app::hwnd_of(s.id) = 0;
}

// Registers screen A as the department master (PX40M01) and B as the goods-purchase request
// (PX40T02), both reachable from the menu.
void register_test_screens(bool b_modal = false, bool b_list = false) {
  g_a = TestScreen{"PX40M01", 0, false, {}};
  g_b = TestScreen{"PX40T02", static_cast<int16_t>(b_modal ? 2 : 0), b_list, {}};
  app::register_screen("PX40M01", [] { create(g_a); }, [] { main_of(g_a); });
  app::register_screen("PX40T02", [] { create(g_b); }, [] { main_of(g_b); });
}

bool saw(const TestScreen& s, int field, int code) {
  for (auto e : s.events)
    if (e == std::pair{field, code}) return true;
  return false;
}

TEST(Routing, EveryRequestItemStoresItsScreenIdAndNothingElse) {
  struct Case {
    const char* item;
    const char* id;
  };
  const Case cases[] = {
      {"ZangyouSinsei", "PX40T01"},      {"BuppinKounyu", "PX40T02"},     {"SyoumouKounyu", "PX40T05"},
      {"RyohiShinsei", "PX40T03"},       {"Koutsuhi", "PX40T04"},         {"KaribaraiShinsei", "PX40T06"},
      {"ShinseiList", "PX40L01"},        {"BuppinSeisan", "PX40T22"},     {"SyoumouhinSeisan", "PX40T25"},
      {"RyohiSeisan", "PX40T23"},        {"KoutsuhiSeisan", "PX40T24"},   {"KaribaraiSeisan", "PX40T26"},
      {"SeisanIchiran", "PX40L21"},      {"BusyoMaster", "PX40M01"},      {"SyainMaster", "PX40M02"},
      {"BusyoTantou", "PX40M03"},        {"SyouninMachiIchiran", "PX40L02"}, {"SyouninIchiran", "PX40L03"},
      {"KyakkaIchiran", "PX40L04"},      {"KeiriSyoninIchiran", "PX40L11"}, {"Miseisan", "PX40L12"},
      {"Seisanzumi", "PX40L13"},         {"ExportShin", "PX40X01"},
  };
  Program run;  // a clean application state and a platform; the program is not started
  size_t items = 0;
  for (const plat::MenuDef& m : app::FORMMENU())
    for (const plat::MenuItemDef& i : m.items) items += i.separator ? 0 : 1;
  EXPECT_EQ(items, std::size(cases) + 2);  // and プログラム終了 and 著作権表示
  for (const Case& c : cases) {
    app::state().OPEN_REQUEST = "previous";
    app::HANDLE_WINDOW_EVENT(plat::ProgramEvent{plat::ProgramEvent::Menu, c.item});
    EXPECT_EQ(app::state().OPEN_REQUEST, c.id) << c.item;
    // Each request screen has a row whose message the main loop shows when it is open.
    ASSERT_NE(app::screen_row(c.id), nullptr) << c.id;
    EXPECT_FALSE(app::screen_row(c.id)->open_message.empty()) << c.id;
  }
  EXPECT_TRUE(run.env.boxes.empty());
}

TEST(Routing, AScreenAskedForWhileOpenShowsItsMessageAndKeepsItsContents) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens();
  run.answers({plat::ANSWER_OK})
      .menu("BusyoMaster")
      .then([&] { EXPECT_EQ(app::state().PX40M01_HWND, 2); })
      .keys("abc")
      .menu("BusyoMaster")
      .then([&] {
        EXPECT_TRUE(run.box_shown("部署マスタは既に開いています"));
        const plat::BoxShown& b = run.env.boxes.back();
        EXPECT_EQ(b.caption, "Varnel");
        EXPECT_EQ(b.icon, plat::Icon::Stop);
        EXPECT_EQ(b.buttons, plat::Buttons::Ok);
        EXPECT_EQ(app::state().PX40M01_HWND, 2);
        EXPECT_EQ(VMR_GETHWND(), 2);
        EXPECT_TRUE(app::state().OPEN_REQUEST.empty());
        EXPECT_EQ(plat::trim(VMR_GETWINDOWTEXT(1)).substr(0, 3), "abc");
        EXPECT_EQ(run.env.boxes.size(), 1u);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Routing, RequestsThatNameNoMenuScreenAreDropped) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens();
  for (const char* request : {"PX40ZZZ", "PX40J02", "PX40T02 ", "px40t02", ""}) {
    // As a menu item would: the request, and a window event that wakes the loop.
    run.then([&, request] {
         app::state().OPEN_REQUEST = request;
         run.env.program_event(plat::ProgramEvent{plat::ProgramEvent::Other, "wake"});
       }).then([&, request] {
      EXPECT_TRUE(app::state().OPEN_REQUEST.empty()) << request;
      EXPECT_EQ(VMR_GETHWND(), 1) << request;
      EXPECT_EQ(app::state().PX40T02_HWND, 0) << request;
    });
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
}

TEST(Routing, TwoCommandsInOnePassOpenOnlyTheSecond) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens();
  run.then([&] {
       ASSERT_TRUE(run.env.choose_menu("BusyoMaster"));
       ASSERT_TRUE(run.env.choose_menu("BuppinKounyu"));
     })
      .then([&] {
        EXPECT_EQ(app::state().PX40M01_HWND, 0);
        EXPECT_EQ(app::state().PX40T02_HWND, 2);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Routing, EventsGoToTheScreenOfTheCurrentLevelUntilItCloses) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens();
  run.menu("BusyoMaster")
      .menu("BuppinKounyu")
      .then([&] {
        EXPECT_EQ(app::state().PX40M01_HWND, 2);
        EXPECT_EQ(app::state().PX40T02_HWND, 3);
        EXPECT_TRUE(saw(g_b, 0, VMR_EV_LOAD));
        g_a.events.clear();
      })
      .keys("x\r")
      .then([&] {
        EXPECT_TRUE(saw(g_b, 1, VMR_EV_LOSTFOCUS));
        EXPECT_TRUE(g_a.events.empty());
      })
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_EQ(app::state().PX40T02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), 2);
        EXPECT_TRUE(saw(g_a, 0, VMR_EV_GOTFOCUS));
      })
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_EQ(VMR_GETHWND(), 1);
        g_a.events.clear();
        g_b.events.clear();
      })
      .keys("\r\x1b")
      .then([&] {
        // Events of the main window's own level reach no screen.
        EXPECT_TRUE(g_a.events.empty());
        EXPECT_TRUE(g_b.events.empty());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Routing, AModalDialogKeepsTheMenuBarUnusableWhileItIsCurrent) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens(/*b_modal=*/true);
  run.menu("BuppinKounyu")
      .then([&] {
        EXPECT_EQ(app::state().PX40T02_HWND, 2);
        EXPECT_FALSE(run.env.menu_bar_usable());
        EXPECT_FALSE(run.env.choose_menu("BusyoMaster"));
        EXPECT_FALSE(run.env.choose_menu("EndProgram"));
      })
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_EQ(app::state().PX40T02_HWND, 0);
        EXPECT_TRUE(run.env.menu_bar_usable());
        EXPECT_EQ(app::state().PX40M01_HWND, 0);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Routing, ADoubleClickOnAListRowChoosesItOnce) {
  Program run;
  run.without_login();  // the menus usable from the start
  register_test_screens(false, /*b_list=*/true);
  auto row_click = [&](int row) {
    run.then([&, row] {
      const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[1];
      const int ch = vmrgui::state().CELL_HEIGHT;
      run.env.click((o.X1 + o.X2) / 2, o.Y1 - 2 + row * ch + ch / 2);
    });
  };
  run.menu("BuppinKounyu");
  // The press and the second press of a double click, as the window hands them on.
  row_click(1);
  row_click(1);
  run.then([&] {
       EXPECT_EQ(g_b.chosen_rows, 1);
       EXPECT_EQ(VMR_GETCURSEL(1), 1);
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
