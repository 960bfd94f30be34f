// Overtime from entry to completion, with real logins at successive starts of the program on one
// database: the applicant enters two requests; approver 1 and approver 2 approve the first to
// 完了 (it leaves every approver list and never enters the accounting lists); approver 2 rejects
// the second; the applicant sends it again (status, decisions and acted flags back to 0, back in
// both approvers' lists) and finally deletes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/register.h"
#include "tests/overtime_fixture.h"

namespace {

using namespace overtime_fixture;

constexpr int ENTRY_CONFIRM = 7, ENTRY_HOURS = 14;
constexpr int APPROVE = 25, REJECT = 33;

// Opens the list of `menu` (its screen id `list`), checks its rows and closes it with ESC.
void expect_rows(Program& run, const char* menu, const char* list, std::vector<std::string> rows) {
  run.menu(menu)
      .then([list, rows] {
        ASSERT_EQ(VMR_GETHWND(), app::hwnd_of(list)) << list;
        EXPECT_EQ(list_numbers(), rows) << list;
      })
      .keys("\x1b")
      .then([list] { EXPECT_EQ(app::hwnd_of(list), 0) << list; });
}

TEST(OvertimeScenario, EnteredApprovedToCompletionRejectedSentAgainAndDeleted) {
  std::string office;
  const app::ZangyouShinseiTranRecord first_typed = [] {
    app::ZangyouShinseiTranRecord r = request("00000001");
    r.SHINSEIDATE = "2026/12/14";
    r.ZANGYOUJIKAN = 7.5f;
    r.ZANGYOURIYUU = {cp("月末の締め処理"), "", ""};
    return r;
  }();

  // --- the applicant enters two requests from 残業申請書
  {
    Program run;
    office = run.folder;
    seed_office();
    // A completed money request of another applicant, which the accounting lists show.
    app::ShinseiTranRecord money;
    money.SHINSEINUMBER = "00000000";
    money.SYAINNUMBER = "2002";
    money.SHINSEIID = "PX40T02";
    money.SHINSEINAIYOU = cp("物品購入申請書");
    money.SHINSEISTATUS = app::KANRYOU;
    scenario::seed(app::SHINSEITRAN, {money.encode()});
    // The counter that gave it its number.
    app::ControlMasterRecord counter;
    counter.CONTROLNAME = "SHINSEINO";
    counter.CONTROLVALUE = "00000000";
    scenario::seed(app::CONTROLMASTER, {counter.encode()});
    run.login("yamada", "pw")
        .menu("ZangyouSinsei")
        .click(ENTRY_CONFIRM)
        .then([&] {
          EXPECT_EQ(text(18), "2001");
          EXPECT_EQ(text(21), "2002");
          EXPECT_EQ(text(24), "");
          EXPECT_EQ(text(27), "1001");
          EXPECT_EQ(text(28), cp("山田太郎"));
          EXPECT_EQ(text(12), "2026/12/14");
        })
        .click(ENTRY_HOURS)
        .type("7.5\t月末の締め処理\t")
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          const std::optional<app::ZangyouShinseiTranRecord> r = request_of("00000001");
          ASSERT_TRUE(r.has_value());
          EXPECT_EQ(r->ZANGYOUJIKAN, 7.5f);
          EXPECT_EQ(r->encode(), first_typed.encode());
          const std::optional<app::ShinseiTranRecord> e = entry_of("00000001");
          ASSERT_TRUE(e.has_value());
          EXPECT_EQ(e->SHINSEIID, "PX40T01 ");
          EXPECT_EQ(plat::trim(e->SHINSEINAIYOU), cp("残業申請書"));
          EXPECT_EQ(e->SHINSEISTATUS, app::MISYONIN);
          EXPECT_EQ(e->encode(), entry(first_typed, app::MISYONIN).encode());
        })
        .click(ENTRY_CONFIRM)
        .click(ENTRY_HOURS)
        .type("2\t客先対応\t")
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          ASSERT_TRUE(request_of("00000002").has_value());
          EXPECT_EQ(entry_of("00000002")->SHINSEISTATUS, app::MISYONIN);
          EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000002");
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- approver 1 approves the first: 承認中, and it leaves approver 1's list
  {
    Program run;
    run.continue_in(office);
    run.login("sato", "pw")
        .menu("SyouninMachiIchiran")
        .then([&] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000001", "00000002"})); })
        .fkey(12)
        .then([&] {
          ASSERT_NE(app::state().PX40J01_HWND, 0);
          EXPECT_EQ(text(5), "00000001");
          EXPECT_EQ(text(8), "7.5");
          EXPECT_EQ(text(9), cp("月末の締め処理"));
          EXPECT_EQ(text(14), cp("未承認"));
          EXPECT_EQ(text(17), cp("未承認"));
          EXPECT_EQ(text(20), cp("未承認"));  // slot 3 without approver shows its byte too
        })
        .fkey(12)  // typed, F12 does nothing here
        .then([&] {
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);
          EXPECT_EQ(request_of("00000001")->encode(), first_typed.encode());
        })
        .click(APPROVE)
        .then([&] {
          EXPECT_TRUE(run.env.boxes.empty());
          EXPECT_EQ(app::state().PX40J01_HWND, 0);
          EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"});
          EXPECT_EQ(entry_of("00000001")->SHINSEISTATUS, app::SYONINCHU);
          EXPECT_EQ(entry_of("00000001")->SYONINFLAG, (std::array<uint8_t, 3>{1, 0, 0}));
          EXPECT_EQ(request_of("00000001")->SYONINSTATUS, (std::array<uint8_t, 3>{1, 0, 0}));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- approver 2 completes the first and rejects the second
  {
    Program run;
    run.continue_in(office);
    run.login("suzuki", "pw")
        .menu("SyouninMachiIchiran")
        .then([&] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000001", "00000002"})); })
        .fkey(12)
        .then([&] {
          EXPECT_EQ(text(14), cp("承認済"));
          EXPECT_EQ(text(17), cp("未承認"));
        })
        .click(APPROVE)
        .then([&] {
          EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"});
          EXPECT_EQ(entry_of("00000001")->SHINSEISTATUS, app::KANRYOU);
          EXPECT_EQ(entry_of("00000001")->SYONINFLAG, (std::array<uint8_t, 3>{1, 1, 0}));
          EXPECT_EQ(request_of("00000001")->SYONINSTATUS, (std::array<uint8_t, 3>{1, 1, 0}));
        })
        .fkey(12)  // the list's F12 opens the second
        .then([&] { EXPECT_EQ(text(5), "00000002"); })
        .click(REJECT)
        .then([&] {
          EXPECT_TRUE(run.env.boxes.empty());
          EXPECT_TRUE(list_numbers().empty());
          EXPECT_EQ(entry_of("00000002")->SHINSEISTATUS, app::KYAKKA);
          EXPECT_EQ(entry_of("00000002")->SYONINFLAG, (std::array<uint8_t, 3>{0, 1, 0}));
          EXPECT_EQ(request_of("00000002")->SYONINSTATUS, (std::array<uint8_t, 3>{0, 9, 0}));
        })
        .keys("\x1b");
    // The completed request is in none of approver 2's lists, the rejected one in 却下済.
    expect_rows(run, "SyouninIchiran", "PX40L03", {});
    expect_rows(run, "KyakkaIchiran", "PX40L04", {"00000002"});
    // An overtime request has no accounting step: never in the accounting lists.
    expect_rows(run, "KeiriSyoninIchiran", "PX40L11", {});
    expect_rows(run, "Miseisan", "PX40L12", {});
    expect_rows(run, "Seisanzumi", "PX40L13", {"00000000"});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- the applicant sends the rejected request again
  {
    Program run;
    run.continue_in(office);
    run.login("yamada", "pw")
        .menu("ShinseiList")
        .then([&] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"}); })  // 完了 is not listed
        .fkey(12)
        .then([&] {
          ASSERT_NE(app::state().PX40T01_HWND, 0);
          EXPECT_EQ(check(9), 1);  // 更新
          EXPECT_EQ(text(6), "00000002");
          EXPECT_EQ(text(20), cp("未承認"));
          EXPECT_EQ(text(23), cp("却下"));
        })
        .click(ENTRY_HOURS)
        .type("\x0b" "3\t")
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          expect_box(run, 0, "更新します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          EXPECT_EQ(app::state().PX40T01_HWND, 0);
          EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"});
          const app::ZangyouShinseiTranRecord r = request_of("00000002").value();
          EXPECT_EQ(r.ZANGYOUJIKAN, 3.0f);
          EXPECT_EQ(r.SYONINSTATUS, (std::array<uint8_t, 3>{0, 0, 0}));
          const app::ShinseiTranRecord e = entry_of("00000002").value();
          EXPECT_EQ(e.SHINSEISTATUS, app::MISYONIN);
          EXPECT_EQ(e.SYONINFLAG, (std::array<uint8_t, 3>{0, 0, 0}));
          EXPECT_EQ(e.SYONINCODE, (std::array<std::string, 3>{"2001    ", "2002    ", "        "}));
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- back in both approvers' lists; the completed one in none of approver 1's
  for (const char* approver : {"sato", "suzuki"}) {
    SCOPED_TRACE(approver);
    Program run;
    run.continue_in(office);
    run.login(approver, "pw");
    expect_rows(run, "SyouninMachiIchiran", "PX40L02", {"00000002"});
    expect_rows(run, "SyouninIchiran", "PX40L03", {});
    expect_rows(run, "KyakkaIchiran", "PX40L04", {});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- the applicant deletes it with F9: record and entry gone
  {
    Program run;
    run.continue_in(office);
    run.login("yamada", "pw")
        .menu("ShinseiList")
        .fkey(12)
        .answers({plat::ANSWER_YES})
        .fkey(9)
        .then([&] {
          expect_box(run, 0, "削除します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          EXPECT_EQ(app::state().PX40T01_HWND, 0);
          EXPECT_TRUE(list_numbers().empty());
          EXPECT_FALSE(request_of("00000002").has_value());
          EXPECT_FALSE(entry_of("00000002").has_value());
          EXPECT_TRUE(request_of("00000001").has_value());  // the completed one stays
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
