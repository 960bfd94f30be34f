// The login as a user meets it at every start: the dialog over the main window with the
// authority menus greyed, the guest button, employee logins and the menus their authorities
// open, the built-in logins with the person chosen after them, the settings they come from,
// bad input, and leaving the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/appstate.h"
#include "app/login.h"
#include "app/mainform.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

constexpr int NAME_FIELD = 3, PASSWORD_FIELD = 4, LOGIN_BUTTON = 8, CANCEL_BUTTON = 9, GUEST_BUTTON = 10;
const std::string DEL17(17, '\x7f');  // Delete at the start of a field: empties it

// The authority menus that can be opened now, in the bar's order.
std::vector<std::string> usable_menus(const Program& run) {
  std::vector<std::string> out;
  for (const char* m : app::AUTHORITY_MENUS)
    if (run.env.menu_enabled(m)) out.emplace_back(m);
  return out;
}

// An employee with login permission and the three authority bytes.
app::SyainMasterRecord staff(const std::string& code, const char* sei, const char* mei, const std::string& busyo,
                             const std::string& login, const std::string& password, uint8_t master = 0,
                             uint8_t syonin = 0, uint8_t keiri = 0) {
  app::SyainMasterRecord e = scenario::employee(code, sei, mei, busyo, login, password);
  e.MASTERKENGEN = master;
  e.SYONINKENGEN = syonin;
  e.KEIRIKENGEN = keiri;
  return e;
}

struct LoginState {
  std::string code, name, busyo;
  bool operator==(const LoginState&) const = default;
};
LoginState login_state() {
  const app::AppState& st = app::state();
  return {st.LOGIN_SYAINCODE, st.LOGIN_SYAINNAME, st.LOGIN_BUSYOCODE};
}

// Two employees of the fixture: a short code whose fields carry blanks, and a full one.
void seed_two() {
  scenario::seed(app::SYAINMASTER, {staff("E0000001", "山田", "太郎", "01", "yamada", "pw").encode(),
                                    staff("E2", "佐々木", "佐知子", "02", "sasaki", "pw2").encode()});
}

TEST(Login, OnAnEmptyDatabaseTheGuestButtonOpensOnlyMasterMaintenance) {
  Program run;
  run.then([&] {
       // The dialog over the main window; the authority menus greyed, the others usable.
       EXPECT_TRUE(run.env.window_shown);
       EXPECT_EQ(app::state().PX40LIN_HWND, 2);
       EXPECT_EQ(VMR_GETHWND(), 2);
       EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp("ログイン"));
       EXPECT_TRUE(usable_menus(run).empty());
       EXPECT_TRUE(run.env.menu_enabled("AppMenu"));
       EXPECT_TRUE(run.env.menu_enabled("HelpMenu"));
       EXPECT_TRUE(run.env.menu_bar_usable());
       EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), 0);
       EXPECT_EQ(vmrgui::state().FOCUS_ID, NAME_FIELD);
       EXPECT_EQ(vmrgui::state().OBJECT_TABLE[PASSWORD_FIELD].MODE, 99);  // typed and shown masked
       run.screenshot("login_dialog");
       // A second copy of the dialog is refused and changes nothing.
       app::PX40LIN_CREATE();
       ASSERT_EQ(run.env.boxes.size(), 1u);
       EXPECT_EQ(run.env.boxes[0].text, cp("Varnelは既に起動しています"));
       EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
       EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
       EXPECT_EQ(VMR_GETHWND(), 2);
       EXPECT_EQ(app::state().PX40LIN_HWND, 2);
     })
      .click(GUEST_BUTTON)
      .then([&] {
        EXPECT_EQ(app::state().PX40LIN_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), 1);
        EXPECT_EQ(usable_menus(run), std::vector<std::string>{"MasterMenu"});
        EXPECT_EQ(login_state(), LoginState{});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 1u);
}

// Damage to an employee master that holds employees, beside a register that holds a form.
using Damage = std::function<void(const std::string& database)>;

