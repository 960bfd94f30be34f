// A goods-purchase request on its whole road, with real logins at successive starts of the
// program on one database: the applicant enters it; approver 1 and approver 2 approve it;
// accounting confirms it (the advance is paid), settles the advance and finds it completed; it is
// exported; the applicant then enters its settlement, which prints its sheet, and accounting
// confirms that too. A second road: approver 2 rejects the request, the applicant changes it,
// and both approvers approve it again.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "printing/sheet.h"
#include "tests/overtime_fixture.h"

namespace {

using namespace overtime_fixture;
using Flags = std::array<uint8_t, 3>;

// --- control ids
constexpr int ENTRY_CONFIRM = 6, ENTRY_PURPOSE = 12, ENTRY_TANKA1 = 16;
// the approval and confirmation screens
constexpr int VIEW_NUMBER = 4, DECISION1 = 26, DECISION2 = 29, ADVANCE_BOX = 55;
constexpr int VIEW_F12 = 38;
// the settlement screen
constexpr int ADVANCE = 25, SETTLED = 27, BALANCE = 29, SETTLE_F10 = 34, SETTLE_F12 = 35;
// the export dialog
constexpr int EXPORT_CHOOSER = 3, EXPORT_COMPLETED = 9, EXPORT_RUN = 18;

const char* const BUPPIN = "物品購入申請書";
const char* const BUPPIN_SEISAN = "物品購入精算書";
const char* const REGISTER_ASK = "登録します。よろしいですか";

// The office of the overtime scenarios, with the accountant 4001 and the settlement forms on.
void seed_road_office(Program& run) {
  seed_office();
  app::SyainMasterRecord accountant = scenario::employee("4001", "経理", "花子", "03", "keiri", "pw");
  accountant.KEIRIKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {accountant.encode()});
  run.settings(cp("[APPLICATION]\r\n精算書機能=1\r\n"));
}

// --- records

// The request as the applicant types it below (today's date, two lines, total 29000), with the
// approvers of department 01.
app::KinShinseiTranRecord typed_request() {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = "00000001";
  k.DENPYOTYPE = "1";
  k.SYAINNUMBER = "1001";
  k.SYAINNAME = cp("山田太郎");
  k.SHINSEIDATE = "2026/12/14";
  k.MOKUTEKI = {cp("会議用の備品"), ""};
  k.TEKIYOU = {cp("机"), cp("椅子"), "", "", ""};
  k.TANKA = {12000, 5000, 0, 0, 0};
  k.SURYOU = {2, 1, 0, 0, 0};
  k.KINGAKU = {24000, 5000, 0, 0, 0};
  k.GOUKEIKINGAKU = 29000;
  k.KARIBARAIFLAG = 1;
  k.SYONINCODE = {"2001", "2002", ""};
  k.SYONINNAME = {cp("佐藤一郎"), cp("鈴木次郎"), ""};
  return k;
}

// The register entry of a money form as the screens leave it.
app::ShinseiTranRecord money_entry(const app::KinShinseiTranRecord& k, const char* id, const char* title_utf8,
                                   uint8_t status, Flags acted) {
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = k.SHINSEINUMBER;
  e.SYAINNUMBER = k.SYAINNUMBER;
  e.SYAINNAME = k.SYAINNAME;
  e.SHINSEIID = id;
  e.SHINSEINAIYOU = cp(title_utf8);
  e.SHINSEISTATUS = status;
  e.SYONINCODE = k.SYONINCODE;
  e.SYONINFLAG = acted;
  return e;
}

// The stored request and its entry are the typed request with these decisions, and its entry
// with this status and these acted flags.
void expect_request(const app::KinShinseiTranRecord& typed, Flags decisions, uint8_t status, Flags acted) {
  app::KinShinseiTranRecord want = typed;
  want.SYONINSTATUS = decisions;
  const std::optional<app::KinShinseiTranRecord> k = form_of(typed.SHINSEINUMBER);
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(k->encode(), want.encode());
  const std::optional<app::ShinseiTranRecord> e = entry_of(typed.SHINSEINUMBER);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->encode(), money_entry(typed, "PX40T02", BUPPIN, status, acted).encode());
}

