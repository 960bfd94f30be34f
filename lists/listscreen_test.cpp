// The eight lists over one small register: which list shows which entry to whom, the row text
// byte for byte, the view-only decision and the screen each row opens; then the order and the
// cap of long registers. Each list is opened from its menu in a running program and filled by
// its load event; the screens the rows open are recording stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/schema.h"
#include "app/screens.h"
#include "lists/listdefs.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "tests/stub_screens.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

struct Entry {
  const char* number;
  const char* code;
  const char* name;  // UTF-8
  const char* id;
  const char* title;
  uint8_t status;
  std::array<const char*, 3> slots;
  std::array<uint8_t, 3> flags;
};

app::ShinseiTranRecord record_of(const Entry& e) {
  app::ShinseiTranRecord r;
  r.SHINSEINUMBER = e.number;
  r.SYAINNUMBER = cp(e.code);
  r.SYAINNAME = cp(e.name);
  r.SHINSEIID = e.id;
  r.SHINSEINAIYOU = e.title;
  r.SHINSEISTATUS = e.status;
  for (size_t k = 0; k < 3; ++k) {
    r.SYONINCODE[k] = cp(e.slots[k]);
    r.SYONINFLAG[k] = e.flags[k];
  }
  return r;
}

// Who sees the entry in a list: users by their letter ("*" every user), whether the row opens
// view-only, and the screen its id routes to.
struct Shown {
  const char* list;
  const char* users;
  bool view_only;
  const char* screen;
};

struct Case {
  Entry entry;
  const char* row;                 // UTF-8, in the lists without the applicant column
  const char* row_with_applicant;  // UTF-8, in the others
  std::vector<Shown> shown;
};

struct User {
  char letter;
  const char* code;
  const char* name;
};

// B holds two slots of entry 8; C logs in with a trailing blank; entry 14 stores C's code after
// a full-width blank and entry 13 the applicant's.
const User USERS[] = {
    {'A', "1001", "山田太郎"}, {'D', "1002", "岡田ｼｮｳ太郎"}, {'B', "2001", "佐藤一郎"},
    {'C', "2002 ", "鈴木二郎"}, {'K', "3001", "経理花子"},
};

struct List {
  const char* id;
  const char* item;
  const char* title;
  int accent;
  const char* label1;
  const char* label3;
  bool applicant;
  bool backward;
};