TEST(Login, TheGuestButtonIsUsableWhileNoEmployeeOfASoundMasterHoldsMasterAuthority) {
  const Damage none;
  const Damage data_emptied = [](const std::string& db) {
    scenario::change_file(db + "PX40M02.DAT", [](std::string& b) { b.clear(); });
  };
  const Damage data_cut = [](const std::string& db) {
    scenario::change_file(db + "PX40M02.DAT", [](std::string& b) { b.resize(100); });
  };
  const Damage nodes_zeroed = [](const std::string& db) {
    scenario::change_file(db + "PX40M02.IDX", [](std::string& b) {
      std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.end(), '\0');
    });
  };
  // The department master's files copied over the employee master's.
  const Damage foreign = [](const std::string& db) {
    for (const char* ext : {".IDX", ".DAT"}) {
      std::string bytes;
      ASSERT_TRUE(plat::read_whole_file(db + "PX40M01" + ext, bytes));
      ASSERT_EQ(plat::write_whole_file(db + "PX40M02" + ext, bytes), 0);
    }
  };
  const Damage register_cut = [](const std::string& db) {
    scenario::change_file(db + "PX40T00.DAT", [](std::string& b) { b.resize(50); });
  };
  // The root of its key 1 emptied: keys 2 and 3 still list the employees, and the rebuild is
  // offered.
  const Damage key1_root_zeroed = [](const std::string& db) {
    scenario::change_file(db + "PX40M02.IDX", [](std::string& b) {
      std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.begin() + scenario::INDEX_NODES_OFFSET + 1026, '\0');
    });
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> master_bytes;  // one employee per byte
    bool form;                          // a form is registered
    Damage damage;
    bool protected_;
    size_t boxes = 0;              // of the database library, naming the file (the login adds none)
    int answer = plat::ANSWER_NO;  // to its rebuild question
  };
  const Case cases[] = {
      // On any start, not only the first: an office that ended its first start before it entered
      // an employee gets back into the masters.
      {"an empty database made by an earlier start, its first departments entered", {}, false, none, false},
      {"employees without master authority", {0, 0}, false, none, false},
      {"forms without employees", {}, true, none, false},
      // The next start after an employee was given master authority.
      {"the last of three holds it", {0, 0, 2}, false, none, true},
      // A master that cannot be read, or that is damaged, closes it, whoever it holds.
      {"the employee master's data file emptied", {0, 0}, true, data_emptied, true, 1},
      {"the employee master's data file cut short", {0, 0}, true, data_cut, true, 1},
      {"the employee master's key trees zeroed", {0, 0}, true, nodes_zeroed, true, 1},
      {"the employee master's files are another table's", {0, 0}, true, foreign, true, 1},
      {"the root of the employee master's key 1 emptied, its rebuild declined", {0, 0}, false, key1_root_zeroed, true, 1},
      // Rebuilt, it is sound again and read whole.
      {"the root of the employee master's key 1 emptied and rebuilt", {0, 0}, false, key1_root_zeroed, false, 1,
       plat::ANSWER_YES},
      {"the same rebuilt, one employee holding master authority", {1, 0}, false, key1_root_zeroed, true, 1,
       plat::ANSWER_YES},
      // Only the employee master counts. (Its two files gone, or its data file, the start stops
      // before the login: tests/damaged_files_test.cpp.)
      {"the register cannot be read", {}, false, register_cut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    std::vector<std::string> records;
    for (size_t i = 0; i < c.master_bytes.size(); ++i)
      records.push_back(staff("E" + std::to_string(i), "姓", "名", "01", "u" + std::to_string(i), "pw", c.master_bytes[i]).encode());
    scenario::seed(app::SYAINMASTER, records);
    scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    app::ShinseiTranRecord entry;
    entry.SHINSEINUMBER = "00000001";
    entry.SYAINNUMBER = "E0";
    entry.SHINSEIID = "PX40T01";
    scenario::seed(app::SHINSEITRAN, c.form ? std::vector<std::string>{entry.encode()} : std::vector<std::string>{});
    if (c.damage) c.damage(run.folder + "DataBase/");
    run.env.answer_boxes({c.answer});
    run.then([&] { EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), c.protected_ ? 1 : 0); })
        .click(GUEST_BUTTON)
        .then([&] {
          // A protected button cannot be pressed: the dialog stays, nothing opens.
          EXPECT_EQ(app::state().PX40LIN_HWND, c.protected_ ? 2 : 0);
          EXPECT_EQ(usable_menus(run), c.protected_ ? std::vector<std::string>{} : std::vector<std::string>{"MasterMenu"});
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(run.env.boxes.size(), c.boxes);
    for (const plat::BoxShown& b : run.env.boxes) EXPECT_NE(b.text.find("PX40M02"), std::string::npos);
  }
}