// The status word of row i of a list without the applicant column.
std::string own_row_status(int16_t i) { return plat::trim(VMR_GETTEXT(7, i).substr(49)); }

// Opens the list of `menu` (its screen id `list`), checks its rows and closes it with ESC.
void expect_rows(Program& run, const char* menu, const char* list, std::vector<std::string> rows) {
  run.menu(menu)
      .then([list, rows] {
        ASSERT_EQ(VMR_GETHWND(), app::hwnd_of(list)) << list;
        EXPECT_EQ(list_numbers(), rows) << list;
      })
      .keys("\x1b");
}

// The applicant enters the request of typed_request() from the menu 物品購入申請.
void enter_request(Program& run) {
  run.login("yamada", "pw")
      .menu("BuppinKounyu")
      .click(ENTRY_CONFIRM)
      .click(ENTRY_PURPOSE)
      .type("会議用の備品\t\t机\t12000\t2\t椅子\t5000\t1\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&run] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, REGISTER_ASK, VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
        expect_request(typed_request(), {0, 0, 0}, app::MISYONIN, {0, 0, 0});
      })
      .end();
}

enum class Open { F12, DOUBLE_CLICK };

// An approver opens the first row of 未承認申請一覧, the stored request `k` (with F12, or with a
// double click on the row, which is the selected one: its first press opens the screen already),
// and decides with `key` (F12 approve, F8 reject); the approval screen, over the list whichever
// way it was opened, first shows the decisions `shown` (slots 1, 2).
void decide_first_row(Program& run, const char* login, const app::KinShinseiTranRecord& k, int key,
                      std::array<const char*, 2> shown, Open open = Open::F12) {
  run.login(login, "pw")
      .menu("SyouninMachiIchiran")
      .then([] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"}); });
  if (open == Open::F12) {
    run.fkey(12);
  } else {
    // Near the row's left end, which the approval screen, centred on the main window, leaves
    // uncovered: a press there would raise the list over it.
    run.then([&run] {
      const vmrgui::ObjectRecord& list = vmrgui::state().OBJECT_TABLE[7];
      const vmrgui::State& st = vmrgui::state();
      run.env.double_click(list.X1 + 2 * st.CELL_WIDTH, list.Y1 + st.CELL_HEIGHT / 2);
    });
  }
  run.then([shown, total = std::to_string(k.GOUKEIKINGAKU)] {
        ASSERT_NE(app::state().PX40J02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40J02_HWND);
        EXPECT_EQ(text(0), cp(BUPPIN));
        EXPECT_EQ(text(VIEW_NUMBER), "00000001");
        EXPECT_EQ(text(6), cp("会議用の備品"));
        EXPECT_EQ(text(44), total);
        EXPECT_EQ(check(ADVANCE_BOX), 1);  // 仮払い申請
        EXPECT_EQ(text(DECISION1), cp(shown[0]));
        EXPECT_EQ(text(DECISION2), cp(shown[1]));
      })
      .then([&run] { run.screenshot("road_approval"); })
      .fkey(key)
      .then([&run] {
        EXPECT_TRUE(run.env.boxes.empty());  // a decision asks and tells nothing
        EXPECT_EQ(app::state().PX40J02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L02_HWND);
        EXPECT_TRUE(list_numbers().empty());  // decided: no longer awaiting this approver
      });
}

// ---------------------------------------------------------------------------------------------

TEST(MoneyRoad, ARequestIsApprovedPaidSettledExportedAndItsSettlementConfirmed) {
  std::string office;
  const app::KinShinseiTranRecord typed = typed_request();

  // --- the applicant enters the request: 未承認
  {
    Program run;
    office = run.folder;
    seed_road_office(run);
    enter_request(run);
    EXPECT_EQ(run.start(), 0);
  }

  // --- approver 1 approves: 承認中; approver 2 still has it
  {
    Program run;
    run.continue_in(office);
    decide_first_row(run, "sato", typed_request(), 12, {"未承認", "未承認"});
    run.then([] { expect_request(typed_request(), {1, 0, 0}, app::SYONINCHU, {1, 0, 0}); }).end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- approver 2 approves: 承認済, in approver 2's list of approved forms
  {
    Program run;
    run.continue_in(office);
    decide_first_row(run, "suzuki", typed_request(), 12, {"承認済", "未承認"});
    run.then([] { expect_request(typed_request(), {1, 1, 0}, app::SYONINZUMI, {1, 1, 0}); }).keys("\x1b");
    expect_rows(run, "SyouninIchiran", "PX40L03", {"00000001"});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- accounting confirms (仮払中), settles the advance (完了), views it, exports it
  {
    Program run;
    run.continue_in(office);
    const std::string csv_path = run.folder + "road.CSV";
    run.env.answer_file_dialogs({run.folder + "road"});
    run.login("keiri", "pw")
        .menu("KeiriSyoninIchiran")
        .then([] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"}); })
        .fkey(12)
        .then([] {
          ASSERT_NE(app::state().PX40K02_HWND, 0);
          EXPECT_EQ(text(0), cp(BUPPIN));
          EXPECT_EQ(text(VIEW_NUMBER), "00000001");
          EXPECT_EQ(text(DECISION1), cp("承認済"));
          EXPECT_EQ(text(DECISION2), cp("承認済"));
          EXPECT_EQ(text(VIEW_F12), cp("F12:確定"));
        })
        .fkey(12)
        .then([&] {
          EXPECT_TRUE(run.env.boxes.empty());
          EXPECT_EQ(app::state().PX40K02_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40L11_HWND);
          EXPECT_TRUE(list_numbers().empty());
          // Paid under its request id and title; the form is not written.
          expect_request(typed, {1, 1, 0}, app::KARIBARAICHU, {1, 1, 0});
        })
        .keys("\x1b")
        .menu("Miseisan")
        .then([] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"}); })
        .fkey(12)
        .then([] {
          ASSERT_NE(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40E02_HWND);
          EXPECT_EQ(text(ADVANCE), "-29000");
          EXPECT_EQ(text(41), "29000");
          EXPECT_EQ(text(SETTLED), "0");
          EXPECT_EQ(vmrgui::state().FOCUS_ID, SETTLED);
        })
        .type("25000")
        .then([&run] { run.screenshot("road_settlement_typed"); })
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, REGISTER_ASK, VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          EXPECT_EQ(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40L12_HWND);
          EXPECT_TRUE(list_numbers().empty());
          app::KinShinseiTranRecord want = typed;
          want.SYONINSTATUS = {1, 1, 0};
          want.KARIBARAIKINGAKU = -29000;
          want.SEISANKINGAKU = 25000;
          want.SEISANZANDAKA = -4000;
          EXPECT_EQ(form_of("00000001").value().encode(), want.encode());
          EXPECT_EQ(entry_of("00000001").value().encode(),
                    money_entry(typed, "PX40T02", BUPPIN, app::KANRYOU, {1, 1, 0}).encode());
        })
        .keys("\x1b")
        // Completed: it opens view-only, where only ESC and the close box act.
        .menu("Seisanzumi")
        .then([&] {
          EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"});
          run.env.boxes.clear();
        })
        .fkey(12)
        .then([] {
          ASSERT_NE(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 1);
          EXPECT_EQ(text(ADVANCE), "-29000");
          EXPECT_EQ(text(SETTLED), "25000");
          EXPECT_EQ(text(BALANCE), "-4000");
        })
        .fkey(12)
        .fkey(10)
        .click(SETTLE_F12)
        .click(SETTLE_F10)
        .answers({plat::ANSWER_NO})
        .click(vmrgui::CLOSE_BOX_ID)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);  // the close question only
          expect_box(run, 0, "ダイアログを終了します。よろしいですか", VARNEL, plat::Buttons::YesNo,
                     plat::Icon::Question);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40E02_HWND);
          EXPECT_EQ(entry_of("00000001").value().SHINSEISTATUS, app::KANRYOU);
          EXPECT_EQ(form_of("00000001").value().SEISANKINGAKU, 25000);
        })
        .keys("\x1b")
        .then([&] {
          EXPECT_EQ(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
          EXPECT_EQ(VMR_GETHWND(), app::state().PX40L13_HWND);
          run.env.boxes.clear();
        })
        .keys("\x1b")
        // The export of the completed forms of today: the request with its advance lines.
        .menu("ExportShin")
        .click(EXPORT_CHOOSER)
        .click(EXPORT_COMPLETED)
        .click(EXPORT_RUN)
        .then([&] {
          // A text field as stored (padded to its width), or a word the export writes as it is.
          const auto q = [](const char* utf8, size_t width) { return "\"" + plat::pad_bytes(cp(utf8), width) + "\","; };
          const auto word = [](const char* utf8) { return "\"" + cp(utf8) + "\","; };
          const std::string want =
              cp("\"申請番号\",\"社員番号\",\"社員名\",\"申請日\",\"伝票種別\",\"備考１\",\"備考２\","
                 "\"適用\",\"単価\",\"数量\",\"合計\",\r\n") +
              q("00000001", 8) + q("1001", 8) + q("山田太郎", 20) + q("2026/12/14", 10) + word(BUPPIN) +
              q("会議用の備品", 60) + q("", 60) + q("机", 40) + "12000,2,24000,\r\n" +
              ",,,,,,," + q("椅子", 40) + "5000,1,5000,\r\n" +
              ",,,,,,," + word("仮払い額") + "0,0,-29000,\r\n" +
              ",,,,,,," + word("仮払い精算額") + "0,0,25000,\r\n";
          std::string csv;
          EXPECT_TRUE(plat::read_whole_file(csv_path, csv));
          EXPECT_EQ(csv, want);
          ASSERT_EQ(run.env.documents_opened.size(), 1u);
          EXPECT_EQ(run.env.documents_opened[0], (std::pair<std::string, bool>{csv_path, true}));
          EXPECT_TRUE(run.env.boxes.empty());  // nothing told
        })
        .answers({plat::ANSWER_YES})
        .click(vmrgui::CLOSE_BOX_ID)
        .end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- the applicant enters the settlement: 精算待, its sheet printed
  const app::KinShinseiTranRecord settlement = [] {
    app::KinShinseiTranRecord k = typed_request();
    k.SHINSEINUMBER = "00000002";
    k.MOKUTEKI = {cp("備品の精算"), ""};
    k.TEKIYOU = {cp("机"), "", "", "", ""};
    k.TANKA = {11500, 0, 0, 0, 0};
    k.SURYOU = {2, 0, 0, 0, 0};
    k.KINGAKU = {23000, 0, 0, 0, 0};
    k.GOUKEIKINGAKU = 23000;
    k.KARIBARAIFLAG = 0;
    return k;
  }();
  {
    Program run;
    run.continue_in(office);
    std::vector<std::vector<std::string>> printed;
    std::string sheet;
    run.fake_vmrpr([&](const std::vector<std::string>& args) {
      printed.push_back(args);
      EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, sheet));
      return 0;
    });
    run.login("yamada", "pw");
    // The completed request has left the applicant's list.
    expect_rows(run, "ShinseiList", "PX40L01", {});
    run.menu("BuppinSeisan")
        .click(ENTRY_CONFIRM)
        .click(ENTRY_PURPOSE)
        .type("備品の精算\t\t机\t11500\t2\t")
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, REGISTER_ASK, VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          EXPECT_EQ(form_of("00000002").value().encode(), settlement.encode());
          EXPECT_EQ(entry_of("00000002").value().encode(),
                    money_entry(settlement, "PX40T22", BUPPIN_SEISAN, app::SEISANMACHI, {0, 0, 0}).encode());
          ASSERT_EQ(printed.size(), 1u);
          EXPECT_EQ(printed[0], (std::vector<std::string>{"PREVIEW", printing::SHEET_FILE}));
          EXPECT_EQ(run.env.started.back().at(0), run.program_folder() + "VMRPR");
          EXPECT_NE(sheet.find(cp(BUPPIN_SEISAN)), std::string::npos);
          EXPECT_NE(sheet.find("00000002"), std::string::npos);
        })
        .keys("\x1b");
    expect_rows(run, "SeisanIchiran", "PX40L21", {"00000002"});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- accounting confirms the settlement: 完了 under its own id and title
  {
    Program run;
    run.continue_in(office);
    run.login("keiri", "pw")
        .menu("KeiriSyoninIchiran")
        .then([] { EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"}); })
        .fkey(12)
        .then([] {
          ASSERT_NE(app::state().PX40K02_HWND, 0);
          EXPECT_EQ(text(VIEW_NUMBER), "00000002");
          EXPECT_EQ(check(ADVANCE_BOX), 0);
        })
        .click(VIEW_F12)
        .then([&] {
          EXPECT_TRUE(run.env.boxes.empty());
          EXPECT_EQ(app::state().PX40K02_HWND, 0);
          EXPECT_TRUE(list_numbers().empty());
          EXPECT_EQ(entry_of("00000002").value().encode(),
                    money_entry(settlement, "PX40T22", BUPPIN_SEISAN, app::KANRYOU, {0, 0, 0}).encode());
          EXPECT_EQ(form_of("00000002").value().encode(), settlement.encode());
        })
        .keys("\x1b");
    expect_rows(run, "Seisanzumi", "PX40L13", {"00000002", "00000001"});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(MoneyRoad, ARejectedRequestIsChangedAndApprovedAgain) {
  std::string office;
  {
    Program run;
    office = run.folder;
    seed_road_office(run);
    enter_request(run);
    EXPECT_EQ(run.start(), 0);
  }
  {
    Program run;
    run.continue_in(office);
    decide_first_row(run, "sato", typed_request(), 12, {"未承認", "未承認"});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- approver 2 rejects: 却下 although approver 1 approved
  {
    Program run;
    run.continue_in(office);
    decide_first_row(run, "suzuki", typed_request(), 8, {"承認済", "未承認"}, Open::DOUBLE_CLICK);
    run.then([] { expect_request(typed_request(), {1, 9, 0}, app::KYAKKA, {1, 1, 0}); }).keys("\x1b");
    expect_rows(run, "KyakkaIchiran", "PX40L04", {"00000001"});
    // Rejected forms never reach accounting.
    expect_rows(run, "KeiriSyoninIchiran", "PX40L11", {});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- the applicant changes it: 未承認 again, decisions and acted flags back to 0
  app::KinShinseiTranRecord changed = typed_request();
  changed.TANKA[0] = 11000;
  changed.KINGAKU[0] = 22000;
  changed.GOUKEIKINGAKU = 27000;
  {
    Program run;
    run.continue_in(office);
    run.login("yamada", "pw")
        .menu("ShinseiList")
        .then([] {
          EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000001"});
          EXPECT_EQ(own_row_status(0), cp("却下"));
        })
        .fkey(12)
        .then([] {
          ASSERT_NE(app::state().PX40T02_HWND, 0);
          EXPECT_EQ(check(8), 1);  // 更新
          EXPECT_EQ(text(32), cp("承認済"));
          EXPECT_EQ(text(35), cp("却下"));
        })
        .click(ENTRY_TANKA1)
        .type("11000\t")
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, "更新します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
          EXPECT_EQ(app::state().PX40T02_HWND, 0);
          EXPECT_EQ(own_row_status(0), cp("未承認"));
          expect_request(changed, {0, 0, 0}, app::MISYONIN, {0, 0, 0});
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }

  // --- approved again by both, approver 2 first this time
  struct Turn {
    const char* login;
    std::array<const char*, 2> shown;
    Flags decisions;
    uint8_t status;
  };
  const Turn turns[] = {
      {"suzuki", {"未承認", "未承認"}, {0, 1, 0}, app::SYONINCHU},
      {"sato", {"未承認", "承認済"}, {1, 1, 0}, app::SYONINZUMI},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.login);
    Program run;
    run.continue_in(office);
    decide_first_row(run, t.login, changed, 12, t.shown);
    run.then([&] { expect_request(changed, t.decisions, t.status, t.decisions); }).keys("\x1b");
    expect_rows(run, "KyakkaIchiran", "PX40L04", {});
    run.end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
