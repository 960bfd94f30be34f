// Bad input on the three masters, checked on the screen (the state, every value on it and the
// focus are kept; the message or question with its caption) and on the tables (nothing written):
// each master's required fields in their order, a question answered No, a write the database
// refuses, and amounts typed in full-width or not as a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/files.h"
#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

// Every control of the current level: its text, check state and protection.
struct Control {
  std::string text;
  int check, protect;
  bool operator==(const Control&) const = default;
};
std::vector<Control> snapshot() {
  std::vector<Control> out;
  const vmrgui::State& st = vmrgui::state();
  for (size_t id = 1; id <= 300; ++id)
    if (st.OBJECT_TABLE[id].IN_USE == 1)
      out.push_back({st.CONTROL_TEXT[id], st.OBJECT_TABLE[id].CHECK, st.OBJECT_TABLE[id].PROTECT});
  return out;
}

// How each master is brought into state 2 with a new record typed in, and how the focus is moved
// off the fields (so every typed text has reached its control) without changing anything.
struct Typing {
  const MasterSpec* m;
  std::function<void(Program&)> type_new;
  std::function<void(Program&)> park;
};

const Typing TYPING[] = {
    {&BUSYO,
     [](Program& r) { confirm_key(r, BUSYO, "05", 1); r.type("経理部"); },
     [](Program& r) { r.keys("\t"); }},  // on to F10:ｷｬﾝｾﾙ
    {&TANTOU,
     [](Program& r) { confirm_key(r, TANTOU, "05", 1); r.type("E2"); },
     [](Program& r) { r.keys("\t"); }},  // on to the first "…"
    {&SYAIN,
     [](Program& r) {
       confirm_key(r, SYAIN, "E5", 1);
       r.type("鈴木\t一郎\tｽｽﾞｷｲﾁﾛｳ\t").click(36).type("0900").type("1800").type("3000\t");
     },
     [](Program& r) { r.click(26); }},  // 正社員, checked already
};

enum Caption { VARNEL, NONE, TITLE };
struct Box {
  const char* text;
  Caption caption;
};

enum Meanwhile { NOTHING, DELETE_STORED, HIDE_DATA_FILE };

struct Case {
  const char* name;
  bool stored;  // 確定 in 更新 (or, with delete_state, 削除) on the stored record; else a new one typed
  bool delete_state;
  // Before the input, with the focus off the fields: the stored record deleted by someone else,
  // or the table's data file gone for the write (put back afterwards).
  Meanwhile meanwhile;
  int fkey;  // the input: F9, F10, F12; 0 the close box
  std::vector<int> answers;
  std::vector<Box> boxes;
  bool clicked = false;  // the function key's button clicked instead of the key
};

const int YES = plat::ANSWER_YES, NO = plat::ANSWER_NO, OK = plat::ANSWER_OK;
const Box INSERT_Q{"登録します。よろしいですか", VARNEL}, UPDATE_Q{"更新します。よろしいですか", VARNEL},
    DELETE_Q{"削除します。よろしいですか", VARNEL};
const Box GONE{"指定のレコードは削除されたか存在していません。", VARNEL};

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"F12 answered No", false, false, NOTHING, 12, {NO}, {INSERT_Q}},
      {"F10 answered No", false, false, NOTHING, 10, {NO}, {{"現在編集中の内容を破棄します。よろしいですか", NONE}}},
      {"the close box answered No", false, false, NOTHING, 0, {NO}, {{"ダイアログを終了します。よろしいですか", VARNEL}}},
      {"an insert the database refuses", false, false, HIDE_DATA_FILE, 12, {YES, OK},
       {INSERT_Q, {"指定のレコードは既に存在しています。", VARNEL}}},
      {"an update answered No", true, false, NOTHING, 12, {NO}, {UPDATE_Q}},
      {"an update of a record deleted meanwhile", true, false, DELETE_STORED, 12, {YES, OK}, {UPDATE_Q, GONE}},
      {"a delete answered No", true, true, NOTHING, 9, {NO}, {DELETE_Q}},
      {"a delete of a record deleted meanwhile", true, true, DELETE_STORED, 9, {YES, OK}, {DELETE_Q, GONE}},
      {"F12's button answered No", false, false, NOTHING, 12, {NO}, {INSERT_Q}, true},
      {"F10's button answered No", false, false, NOTHING, 10, {NO}, {{"現在編集中の内容を破棄します。よろしいですか", NONE}}, true},
      {"F9's button answered No", true, true, NOTHING, 9, {NO}, {DELETE_Q}, true},
  };
  return c;
}