TEST(Login, AnEmployeeGetsTheMenusOfItsAuthorities) {
  struct Case {
    uint8_t master, syonin, keiri;
    const char* seisan_setting;  // the line of section APPLICATION; nullptr: no such key
    std::vector<std::string> menus;
  };
  const Case cases[] = {
      {0, 0, 0, nullptr, {"SinseiMenu"}},
      {1, 0, 0, nullptr, {"SinseiMenu", "MasterMenu"}},
      {0, 1, 0, "精算書機能=0", {"SinseiMenu", "SyouninMenu"}},
      {0, 0, 1, "精算書機能=1", {"SinseiMenu", "SeisanMenu", "KeiriMenu"}},
      {1, 1, 1, "精算書機能=1", {"SinseiMenu", "SeisanMenu", "MasterMenu", "SyouninMenu", "KeiriMenu"}},
      {1, 1, 1, "精算書機能=", {"SinseiMenu", "MasterMenu", "SyouninMenu", "KeiriMenu"}},
      {0, 0, 0, "精算書機能=yes", {"SinseiMenu"}},
      {0, 0, 0, "精算書機能= 1 ", {"SinseiMenu", "SeisanMenu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.master) << int(c.syonin) << int(c.keiri) << " "
                                      << (c.seisan_setting ? c.seisan_setting : "(none)"));
    Program run;
    scenario::seed(app::SYAINMASTER, {staff("E1", "山田", "太郎", "07", "yamada", "pw", c.master, c.syonin, c.keiri).encode()});
    if (c.seisan_setting) run.settings(std::string("[APPLICATION]\r\n") + c.seisan_setting + "\r\n");
    run.login("yamada", "pw")
        .then([&] {
          EXPECT_EQ(app::state().PX40LIN_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), 1);
          EXPECT_EQ(usable_menus(run), c.menus);
          EXPECT_EQ(login_state(), (LoginState{"E1", cp("山田太郎"), "07"}));
          EXPECT_TRUE(run.env.menu_bar_usable());
        })
        .end();  // the main window goes on taking its menu
    EXPECT_EQ(run.start(), 0);
    EXPECT_TRUE(run.env.boxes.empty());
  }
}

TEST(Login, BlanksAroundTheTextsDoNotMatterExceptBeforeTheLoginName) {
  struct Case {
    const char* name;
    const char* password;
    bool logged_in;
  };
  const Case cases[] = {
      {"yamada ", "pw", true},
      {"yamada ", "　pw　", true},  // full-width blanks too
      {"yamada", " pw", true},
      {" yamada", "pw", false},  // a leading blank is part of the name looked up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.name + "] [" + c.password + "]");
    Program run;
    scenario::seed(app::SYAINMASTER, {staff("E1", "山田", "太郎", "01", "yamada", "pw").encode()});
    run.login(c.name, c.password)
        .then([&] { EXPECT_EQ(login_state().code, c.logged_in ? "E1" : ""); })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(run.env.boxes.size(), c.logged_in ? 0u : 1u);
  }
}