const List LISTS[] = {
    {"PX40L01", "ShinseiList", "申請一覧表", 14, "社員ｺｰﾄﾞ", "社員名", false, true},
    {"PX40L21", "SeisanIchiran", "精算書一覧表", 14, "社員ｺｰﾄﾞ", "社員名", false, true},
    {"PX40L02", "SyouninMachiIchiran", "未承認申請一覧表", 12, "承認ｺｰﾄﾞ", "承認者", true, false},
    {"PX40L03", "SyouninIchiran", "承認済申請一覧表", 12, "承認ｺｰﾄﾞ", "承認者", true, true},
    {"PX40L04", "KyakkaIchiran", "却下済申請一覧表", 12, "承認ｺｰﾄﾞ", "承認者", true, true},
    {"PX40L11", "KeiriSyoninIchiran", "承認済申請一覧表", 11, "承認ｺｰﾄﾞ", "承認者", true, false},
    {"PX40L12", "Miseisan", "仮払い未精算一覧表", 11, "承認ｺｰﾄﾞ", "承認者", true, false},
    {"PX40L13", "Seisanzumi", "完了済み申請書一覧表", 11, "承認ｺｰﾄﾞ", "承認者", true, true},
};

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {{"00000001", "1001", "山田太郎", "PX40T02", "Printer toner", 0, {"2001", "2002", ""}, {0, 0, 0}},
       "00000001 PX40T02  Printer toner                  未承認",
       "00000001 PX40T02  Printer toner                  山田太郎   未承認",
       {{"PX40L01", "A", false, "PX40T02"}, {"PX40L02", "BC", false, "PX40J02"}}},
      // Overtime: in the applicant's and the approvers' lists, never in accounting's.
      {{"00000002", "1001", "山田太郎", "PX40T01", "Overtime 12/01", 2, {"2001", "2002", ""}, {1, 0, 0}},
       "00000002 PX40T01  Overtime 12/01                 承認中",
       "00000002 PX40T01  Overtime 12/01                 山田太郎   承認中",
       {{"PX40L01", "A", true, "PX40T01"}, {"PX40L02", "C", false, "PX40J01"}}},
      {{"00000003", "1001", "山田太郎", "PX40T03", "Trip to Osaka", 1, {"2001", "2002", ""}, {1, 1, 0}},
       "00000003 PX40T03  Trip to Osaka                  承認済",
       "00000003 PX40T03  Trip to Osaka                  山田太郎   承認済",
       {{"PX40L01", "A", true, "PX40T03"}, {"PX40L03", "BC", false, "PX40J03"}, {"PX40L11", "*", false, "PX40K03"}}},
      {{"00000004", "1001", "山田太郎", "PX40T06", "Advance for trip", 4, {"2001", "2002", ""}, {1, 1, 0}},
       "00000004 PX40T06  Advance for trip               仮払中",
       "00000004 PX40T06  Advance for trip               山田太郎   仮払中",
       {{"PX40L01", "A", true, "PX40T06"}, {"PX40L12", "*", false, "PX40E06"}}},
      {{"00000005", "1001", "山田太郎", "PX40T24", "Bus fares settled", 5, {"2001", "2002", ""}, {1, 1, 0}},
       "00000005 PX40T24  Bus fares settled              精算待",
       "00000005 PX40T24  Bus fares settled              山田太郎   精算待",
       {{"PX40L21", "A", false, "PX40T24"}, {"PX40L11", "*", false, "PX40K04"}}},
      {{"00000006", "1001", "山田太郎", "PX40T26", "Advance settled", 3, {"2001", "2002", ""}, {1, 1, 0}},
       "00000006 PX40T26  Advance settled                完了",
       "00000006 PX40T26  Advance settled                山田太郎   完了",
       {{"PX40L13", "*", true, "PX40E06"}}},
      // Rejected: listed for each approver, acted or not; the applicant may change it.
      {{"00000007", "1001", "山田太郎", "PX40T05", "Paper and pens", 9, {"2001", "2002", ""}, {0, 1, 0}},
       "00000007 PX40T05  Paper and pens                 却下",
       "00000007 PX40T05  Paper and pens                 山田太郎   却下",
       {{"PX40L01", "A", false, "PX40T05"}, {"PX40L04", "BC", false, "PX40J05"}}},
      // B in two slots, one of them not yet acted: one row. The name is cut before the
      // character that crosses byte 10.
      {{"00000008", "1002", "岡田ｼｮｳ太郎", "PX40T02", "Monitor arm", 2, {"2001", "2002", "2001"}, {0, 1, 1}},
       "00000008 PX40T02  Monitor arm                    承認中",
       "00000008 PX40T02  Monitor arm                    岡田ｼｮｳ太  承認中",
       {{"PX40L01", "D", true, "PX40T02"}, {"PX40L02", "B", false, "PX40J02"}}},
      {{"00000009", "1002", "岡田ｼｮｳ太郎", "PX40T01", "Overtime 12/05", 1, {"2001", "2002", ""}, {1, 1, 0}},
       "00000009 PX40T01  Overtime 12/05                 承認済",
       "00000009 PX40T01  Overtime 12/05                 岡田ｼｮｳ太  承認済",
       {{"PX40L01", "D", true, "PX40T01"}, {"PX40L03", "BC", false, "PX40J01"}}},
      // A rejected settlement: not in the approvers' list of rejected requests.
      {{"00000010", "1002", "岡田ｼｮｳ太郎", "PX40T22", "Monitor arm settled", 9, {"2001", "", ""}, {1, 0, 0}},
       "00000010 PX40T22  Monitor arm settled            却下",
       "00000010 PX40T22  Monitor arm settled            岡田ｼｮｳ太  却下",
       {{"PX40L21", "D", false, "PX40T22"}}},
      // A completed overtime request and an unknown status: in no list.
      {{"00000011", "1002", "岡田ｼｮｳ太郎", "PX40T01", "Overtime 11/30", 3, {"2001", "2002", ""}, {1, 1, 0}},
       nullptr, nullptr, {}},
      {{"00000012", "1001", "山田太郎", "PX40T04", "Taxi", 7, {"2001", "", ""}, {0, 0, 0}}, nullptr, nullptr, {}},
      {{"00000013", "　1001", "山田太郎", "PX40T03", "Trip to Kobe", 5, {"2001", "2002", ""}, {1, 1, 0}},
       "00000013 PX40T03  Trip to Kobe                   精算待",
       "00000013 PX40T03  Trip to Kobe                   山田太郎   精算待",
       {{"PX40L01", "A", false, "PX40T03"}, {"PX40L11", "*", false, "PX40K03"}}},
      {{"00000014", "1002", "岡田ｼｮｳ太郎", "PX40T04", "Train to HQ", 0, {"　2002", "2001", ""}, {0, 0, 0}},
       "00000014 PX40T04  Train to HQ                    未承認",
       "00000014 PX40T04  Train to HQ                    岡田ｼｮｳ太  未承認",
       {{"PX40L01", "D", false, "PX40T04"}, {"PX40L02", "BC", false, "PX40J04"}}},
      // A settlement awaiting approval: in the applicant's settlements, not in the approvers'.
      {{"00000015", "1001", "山田太郎", "PX40T25", "Stationery settled", 0, {"2001", "", ""}, {0, 0, 0}},
       "00000015 PX40T25  Stationery settled             未承認",
       "00000015 PX40T25  Stationery settled             山田太郎   未承認",
       {{"PX40L21", "A", false, "PX40T25"}}},
      {{"00000016", "1002", "岡田ｼｮｳ太郎", "PX40T23", "Trip settled", 1, {"2001", "", ""}, {1, 0, 0}},
       "00000016 PX40T23  Trip settled                   承認済",
       "00000016 PX40T23  Trip settled                   岡田ｼｮｳ太  承認済",
       {{"PX40L21", "D", true, "PX40T23"}, {"PX40L11", "*", false, "PX40K03"}}},
  };
  return c;
}

