// The masters as the first user meets them: a first start in an empty folder, the guest login,
// two departments, two employees (one who may log in, with authorities), a search that confirms
// at once, a change and a delete, the approvers of a department typed and searched; then a second
// start on that database, where the guest button is closed and the new employee logs in with the
// menus of the authorities stored. Every record is checked through the record helpers.
#include <gtest/gtest.h>

#include "app/mainform.h"
#include "platform/files.h"
#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

constexpr int GUEST_BUTTON = 10;
const char* const DOWN = "\x1f";

std::vector<std::string> usable_menus(const Program& run) {
  std::vector<std::string> out;
  for (const char* m : app::AUTHORITY_MENUS)
    if (run.env.menu_enabled(m)) out.emplace_back(m);
  return out;
}

// The empty screen in state 1, mode 新規, of a master.
void expect_empty_first_state(const MasterSpec& m, std::initializer_list<int16_t> fields) {
  EXPECT_EQ(state_of(m), 1);
  EXPECT_EQ(mode_of(m), 1);
  EXPECT_EQ(vmrgui::state().FOCUS_ID, m.key);
  EXPECT_EQ(text_of(m.key), "");
  for (int16_t id : fields) EXPECT_EQ(text_of(id), "") << id;
}

app::SyainMasterRecord yamada() {
  app::SyainMasterRecord e;
  e.SYAINCODE = "E0000001";
  e.SYAINSEI = cp("山田");
  e.SYAINMEI = cp("太郎");
  e.SYAINKANA = cp("ﾔﾏﾀﾞﾀﾛｳ");
  e.RENRAKUSAKI1 = "03-1234-5678";
  e.RENRAKUSAKI2 = "090-1111-222";
  e.BUSYOCODE = "01";
  e.BUSYONAME = cp("総務部");
  e.EMAIL = "yamada@example.jp";
  e.KINMUKEIYAKU = "3";    // 派遣社員
  e.CHINGINKEIYAKU = "3";  // 時給制
  e.KINMUSTARTHH = "09";
  e.KINMUSTARTMM = "30";
  e.KINMUENDHH = "18";
  e.KINMUENDMM = "00";
  e.KYUYOTANKA = 1500;
  e.ZANGYOUTANKA = 2000;
  e.KOUTSUHI = 15000;
  e.LOGINKYOKA = 1;
  e.MASTERKENGEN = 1;
  e.SYONINKENGEN = 1;
  e.LOGINNAME = "yamada";
  e.PASSWORD = "secret";
  return e;
}

app::SyainMasterRecord sato(const char* sei) {
  app::SyainMasterRecord e;
  e.SYAINCODE = "E0000002";
  e.SYAINSEI = cp(sei);
  e.SYAINMEI = cp("花子");
  e.SYAINKANA = cp("ｻﾄｳﾊﾅｺ");
  e.KINMUKEIYAKU = "1";
  e.CHINGINKEIYAKU = "1";
  e.KINMUSTARTHH = "08";
  e.KINMUSTARTMM = "00";
  e.KINMUENDHH = "17";
  e.KINMUENDMM = "00";
  e.KYUYOTANKA = 1200;
  return e;
}

