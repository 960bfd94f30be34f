// The overtime approval: the decision of one user on a request (every slot the user holds, the
// acted flags, the status of all decisions) as a table; the screen as an approver meets it from
// the list (read-only, buttons only, the function keys without effect); a view-only screen; and
// the decisions that write nothing: a user in no slot, a request not read, an entry decided or a
// request changed since the screen opened, tables that cannot be read or written.
#include "approval/overtime_approval.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "tests/overtime_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using namespace overtime_fixture;

constexpr int NUMBER = 5, HOURS = 8;
constexpr int BTN_ESC = 23, BTN_F10 = 24, BTN_APPROVE = 25, BTN_REJECT = 33;
const Ids BUTTONS = {BTN_ESC, BTN_F10, BTN_APPROVE, BTN_REJECT};
const std::string TITLE = cp("残業申請書");

TEST(OvertimeDecision, EverySlotOfTheUserDecidesAndTheStatusFollowsEveryAssignedApprover) {
  struct Case {
    const char* name;
    std::array<std::string, 3> codes;
    std::array<uint8_t, 3> decisions, flags;
    const char* user;
    uint8_t decision;
    std::array<uint8_t, 3> decisions_after, flags_after;
    uint8_t status;
  };
  const std::array<std::string, 3> two = {"2001", "2002", ""};
  const std::array<std::string, 3> three = {"2001", "2002", "2003"};
  const Case cases[] = {
      {"approver 1 of two", two, {0, 0, 0}, {0, 0, 0}, "2001", 1, {1, 0, 0}, {1, 0, 0}, app::SYONINCHU},
      {"approver 2 completes", two, {1, 0, 0}, {1, 0, 0}, "2002", 1, {1, 1, 0}, {1, 1, 0}, app::KANRYOU},
      {"approver 2 before approver 1", two, {0, 0, 0}, {0, 0, 0}, "2002", 1, {0, 1, 0}, {0, 1, 0}, app::SYONINCHU},
      {"the only approver", {"2001", "", ""}, {0, 0, 0}, {0, 0, 0}, "2001", 1, {1, 0, 0}, {1, 0, 0}, app::KANRYOU},
      // Approver 3 alone does not complete a request whose approvers 1 and 2 have not decided.
      {"approver 3 first", three, {0, 0, 0}, {0, 0, 0}, "2003", 1, {0, 0, 1}, {0, 0, 1}, app::SYONINCHU},
      // Approver 1 with approver 2 blank but approver 3 assigned: approver 3 is still asked.
      {"approver 2 blank", {"2001", "", "2003"}, {0, 0, 0}, {0, 0, 0}, "2001", 1, {1, 0, 0}, {1, 0, 0},
       app::SYONINCHU},
      // A rejection is not overridden by a later approval of another approver.
      {"after a rejection", two, {9, 0, 0}, {1, 0, 0}, "2002", 1, {9, 1, 0}, {1, 1, 0}, app::KYAKKA},
      {"a rejection", two, {1, 0, 0}, {1, 0, 0}, "2002", 9, {1, 9, 0}, {1, 1, 0}, app::KYAKKA},
      {"a change of mind", two, {9, 0, 0}, {1, 0, 0}, "2001", 1, {1, 0, 0}, {1, 0, 0}, app::SYONINCHU},
      // A user who holds two slots decides for both, so the request can complete.
      {"slots 1 and 3 approve", {"2001", "2002", "2001"}, {0, 1, 0}, {0, 1, 0}, "2001", 1, {1, 1, 1}, {1, 1, 1},
       app::KANRYOU},
      {"slots 1 and 3 reject", {"2001", "2002", "2001"}, {0, 0, 0}, {0, 0, 0}, "2001", 9, {9, 0, 9}, {1, 0, 1},
       app::KYAKKA},
      // Codes are compared trimmed; a byte left in a slot without approver does not count.
      {"blanks and a stray byte", {"2001    ", "        ", ""}, {0, 9, 0}, {0, 0, 0}, " 2001 ", 1, {1, 9, 0},
       {1, 0, 0}, app::KANRYOU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::ZangyouShinseiTranRecord read = request("00000001", c.decisions);
    read.SYONINCODE = c.codes;
    const std::optional<approval::OvertimeDecision> d = approval::OVERTIME_DECISION(read, c.flags, c.user, c.decision);
    ASSERT_TRUE(d.has_value());
    app::ZangyouShinseiTranRecord want = read;
    want.SYONINSTATUS = c.decisions_after;
    EXPECT_EQ(d->record.encode(), want.encode());  // only the decision bytes change
    EXPECT_EQ(d->flags, c.flags_after);
    EXPECT_EQ(d->status, c.status);
  }
  // No slot, no decision.
  EXPECT_FALSE(approval::OVERTIME_DECISION(request("00000001"), {0, 0, 0}, "3001", 1).has_value());
  EXPECT_FALSE(approval::OVERTIME_DECISION(request("00000001"), {0, 0, 0}, "", 9).has_value());
}

// The screen from 未承認申請書一覧: the request read-only, the hand-over taken, the buttons the
// only controls that take the focus, the function keys without effect; 承認 writes and closes.
TEST(OvertimeApproval, TheScreenFromTheListTakesButtonsOnlyAndApproves) {
  Program run;
  seed_office();
  // A decision byte that is none of 0, 1, 9 in slot 2; one in slot 3 without approver; a reason
  // line with leading blanks, which the label shows trimmed and the rewrite keeps.
  const app::ZangyouShinseiTranRecord stored = [] {
    app::ZangyouShinseiTranRecord r = request("00000001", {0, 7, 1});
    r.ZANGYOURIYUU[1] = cp("　 請求書の確認");
    return r;
  }();
  seed_request(stored, app::MISYONIN);
  run.login("sato", "pw")
      .menu("SyouninMachiIchiran")
      .then([&] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"}); })
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);
        EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");  // taken at once
        const vmrgui::ObjectRecord& d = vmrgui::state().OBJECT_TABLE[0];
        EXPECT_EQ(text(0), TITLE);
        EXPECT_EQ(d.WIDTH, 80);
        EXPECT_EQ(d.MODE, 24);
        EXPECT_EQ(d.FORE, 12);
        EXPECT_EQ(d.BACK, 15);
        Ids want;
        for (int id = 1; id <= 33; ++id)
          if (id != 7) want.push_back(id);
        EXPECT_EQ(controls_in_use(), want);
        EXPECT_EQ(vmrgui::state().CONTROL_MASK[HOURS], "##.##");
        EXPECT_EQ(text(32), cp("申請日"));
        EXPECT_EQ(text(NUMBER), "00000001");
        EXPECT_EQ(text(6), "2026/12/01");
        EXPECT_EQ(text(HOURS), "2.5");
        EXPECT_EQ(text(9), cp("月末の締め処理"));
        EXPECT_EQ(text(10), cp("請求書の確認"));
        EXPECT_EQ(text(11), "");
        EXPECT_EQ(text(12), "2001");
        EXPECT_EQ(text(13), cp("佐藤一郎"));
        EXPECT_EQ(text(15), "2002");
        EXPECT_EQ(text(18), "");
        EXPECT_EQ(text(21), "1001");
        EXPECT_EQ(text(22), cp("山田太郎"));
        // The decision of every slot, one without approver too; another byte shows nothing.
        EXPECT_EQ(text(14), cp("未承認"));
        EXPECT_EQ(text(17), "");
        EXPECT_EQ(text(20), cp("承認済"));
        EXPECT_EQ(released_of(BUTTONS), BUTTONS);
        EXPECT_EQ(vmrgui::state().FOCUS_ID, BTN_ESC);
        EXPECT_TRUE(run.env.menu_bar_usable());
      });
  Ids order;
  for (int i = 0; i < 4; ++i) run.keys("\t").then([&] { order.push_back(vmrgui::state().FOCUS_ID); });
  run.then([&] { EXPECT_EQ(order, (Ids{BTN_F10, BTN_APPROVE, BTN_REJECT, BTN_ESC})); })
      // The function keys have no effect here, ESC neither.
      .fkey(12)
      .fkey(8)
      .fkey(10)
      .keys("\x1b")
      .then([&] {
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);
        EXPECT_TRUE(run.env.boxes.empty());
        EXPECT_EQ(request_bytes(), std::vector<std::string>{stored.encode()});
      })
      .click(BTN_APPROVE)
      .then([&] {
        EXPECT_TRUE(run.env.boxes.empty());  // no question
        EXPECT_EQ(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L02_HWND);
        EXPECT_TRUE(list_numbers().empty());  // refilled: approver 1 has acted
        EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        app::ZangyouShinseiTranRecord r = stored;
        r.SYONINSTATUS = {1, 7, 1};
        EXPECT_EQ(request_bytes(), std::vector<std::string>{r.encode()});
        // The entry keeps its own fields; only the acted flag and the status change.
        EXPECT_EQ(entry_bytes(), std::vector<std::string>{entry(stored, app::SYONINCHU, {1, 0, 0}).encode()});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A view-only screen releases ESC alone: the other buttons do not click, the keys do nothing,
// the close box asks, ESC closes; the view-only flag stays as the list set it.
TEST(OvertimeApproval, AViewOnlyScreenOnlyCloses) {
  Program run;
  seed_office();
  const app::ZangyouShinseiTranRecord stored = request("00000001");
  seed_request(stored, app::MISYONIN);
  hand_over_through_menu("PX40J01", "00000001", 1);
  run.login("sato", "pw")
      .menu(LAUNCH_MENU)
      .then([&] {
        ASSERT_NE(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(released_of(BUTTONS), Ids{BTN_ESC});
        EXPECT_EQ(text(HOURS), "2.5");
      })
      .click(BTN_APPROVE)
      .click(BTN_REJECT)
      .click(BTN_F10)
      .fkey(12)
      .fkey(8)
      .keys("\x1b")
      .answers({plat::ANSWER_NO})
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "ダイアログを終了します。よろしいですか", VARNEL, plat::Buttons::YesNo,
                   plat::Icon::Question);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);
        EXPECT_EQ(released_of(BUTTONS), Ids{BTN_ESC});
      })
      .click(BTN_ESC)
      .then([&] {
        EXPECT_EQ(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 1);
        EXPECT_EQ(run.env.boxes.size(), 1u);
      })
      .answers({plat::ANSWER_YES})
      .menu(LAUNCH_MENU)
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_EQ(run.env.boxes.size(), 2u);
        EXPECT_EQ(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(request_bytes(), std::vector<std::string>{stored.encode()});
        EXPECT_EQ(entry_bytes(), std::vector<std::string>{entry(stored, app::MISYONIN).encode()});
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(OvertimeApproval, ADecisionThatCannotBeMadeWritesNothing) {
  struct Case {
    const char* name;
    const char* login;
    const char* launched;  // opened through a hand-over of this number, else from 未承認申請書一覧
    std::function<void(const std::string& folder)> meanwhile;  // after the screen opened
    int button;
    const char* message;
    bool closes;
    std::vector<std::string> rows_after;  // the list's rows once it is current again
  };
  const auto nothing = [](const std::string&) {};
  const auto completed = [](const std::string&) { restatus("00000001", app::KANRYOU); };
  const auto removed = [](const std::string&) { remove_entry("00000001"); };
  // The applicant changed the hours meanwhile: the register entry is as it was.
  const auto changed = [](const std::string&) {
    app::ZangyouShinseiTranRecord r = request("00000001");
    r.ZANGYOUJIKAN = 5;
    ASSERT_TRUE(app::write_records(app::ZANGYOUSHINSEITRAN, app::WriteOp::Update, {r.encode()}));
  };
  const auto register_gone = [](const std::string& folder) {
    ASSERT_EQ(plat::delete_file(folder + "DataBase/PX40T00.DAT"), 0);
  };
  const auto requests_gone = [](const std::string& folder) {
    ASSERT_EQ(plat::delete_file(folder + "DataBase/PX40T01.DAT"), 0);
  };
  const char* no_slot = "この申請書の承認担当者ではないため、承認も却下もできません。";
  const char* not_read = "申請書を読み込めなかったため、承認も却下もできません。\r画面を閉じて、もう一度開いてください。";
  const char* moved = "この申請書は一覧に表示された後に承認などで状態が変わったため、承認も却下もできません。\r"
                      "何も保存していません。";
  const char* changed_text = "この申請書は画面を開いた後に変更されたため、承認も却下もできません。\r"
                             "何も保存していません。一覧からもう一度開いて内容を確認してください。";
  const char* unreadable = "申請データを読み込めませんでした。何も保存していません。\r"
                           "しばらくしてからもう一度やり直してください。";
  const Case cases[] = {
      {"approved by a user in no slot", "tanaka", "00000001", nothing, BTN_APPROVE, no_slot, false, {}},
      {"rejected by a user in no slot", "tanaka", "00000001", nothing, BTN_REJECT, no_slot, false, {}},
      {"a request not read at opening", "sato", "00000009", nothing, BTN_APPROVE, not_read, false, {}},
      {"approved after the request completed", "sato", nullptr, completed, BTN_APPROVE, moved, true, {}},
      {"rejected after the entry was removed", "sato", nullptr, removed, BTN_REJECT, moved, true, {}},
      {"approved after the request was changed", "sato", nullptr, changed, BTN_APPROVE, changed_text, true,
       {"00000001"}},
      {"a register that cannot be read", "sato", nullptr, register_gone, BTN_REJECT, unreadable, false, {}},
      {"requests that cannot be read", "sato", nullptr, requests_gone, BTN_APPROVE, unreadable, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    seed_request(request("00000001"), app::MISYONIN);
    if (c.launched != nullptr) hand_over_through_menu("PX40J01", c.launched, 0);
    run.login(c.login, "pw");
    if (c.launched != nullptr) run.menu(LAUNCH_MENU);
    else run.menu("SyouninMachiIchiran").fkey(12);
    std::vector<std::string> requests_now, entries_now;
    run.then([&] {
         ASSERT_NE(app::state().PX40J01_HWND, 0);
         EXPECT_EQ(text(NUMBER), c.launched != nullptr ? c.launched : "00000001");
         c.meanwhile(run.folder);
         // What the screen must leave as it is (a table that cannot be read is not looked at).
         if (plat::file_exists(run.folder + "DataBase/PX40T01.DAT")) requests_now = request_bytes();
         if (plat::file_exists(run.folder + "DataBase/PX40T00.DAT")) entries_now = entry_bytes();
       })
        .answers({plat::ANSWER_OK})
        .click(c.button)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, c.message, TITLE, plat::Buttons::Ok, plat::Icon::Stop);
          if (!requests_now.empty()) {
            EXPECT_EQ(request_bytes(), requests_now);
          }
          if (!entries_now.empty()) {
            EXPECT_EQ(entry_bytes(), entries_now);
          }
          if (!c.closes) {
            EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);
            EXPECT_EQ(released_of(BUTTONS), BUTTONS);
            return;
          }
          // Given up: the screen closed, and the list shows the register as it is now.
          EXPECT_EQ(app::state().PX40J01_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40L02_HWND);
          EXPECT_EQ(list_numbers(), c.rows_after);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// From now on, the open of the overtime table that is to apply the batch `batch` (its waiting
// transaction file) finds a request under a number that is not stored in its place, so that the
// apply fails as the update of a request removed meanwhile would. With `after` given, only once
// a batch `after` was applied before it.
void fail_request_apply(const std::string& batch, const std::string& after) {
  auto seen = std::make_shared<bool>(after.empty());
  vmrdb::testing::set_open_hook([=] {
    if (vmrdb::testing::table().data_file.find("PX40T01.DAT") == std::string::npos) return;
    const std::string path = plat::temp_folder() + "PX40T01.TRN";
    std::string waiting;
    if (!plat::read_whole_file(path, waiting)) return;
    if (!*seen) {
      *seen = waiting == after;
      return;
    }
    if (waiting != batch) return;
    vmrdb::testing::set_open_hook(nullptr);
    ASSERT_EQ(plat::write_whole_file(path, request("99999999").encode()), 0);
  });
}

TEST(OvertimeApproval, AFailedWriteLeavesTheRequestAsItWasRead) {
  const std::string read = request("00000001").encode();
  app::ZangyouShinseiTranRecord approved = request("00000001");
  approved.SYONINSTATUS = {1, 0, 0};
  const std::string decided = approved.encode();
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> arm;
    const char* message;
    bool request_as_read;  // else the request holds the decision
  };
  const Case cases[] = {
      // The rewrite fails: the register is not touched.
      {"the request rewrite fails", [&](const std::string&) { fail_request_apply(decided, ""); },
       "申請書に書き込めませんでした。何も保存していません。\rしばらくしてからもう一度やり直してください。", true},
      // The rewrite done, the register write fails on the disk: the request is put back.
      {"the register write fails",
       [](const std::string&) { scenario::fail_register_write_after(app::ZANGYOUSHINSEITRAN); },
       "申請データに書き込めなかったため、申請書への書き込みを取り消しました。\r"
       "しばらくしてからもう一度やり直してください。",
       true},
      // The rewrite done, the register write fails and so does putting the request back: the
      // next piece of work on the request, or the next start, puts it back.
      {"the request cannot be put back",
       [&](const std::string& folder) {
         scenario::break_register_at_write(folder, app::ZANGYOUSHINSEITRAN);
         fail_request_apply(read, decided);
       },
       "申請書に書き込めず、途中まで書き込んだ内容もまだ元に戻せていません。何も保存していません。\r"
       "次にこの申請書を処理するときか、次にVarnelを起動したときに元に戻します。",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    const app::ZangyouShinseiTranRecord stored = request("00000001");
    seed_request(stored, app::MISYONIN);
    const std::vector<std::string> entries_before = entry_bytes();
    run.login("sato", "pw")
        .menu("SyouninMachiIchiran")
        .fkey(12)
        .then([&] { c.arm(run.folder); })
        .answers({plat::ANSWER_OK, plat::ANSWER_OK})
        .click(BTN_APPROVE)
        .then([&] {
          vmrdb::testing::set_write_hook(nullptr);
          vmrdb::testing::set_open_hook(nullptr);
          plat::set_fault_seam(nullptr);
          // Ours last; a write the disk refused is told by the database's box before it.
          ASSERT_FALSE(run.env.boxes.empty());
          expect_box(run, run.env.boxes.size() - 1, c.message, TITLE, plat::Buttons::Ok, plat::Icon::Stop);
          app::ZangyouShinseiTranRecord want = stored;
          if (!c.request_as_read) want.SYONINSTATUS = {1, 0, 0};
          EXPECT_EQ(request_bytes(), std::vector<std::string>{want.encode()});
          if (plat::file_exists(run.folder + "DataBase/PX40T00.DAT")) {
            EXPECT_EQ(entry_bytes(), entries_before);
          }
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40J01_HWND);  // the screen stays
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
        })
        .click(BTN_ESC)
        .end();
    EXPECT_EQ(run.start(), 0);
    vmrdb::testing::set_write_hook(nullptr);
    vmrdb::testing::set_open_hook(nullptr);
    plat::set_fault_seam(nullptr);
  }
}

}  // namespace