struct Expected {
  std::string row;
  bool view_only;
  std::string screen;
};

// What the list shows to the user, in the list's order.
std::vector<Expected> expected_rows(const List& l, const User& u) {
  std::vector<Expected> out;
  for (const Case& c : cases())
    for (const Shown& s : c.shown)
      if (l.id == std::string(s.list) && (std::string(s.users) == "*" || std::string(s.users).find(u.letter) != std::string::npos))
        out.push_back(Expected{cp(l.applicant ? c.row_with_applicant : c.row), s.view_only, s.screen});
  if (l.backward) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<std::string> shown_rows() {
  std::vector<std::string> rows;
  for (int16_t i = 0;; ++i) {
    std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return rows;
    rows.push_back(std::move(r));
  }
}

TEST(ListScreens, EachEntryShowsInItsListsToItsUsersAndOpensItsScreen) {
  // The fixture's rows are 55 bytes, 53 with a two-character status; 11 more with the applicant.
  for (const Case& c : cases()) {
    if (c.row == nullptr) continue;
    const size_t n = cp(c.row).size();
    EXPECT_TRUE(n == 55 || n == 53) << c.entry.number;
    EXPECT_EQ(cp(c.row_with_applicant).size(), n + 11) << c.entry.number;
  }

  Program run;
  // The login state is set directly, user after user, in one program: the table asks every
  // list of every user, the lists an employee's authorities grey included (what an applicant
  // would see in the approvers' lists), and a code with a trailing blank that no login stores
  // (the login trims it). The user paths through the login dialog are tests/lists_test.cpp.
  run.without_login();
  std::vector<std::string> records;
  for (const Case& c : cases()) records.push_back(record_of(c.entry).encode());
  scenario::seed(app::SHINSEITRAN, records);
  stubs::register_all(stubs::Kind::Recording);

  for (const User& u : USERS) {
    for (const List& l : LISTS) {
      run.then([&] {
           app::state().LOGIN_SYAINCODE = u.code;
           app::state().LOGIN_SYAINNAME = cp(u.name);
         })
          .menu(l.item)
          .then([&] {
            SCOPED_TRACE(std::string(l.id) + " for " + u.letter);
            ASSERT_NE(app::hwnd_of(l.id), 0);
            EXPECT_EQ(VMR_GETHWND(), app::hwnd_of(l.id));
            EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp(l.title));
            EXPECT_EQ(vmrgui::state().OBJECT_TABLE[0].FORE, l.accent);
            EXPECT_EQ(VMR_GETWINDOWTEXT(1), cp(l.label1));
            EXPECT_EQ(VMR_GETWINDOWTEXT(2), u.code);
            EXPECT_EQ(VMR_GETWINDOWTEXT(3), cp(l.label3));
            EXPECT_EQ(VMR_GETWINDOWTEXT(4), cp(u.name));

            const std::vector<Expected> want = expected_rows(l, u);
            std::vector<std::string> want_rows;
            for (const Expected& e : want) want_rows.push_back(e.row);
            const std::vector<std::string> rows = shown_rows();
            EXPECT_EQ(rows, want_rows);
            EXPECT_EQ(VMR_GETCURSEL(7), 0);
            EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);

            // Each row through the list's own open step.
            for (size_t i = 0; i < rows.size() && i < want.size(); ++i) {
              VMR_SETCURSEL(7, static_cast<int16_t>(i));
              stubs::stubs().log.clear();
              app::state().LIST_REFRESH_FLAG = 1;
              lists::LIST_OPEN_ROW(*lists::list_def(l.id));
              ASSERT_EQ(stubs::stubs().log.size(), 1u) << rows[i];
              const stubs::HandOver& h = stubs::stubs().log[0];
              EXPECT_EQ(h.screen, want[i].screen) << rows[i];
              EXPECT_EQ(h.number, rows[i].substr(0, 8));
              EXPECT_EQ(h.view_only, want[i].view_only ? 1 : 0) << rows[i];
              EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 0);
            }
          })
          .then([&] { app::state().SELECTED_REQUEST_NUMBER = "00000099"; })
          .keys("\x1b")
          .then([&] {
            EXPECT_EQ(app::hwnd_of(l.id), 0) << l.id;
            // Only the applicant's two lists empty the number they hand over when they close.
            const bool own = std::string(l.id) == "PX40L01" || std::string(l.id) == "PX40L21";
            EXPECT_EQ(app::state().SELECTED_REQUEST_NUMBER, own ? "" : "00000099") << l.id;
          });
    }
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
}