TEST(MastersScenario, FirstStartGuestEntersTheMastersAndTheNewEmployeeLogsInNextTime) {
  const int YES = plat::ANSWER_YES;
  Program run;
  run.answers({YES, YES,  // two departments
               YES, YES, YES,  // two employees and a change
               YES,            // the approvers
               YES});          // the delete
  run.click(GUEST_BUTTON).then([&] { EXPECT_EQ(usable_menus(run), std::vector<std::string>{"MasterMenu"}); });

  // --- 部署マスタ: two departments, then a search in 照会 that goes straight to state 3
  open_master(run, BUSYO);
  run.type("01").click(BUSYO.confirm).then([] {
    EXPECT_EQ(state_of(BUSYO), 2);
    EXPECT_EQ(vmrgui::state().FOCUS_ID, 11);
  });
  run.type("総務部").then([&] { run.screenshot("master_busyo"); }).fkey(12).then([&] {
    ASSERT_EQ(run.env.boxes.size(), 1u);
    EXPECT_EQ(run.env.boxes[0].text, cp("登録します。よろしいですか"));
    expect_empty_first_state(BUSYO, {11});
  });
  run.type("02").click(BUSYO.confirm).type("営業部").fkey(12).then([] {
    expect_empty_first_state(BUSYO, {11});
    EXPECT_EQ(stored(BUSYO), (std::vector<std::string>{app::BusyoMasterRecord{"01", cp("総務部")}.encode(),
                                                     app::BusyoMasterRecord{"02", cp("営業部")}.encode()}));
  });
  run.click(BUSYO.radios[2]).fkey(1).then([] {
    ASSERT_NE(app::state().PX40S01_HWND, 0);
  });
  run.keys(DOWN).fkey(12).then([] {
    EXPECT_EQ(app::state().PX40S01_HWND, 0);
    EXPECT_EQ(VMR_GETHWND(), app::state().PX40M01_HWND);
    EXPECT_EQ(state_of(BUSYO), 3);
    EXPECT_EQ(mode_of(BUSYO), 3);
    EXPECT_EQ(text_of(3), "02");
    EXPECT_EQ(text_of(11), cp("営業部"));
  });
  run.fkey(8).then([] { expect_empty_first_state(BUSYO, {11}); }).keys("\x1b").then([] {
    EXPECT_EQ(app::state().PX40M01_HWND, 0);
  });

  // --- 社員マスタ: an employee who may log in, with authorities
  open_master(run, SYAIN);
  run.then([] {
    EXPECT_EQ(VMR_GETCHECK(26), 1);  // 正社員
    EXPECT_EQ(VMR_GETCHECK(32), 1);  // 月給制
    EXPECT_EQ(vmrgui::state().OBJECT_TABLE[55].MODE, 99);  // the password, masked for every user
    for (int16_t id : {45, 48, 49}) EXPECT_EQ(vmrgui::state().CONTROL_MASK[static_cast<size_t>(id)], "#,###,###");
  });
  run.type("E0000001").click(SYAIN.confirm).then([] {
    EXPECT_EQ(state_of(SYAIN), 2);
    EXPECT_EQ(vmrgui::state().FOCUS_ID, 14);
  });
  run.type("山田\t太郎\tﾔﾏﾀﾞﾀﾛｳ\t03-1234-5678\t090-1111-222\t01").then([] {
    // Leaving the department code looked its name up.
    EXPECT_EQ(text_of(23), cp("総務部"));
  });
  run.click(25).type("yamada@example.jp").click(28).click(34);
  run.click(36).type("0930").type("1800").type("1500\t2000\t15000\t");
  run.click(50).click(51).click(52).click(54).type("yamada\tsecret\t").then([&] { run.screenshot("master_syain"); });
  run.fkey(12).then([&] {
    ASSERT_EQ(run.env.boxes.size(), 3u);
    EXPECT_EQ(run.env.boxes[2].text, cp("登録します。よろしいですか"));
    expect_empty_first_state(SYAIN, {14, 15, 17, 22, 23, 45, 54, 55});
    for (int16_t id : {50, 51, 52, 53}) EXPECT_EQ(VMR_GETCHECK(id), 0);
    EXPECT_EQ(VMR_GETCHECK(26), 1);
    EXPECT_EQ(VMR_GETCHECK(32), 1);
    EXPECT_EQ(stored(SYAIN), std::vector<std::string>{yamada().encode()});
  });

  // A second employee without a login.
  run.type("E0000002").click(SYAIN.confirm).type("佐藤\t花子\tｻﾄｳﾊﾅｺ\t").click(36).type("0800").type("1700");
  run.type("1200\t").fkey(12).then([] {
    EXPECT_EQ(state_of(SYAIN), 1);
    EXPECT_EQ(stored(SYAIN), (std::vector<std::string>{yamada().encode(), sato("佐藤").encode()}));
  });

  // F1 in 更新: the chosen employee is shown in state 2; the family name is changed.
  run.click(SYAIN.radios[1]).fkey(1).keys(DOWN).fkey(12).then([] {
    EXPECT_EQ(state_of(SYAIN), 2);
    EXPECT_EQ(mode_of(SYAIN), 2);
    EXPECT_EQ(text_of(6), "E0000002");
    EXPECT_EQ(text_of(14), cp("佐藤"));
    EXPECT_EQ(text_of(45), "1200");
    EXPECT_EQ(VMR_GETCHECK(50), 0);
  });
  run.type("斉藤").fkey(12).then([&] {
    EXPECT_EQ(run.env.boxes.back().text, cp("更新します。よろしいですか"));
    EXPECT_EQ(state_of(SYAIN), 1);
    EXPECT_EQ(stored(SYAIN), (std::vector<std::string>{yamada().encode(), sato("斉藤").encode()}));
  });
  run.keys("\x1b");

  // --- 部署別承認担当者マスタ: approver 1 typed (its name looked up), approver 2 searched
  open_master(run, TANTOU);
  run.type("01").click(TANTOU.confirm).type("E0000001").then([] {
    EXPECT_EQ(state_of(TANTOU), 2);
    EXPECT_EQ(text_of(13), cp("山田太郎"));
  });
  run.click(17).keys(DOWN).fkey(12).then([] {
    EXPECT_EQ(app::state().PX40S02_HWND, 0);
    EXPECT_EQ(text_of(15), "E0000002");
    EXPECT_EQ(text_of(16), cp("斉藤花子"));
  });
  run.then([&] { run.screenshot("master_tantou"); }).fkey(12).then([&] {
    EXPECT_EQ(run.env.boxes.back().text, cp("登録します。よろしいですか"));
    expect_empty_first_state(TANTOU, {12, 13, 15, 16, 18, 19});
    EXPECT_EQ(stored(TANTOU), std::vector<std::string>{scenario::approvers(
                                  "01", {{"E0000001", "山田太郎"}, {"E0000002", "斉藤花子"}}).encode()});
  });
  run.keys("\x1b");

  // --- 社員マスタ again: F1 in 削除, F9
  open_master(run, SYAIN);
  run.click(SYAIN.radios[3]).fkey(1).keys(DOWN).fkey(12).then([] {
    EXPECT_EQ(state_of(SYAIN), 4);
    EXPECT_EQ(text_of(14), cp("斉藤"));
  });
  run.fkey(9).then([&] {
    EXPECT_EQ(run.env.boxes.back().text, cp("削除します。よろしいですか"));
    EXPECT_EQ(state_of(SYAIN), 1);
    EXPECT_EQ(stored(SYAIN), std::vector<std::string>{yamada().encode()});
  });
  run.end();
  ASSERT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 7u);

  // --- the next start on this database
  Program again;
  for (const auto& [name, bytes] : run.database_files()) {
    if (name == "PX40.QDB") {
      ASSERT_EQ(plat::make_dir(again.folder + "DataBase"), 0);
    }
    ASSERT_EQ(plat::write_whole_file(again.folder + "DataBase/" + name, bytes), 0);
  }
  again.then([] { EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), 1); })
      .login("yamada", "secret")
      .then([&] {
        EXPECT_EQ(app::state().PX40LIN_HWND, 0);
        EXPECT_EQ(usable_menus(again), (std::vector<std::string>{"SinseiMenu", "MasterMenu", "SyouninMenu"}));
        EXPECT_EQ(app::state().LOGIN_SYAINCODE, "E0000001");
        EXPECT_EQ(app::state().LOGIN_SYAINNAME, cp("山田太郎"));
        EXPECT_EQ(app::state().LOGIN_BUSYOCODE, "01");
      })
      .end();
  EXPECT_EQ(again.start(), 0);
  EXPECT_TRUE(again.env.boxes.empty());
}

}  // namespace