TEST(Login, BadInputKeepsTheDialogAsTypedAndOpensNothing) {
  struct Case {
    const char* name;
    const char* password;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      {"", "pw", "ログイン名を入力してください", LOGIN_BUTTON},
      {"　", "pw", "ログイン名を入力してください", LOGIN_BUTTON},
      {"yamada", "", "パスワードを入力してください", LOGIN_BUTTON},
      {"tanaka", "pw", "指定のログイン名は登録されていません", NAME_FIELD},
      // Not permitted: the password is not even compared.
      {"kinshi", "pw3", "指定のログイン名はログインが許可されていません", NAME_FIELD},
      {"kinshi", "wrong", "指定のログイン名はログインが許可されていません", NAME_FIELD},
      {"yamada", "px", "パスワードが違います", PASSWORD_FIELD},
      {"Yamada", "pw", "指定のログイン名は登録されていません", NAME_FIELD},
      {"yamada", "PW", "パスワードが違います", PASSWORD_FIELD},
      {" yamada", "pw", "指定のログイン名は登録されていません", NAME_FIELD},
      // A built-in login name with another password is looked up as an employee's.
      {"plomb", "pw", "指定のログイン名は登録されていません", NAME_FIELD},
      {"pxadmin", "pw", "指定のログイン名は登録されていません", NAME_FIELD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.name + "] [" + c.password + "]");
    Program run;
    app::SyainMasterRecord refused = staff("E3", "禁止", "花子", "01", "kinshi", "pw3", 1, 1, 1);
    refused.LOGINKYOKA = 0;
    scenario::seed(app::SYAINMASTER, {staff("E1", "山田", "太郎", "01", "yamada", "pw", 1, 1, 1).encode(), refused.encode()});
    run.settings("[APPLICATION]\r\n精算書機能=1\r\n");
    run.login(c.name, c.password)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          const plat::BoxShown& b = run.env.boxes[0];
          EXPECT_EQ(b.text, cp(c.message));
          EXPECT_EQ(b.caption, "Varnel");
          EXPECT_EQ(b.buttons, plat::Buttons::Ok);
          EXPECT_EQ(b.icon, plat::Icon::Stop);
          EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
          EXPECT_EQ(app::state().PX40LIN_HWND, 2);
          EXPECT_EQ(VMR_GETHWND(), 2);
          EXPECT_TRUE(usable_menus(run).empty());
          EXPECT_EQ(login_state(), LoginState{});
          EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(NAME_FIELD)), plat::trim_right(cp(c.name)));
          EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(PASSWORD_FIELD)), plat::trim_right(cp(c.password)));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(Login, TheBuiltInLoginsAreTheSettingsOfEachAttemptAndAreNeverShown) {
  Program run;
  seed_two();
  run.settings("[VARNEL]\r\nGUEST_LOGIN_WORD=gast\r\nADMIN_LOGIN_NAME=chef\r\nADMIN_LOGIN_PASSWORD=geheim\r\n");
  // Focus on the name field after each refusal: empty both fields and type again.
  auto again = [&](const std::string& name, const std::string& password) {
    run.type(DEL17 + name + "\t" + DEL17 + password + "\t").click(LOGIN_BUTTON);
  };
  run.login("plomb", "plomb");  // the defaults no longer log in
  again("pxadmin", "qorvelantupinex");
  run.then([&] {
    ASSERT_EQ(run.env.boxes.size(), 2u);
    for (const plat::BoxShown& b : run.env.boxes) EXPECT_EQ(b.text, cp("指定のログイン名は登録されていません"));
    EXPECT_EQ(app::state().PX40LIN_HWND, 2);
    // The next attempt reads the settings again: a file that does not name a login gives none.
    run.settings("[VARNEL]\r\nGUEST_LOGIN_WORD=\r\n");
  });
  again("pxadmin", "qorvelantupinex");
  run.then([&] {
    ASSERT_EQ(run.env.boxes.size(), 3u);
    EXPECT_EQ(run.env.boxes[2].text, cp("指定のログイン名は登録されていません"));
    EXPECT_EQ(app::state().PX40LIN_HWND, 2);
    // Only without any settings file do the built-in ones stand.
    ASSERT_EQ(plat::delete_file(plat::settings_folder() + "VMRGUI.INI"), 0);
  });
  again("pxadmin", "qorvelantupinex");
  run.then([&] {
       EXPECT_EQ(app::state().PX40LIN_HWND, 0);
       EXPECT_NE(app::state().PX40S00_HWND, 0);
       EXPECT_EQ(usable_menus(run).size(), 5u);
     })
      .fkey(12)
      .then([&] { EXPECT_EQ(login_state().code, "E0000001"); })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 3u);
  for (const plat::BoxShown& b : run.env.boxes)
    for (const char* secret : {"plomb", "pxadmin", "qorvelantupinex", "gast", "chef", "geheim"}) {
      EXPECT_EQ(b.text.find(secret), std::string::npos);
      EXPECT_EQ(b.caption.find(secret), std::string::npos);
    }
  EXPECT_EQ(run.env.title, "Varnel");
}

