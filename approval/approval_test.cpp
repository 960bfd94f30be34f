// The approval, confirmation and settlement screens as their users meet them: the fifteen
// instances as a table; decisions through the approval screen, where the status follows every
// assigned approver and an approver in two slots decides for both; confirmations of a request
// and a settlement; settlements with their amounts; view-only screens; and the bad paths: a user
// in no slot, a form or entry missing, a status or form that moved on since the list was filled,
// writes that fail, declined questions.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "vmrdb/qdb.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;
using scenario::entry_of;
using scenario::expect_box;
using scenario::form_of;
using scenario::remove_entry;
using scenario::restatus;
using Decisions = std::array<uint8_t, 3>;
using Codes = std::array<const char*, 3>;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }
std::string text(int id) { return VMR_GETWINDOWTEXT(static_cast<int16_t>(id)); }
int16_t focus() { return vmrgui::state().FOCUS_ID; }

const std::string VARNEL = "Varnel";
const char* const BUPPIN = "物品購入申請書";

// --- the office: department 01 whose approvers are 2001 and 2002; the applicant 1001, the
// approvers 2001, 2002 and 2003 (2003 in no department's slots), the accountant 3001.
void seed_office(Program& run) {
  app::BusyoMasterRecord b;
  b.BUSYOCODE = "01";
  b.BUSYONAME = cp("総務部");
  scenario::seed(app::BUSYOMASTER, {b.encode()});
  std::vector<std::string> staff = {scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw").encode()};
  const char* approvers[][3] = {{"2001", "佐藤", "sato"}, {"2002", "鈴木", "suzuki"}, {"2003", "高橋", "takahashi"}};
  for (const auto& a : approvers) {
    app::SyainMasterRecord e = scenario::employee(a[0], a[1], "一郎", "01", a[2], "pw");
    e.SYONINKENGEN = 1;
    staff.push_back(e.encode());
  }
  app::SyainMasterRecord accountant = scenario::employee("3001", "経理", "花子", "03", "keiri", "pw");
  accountant.KEIRIKENGEN = 1;
  staff.push_back(accountant.encode());
  scenario::seed(app::SYAINMASTER, staff);
  scenario::seed(app::SYONINTANTOUMASTER,
                 {scenario::approvers("01", {{"2001", "佐藤一郎"}, {"2002", "鈴木一郎"}}).encode()});
  run.settings(cp("[APPLICATION]\r\n精算書機能=1\r\n"));
}

std::string approver_name(const char* code) {
  const std::string c = code;
  if (c == "2001") return cp("佐藤一郎");
  if (c == "2002") return cp("鈴木一郎");
  if (c == "2003") return cp("高橋一郎");
  return "";
}

// A stored form as the entry screens write it, with two lines, and texts that begin with blanks
// (a full-width one before the purpose, a half-width one before line 1), which every rewrite
// must keep.
app::KinShinseiTranRecord form(const std::string& number, const char* kind = "1", uint8_t flag = 1,
                               Codes codes = {"2001", "2002", ""}, Decisions decisions = {0, 0, 0}) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = number;
  k.DENPYOTYPE = kind;
  k.SYAINNUMBER = "1001";
  k.SYAINNAME = cp("山田太郎");
  k.SHINSEIDATE = "2026/12/01";
  k.MOKUTEKI = {cp("　会議用の備品"), cp("第２会議室")};
  k.TEKIYOU = {cp(" 机"), cp("椅子"), "", "", ""};
  k.TANKA = {5000, 2345, 0, 0, 0};
  k.SURYOU = {2, 1, 0, 0, 0};
  k.KINGAKU = {10000, 2345, 0, 0, 0};
  k.GOUKEIKINGAKU = 12345;
  k.KARIBARAIFLAG = flag;
  for (size_t i = 0; i < 3; ++i) {
    k.SYONINCODE[i] = codes[i];
    k.SYONINNAME[i] = approver_name(codes[i]);
  }
  k.SYONINSTATUS = decisions;
  return k;
}

