// What the masters keep sound beyond the plain template: a login name belongs to one employee
// (new and changed employees alike, employees without a login sharing nothing); a stored name
// always belongs to the code stored with it (a code ended by a function key is looked up before
// the key's action, an emptied code empties its name); a stored employee lacking a required
// value can still be deleted; a save whose end was not known is remembered while the screen stays
// on its record.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

const int YES = plat::ANSWER_YES, OK = plat::ANSWER_OK;
const char* const DEL2 = "\x7f\x7f";  // Delete twice at the start of a field of two: empties it

// The fixture, and an employee E3 who may not log in and has no login name, no working hours:
// a record another program could have stored.
void seed() {
  seed_fixture();
  scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"1 ", cp("第一部")}.encode()});
  app::SyainMasterRecord e3 = scenario::employee("E3", "鈴木", "一郎", "02", "", "");
  e3.LOGINKYOKA = 0;
  scenario::seed(app::SYAINMASTER, {e3.encode()});
}

app::SyainMasterRecord employee_stored(const std::string& code) {
  for (const std::string& r : stored(SYAIN)) {
    const app::SyainMasterRecord e = app::SyainMasterRecord::decode(r);
    if (plat::trim(e.SYAINCODE) == code) return e;
  }
  ADD_FAILURE() << "no employee " << code;
  return {};
}