TEST(ListScreens, LongRegistersShowTheFirstRowsInTheListsOrderUpToTheCap) {
  // 600 unapproved requests of 1001 awaiting 2001, then 300 rejected requests of 1002 in which
  // 2001 is an approver; later 10 rejected settlements of 1002 as well.
  auto entry = [](int n, const char* code, const char* id, uint8_t status) {
    app::ShinseiTranRecord r;
    char number[9];
    std::snprintf(number, sizeof number, "%08d", n);
    r.SHINSEINUMBER = number;
    r.SYAINNUMBER = code;
    r.SHINSEIID = id;
    r.SHINSEINAIYOU = "Entry";
    r.SHINSEISTATUS = status;
    r.SYONINCODE[0] = "2001";
    return r.encode();
  };
  Program run;
  // The login state is set directly: the order and the cap are the lists' own, and one program
  // serves the applicant's and the approver's lists in turn over the long register, where
  // logins would need a start per user.
  run.without_login();
  std::vector<std::string> records;
  for (int n = 1; n <= 600; ++n) records.push_back(entry(n, "1001", "PX40T02", app::MISYONIN));
  for (int n = 601; n <= 900; ++n) records.push_back(entry(n, "1002", "PX40T03", app::KYAKKA));
  scenario::seed(app::SHINSEITRAN, records);

  struct Cap {
    const char* item;
    const char* id;
    const char* login;
    size_t rows;
    const char* first;
    const char* last;
  };
  const Cap caps[] = {
      {"ShinseiList", "PX40L01", "1001", 500, "00000600", "00000101"},          // newest first
      {"SyouninMachiIchiran", "PX40L02", "2001", 500, "00000001", "00000500"},  // oldest first
      {"KyakkaIchiran", "PX40L04", "2001", 250, "00000900", "00000651"},        // counts twice
  };
  auto check = [&](const Cap& c) {
    run.then([&] { app::state().LOGIN_SYAINCODE = c.login; })
        .menu(c.item)
        .then([&] {
          SCOPED_TRACE(c.id);
          ASSERT_NE(app::hwnd_of(c.id), 0);
          const std::vector<std::string> rows = shown_rows();
          ASSERT_EQ(rows.size(), c.rows);
          EXPECT_EQ(rows.front().substr(0, 8), c.first);
          EXPECT_EQ(rows.back().substr(0, 8), c.last);
        })
        .keys("\x1b");
  };
  for (const Cap& c : caps) check(c);
  // The rejected settlements are no rows of PX40L04 but count once each: 245 rows remain.
  run.then([&] {
    std::vector<std::string> more;
    for (int n = 901; n <= 910; ++n) more.push_back(entry(n, "1002", "PX40T23", app::KYAKKA));
    scenario::seed(app::SHINSEITRAN, more);
  });
  const Cap with_settlements{"KyakkaIchiran", "PX40L04", "2001", 245, "00000900", "00000656"};
  check(with_settlements);
  run.end();
  EXPECT_EQ(run.start(), 0);
}

