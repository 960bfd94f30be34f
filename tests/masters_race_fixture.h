// Two desktops save one value at once: each 確定s the same new code (or, for the employee master,
// new codes, or two stored employees, given one login name), types its own data, presses F12 and
// answers the question; each then waits until the other has answered too, and both ask the
// database together, so both saves pass every test made before (確定's, the login name's) and
// meet only in the database.
// One is stored; the other is refused with the screen's words for a record already there (or a
// login name in use), its typed data kept. Used by the race on one DataBase folder
// (tests/masters_race_test.cpp) and on the shared-folder test's GlusterFS volume
// (tests/shared_folder.cpp): each desktop a forked copy of the test process.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/records.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/masters_fixture.h"
#include "tests/testsupport.h"

namespace masters_race {

using masters_fixture::cp;
using masters_fixture::MasterSpec;
using masters_fixture::text_of;
using scenario::Program;

// What one desktop types after 確定, and what the screen must still show when its save is refused.
struct Typed {
  std::function<void(Program&)> type;
  std::vector<std::pair<int16_t, std::string>> kept;  // control, text (UTF-8)
};

// A value saved on two desktops: the master, the mode (新規, or 更新 of stored records), each
// desktop's key and data, and how its save is refused when the other's came first (the words, and
// the control with the focus afterwards; 0: the focus is not looked at); the value that tells the
// two desktops' records apart.
struct SameValue {
  const char* id;  // in the test's name
  const MasterSpec* master;
  int mode;
  std::array<std::string, 2> key;
  std::array<Typed, 2> typed;
  const char* refused;
  int16_t focus;
  std::function<std::string(const std::string& record)> mark;
  std::array<std::string, 2> marks;  // of each desktop's record, as mark() reads it
};

// A new department 05, approvers of department 02, employee E5, new employees E5 and E6 with one
// login name, and the stored employees E1 and E2 changed to one login name. The office of
// masters_fixture::seed_fixture (departments 01 and 02, employees E1 and E2, the approvers of 01)
// stores none of those codes and login names.
inline std::vector<SameValue> same_values() {
  const auto department = [](const char* name) {
    return Typed{[name](Program& r) { r.type(name); }, {{11, name}}};
  };
  const auto approver = [](const char* code) {
    return Typed{[code](Program& r) { r.type(code); }, {{12, code}}};
  };
  const auto employee = [](const char* sei, const char* login) {
    return Typed{[sei, login](Program& r) {
                   r.type(std::string(sei) + "\t二郎\tｽｽﾞｷｼﾞﾛｳ\t\t\t01\t").click(36).type("0900").type("1800").type("3000\t");
                   r.click(54).type(login);  // F12 ends it: the test of the login name reads it
                 },
                 {{14, sei}, {54, login}}};
  };
  const auto login_name = [](const char* login) {
    // Set with the focus elsewhere (正社員, checked already): the field's editor keeps its text.
    return Typed{[login](Program& r) { r.click(26).then([login] { VMR_SETWINDOWTEXT(54, login); }); }, {{54, login}}};
  };
  const char* const EXISTS = "指定のレコードは既に存在しています。";
  const char* const LOGIN_IN_USE = "指定のログイン名は既に使用されています";
  const auto code = [](const std::string& r) { return plat::trim(app::SyainMasterRecord::decode(r).SYAINCODE); };
  return {
      {"Department", &masters_fixture::BUSYO, 1, {"05", "05"}, {department("開発部"), department("企画部")}, EXISTS,
       0,
       [](const std::string& r) { return plat::to_utf8(plat::trim(app::BusyoMasterRecord::decode(r).BUSYONAME)); },
       {"開発部", "企画部"}},
      {"Approvers", &masters_fixture::TANTOU, 1, {"02", "02"}, {approver("E1"), approver("E2")}, EXISTS, 0,
       [](const std::string& r) { return plat::trim(app::SyoninTantouMasterRecord::decode(r).SYONINCODE[0]); },
       {"E1", "E2"}},
      {"Employee", &masters_fixture::SYAIN, 1, {"E5", "E5"}, {employee("鈴木", "suzuki5"), employee("田中", "tanaka5")},
       EXISTS, 0, [](const std::string& r) { return plat::trim(app::SyainMasterRecord::decode(r).LOGINNAME); },
       {"suzuki5", "tanaka5"}},
      {"LoginName", &masters_fixture::SYAIN, 1, {"E5", "E6"}, {employee("鈴木", "same5"), employee("田中", "same5")},
       LOGIN_IN_USE, 54, code, {"E5", "E6"}},
      {"ChangedLoginName", &masters_fixture::SYAIN, 2, {"E1", "E2"}, {login_name("same9"), login_name("same9")},
       LOGIN_IN_USE, 54, code, {"E1", "E2"}},
  };
}

// What a desktop's run came to, written to `<report>` for the test with the boxes it showed:
// "won", "refused", or what went wrong. The desktops meet where each has answered the question and writes its record into its
// transaction file, before it asks the database for anything (its own file: no table held).
inline int desktop(const std::string& work, const testsupport::Words& words, const std::string& report,
                   const SameValue& c, int k) {
  const MasterSpec& m = *c.master;
  const size_t mine = static_cast<size_t>(k);
  Program run;
  run.continue_in(work);
  run.without_login();
  run.env.set_real_time_sleeps(true);
  run.env.set_idle_limit(INT64_C(1) << 40);
  const std::string me = std::to_string(k), other = std::to_string(1 - k);
  bool asked = false, met = false;
  masters_fixture::open_master(run, m);
  masters_fixture::confirm_key(run, m, c.key[mine], c.mode);
  const std::string question = cp(c.mode == 1 ? "登録します。よろしいですか" : "更新します。よろしいですか");
  c.typed[mine].type(run);
  run.then([&] {
    plat::set_trace_seam([&](const plat::FileEvent& e) {
      const bool batch = e.kind == plat::FileEvent::Kind::Write && e.path.size() > 4 &&
                         e.path.compare(e.path.size() - 4, 4, ".TRN") == 0;
      // The question is logged once answered (はい): the first write of a transaction file after
      // it is the save's batch.
      if (asked || !batch || run.env.boxes.size() != 1 || run.env.boxes[0].text != question)
        return;
      asked = true;
      words.say(me + ".asked");
      met = words.wait_all({me + ".asked", other + ".asked"});
    });
  });
  run.fkey(12);
  std::string outcome;
  run.then([&] {
    plat::set_trace_seam(nullptr);
    const std::vector<plat::BoxShown>& b = run.env.boxes;
    if (!asked || !met) {
      outcome = !asked ? "never asked" : "the other was never asked";
      return;
    }
    if (b.size() == 1 && masters_fixture::state_of(m) == 1) {
      outcome = "won";
      return;
    }
    if (b.size() != 2 || b[1].text != cp(c.refused) || b[1].caption != "Varnel" || b[1].icon != plat::Icon::Stop) {
      outcome = "told: " + (b.size() > 1 ? plat::to_utf8(b.back().text) : std::string("nothing"));
      return;
    }
    outcome = "refused";
    if (const int state = masters_fixture::state_of(m); state != 2) outcome = "refused, in state " + std::to_string(state);
    if (text_of(m.key) != c.key[mine]) outcome = "refused, the key field changed";
    for (const auto& [id, text] : c.typed[mine].kept)
      if (text_of(id) != cp(text.c_str())) outcome = "refused, control " + std::to_string(id) + " not kept";
    if (c.focus != 0 && vmrgui::state().FOCUS_ID != c.focus)
      outcome = "refused, the focus on " + std::to_string(vmrgui::state().FOCUS_ID);
  });
  run.end();
  const int code = run.start();
  plat::set_trace_seam(nullptr);
  if (code != 0 || run.exhausted)
    outcome += ", ended " + std::to_string(code) + (run.exhausted ? " (the script ran out)" : "");
  std::string boxes;
  for (const plat::BoxShown& b : run.env.boxes) boxes += "\n  " + plat::to_utf8(b.text);
  (void)plat::write_whole_file(report, outcome + boxes);
  return outcome == "won" || outcome == "refused" ? 0 : 1;
}

// What the desktop's report says it came to: its first line (the boxes it showed follow).
inline std::string outcome_of(const std::string& report) { return report.substr(0, report.find('\n')); }

// What the race changed of its table, from `before` to `now`: the records it stored, each by its
// mark (a new one; a stored one changed, whose old bytes are then gone, one for one).
inline std::vector<std::string> stored_by_race(const SameValue& c, std::vector<std::string> before,
                                               std::vector<std::string> now) {
  std::vector<std::string> marks;
  for (const std::string& r : now) {
    const auto at = std::find(before.begin(), before.end(), r);
    if (at != before.end()) before.erase(at);
    else marks.push_back(c.mark(r));
  }
  if (before.size() != (c.mode == 1 ? 0u : marks.size())) marks.push_back("records of before gone");
  return marks;
}

}  // namespace masters_race