TEST(Login, ASettingsFileThatCannotBeReadGivesNoBuiltInLoginAtAll) {
  Program run;
  seed_two();
  std::optional<scenario::DeniedAccess> denied;
  run.then([&] {
    // Past the start-up, the office's file becomes one this user may not read.
    run.settings("[VARNEL]\r\nADMIN_LOGIN_NAME=chef\r\nADMIN_LOGIN_PASSWORD=geheim\r\n");
    denied.emplace(plat::os_path(plat::settings_folder()));
  });
  run.login("pxadmin", "qorvelantupinex");
  run.type(DEL17 + "chef\t" + DEL17 + "geheim\t").click(LOGIN_BUTTON);
  run.then([&] {
       ASSERT_EQ(run.env.boxes.size(), 2u);
       for (const plat::BoxShown& b : run.env.boxes) EXPECT_EQ(b.text, cp("指定のログイン名は登録されていません"));
       EXPECT_EQ(app::state().PX40LIN_HWND, 2);
       EXPECT_TRUE(usable_menus(run).empty());
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Login, TheGuestWordActsForTheChosenPersonAsThatEmployeeWould) {
  // The login state an employee login of the second employee stores.
  LoginState own;
  {
    Program run;
    seed_two();
    run.login("sasaki", "pw2").then([&] { own = login_state(); }).end();
    ASSERT_EQ(run.start(), 0);
  }
  ASSERT_EQ(own, (LoginState{"E2", cp("佐々木佐知子"), "02"}));

  Program run;
  seed_two();
  run.settings("[APPLICATION]\r\n精算書機能=1\r\n");
  run.login("plomb", "plomb")
      .then([&] {
        EXPECT_EQ(app::state().PX40LIN_HWND, 0);
        EXPECT_EQ(app::state().PX40S00_HWND, VMR_GETHWND());
        EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp("ログイン者名選択"));
        EXPECT_FALSE(run.env.menu_bar_usable());
        EXPECT_EQ(login_state(), LoginState{});
        run.screenshot("login_person_selection");
      })
      .keys("\x1f")  // Down: the second employee in code order
      .fkey(12)
      .then([&] {
        EXPECT_EQ(app::state().PX40S00_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), 1);
        EXPECT_EQ(login_state(), own);
        EXPECT_EQ(usable_menus(run), std::vector<std::string>{"SinseiMenu"});
        EXPECT_TRUE(run.env.menu_bar_usable());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
}

TEST(Login, TheAdministratorGetsEveryMenuWhateverTheSettingsFileSays) {
  Program run;
  seed_two();
  run.settings("[APPLICATION]\r\n精算書機能=0\r\n");
  run.login("pxadmin", "qorvelantupinex")
      .click(3)  // 決定 on the first row
      .then([&] {
        EXPECT_EQ(VMR_GETHWND(), 1);
        EXPECT_EQ(usable_menus(run), (std::vector<std::string>{"SinseiMenu", "SeisanMenu", "MasterMenu",
                                                               "SyouninMenu", "KeiriMenu"}));
        EXPECT_EQ(login_state(), (LoginState{"E0000001", cp("山田太郎"), "01"}));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
}

TEST(Login, CancellingThePersonChoiceEndsTheProgramHavingWrittenNothing) {
  struct Case {
    const char* name;
    const char* password;
    bool close_box;  // else ESC
  };
  const Case cases[] = {
      {"plomb", "plomb", false},
      {"pxadmin", "qorvelantupinex", false},
      {"plomb", "plomb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.close_box ? " close box" : " ESC"));
    Program run;
    seed_two();
    const auto before = run.database_files();
    run.login(c.name, c.password).then([&] { ASSERT_NE(app::state().PX40S00_HWND, 0); });
    if (c.close_box)
      run.answers({plat::ANSWER_YES}).click(vmrgui::CLOSE_BOX_ID);
    else
      run.keys("\x1b");
    run.then([&] { ADD_FAILURE() << "the program went on"; });
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(login_state(), LoginState{});
    EXPECT_EQ(run.database_files(), before);
  }
}

TEST(Login, ABuiltInLoginWithNoPersonToChooseCanOnlyEnd) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable employee master" : "empty employee master");
    Program run;
    scenario::seed(app::SYAINMASTER, {});
    // Lost while the program runs (gone at the start, it stops the start).
    if (unreadable) run.then([&] { ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40M02.DAT"), 0); });
    auto still_open = [&] {
      EXPECT_NE(app::state().PX40S00_HWND, 0);
      EXPECT_EQ(login_state(), LoginState{});
    };
    run.login("plomb", "plomb")
        .then([&] {
          still_open();
          EXPECT_EQ(vmrgui::state().OBJECT_TABLE[1].LAST, 1);  // no row
          EXPECT_EQ(VMR_GETPROTECT(3), 1);
        })
        .fkey(12)
        .then(still_open)
        .click(3)
        .then(still_open)
        .keys("\x1b");
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(login_state(), LoginState{});
    // An employee master that cannot be read is named, never shown as one without employees.
    if (unreadable) {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      EXPECT_NE(run.env.boxes[0].text.find("(.\\DataBase\\PX40M02)"), std::string::npos);
    } else {
      EXPECT_TRUE(run.env.boxes.empty());
    }
  }
}

TEST(Login, CancelAndTheCloseBoxAskTheSameQuestionAndOnlyYesEnds) {
  Program run;
  const char* question = "Varnelを終了します。よろしいですか";
  auto as_typed = [&] {
    EXPECT_EQ(app::state().PX40LIN_HWND, 2);
    EXPECT_EQ(VMR_GETHWND(), 2);
    EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(NAME_FIELD)), "yamada");
    EXPECT_EQ(plat::trim_right(VMR_GETWINDOWTEXT(PASSWORD_FIELD)), "pw");
  };
  run.answers({plat::ANSWER_NO, plat::ANSWER_NO, plat::ANSWER_YES})
      .type("yamada\tpw")
      .click(CANCEL_BUTTON)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_EQ(run.env.boxes[0].text, cp(question));
        EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
        EXPECT_EQ(run.env.boxes[0].buttons, plat::Buttons::YesNo);
        EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Question);
        as_typed();
      })
      .keys("\x1b")  // ESC: the dialog has no key of its own
      .fkey(12)
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 2u);
        EXPECT_EQ(run.env.boxes[1].text, cp(question));
        as_typed();
        EXPECT_TRUE(usable_menus(run).empty());
      })
      .click(CANCEL_BUTTON)
      .then([&] { ADD_FAILURE() << "the program went on after Yes"; });
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 3u);
  EXPECT_EQ(login_state(), LoginState{});
}

}  // namespace