std::string data_file(const Program& run, const MasterSpec& m) {
  return run.folder + "DataBase/" + m.table->base + ".DAT";
}

// Runs one case; the records the table must hold afterwards are those before the input, less
// the one deleted meanwhile.
void run_case(const Typing& t, const Case& c) {
  const MasterSpec& m = *t.m;
  Program run;
  run.without_login();
  seed_fixture();
  open_master(run, m);
  if (c.stored) {
    confirm_key(run, m, m.stored_key, c.delete_state ? 4 : 2);
  } else {
    t.type_new(run);
  }
  if (!c.delete_state) t.park(run);
  std::vector<Control> before;
  std::vector<std::string> records;
  std::string data;
  int16_t focus = 0;
  run.then([&] {
    ASSERT_EQ(state_of(m), c.delete_state ? 4 : 2);
    if (c.meanwhile == DELETE_STORED) {
      const std::vector<std::string> all = stored(m);
      ASSERT_FALSE(all.empty());
      ASSERT_TRUE(app::write_records(*m.table, app::WriteOp::Delete, {all.front()}));
    }
    records = stored(m);
    if (c.meanwhile == HIDE_DATA_FILE) {
      ASSERT_TRUE(plat::read_whole_file(data_file(run, m), data));
      ASSERT_EQ(plat::delete_file(data_file(run, m)), 0);
    }
    before = snapshot();
    focus = vmrgui::state().FOCUS_ID;
  });
  run.answers(c.answers);
  if (c.clicked) {
    run.click(c.fkey == 12 ? m.f12 : c.fkey == 10 ? m.f10 : m.f9);
  } else if (c.fkey != 0) {
    run.fkey(c.fkey);
  } else {
    run.click(vmrgui::CLOSE_BOX_ID);
  }
  run.then([&] {
       if (c.meanwhile == HIDE_DATA_FILE) {
         ASSERT_EQ(plat::write_whole_file(data_file(run, m), data), 0);
       }
       EXPECT_EQ(snapshot(), before);
       EXPECT_EQ(vmrgui::state().FOCUS_ID, focus);
       EXPECT_EQ(hwnd_of(m), VMR_GETHWND());
       ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
       for (size_t i = 0; i < c.boxes.size(); ++i) {
         EXPECT_EQ(run.env.boxes[i].text, cp(c.boxes[i].text));
         EXPECT_EQ(run.env.boxes[i].caption, c.boxes[i].caption == VARNEL ? "Varnel" : "");
       }
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(stored(m), records);
}

// A function key's button clicked while a field is being edited, and its question answered No:
// the caret is back in that field, and what is typed next goes on where the text was.
TEST(MasterInputAfterNo, TheCaretIsBackInTheFieldTheClickLeft) {
  Program run;
  run.without_login();
  seed_fixture();
  open_master(run, BUSYO);
  confirm_key(run, BUSYO, "05", 1);
  run.type("経理");
  run.answers({NO}).click(BUSYO.f12);
  run.then([&] { EXPECT_EQ(vmrgui::state().FOCUS_ID, BUSYO.first_required); });
  run.type("\x1c\x1c部\t");  // two characters to the right, then one more
  run.then([&] {
       EXPECT_EQ(text_of(BUSYO.first_required), cp("経理部"));
       EXPECT_EQ(run.env.boxes.size(), 1u);
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(stored(BUSYO).size(), 2u);
}

class MasterInput : public ::testing::TestWithParam<const Typing*> {};

TEST_P(MasterInput, RefusalsAndNoKeepTheScreenAndWriteNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    run_case(*GetParam(), c);
  }
}

INSTANTIATE_TEST_SUITE_P(Masters, MasterInput, ::testing::Values(&TYPING[0], &TYPING[1], &TYPING[2]),
                         [](const ::testing::TestParamInfo<const Typing*>& i) { return std::string(i.param->m->id); });

// The required fields of each master, on its stored record in 更新: the values listed are put
// into their controls (emptied or blank), then F12. The first missing value in the master's
// order is named with the master's title as caption, the focus goes to its control, the screen
// and the table stay; what passes is written.
struct Required {
  const char* name;
  const MasterSpec* m;
  std::vector<std::pair<int16_t, const char*>> values;
  bool untick_login = false;  // the employee master's ログイン許可 cleared
  const char* message = nullptr;  // nullptr: the update passes
  int16_t focus = 0;
};

TEST(MasterRequired, FieldsAreTestedInTheirOrderWithTheMastersTitle) {
  const Required cases[] = {
      {"department name", &BUSYO, {{11, ""}}, false, "部署名称が未入力です。", 11},
      {"department name of blanks", &BUSYO, {{11, "　 "}}, false, "部署名称が未入力です。", 11},
      {"approver 1", &TANTOU, {{12, ""}, {15, "E2"}}, false, "承認者コードが未入力です。", 12},
      {"approvers 2 and 3 may stay empty", &TANTOU, {{15, ""}, {18, ""}}},
      {"family name", &SYAIN, {{14, ""}}, false, "社員名（姓）が未入力です。", 14},
      {"given name", &SYAIN, {{15, " "}}, false, "社員名（名）が未入力です。", 15},
      {"kana", &SYAIN, {{17, ""}}, false, "社員名（カナ）が未入力です。", 17},
      {"start hour", &SYAIN, {{36, ""}}, false, "勤務開始時刻が未入力です。", 36},
      {"start minute", &SYAIN, {{38, ""}}, false, "勤務開始時刻が未入力です。", 38},
      {"end hour", &SYAIN, {{40, ""}}, false, "勤務終了時刻が未入力です。", 40},
      {"end minute", &SYAIN, {{42, ""}}, false, "勤務終了時刻が未入力です。", 42},
      {"wage", &SYAIN, {{45, ""}}, false, "給与単価が未入力です。", 45},
      {"login name", &SYAIN, {{54, ""}}, false, "ログイン名が未入力です。", 54},
      {"password", &SYAIN, {{55, "　"}}, false, "パスワードが未入力です。", 55},
      {"kana before wage", &SYAIN, {{45, ""}, {17, ""}}, false, "社員名（カナ）が未入力です。", 17},
      {"wage before login", &SYAIN, {{55, ""}, {54, ""}, {45, ""}}, false, "給与単価が未入力です。", 45},
      {"login name before password", &SYAIN, {{55, ""}, {54, ""}}, false, "ログイン名が未入力です。", 54},
      {"family name first of all", &SYAIN, {{42, ""}, {14, ""}, {15, ""}}, false, "社員名（姓）が未入力です。", 14},
      // Without ログイン許可 the login name and the password may be empty.
      {"no login: empty login name and password", &SYAIN, {{54, ""}, {55, ""}}, true},
      // Only emptiness is tested.
      {"a wage of 0 and an hour of 99", &SYAIN, {{45, "0"}, {36, "99"}}},
  };
  for (const Required& c : cases) {
    SCOPED_TRACE(c.name);
    const MasterSpec& m = *c.m;
    const Typing& t = *std::find_if(std::begin(TYPING), std::end(TYPING), [&](const Typing& x) { return x.m == &m; });
    Program run;
    run.without_login();
    seed_fixture();
    const std::vector<std::string> records = stored(m);
    open_master(run, m);
    confirm_key(run, m, m.stored_key, 2);
    t.park(run);
    std::vector<Control> before;
    run.then([&] {
      for (const auto& [id, value] : c.values) VMR_SETWINDOWTEXT(id, cp(value));
      if (c.untick_login) VMR_SETCHECK(50, 0);
      before = snapshot();
    });
    run.answers({c.message ? plat::ANSWER_OK : plat::ANSWER_YES}).fkey(12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      const plat::BoxShown& b = run.env.boxes[0];
      if (c.message == nullptr) {
        EXPECT_EQ(b.text, cp("更新します。よろしいですか"));
        EXPECT_EQ(state_of(m), 1);
        return;
      }
      EXPECT_EQ(b.text, cp(c.message));
      EXPECT_EQ(b.caption, cp(m.title));
      EXPECT_EQ(b.buttons, plat::Buttons::Ok);
      EXPECT_EQ(b.icon, plat::Icon::Stop);
      EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
      EXPECT_EQ(snapshot(), before);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    const std::vector<std::string> after = stored(m);
    if (c.message != nullptr) {
      EXPECT_EQ(after, records);
      continue;
    }
    // What passed is stored as it was given.
    ASSERT_EQ(after.size(), records.size());
    if (&m == &SYAIN) {
      const app::SyainMasterRecord e = app::SyainMasterRecord::decode(after.front());
      if (c.untick_login) {
        EXPECT_EQ(e.LOGINKYOKA, 0);
        EXPECT_EQ(e.LOGINNAME, std::string(16, ' '));
        EXPECT_EQ(e.PASSWORD, std::string(16, ' '));
      } else {
        EXPECT_EQ(e.KYUYOTANKA, 0);
        EXPECT_EQ(e.KINMUSTARTHH, "99");
      }
    } else {
      const app::SyoninTantouMasterRecord a = app::SyoninTantouMasterRecord::decode(after.front());
      EXPECT_EQ(a.SYONINCODE[0], "E1      ");
      EXPECT_EQ(a.SYONINCODE[1], std::string(8, ' '));
    }
  }
}

// The employee's amounts are read as typed: full-width digits and signs from the input method (one
// committed string) are the numbers they are; kana are refused as they are typed; a text the save
// cannot read whole, however it reached its field, is named with the master's title, the first in
// the layout's order, and nothing is written.
TEST(MasterAmounts, ReadAsTypedAndWhatIsNoNumberIsNamedNotStored) {
  struct Case {
    const char* name;
    const char* typed;                                   // from 給与単価 on, Tab between the three
    std::vector<std::pair<int16_t, const char*>> set;    // then put into controls another way
    int beeps;
    const char* message;  // nullptr: the insert passes
    int16_t focus;
    std::array<int32_t, 3> stored;  // 給与単価, 残業単価, 交通費
  };
  const std::string not_a_number = "は数値として読めません。\r数字で入力し直してください。";
  const std::string wage = "給与単価" + not_a_number, overtime = "残業単価" + not_a_number,
                    transport = "交通費" + not_a_number;
  const Case cases[] = {
      {"full-width digits and signs", "１５００\t－２５０\t＋４２\t", {}, 0, nullptr, 0, {1500, -250, 42}},
      {"kana in the wage", "センゴヒャク\t", {}, 6, "給与単価が未入力です。", 45, {}},
      {"a wage read only in part", "１－５００\t", {}, 0, wage.c_str(), 45, {}},
      {"letters in the wage", "1500\t", {{45, "abc"}}, 0, wage.c_str(), 45, {}},
      {"separators in the transport allowance", "1500\t", {{49, "1,500"}}, 0, transport.c_str(), 49, {}},
      {"the first in the layout's order", "1500\t", {{49, "８"}, {48, "x"}}, 0, overtime.c_str(), 48, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed_fixture();
    const std::vector<std::string> records = stored(SYAIN);
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E5", 1);
    run.type("鈴木\t一郎\tｽｽﾞｷｲﾁﾛｳ\t").click(36).type("0900").type("1800").type(c.typed).click(26);
    run.then([&] {
      for (const auto& [id, value] : c.set) VMR_SETWINDOWTEXT(id, cp(value));
    });
    run.answers({c.message ? plat::ANSWER_OK : plat::ANSWER_YES}).fkey(12).then([&] {
      EXPECT_EQ(run.env.beeps, c.beeps);
      ASSERT_EQ(run.env.boxes.size(), 1u);
      const plat::BoxShown& b = run.env.boxes[0];
      if (c.message == nullptr) {
        EXPECT_EQ(b.text, cp("登録します。よろしいですか"));
        return;
      }
      EXPECT_EQ(b.text, cp(c.message));
      EXPECT_EQ(b.caption, cp(SYAIN.title));
      EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus);
      EXPECT_EQ(state_of(SYAIN), 2);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    const std::vector<std::string> after = stored(SYAIN);
    if (c.message != nullptr) {
      EXPECT_EQ(after, records);
      continue;
    }
    ASSERT_EQ(after.size(), records.size() + 1);
    const app::SyainMasterRecord e = app::SyainMasterRecord::decode(after.back());
    EXPECT_EQ((std::array<int32_t, 3>{e.KYUYOTANKA, e.ZANGYOUTANKA, e.KOUTSUHI}), c.stored);
  }
}

}  // namespace