// The applicant's two lists read only the login user's entries (through the register's key on
// the applicant), and show what a pass over the whole register shows: the same rows in the
// same order. The register holds codes that trim to the login in many ways (blanks before and
// after, half-width and full-width), codes that begin with the login or that it begins with,
// blank codes, numbers stored out of their order, and entries moved to another applicant since.
TEST(ListScreens, TheApplicantsListsShowWhatTheWholeRegisterHolds) {
  const std::vector<std::string> codes = {"1001",   " 1001", "  1001",         "\x81\x40" "1001", "1001\x81\x40",
                                          "\x81\x40 1001", "1001 \x81\x40", "10011", "100", "1002", "",
                                          " ",      "\x81\x40", "\x82\x60" "1001", "1001\x82\x60"};
  const char* const ids[] = {"PX40T01", "PX40T02", "PX40T22", "PX40T05", "PX40T26"};
  const uint8_t statuses[] = {0, 1, 2, 3, 4, 5, 9, 7};
  std::mt19937 random(39);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<int> numbers(3000);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i + 1);
  std::shuffle(numbers.begin(), numbers.end(), random);
  std::vector<app::ShinseiTranRecord> entries;
  for (size_t i = 0; i < 700; ++i) {
    app::ShinseiTranRecord r;
    char number[9];
    std::snprintf(number, sizeof number, "%08d", numbers[i]);
    r.SHINSEINUMBER = number;
    r.SYAINNUMBER = codes[pick(codes.size())];
    r.SYAINNAME = "Name " + std::to_string(i);
    r.SHINSEIID = ids[pick(std::size(ids))];
    r.SHINSEINAIYOU = "Entry " + std::to_string(i);
    r.SHINSEISTATUS = statuses[pick(std::size(statuses))];
    entries.push_back(r);
  }
  Program run;
  run.without_login();
  std::vector<std::string> records;
  for (const app::ShinseiTranRecord& e : entries) records.push_back(e.encode());
  scenario::seed(app::SHINSEITRAN, records);
  // Some entries change their applicant afterwards.
  run.then([&] {
    std::vector<std::string> moved;
    for (size_t i = 0; i < entries.size(); i += 7) {
      entries[i].SYAINNUMBER = codes[pick(codes.size())];
      moved.push_back(entries[i].encode());
    }
    ASSERT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Update, moved));
  });

  // What a pass over the whole register in key-1 order shows.
  auto whole_register = [](const lists::ListDef& d, const std::string& login) {
    std::vector<std::string> all = scenario::all_records(app::SHINSEITRAN);
    if (d.reading == lists::Reading::Backward) std::reverse(all.begin(), all.end());
    std::vector<std::string> rows;
    for (const std::string& r : all)
      if (lists::LIST_PERSON_TEST(d, r, plat::trim(login)) && lists::LIST_ID_TEST(d, r) &&
          rows.size() < static_cast<size_t>(lists::ROW_CAP))
        rows.push_back(lists::LIST_ROW_TEXT(d, r));
    return rows;
  };
  const char* const logins[] = {"1001", "1001 ", "100", "1002", "", "\x82\x60" "1001", "9999"};
  size_t shown = 0;
  for (const char* login : logins) {
    for (const List& l : {LISTS[0], LISTS[1]}) {
      run.then([&, login] { app::state().LOGIN_SYAINCODE = login; })
          .menu(l.item)
          .then([&, login] {
            SCOPED_TRACE(std::string(l.id) + " for [" + login + "]");
            ASSERT_NE(app::hwnd_of(l.id), 0);
            const std::vector<std::string> want = whole_register(*lists::list_def(l.id), login);
            EXPECT_EQ(shown_rows(), want);
            shown += want.size();
          })
          .keys("\x1b");
    }
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
  EXPECT_GT(shown, 100u);  // the fixture leaves rows to compare
}

}  // namespace