// The register entry of a form as the screens leave it: its approver codes, these acted flags.
app::ShinseiTranRecord entry(const app::KinShinseiTranRecord& k, const char* id, const char* title_utf8,
                             uint8_t status, Decisions acted = {0, 0, 0}) {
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

void seed_pair(const app::KinShinseiTranRecord& k, const app::ShinseiTranRecord& e) {
  scenario::seed(app::KINSHINSEITRAN, {k.encode()});
  scenario::seed(app::SHINSEITRAN, {e.encode()});
}

// Everything the two tables hold.
std::vector<std::string> both_tables() {
  std::vector<std::string> all = scenario::all_records(app::KINSHINSEITRAN);
  for (std::string& r : scenario::all_records(app::SHINSEITRAN)) all.push_back(std::move(r));
  return all;
}

// Opens a screen as a list does (the row's number and its view-only decision handed over), then
// presses on the screen's label 39, which takes no input: a main window with nothing to edit
// waits for a press, and lets the screen's load event through after it.
void open_as_list(Program& run, const std::string& id, const std::string& number, int16_t view_only) {
  run.then([id, number, view_only] {
       app::state().SELECTED_REQUEST_NUMBER = number;
       app::state().VIEW_ONLY_FLAG = view_only;
       ASSERT_TRUE(app::open_screen(id));
     })
      .click(39);
}

// The request numbers of the current list's rows.
std::vector<std::string> list_numbers() {
  std::vector<std::string> out;
  for (int16_t i = 0;; ++i) {
    const std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return out;
    out.push_back(r.substr(0, 8));
  }
}

// The buttons among `ids` that take input, in id order.
std::vector<int> released(std::vector<int> ids) {
  std::vector<int> out;
  for (int id : ids)
    if (VMR_GETPROTECT(static_cast<int16_t>(id)) == 0) out.push_back(id);
  return out;
}

// --- faults of the database, injected at a chosen moment

std::string index_path(const std::string& folder, const app::TableDef& t) {
  return folder + "DataBase/" + t.base + ".IDX";
}

// A fault to come: when table `at` is opened for the n-th time from now, the index file of
// `broken` is taken away, so the next open of `broken` fails as a table that cannot be opened (an
// open under way keeps the file it has). A read of a table read before opens it once (the
// selection: the bounds and the selection's file need no open of their own), a write twice (its
// file, the write).
struct Breakage {
  const app::TableDef* at;
  int nth;
  const app::TableDef* broken;
};

void break_at_opens(const std::string& folder, std::vector<Breakage> breakages) {
  auto opens = std::make_shared<std::map<std::string, int>>();
  vmrdb::testing::set_open_hook([opens, breakages, folder] {
    const std::string path = vmrdb::testing::table().data_file;
    for (const app::TableDef* t : {&app::SHINSEITRAN, &app::KINSHINSEITRAN})
      if (path.find(std::string(t->base) + ".DAT") != std::string::npos) ++(*opens)[t->base];
    for (const Breakage& b : breakages) {
      if (path.find(std::string(b.at->base) + ".DAT") == std::string::npos || (*opens)[b.at->base] != b.nth) continue;
      const std::string idx = index_path(folder, *b.broken);
      EXPECT_EQ(plat::copy_file(idx, idx + ".aside"), 0);
      EXPECT_EQ(plat::delete_file(idx), 0);
    }
  });
}

// Takes the index of table t away at once.
void break_now(const std::string& folder, const app::TableDef& t) {
  const std::string idx = index_path(folder, t);
  ASSERT_EQ(plat::copy_file(idx, idx + ".aside"), 0);
  ASSERT_EQ(plat::delete_file(idx), 0);
}

// Puts back every index taken away.
void repair(const std::string& folder) {
  vmrdb::testing::set_open_hook(nullptr);
  for (const app::TableDef* t : {&app::SHINSEITRAN, &app::KINSHINSEITRAN}) {
    const std::string idx = index_path(folder, *t);
    if (!plat::file_exists(idx + ".aside")) continue;
    EXPECT_EQ(plat::copy_file(idx + ".aside", idx), 0);
    EXPECT_EQ(plat::delete_file(idx + ".aside"), 0);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(MoneyScreenTables, TheFifteenInstances) {
  struct Instance {
    const char* id;
    const char* number;  // the form of its kind
    const char* title;
    const char* purpose;
    int accent;
    const char* f12;
    bool reject_button;
  };
  const Instance instances[] = {
      {"PX40J02", "00000001", "物品購入申請書", "申請目的", 12, "F12:承認", true},
      {"PX40J03", "00000002", "出張旅費申請書", "出張目的", 12, "F12:承認", true},
      {"PX40J04", "00000003", "交通費申請書", "申請目的", 12, "F12:承認", true},
      {"PX40J05", "00000004", "消耗品購入申請書", "申請目的", 12, "F12:承認", true},
      {"PX40J06", "00000005", "仮払い申請書", "申請目的", 12, "F12:承認", true},
      {"PX40K02", "00000001", "物品購入申請書", "申請目的", 11, "F12:確定", false},
      {"PX40K03", "00000002", "出張旅費申請書", "申請目的", 11, "F12:確定", false},
      {"PX40K04", "00000003", "交通費申請書", "申請目的", 11, "F12:確定", false},
      {"PX40K05", "00000004", "消耗品購入申請書", "申請目的", 11, "F12:確定", false},
      {"PX40K06", "00000005", "仮払い申請書", "申請目的", 11, "F12:確定", false},
      {"PX40E02", "00000001", "物品購入申請書", "申請目的", 11, "F12:登録", false},
      {"PX40E03", "00000002", "出張旅費申請書", "出張目的", 11, "F12:登録", false},
      {"PX40E04", "00000003", "交通費申請書", "申請目的", 11, "F12:登録", false},
      {"PX40E05", "00000004", "消耗品購入申請書", "申請目的", 11, "F12:登録", false},
      {"PX40E06", "00000005", "仮払い申請書", "申請目的", 11, "F12:登録", false},
  };
  Program run;
  run.without_login();
  seed_office(run);
  const char* kinds[] = {"1", "3", "4", "5", "6"};
  for (int i = 0; i < 5; ++i) {
    // Each kind's form, and under the same number a form of another kind that must not show.
    const std::string number = "0000000" + std::to_string(i + 1);
    app::KinShinseiTranRecord k = form(number, kinds[i], 1, {"2001", "2002", ""}, {1, 0, 0});
    k.GOUKEIKINGAKU = 1000 * (i + 1);
    seed_pair(k, entry(k, "PX40T02", BUPPIN, app::SYONINCHU, {1, 0, 0}));
    scenario::seed(app::KINSHINSEITRAN, {form(number, "2").encode()});
  }
  std::vector<std::string> before;
  run.then([&] { before = both_tables(); });
  for (const Instance& in : instances) {
    open_as_list(run, in.id, in.number, 0);
    run.then([&] {
          SCOPED_TRACE(in.id);
          const bool settlement = in.id[4] == 'E';
          ASSERT_NE(app::hwnd_of(in.id), 0);
          EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(in.id));
          EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, "");  // taken at the load event
          EXPECT_EQ(text(0), cp(in.title));
          const auto& objects = vmrgui::state().OBJECT_TABLE;
          EXPECT_EQ(objects[0].FORE, in.accent);
          EXPECT_EQ(objects[0].BACK, 15);
          EXPECT_EQ(text(4), in.number);
          EXPECT_EQ(text(5), "2026/12/01");
          EXPECT_EQ(text(6), cp("会議用の備品"));  // shown trimmed
          EXPECT_EQ(text(9), cp("机"));
          EXPECT_EQ(text(10), "5000");
          EXPECT_EQ(text(11), "2");
          const std::string total = std::to_string(1000 * (in.number[7] - '0'));
          if (settlement) {
            EXPECT_EQ(objects[36].FORE, 11);  // a label
            EXPECT_EQ(text(53), cp(in.purpose));
            EXPECT_EQ(text(41), total);
            EXPECT_EQ(text(25), "-" + total);  // the advance: minus the total
            EXPECT_EQ(text(27), "0");
            EXPECT_EQ(text(29), "0");
            EXPECT_EQ(text(47), "10000");
            EXPECT_EQ(text(30), "1001");
            EXPECT_EQ(text(35), cp(in.f12));
            EXPECT_EQ(VMR_GETCHECK(52), 1);
            EXPECT_EQ(released({27, 32, 34, 35, 41, 52}), (std::vector<int>{27, 32, 34, 35}));
            EXPECT_EQ(focus(), 27);
          } else {
            EXPECT_EQ(objects[39].FORE, in.accent);  // a label
            EXPECT_EQ(objects[1].FORE, 12);           // the frames keep the approval's colour
            EXPECT_EQ(text(56), cp(in.purpose));
            EXPECT_EQ(text(44), total);
            EXPECT_EQ(text(50), "10000");
            EXPECT_EQ(text(24), "2001");
            EXPECT_EQ(text(25), cp("佐藤一郎"));
            EXPECT_EQ(text(26), cp("承認済"));
            EXPECT_EQ(text(29), cp("未承認"));
            EXPECT_EQ(text(32), "");  // no approver 3
            EXPECT_EQ(text(33), "1001");
            EXPECT_EQ(text(38), cp(in.f12));
            EXPECT_EQ(VMR_GETCHECK(55), 1);
            EXPECT_EQ(objects[36].IN_USE, in.reject_button ? 1 : 0);
            const std::vector<int> buttons = in.reject_button ? std::vector<int>{35, 36, 37, 38}
                                                              : std::vector<int>{35, 37, 38};
            EXPECT_EQ(released({35, 37, 38, 55}), (std::vector<int>{35, 37, 38}));
            EXPECT_EQ(released(buttons), buttons);
          }
          // Its _CREATE, called while it is open, refuses and leaves it as it is.
          run.env.boxes.clear();
          const int16_t level = VMR_GETHWND();
          ASSERT_TRUE(app::open_screen(in.id));
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, "Varnelは既に起動しています", VARNEL);
          EXPECT_EQ(VMR_GETHWND(), level);
        })
        .answers({plat::ANSWER_OK})  // the refusal
        .keys("\x1b")
        .then([&] {
          SCOPED_TRACE(in.id);
          EXPECT_EQ(app::hwnd_of(in.id), 0);
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
          EXPECT_EQ(both_tables(), before);  // looking writes nothing
        });
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

// The approver 2001 decides on forms in which they hold one or two slots: the decision bytes of
// their slots and their acted flags change, nothing else of the form or the entry does, and the
// status follows the decisions of every assigned approver.
TEST(ApprovalScreen, DecisionsFollowEveryAssignedApprover) {
  struct Case {
    const char* name;
    Codes codes;  // U = the deciding user 2001
    Decisions decisions, acted;
    uint8_t status;
    int key;  // 12 approve, 8 reject
    Decisions decisions_after, acted_after;
    uint8_t status_after;
    const char* id = "PX40T02";  // the register entry's id and title
    const char* title = BUPPIN;
    uint8_t flag = 1;
  };
  const char* U = "2001";
  const Case cases[] = {
      {"the first of two approves", {U, "2002", ""}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 12,
       {1, 0, 0}, {1, 0, 0}, app::SYONINCHU},
      {"the second approves after the first", {"2002", U, ""}, {1, 0, 0}, {1, 0, 0}, app::SYONINCHU, 12,
       {1, 1, 0}, {1, 1, 0}, app::SYONINZUMI},
      {"approver 3 alone does not finish the form", {"2002", "2003", U}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 12,
       {0, 0, 1}, {0, 0, 1}, app::SYONINCHU},
      {"approver 1 with 2 blank and 3 assigned", {U, "", "2003"}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 12,
       {1, 0, 0}, {1, 0, 0}, app::SYONINCHU},
      {"a rejection stands against a later approval", {"2002", U, ""}, {9, 0, 0}, {1, 0, 0}, app::KYAKKA, 12,
       {9, 1, 0}, {1, 1, 0}, app::KYAKKA},
      {"the first of two rejects", {U, "2002", ""}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 8,
       {9, 0, 0}, {1, 0, 0}, app::KYAKKA},
      {"two slots approve together", {U, "2002", U}, {0, 1, 0}, {0, 1, 0}, app::SYONINCHU, 12,
       {1, 1, 1}, {1, 1, 1}, app::SYONINZUMI},
      {"two slots reject together", {U, "", U}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 8,
       {9, 0, 9}, {1, 0, 1}, app::KYAKKA},
      {"the rejecter approves again", {U, "2002", ""}, {9, 1, 0}, {1, 1, 0}, app::KYAKKA, 12,
       {1, 1, 0}, {1, 1, 0}, app::SYONINZUMI},
      {"an approved form rejected again", {U, "2002", ""}, {1, 1, 0}, {1, 1, 0}, app::SYONINZUMI, 8,
       {9, 1, 0}, {1, 1, 0}, app::KYAKKA},
      {"a settlement's entry keeps its id and title", {U, "", ""}, {0, 0, 0}, {0, 0, 0}, app::MISYONIN, 12,
       {1, 0, 0}, {1, 0, 0}, app::SYONINZUMI, "PX40T22", "物品購入精算書", 0},
  };
  Program run;
  seed_office(run);
  std::vector<app::KinShinseiTranRecord> forms;
  std::vector<app::ShinseiTranRecord> entries;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string digits = std::to_string(i + 1);
    forms.push_back(form(std::string(8 - digits.size(), '0') + digits, "1", c.flag, c.codes, c.decisions));
    entries.push_back(entry(forms.back(), c.id, c.title, c.status, c.acted));
    seed_pair(forms.back(), entries.back());
  }
  run.login("sato", "pw");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    open_as_list(run, "PX40J02", forms[i].SHINSEINUMBER, 0);
    run.fkey(c.key)
        .then([&, i] {
          SCOPED_TRACE(c.name);
          EXPECT_TRUE(run.env.boxes.empty());  // a decision asks and tells nothing
          EXPECT_EQ(app::state().PX40J02_HWND, 0);
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 1);
          app::KinShinseiTranRecord want_form = forms[i];
          want_form.SYONINSTATUS = c.decisions_after;
          EXPECT_EQ(form_of(forms[i].SHINSEINUMBER).value().encode(), want_form.encode());
          app::ShinseiTranRecord want_entry = entries[i];
          want_entry.SYONINFLAG = c.acted_after;
          want_entry.SHINSEISTATUS = c.status_after;
          EXPECT_EQ(entry_of(forms[i].SHINSEINUMBER).value().encode(), want_entry.encode());
          app::state().LIST_REFRESH_FLAG = 0;
        });
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

// Accounting confirms from its list: the request becomes 仮払中 under its request id and title,
// the settlement 完了 under its own; each entry keeps its approver codes and acted flags, and the
// form records are not written. The list then shows what is left.
TEST(ConfirmationScreen, ARequestGoesToItsAdvanceAndASettlementIsCompleted) {
  Program run;
  seed_office(run);
  const app::KinShinseiTranRecord request = form("00000001", "3", 1, {"2001", "2002", ""}, {1, 1, 0});
  const app::KinShinseiTranRecord settlement = form("00000002", "3", 0, {"2001", "", ""}, {1, 0, 0});
  const app::ShinseiTranRecord request_entry = entry(request, "PX40T03", "出張旅費申請書", app::SYONINZUMI, {1, 1, 0});
  const app::ShinseiTranRecord settlement_entry =
      entry(settlement, "PX40T23", "出張旅費精算書", app::SEISANMACHI, {1, 0, 0});
  seed_pair(request, request_entry);
  seed_pair(settlement, settlement_entry);
  run.login("keiri", "pw")
      .menu("KeiriSyoninIchiran")
      .then([&] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000001", "00000002"})); })
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40K03_HWND, 0);
        EXPECT_EQ(VMR_GETCHECK(55), 1);
      })
      .fkey(12)
      .then([&] {
        EXPECT_EQ(app::state().PX40K03_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L11_HWND);
        EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000002"}));
        app::ShinseiTranRecord want = request_entry;
        want.SHINSEISTATUS = app::KARIBARAICHU;
        EXPECT_EQ(entry_of("00000001").value().encode(), want.encode());
      })
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40K03_HWND, 0);
        EXPECT_EQ(text(0), cp("出張旅費申請書"));  // the request's title on a settlement too
        EXPECT_EQ(VMR_GETCHECK(55), 0);
      })
      .click(38)
      .then([&] {
        EXPECT_EQ(app::state().PX40K03_HWND, 0);
        EXPECT_TRUE(list_numbers().empty());
        app::ShinseiTranRecord want = settlement_entry;
        want.SHINSEISTATUS = app::KANRYOU;
        EXPECT_EQ(entry_of("00000002").value().encode(), want.encode());
        EXPECT_EQ(form_of("00000001").value().encode(), request.encode());
        EXPECT_EQ(form_of("00000002").value().encode(), settlement.encode());
        EXPECT_TRUE(run.env.boxes.empty());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The settled amount against the advance: the balance, the zero question, and balances that do
// not fit what the form stores.
TEST(SettlementScreen, TheThreeAmounts) {
  struct Case {
    const char* name;
    int32_t total;
    const char* typed;           // into the settled amount, before F12
    std::vector<int> answers;    // to the boxes in turn
    std::vector<std::string> boxes;  // UTF-8
    bool registered;
    int32_t advance, settled, balance;
  };
  const std::string zero = "精算金額が０円になっています。０円精算を行いますか";
  const std::string ask = "登録します。よろしいですか";
  const std::string range = "精算残高が扱える範囲を超えています。\r仮払い精算額を見直してください。";
  const std::string not_a_number = "仮払い精算額は数値として読めません。\r数字で入力し直してください。";
  const Case cases[] = {
      {"part of the advance spent", 12345, "10000", {plat::ANSWER_YES}, {ask}, true, -12345, 10000, -2345},
      {"more spent than advanced", 12345, "15000", {plat::ANSWER_YES}, {ask}, true, -12345, 15000, 2655},
      {"nothing spent, after the zero question", 12345, "", {plat::ANSWER_YES, plat::ANSWER_YES}, {zero, ask}, true,
       -12345, 0, -12345},
      {"an advance beyond 32 bits", INT32_MIN, "1", {plat::ANSWER_OK}, {range}, false, 0, 0, 0},
      {"a balance beyond 32 bits", INT32_MAX, "-999999", {plat::ANSWER_OK}, {range}, false, 0, 0, 0},
      // The settled amount is read as typed: full-width digits from the input method are the
      // number, kana among them are refused as typed, a text read only in part is named.
      {"full-width digits", 12345, "１００００", {plat::ANSWER_YES}, {ask}, true, -12345, 10000, -2345},
      {"kana among the digits", 12345, "イチ１万００００", {plat::ANSWER_YES}, {ask}, true, -12345, 10000, -2345},
      {"a text read only in part", 12345, "１－２", {plat::ANSWER_OK}, {not_a_number}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    app::KinShinseiTranRecord k = form("00000001", "1", 1, {"2001", "2002", ""}, {1, 1, 0});
    k.GOUKEIKINGAKU = c.total;
    const app::ShinseiTranRecord e = entry(k, "PX40T02", BUPPIN, app::KARIBARAICHU, {1, 1, 0});
    seed_pair(k, e);
    run.login("keiri", "pw")
        .menu("Miseisan")
        .fkey(12)
        .then([&] {
          ASSERT_NE(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(VMR_GETPROTECT(41), 1);  // the total is not accounting's to change
        })
        .type(c.typed)
        .answers(c.answers)
        .fkey(12)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
          for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(run.env.boxes[i].text, cp(c.boxes[i].c_str()));
          if (!c.registered) {
            EXPECT_EQ(focus(), 27);
            EXPECT_NE(app::state().PX40E02_HWND, 0);
            EXPECT_EQ(form_of("00000001").value().encode(), k.encode());
            EXPECT_EQ(entry_of("00000001").value().encode(), e.encode());
            return;
          }
          EXPECT_EQ(app::state().PX40E02_HWND, 0);
          EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 0);
          EXPECT_TRUE(list_numbers().empty());  // settled: no longer outstanding
          app::KinShinseiTranRecord want = k;
          want.KARIBARAIKINGAKU = c.advance;
          want.SEISANKINGAKU = c.settled;
          want.SEISANZANDAKA = c.balance;
          EXPECT_EQ(form_of("00000001").value().encode(), want.encode());
          app::ShinseiTranRecord done = e;
          done.SHINSEISTATUS = app::KANRYOU;
          EXPECT_EQ(entry_of("00000001").value().encode(), done.encode());
        })
        .then([&] {
          if (app::state().PX40E02_HWND != 0) run.env.keys_utf8("\x1b");
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// Screens opened to look (VIEW_ONLY_FLAG 1): F8, F10 and F12 do nothing by key or click; the
// close box asks, and No keeps the screen; ESC closes it. The approval leaves VIEW_ONLY_FLAG as
// the list set it, the confirmation and the settlement put it back to 0.
TEST(MoneyScreenViewOnly, OnlyEscAndTheCloseBoxAct) {
  struct Case {
    const char* id;
    std::vector<int> clicks;  // the protected buttons
    int16_t view_only_after;
  };
  const Case cases[] = {
      {"PX40J02", {36, 37, 38}, 1},
      {"PX40K02", {37, 38}, 0},
      {"PX40E02", {34, 35}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Program run;
    seed_office(run);
    app::KinShinseiTranRecord k = form("00000001", "1", 1, {"2001", "2002", ""}, {1, 1, 0});
    seed_pair(k, entry(k, "PX40T02", BUPPIN, app::KANRYOU, {1, 1, 0}));
    std::vector<std::string> before;
    run.login("sato", "pw").then([&] { before = both_tables(); });
    open_as_list(run, c.id, "00000001", 1);
    // Typing where the screen lets the focus go changes nothing either.
    if (c.id[4] == 'E') run.then([&] { EXPECT_EQ(focus(), 27); }).type("500");
    for (int key : {8, 10, 12}) run.fkey(key);
    for (int id : c.clicks) run.click(id);
    run.answers({plat::ANSWER_NO})
        .click(vmrgui::CLOSE_BOX_ID)
        .then([&] {
          ASSERT_EQ(run.env.boxes.size(), 1u);
          expect_box(run, 0, "ダイアログを終了します。よろしいですか", VARNEL, plat::Buttons::YesNo,
                     plat::Icon::Question);
          EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.id));
          EXPECT_EQ(both_tables(), before);
        })
        .keys("\x1b")
        .then([&] {
          EXPECT_EQ(app::hwnd_of(c.id), 0);
          EXPECT_EQ(app::state().VIEW_ONLY_FLAG, c.view_only_after);
          EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
          EXPECT_EQ(both_tables(), before);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// A completed settlement opened from the list of completed forms: its own total, negated, is the
// advance shown, its amounts are its stored zeros, and the check box is clear.
TEST(SettlementScreen, ACompletedSettlementIsShownFromTheCompletedList) {
  Program run;
  seed_office(run);
  app::KinShinseiTranRecord k = form("00000002", "1", 0, {"2001", "", ""}, {1, 0, 0});
  k.GOUKEIKINGAKU = 11500;
  seed_pair(k, entry(k, "PX40T22", "物品購入精算書", app::KANRYOU, {1, 0, 0}));
  run.login("keiri", "pw")
      .menu("Seisanzumi")
      .fkey(12)
      .then([&] {
        ASSERT_NE(app::state().PX40E02_HWND, 0);
        EXPECT_EQ(app::state().VIEW_ONLY_FLAG, 1);
        EXPECT_EQ(text(0), cp("物品購入申請書"));
        EXPECT_EQ(text(25), "-11500");
        EXPECT_EQ(text(27), "0");
        EXPECT_EQ(text(29), "0");
        EXPECT_EQ(VMR_GETCHECK(52), 0);
        EXPECT_EQ(released({27, 32, 34, 35, 41}), (std::vector<int>{27, 32}));
      })
      .click(32)
      .then([&] {
        EXPECT_EQ(app::state().PX40E02_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), app::state().PX40L13_HWND);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// --- bad input: nothing is written; the message; where the screen closes, its list refills

TEST(MoneyScreenRefusals, NothingIsWrittenAndTheUserIsTold) {
  struct Case {
    const char* name;
    const char* login;
    const char* list;  // menu item
    const char* list_id;
    const char* screen;
    std::function<void()> seed;
    std::function<void(const std::string& folder)> meanwhile;  // after the screen opened
    std::function<void(Program&)> act;
    std::vector<int> answers;
    std::vector<std::string> boxes;  // UTF-8; the last one is the refusal (none: the key has no action)
    bool closes;
    std::vector<std::string> rows_after;  // the list's rows once it is current again
  };
  const app::KinShinseiTranRecord k = form("00000001", "1", 1, {"2001", "2002", ""}, {0, 0, 0});
  const auto in_approval = [k] { seed_pair(k, entry(k, "PX40T02", BUPPIN, app::MISYONIN)); };
  const auto approved = [] {
    const app::KinShinseiTranRecord a = form("00000001", "1", 1, {"2001", "2002", ""}, {1, 1, 0});
    seed_pair(a, entry(a, "PX40T02", BUPPIN, app::SYONINZUMI, {1, 1, 0}));
  };
  const auto paid = [] {
    const app::KinShinseiTranRecord a = form("00000001", "1", 1, {"2001", "2002", ""}, {1, 1, 0});
    seed_pair(a, entry(a, "PX40T02", BUPPIN, app::KARIBARAICHU, {1, 1, 0}));
  };
  // The register names the user as approver 1, the form does not.
  const auto not_on_the_form = [] {
    const app::KinShinseiTranRecord a = form("00000001", "1", 1, {"2002", "2003", ""});
    app::ShinseiTranRecord e = entry(a, "PX40T02", BUPPIN, app::MISYONIN);
    e.SYONINCODE[0] = "2001";
    seed_pair(a, e);
  };
  const auto entry_only = [k](uint8_t status) {
    return [k, status] { scenario::seed(app::SHINSEITRAN, {entry(k, "PX40T02", BUPPIN, status).encode()}); };
  };
  const auto nothing = [](const std::string&) {};
  const auto removed = [](const std::string&) { remove_entry("00000001"); };
  const auto moved_to = [](uint8_t status) { return [status](const std::string&) { restatus("00000001", status); }; };
  const auto unreadable = [](const std::string& folder) { break_now(folder, app::SHINSEITRAN); };
  const auto changed = [](const std::string&) {
    app::KinShinseiTranRecord f = form_of("00000001").value();
    f.MOKUTEKI[1] = cp("第３会議室");
    ASSERT_TRUE(app::write_records(app::KINSHINSEITRAN, app::WriteOp::Update, {f.encode()}));
  };
  const auto f12 = [](Program& r) { r.fkey(12); };
  const auto f8 = [](Program& r) { r.fkey(8); };
  const auto settle = [](Program& r) { r.type("10000").fkey(12); };
  const std::vector<int> ok = {plat::ANSWER_OK};
  const std::vector<int> yes_ok = {plat::ANSWER_YES, plat::ANSWER_OK};
  const char* moved = "この伝票は一覧に表示された後に状態が変わったため、処理できません。\r何も保存していません。";
  const char* not_loaded = "この伝票のデータを読み込めなかったため、処理できません。\r何も保存していません。";
  const char* no_register = "申請データを読み込めませんでした。何も保存していません。\r"
                            "しばらくしてからもう一度やり直してください。";
  const char* form_changed = "この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r"
                             "何も保存していません。";
  const char* ask = "登録します。よろしいですか";
  const std::vector<std::string> none;
  const std::vector<std::string> one = {"00000001"};
  const Case cases[] = {
      {"approval: a user in no slot of the form", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02",
       not_on_the_form, nothing, f12, ok,
       {"この伝票の承認担当者ではないため、承認も却下もできません。\r何も保存していません。"}, false, one},
      {"approval: the form is missing", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02",
       entry_only(app::MISYONIN), nothing, f8, ok, {not_loaded}, false, one},
      {"approval: the entry was removed", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02", in_approval,
       removed, f12, ok, {moved}, true, none},
      {"approval: accounting has it now", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02", in_approval,
       moved_to(app::KARIBARAICHU), f8, ok, {moved}, true, none},
      {"approval: the register cannot be read", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02", in_approval,
       unreadable, f12, ok, {no_register}, false, one},
      {"approval: the form was changed", "sato", "SyouninMachiIchiran", "PX40L02", "PX40J02", in_approval, changed,
       f12, ok, {form_changed}, true, one},
      {"confirmation: the form is missing", "keiri", "KeiriSyoninIchiran", "PX40L11", "PX40K02",
       entry_only(app::SYONINZUMI), nothing, f12, ok, {not_loaded}, false, one},
      {"confirmation: confirmed meanwhile", "keiri", "KeiriSyoninIchiran", "PX40L11", "PX40K02", approved,
       moved_to(app::KARIBARAICHU), f12, ok, {moved}, true, none},
      {"confirmation: rejected again meanwhile", "keiri", "KeiriSyoninIchiran", "PX40L11", "PX40K02", approved,
       moved_to(app::KYAKKA), f12, ok, {moved}, true, none},
      {"confirmation: the register cannot be read", "keiri", "KeiriSyoninIchiran", "PX40L11", "PX40K02", approved,
       unreadable, f12, ok, {no_register}, false, one},
      {"confirmation: F8 rejects nothing", "keiri", "KeiriSyoninIchiran", "PX40L11", "PX40K02", approved, nothing,
       f8, {}, {}, false, one},
      {"settlement: the form is missing", "keiri", "Miseisan", "PX40L12", "PX40E02",
       entry_only(app::KARIBARAICHU), nothing, settle, ok, {not_loaded}, false, one},
      {"settlement: settled meanwhile", "keiri", "Miseisan", "PX40L12", "PX40E02", paid, moved_to(app::KANRYOU),
       settle, yes_ok, {ask, moved}, true, none},
      {"settlement: the form was changed", "keiri", "Miseisan", "PX40L12", "PX40E02", paid, changed, settle, yes_ok,
       {ask, form_changed}, true, one},
      {"settlement: the zero question answered No", "keiri", "Miseisan", "PX40L12", "PX40E02", paid, nothing, f12,
       {plat::ANSWER_NO}, {"精算金額が０円になっています。０円精算を行いますか"}, false, one},
      {"settlement: the question answered No", "keiri", "Miseisan", "PX40L12", "PX40E02", paid, nothing, settle,
       {plat::ANSWER_NO}, {ask}, false, one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    c.seed();
    std::vector<std::string> before;
    run.login(c.login, "pw")
        .menu(c.list)
        .fkey(12)
        .then([&] {
          ASSERT_NE(app::hwnd_of(c.screen), 0);
          before = both_tables();
          c.meanwhile(run.folder);
          // A register taken away cannot be read here; what it holds is what it held before.
          if (!plat::file_exists(index_path(run.folder, app::SHINSEITRAN) + ".aside")) before = both_tables();
          run.env.boxes.clear();
        })
        .answers(c.answers);
    c.act(run);
    run.then([&] {
         ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
         for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(run.env.boxes[i].text, cp(c.boxes[i].c_str()));
         // Questions have the caption "Varnel", messages the form's title.
         if (!run.env.boxes.empty()) {
           const plat::BoxShown& last = run.env.boxes.back();
           EXPECT_EQ(last.caption, last.buttons == plat::Buttons::YesNo ? VARNEL : cp(BUPPIN));
         }
         repair(run.folder);
         EXPECT_EQ(both_tables(), before);
         if (!c.closes) {
           EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.screen));
           if (c.screen[4] == 'E') {
             EXPECT_EQ(focus(), 27);
           }
           if (c.screen[4] == 'E' && !c.boxes.empty() && c.boxes.back() == ask) {
             EXPECT_EQ(text(29), "-2345");  // the new balance shown
           }
           return;
         }
         EXPECT_EQ(app::hwnd_of(c.screen), 0);
         EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.list_id));
         EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);  // the list filled again
         EXPECT_EQ(list_numbers(), c.rows_after);
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// A write that fails is told, leaves the stored records as they were (a form write is taken back
// when the register write after it fails) and keeps the screen open: the same key then writes.
TEST(MoneyScreenRefusals, AFailedWriteChangesNothingAndCanBeTriedAgain) {
  struct Case {
    const char* name;
    const char* login;
    const char* list;
    const char* screen;
    uint8_t status;
    std::function<void(const std::string& folder)> arm;
    std::function<void(Program&)> act;
    std::vector<int> answers;
    const char* message;
    bool form_left_written;  // the form write could not be taken back
  };
  // The form is read once more right before it is written: its write then finds no index.
  const auto form_write_fails = [](const std::string& folder) {
    break_at_opens(folder, {{&app::KINSHINSEITRAN, 1, &app::KINSHINSEITRAN}});
  };
  // The entry is read once more before anything is written: its write then finds no index.
  const auto register_write_fails = [](const std::string& folder) {
    break_at_opens(folder, {{&app::SHINSEITRAN, 1, &app::SHINSEITRAN}});
  };
  // ... and the form, read and written, cannot be written back.
  const auto nothing_can_be_undone = [](const std::string& folder) {
    break_at_opens(folder, {{&app::SHINSEITRAN, 1, &app::SHINSEITRAN}, {&app::KINSHINSEITRAN, 3, &app::KINSHINSEITRAN}});
  };
  const auto f12 = [](Program& r) { r.fkey(12); };
  const auto settle = [](Program& r) { r.type("10000").fkey(12); };
  const char* failed_form = "伝票に書き込めませんでした。何も保存していません。\r"
                            "しばらくしてからもう一度やり直してください。";
  const char* failed_register = "申請データに書き込めませんでした。何も保存していません。\r"
                                "しばらくしてからもう一度やり直してください。";
  const char* left = "伝票に書き込めず、途中まで書き込んだ内容もまだ元に戻せていません。何も保存していません。\r"
                     "次にこの伝票を処理するときか、次にVarnelを起動したときに元に戻します。";
  const Case cases[] = {
      {"approval: the form write", "sato", "SyouninMachiIchiran", "PX40J02", app::MISYONIN, form_write_fails, f12,
       {plat::ANSWER_OK}, failed_form, false},
      {"approval: the register write", "sato", "SyouninMachiIchiran", "PX40J02", app::MISYONIN,
       register_write_fails, f12, {plat::ANSWER_OK}, failed_register, false},
      {"approval: the register write and its undo", "sato", "SyouninMachiIchiran", "PX40J02", app::MISYONIN,
       nothing_can_be_undone, f12, {plat::ANSWER_OK}, left, true},
      {"confirmation: the register write", "keiri", "KeiriSyoninIchiran", "PX40K02", app::SYONINZUMI,
       register_write_fails, f12, {plat::ANSWER_OK}, failed_register, false},
      {"settlement: the form write", "keiri", "Miseisan", "PX40E02", app::KARIBARAICHU, form_write_fails, settle,
       {plat::ANSWER_YES, plat::ANSWER_OK}, failed_form, false},
      {"settlement: the register write", "keiri", "Miseisan", "PX40E02", app::KARIBARAICHU, register_write_fails,
       settle, {plat::ANSWER_YES, plat::ANSWER_OK}, failed_register, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office(run);
    const app::KinShinseiTranRecord k = form("00000001", "1", 1, {"2001", "2002", ""}, {0, 0, 0});
    const app::ShinseiTranRecord e = entry(k, "PX40T02", BUPPIN, c.status);
    seed_pair(k, e);
    run.login(c.login, "pw")
        .menu(c.list)
        .fkey(12)
        .then([&] {
          ASSERT_NE(app::hwnd_of(c.screen), 0);
          run.env.boxes.clear();
          c.arm(run.folder);
        })
        .answers(c.answers);
    c.act(run);
    run.then([&] {
         repair(run.folder);
         ASSERT_FALSE(run.env.boxes.empty());
         expect_box(run, run.env.boxes.size() - 1, c.message, cp(BUPPIN));
         EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(c.screen));
         EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
         EXPECT_EQ(entry_of("00000001").value().encode(), e.encode());
         if (c.form_left_written) {
           EXPECT_EQ(form_of("00000001").value().SYONINSTATUS, (Decisions{1, 0, 0}));
           return;
         }
         EXPECT_EQ(form_of("00000001").value().encode(), k.encode());
       })
        .answers(c.screen[4] == 'E' ? std::vector<int>{plat::ANSWER_YES} : std::vector<int>{})
        .fkey(12)
        .then([&] {
          // Tried again once the database is whole: a form left written is put back first (the
          // hold of its number finds its piece of work unfinished), then the write goes
          // through and the screen closes.
          EXPECT_EQ(app::hwnd_of(c.screen), 0);
          EXPECT_NE(entry_of("00000001").value().SHINSEISTATUS, c.status);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