TEST(MasterFaults, ALoginNameBelongsToOneEmployee) {
  struct Case {
    const char* name;
    const char* code;  // "E5": a new employee; otherwise the stored one, in 更新
    const char* login;
    bool permitted;
    bool refused;
  };
  const Case cases[] = {
      {"new, another's login name", "E5", "yamada", true, true},
      {"new, another's login name, not permitted to log in", "E5", "sato", false, true},
      {"new, no login name while another has none", "E5", "", false, false},
      {"new, a login name of blanks", "E5", "  ", false, false},
      {"new, another case", "E5", "Yamada", true, false},
      {"new, a leading blank", "E5", " yamada", true, false},
      {"change, another's login name", "E2", "yamada", true, true},
      {"change, the own login name", "E1", "yamada", true, false},
      {"change, no login name while another has none", "E2", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed();
    const std::vector<std::string> before = stored(SYAIN);
    const bool is_new = std::string(c.code) == "E5";
    open_master(run, SYAIN);
    if (is_new) {
      confirm_key(run, SYAIN, c.code, 1);
      run.type("鈴木\t二郎\tｽｽﾞｷｼﾞﾛｳ\t").click(36).type("0900").type("1800").type("3000\t");
    } else {
      confirm_key(run, SYAIN, c.code, 2);
    }
    run.click(26).then([&] {
      VMR_SETWINDOWTEXT(54, c.login);
      VMR_SETWINDOWTEXT(55, "pw");
      VMR_SETCHECK(50, c.permitted ? 1 : 0);
    });
    run.answers({c.refused ? OK : YES}).fkey(12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      const plat::BoxShown& b = run.env.boxes[0];
      if (c.refused) {
        EXPECT_EQ(b.text, cp("指定のログイン名は既に使用されています"));
        EXPECT_EQ(b.caption, "Varnel");
        EXPECT_EQ(b.icon, plat::Icon::Stop);
        EXPECT_EQ(state_of(SYAIN), 2);
        EXPECT_EQ(vmrgui::state().FOCUS_ID, 54);
        EXPECT_EQ(text_of(54), c.login);
      } else {
        EXPECT_EQ(b.text, cp(is_new ? "登録します。よろしいですか" : "更新します。よろしいですか"));
        EXPECT_EQ(state_of(SYAIN), 1);
      }
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    if (c.refused) {
      EXPECT_EQ(stored(SYAIN), before);
    } else {
      EXPECT_EQ(stored(SYAIN).size(), before.size() + (is_new ? 1 : 0));
      EXPECT_EQ(employee_stored(c.code).LOGINNAME, app::key_text(c.login, 16));
    }
  }
}

TEST(MasterFaults, AnEmployeesDepartmentNameIsTheNameOfTheCodeStored) {
  struct Case {
    const char* name;
    const char* keys;  // typed into the department code (holding "01", cursor at its start)
    int fkey;          // ends the input; 0: Tab, then F12 on the next control
    const char* code;  // stored
    const char* department;
  };
  const Case cases[] = {
      {"a code ended by F12", "\x7f\x7f" "1", 12, "1 ", "第一部"},
      {"a code ended by Tab", "\x7f\x7f" "1", 0, "1 ", "第一部"},
      {"an emptied code ended by Tab", "\x7f\x7f", 0, "  ", ""},
      {"an emptied code ended by F12", "\x7f\x7f", 12, "  ", ""},
      {"a code not stored, without a word", "\x7f\x7f" "9", 12, "9 ", ""},
      {"the code left as it was", "", 12, "01", "総務部"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed();
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E1", 2);
    run.click(21).keys("\t").then([] {
      ASSERT_EQ(vmrgui::state().FOCUS_ID, 22);
      EXPECT_EQ(text_of(23), cp("総務部"));  // the stored name, as the read showed it
    });
    run.type(c.keys);
    if (c.fkey == 0) run.keys("\t").then([&] { EXPECT_EQ(text_of(23), cp(c.department)); });
    run.answers({YES}).fkey(12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      EXPECT_EQ(run.env.boxes[0].text, cp("更新します。よろしいですか"));
      EXPECT_EQ(state_of(SYAIN), 1);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    const app::SyainMasterRecord e = employee_stored("E1");
    EXPECT_EQ(e.BUSYOCODE, c.code);
    EXPECT_EQ(e.BUSYONAME, app::key_text(cp(c.department), 40));
  }
}

TEST(MasterFaults, AnApproversNameIsTheNameOfTheCodeStored) {
  struct Case {
    const char* name;
    const char* keys;  // from the first approver's code (holding "E1", cursor at its start)
    bool tab_first;    // Tab before F12: the plain lookup
    std::array<const char*, 2> codes;  // stored for approvers 1 and 2
    std::array<const char*, 2> names;
  };
  const Case cases[] = {
      {"a code ended by F12", "E2", false, {"E2", ""}, {"佐藤花子", ""}},
      {"a code ended by Tab", "E2", true, {"E2", ""}, {"佐藤花子", ""}},
      {"a code no employee has, without a word", "E9", false, {"E9", ""}, {"", ""}},
      {"the second line, ended by F12", "\t\tE2", false, {"E1", "E2"}, {"山田太郎", "佐藤花子"}},
      {"the code left as it was", "", false, {"E1", ""}, {"山田太郎", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed();
    open_master(run, TANTOU);
    confirm_key(run, TANTOU, "01", 2);
    run.then([] { ASSERT_EQ(vmrgui::state().FOCUS_ID, 12); });
    run.type(c.keys);
    if (c.tab_first) run.keys("\t");
    run.answers({YES}).fkey(12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      EXPECT_EQ(state_of(TANTOU), 1);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(stored(TANTOU),
              std::vector<std::string>{scenario::approvers("01", {{c.codes[0], c.names[0]}, {c.codes[1], c.names[1]}}).encode()});
  }
}

TEST(MasterFaults, AStoredEmployeeLackingARequiredValueCanBeDeletedButNotChanged) {
  for (const bool delete_it : {true, false}) {
    SCOPED_TRACE(delete_it ? "削除, F9" : "更新, F12");
    Program run;
    run.without_login();
    seed();
    const std::vector<std::string> before = stored(SYAIN);
    open_master(run, SYAIN);
    confirm_key(run, SYAIN, "E3", delete_it ? 4 : 2);
    run.answers({delete_it ? YES : OK}).fkey(delete_it ? 9 : 12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      if (delete_it) {
        EXPECT_EQ(run.env.boxes[0].text, cp("削除します。よろしいですか"));
        EXPECT_EQ(state_of(SYAIN), 1);
      } else {
        EXPECT_EQ(run.env.boxes[0].text, cp("勤務開始時刻が未入力です。"));
        EXPECT_EQ(state_of(SYAIN), 2);
        EXPECT_EQ(vmrgui::state().FOCUS_ID, 36);
      }
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    const std::vector<std::string> after = stored(SYAIN);
    if (delete_it) {
      ASSERT_EQ(after.size() + 1, before.size());
      for (const std::string& r : after) EXPECT_NE(plat::trim(app::SyainMasterRecord::decode(r).SYAINCODE), "E3");
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

// A change whose end was not known (its record written, then the write failing) is remembered while
// the screen stays on its record: 確定 of that key again and F12 over what the first try stored say
// that it had finished. 確定 of another key between, or the screen closed, forget it: the same F12
// is then a save like any other (the user has read the record since, and keeps it as it is).
TEST(MasterFaults, ASaveWhoseEndWasNotKnownIsForgottenOnceTheScreenLeavesItsRecord) {
  struct Case {
    const char* name;
    std::function<void(Program&)> between;  // from the first try's screen (state 2) to state 1
    bool told;
  };
  const Case cases[] = {
      {"the same key confirmed again", [](Program& r) { r.fkey(10); }, true},
      {"another key confirmed between",
       [](Program& r) {
         r.fkey(10);
         confirm_key(r, BUSYO, "02", 2);
         r.fkey(10);
       },
       false},
      {"the screen closed between",
       [](Program& r) {
         r.fkey(10).keys("\x1b");
         open_master(r, BUSYO);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    seed();
    open_master(run, BUSYO);
    confirm_key(run, BUSYO, "01", 2);
    run.type("\x0b" "総務課");
    // The first write into the department master's data file is made, then fails.
    run.then([] {
      plat::set_system_fault_seam([failed = false](const plat::SystemCall& call) mutable {
        const bool data = call.kind == plat::SystemCall::Kind::Write && call.path.ends_with("PX40M01.DAT");
        if (failed || !data) return plat::SystemFault{};
        failed = true;
        return plat::SystemFault{EIO, true};
      });
    });
    run.fkey(12).then([&] {
      plat::set_system_fault_seam(nullptr);
      ASSERT_FALSE(run.env.boxes.empty());
      EXPECT_EQ(run.env.boxes.back().text,
                cp("データベースへの書き込みが途中で失敗したため、保存が終わったかどうか分かりません。\r"
                   "確定で読み込み直して確かめてください。"));
      EXPECT_EQ(state_of(BUSYO), 2);
    });
    c.between(run);
    confirm_key(run, BUSYO, "01", 2);
    run.then([&] {
      EXPECT_EQ(text_of(11), cp("総務課"));  // the first try had finished
      run.env.boxes.clear();
    });
    run.fkey(12).then([&] {
      ASSERT_EQ(run.env.boxes.size(), c.told ? 2u : 1u);
      EXPECT_EQ(run.env.boxes[0].text, cp("更新します。よろしいですか"));
      if (c.told) {
        EXPECT_EQ(run.env.boxes[1].text,
                  cp("保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。今回は何も保存していません。"));
        EXPECT_EQ(run.env.boxes[1].caption, "Varnel");
        EXPECT_EQ(run.env.boxes[1].icon, plat::Icon::Stop);
      }
      EXPECT_EQ(state_of(BUSYO), 1);
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(app::BusyoMasterRecord::decode(stored(BUSYO).front()).BUSYONAME, app::key_text(cp("総務課"), 40));
  }
}

}  // namespace
