// The maintenance template's state table, run on each of the three masters: from each state, a
// function key, a click or 確定 in a mode leads to the next state, with that state's protect set
// and focus, the mode radios, the question or message shown, and what the table holds after.
// The masters' differences are in their own sets (the employee master's, the approvers master's
// delete state without F10).
#include <gtest/gtest.h>

#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

// The starting states: S2_NEW is edit reached by 新規 on the unknown key, S2_STORED is edit reached
// by 更新 on the stored key, and S3 and S4 are reached by 照会 and 削除 on the stored key. run_case's
// switch sets each one up this way.
enum From { S1, S2_NEW, S2_STORED, S3, S4 };
enum class In { KEY, ESC, CLICK, CLOSE_BOX, CONFIRM, SEARCH_CANCELLED };
enum KeyKind { EMPTY, STORED, UNKNOWN };

struct Input {
  In in;
  int n = 0;                           // KEY: Fn; CONFIRM: the mode
  // A pointer to a member of MasterSpec, read as m.*button in give, so one case clicks the
  // matching control in whichever master runs.
  int16_t MasterSpec::*button = nullptr;  // CLICK
  KeyKind key = EMPTY;                 // CONFIRM
};

// A box as expected: the caption "Varnel", empty, or the master's title.
enum Caption { VARNEL, NONE, TITLE };
// A null text stands for the master's own missing-field message: key_missing when the case starts
// in state 1, first_missing otherwise. A question expects Yes/No buttons with the question icon;
// otherwise it expects OK with the stop icon.
struct Box {
  const char* text;
  Caption caption;
  bool question;
};

struct Case {
  const char* name;
  From from;
  Input input;
  // These answers are queued before the input is given, so the boxes the input raises take them in
  // order.
  std::vector<int> answers;
  int to;    // 1 to 4, 0 closed
  int mode;  // after; 0: not looked at
  std::vector<Box> boxes;
  bool deleted = false;  // the stored record is gone; otherwise the table is as it was
  // When this is set and the master is TANTOU, run_case drops the answers and boxes and expects
  // the screen to stay in state 4 with mode 4.
  bool f10_in_delete = false;  // the approvers master has no F10 in its delete state
};

const Box EDIT_EXISTING{"指定の伝票番号は既に存在しています。更新モードで修正を行いますか", NONE, true};
const Box NOT_FOUND{"指定の伝票番号は存在しません", NONE, false};
const Box CLOSE_Q{"ダイアログを終了します。よろしいですか", VARNEL, true};
const Box UPDATE_Q{"更新します。よろしいですか", VARNEL, true};
const Box DELETE_Q{"削除します。よろしいですか", VARNEL, true};
const Box DISCARD_Q{"現在編集中の内容を破棄します。よろしいですか", NONE, true};

// n carries the function key number; the button stays null and the key stays EMPTY by default.
Input key(int n) { return {In::KEY, n}; }
Input click(int16_t MasterSpec::*b) { return {In::CLICK, 0, b}; }
// The mode radio travels in n (1 新規, 2 更新, 3 照会, 4 削除), and the key kind picks the text typed.
Input confirm(int mode, KeyKind k) { return {In::CONFIRM, mode, nullptr, k}; }

const int YES = plat::ANSWER_YES, NO = plat::ANSWER_NO, OK = plat::ANSWER_OK;

// A function-local static, built on the first call and shared by all three masters' runs. run_case
// takes each Case by value, so it can adjust its copy per master.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // --- 1 key entry
      {"1: 確定 with an empty key", S1, confirm(1, EMPTY), {OK}, 1, 1, {{nullptr, TITLE, false}}},
      {"1: 確定 新規 on a new key", S1, confirm(1, UNKNOWN), {}, 2, 1, {}},
      {"1: 確定 新規 on a stored key, Yes", S1, confirm(1, STORED), {YES}, 2, 2, {EDIT_EXISTING}},
      {"1: 確定 新規 on a stored key, No", S1, confirm(1, STORED), {NO}, 1, 1, {EDIT_EXISTING}},
      {"1: 確定 更新 on a stored key", S1, confirm(2, STORED), {}, 2, 2, {}},
      {"1: 確定 照会 on a stored key", S1, confirm(3, STORED), {}, 3, 3, {}},
      {"1: 確定 削除 on a stored key", S1, confirm(4, STORED), {}, 4, 4, {}},
      {"1: 確定 更新 on a key not stored", S1, confirm(2, UNKNOWN), {OK}, 1, 1, {NOT_FOUND}},
      {"1: 確定 照会 on a key not stored", S1, confirm(3, UNKNOWN), {OK}, 1, 1, {NOT_FOUND}},
      {"1: 確定 削除 on a key not stored", S1, confirm(4, UNKNOWN), {OK}, 1, 1, {NOT_FOUND}},
      {"1: F8", S1, key(8), {}, 1, 1, {}},
      {"1: F9", S1, key(9), {}, 1, 1, {}},
      {"1: F10", S1, key(10), {}, 1, 1, {}},
      {"1: F12", S1, key(12), {}, 1, 1, {}},
      {"1: a click on the protected F12", S1, click(&MasterSpec::f12), {}, 1, 1, {}},
      {"1: F1, the search cancelled", S1, {In::SEARCH_CANCELLED}, {}, 1, 1, {}},
      {"1: ESC closes without a question", S1, {In::ESC}, {}, 0, 0, {}},
      {"1: a click on ESC:終了", S1, click(&MasterSpec::esc), {}, 0, 0, {}},
      {"1: the close box, No", S1, {In::CLOSE_BOX}, {NO}, 1, 1, {CLOSE_Q}},
      {"1: the close box, Yes", S1, {In::CLOSE_BOX}, {YES}, 0, 0, {CLOSE_Q}},
      // --- 2 edit
      {"2: F12 with the body missing", S2_NEW, key(12), {OK}, 2, 1, {{nullptr, TITLE, false}}},
      {"2: F12, Yes", S2_STORED, key(12), {YES}, 1, 1, {UPDATE_Q}},
      {"2: a click on F12:登録, Yes", S2_STORED, click(&MasterSpec::f12), {YES}, 1, 1, {UPDATE_Q}},
      {"2: F12, No", S2_STORED, key(12), {NO}, 2, 2, {UPDATE_Q}},
      {"2: F10, Yes", S2_STORED, key(10), {YES}, 1, 1, {DISCARD_Q}},
      {"2: a click on F10:ｷｬﾝｾﾙ, Yes", S2_NEW, click(&MasterSpec::f10), {YES}, 1, 1, {DISCARD_Q}},
      {"2: F10, No", S2_STORED, key(10), {NO}, 2, 2, {DISCARD_Q}},
      {"2: ESC", S2_STORED, {In::ESC}, {}, 2, 2, {}},
      {"2: F1", S2_STORED, key(1), {}, 2, 2, {}},
      {"2: F8", S2_STORED, key(8), {}, 2, 2, {}},
      {"2: F9", S2_STORED, key(9), {}, 2, 2, {}},
      {"2: the close box, No", S2_STORED, {In::CLOSE_BOX}, {NO}, 2, 2, {CLOSE_Q}},
      {"2: the close box, Yes", S2_NEW, {In::CLOSE_BOX}, {YES}, 0, 0, {CLOSE_Q}},
      // --- 3 inquiry
      {"3: F8", S3, key(8), {}, 1, 1, {}},
      {"3: a click on F8:確認", S3, click(&MasterSpec::f8), {}, 1, 1, {}},
      {"3: F9", S3, key(9), {}, 3, 3, {}},
      {"3: F10", S3, key(10), {}, 3, 3, {}},
      {"3: F12", S3, key(12), {}, 3, 3, {}},
      {"3: ESC", S3, {In::ESC}, {}, 3, 3, {}},
      {"3: F1", S3, key(1), {}, 3, 3, {}},
      {"3: the close box, Yes", S3, {In::CLOSE_BOX}, {YES}, 0, 0, {CLOSE_Q}},
      // --- 4 delete
      {"4: F9, Yes", S4, key(9), {YES}, 1, 1, {DELETE_Q}, true},
      {"4: a click on F9:削除, Yes", S4, click(&MasterSpec::f9), {YES}, 1, 1, {DELETE_Q}, true},
      {"4: F9, No", S4, key(9), {NO}, 4, 4, {DELETE_Q}},
      {"4: F10, Yes", S4, key(10), {YES}, 1, 1, {DISCARD_Q}, false, true},
      {"4: F10, No", S4, key(10), {NO}, 4, 4, {DISCARD_Q}, false, true},
      {"4: F8", S4, key(8), {}, 4, 4, {}},
      {"4: F12", S4, key(12), {}, 4, 4, {}},
      {"4: ESC", S4, {In::ESC}, {}, 4, 4, {}},
      {"4: the close box, No", S4, {In::CLOSE_BOX}, {NO}, 4, 4, {CLOSE_Q}},
  };
  return c;
}

std::string key_text_of(const MasterSpec& m, KeyKind k) {
  // STORED gives m.stored_key, UNKNOWN gives m.unknown_key, and EMPTY gives "", which makes 確定
  // show the key_missing box.
  return k == STORED ? m.stored_key : k == UNKNOWN ? m.unknown_key : "";
}

// Appends the input to the script; nothing happens until run.start().
void give(Program& run, const MasterSpec& m, const Input& in) {
  switch (in.in) {
    case In::KEY: run.fkey(in.n); break;
    case In::ESC: run.keys("\x1b"); break;
    case In::CLICK: run.click(m.*in.button); break;
    case In::CLOSE_BOX: run.click(vmrgui::CLOSE_BOX_ID); break;
    case In::CONFIRM: confirm_key(run, m, key_text_of(m, in.key), in.n); break;
    // F1 opens the search. The check confirms the foreground window is no longer the master's and
    // that a search window's handle is set; ESC then cancels the search, which should leave the
    // master in state 1.
    case In::SEARCH_CANCELLED:
      run.fkey(1)
          .then([&m] {
            EXPECT_NE(VMR_GETHWND(), hwnd_of(m));  // the search's own dialog
            EXPECT_FALSE(app::state().PX40S01_HWND == 0 && app::state().PX40S02_HWND == 0);
          })
          .keys("\x1b");
      break;
  }
}

void run_case(const MasterSpec& m, Case c) {
  // Compared by address: the TANTOU case applies only to the fixture's own TANTOU object.
  const bool tantou = &m == &TANTOU;
  if (tantou && c.f10_in_delete) {
    // F10 is protected in this master's delete state: the key is a plain end of input.
    c.answers.clear();
    c.boxes.clear();
    c.to = 4;
    c.mode = 4;
  }
  // Each case gets a fresh program and freshly seeded tables, and the snapshot is taken before the
  // master opens. That way, a delete from an earlier case cannot leak into this one.
  Program run;
  run.without_login();
  seed_fixture();
  const std::vector<std::string> before = stored(m);
  open_master(run, m);
  // Reaching the starting state goes through the same confirm_key path the CONFIRM cases use.
  switch (c.from) {
    case S1: break;
    case S2_NEW: confirm_key(run, m, m.unknown_key, 1); break;
    case S2_STORED: confirm_key(run, m, m.stored_key, 2); break;
    case S3: confirm_key(run, m, m.stored_key, 3); break;
    case S4: confirm_key(run, m, m.stored_key, 4); break;
  }
  // Both S2 variants are state 2.
  const int from_state = c.from == S1 ? 1 : c.from == S3 ? 3 : c.from == S4 ? 4 : 2;
  // Checks that the starting state was reached without any box, so every box counted later comes
  // from the input under test.
  run.then([&run, &m, from_state] {
    ASSERT_EQ(state_of(m), from_state);
    ASSERT_TRUE(run.env.boxes.empty());
  });
  run.answers(c.answers);
  give(run, m, c.input);
  run.then([&] {
       // When closed, the master's handle is 0 and the foreground window is back to 1.
       if (c.to == 0) {
         EXPECT_EQ(hwnd_of(m), 0);
         EXPECT_EQ(VMR_GETHWND(), 1);
       } else {
         ASSERT_NE(hwnd_of(m), 0);
         EXPECT_EQ(VMR_GETHWND(), hwnd_of(m));
         EXPECT_EQ(state_of(m), c.to);
         EXPECT_EQ(mode_of(m), c.mode);
         const int16_t focus = vmrgui::state().FOCUS_ID;
         // Whatever the state, focus must rest on an unprotected control.
         EXPECT_EQ(VMR_GETPROTECT(focus), 0) << "focus " << focus;
         if (c.to <= 2) {
           // Exact focus is checked only in states 1 and 2, indexed by to - 1; for example, to = 2
           // reads m.focus[1].
           EXPECT_EQ(focus, m.focus[static_cast<size_t>(c.to - 1)]);
         }
         // State 1 is always the cleared screen; the other states show the key they confirmed.
         const std::string confirmed = c.input.in == In::CONFIRM ? key_text_of(m, c.input.key)
                                       : c.from == S2_NEW       ? m.unknown_key
                                                                : m.stored_key;
         // For example, "1: 確定 新規 on a stored key, No" ends in state 1, so the key field must be
         // empty.
         EXPECT_EQ(text_of(m.key), c.to == 1 ? "" : confirmed);
       }
       // The count is exact: an extra or missing box fails before any box is compared.
       ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
       for (size_t i = 0; i < c.boxes.size(); ++i) {
         const plat::BoxShown& b = run.env.boxes[i];
         const Box& want = c.boxes[i];
         // For example, "2: F12 with the body missing" starts from S2_NEW, so its null text
         // expects m.first_missing.
         const char* text = want.text ? want.text : c.from == S1 ? m.key_missing : m.first_missing;
         EXPECT_EQ(b.text, cp(text));
         EXPECT_EQ(b.caption, want.caption == VARNEL ? "Varnel" : want.caption == TITLE ? cp(m.title) : "");
         EXPECT_EQ(b.buttons, want.question ? plat::Buttons::YesNo : plat::Buttons::Ok);
         EXPECT_EQ(b.icon, want.question ? plat::Icon::Question : plat::Icon::Stop);
       }
     })
      .end();
  // start runs the whole queued script, including the checks inside then(), and returns the
  // program's exit code.
  EXPECT_EQ(run.start(), 0);
  std::vector<std::string> after = stored(m);
  // A delete must remove exactly one record, and the first record as seeded must be absent
  // afterwards.
  if (c.deleted) {
    ASSERT_EQ(after.size() + 1, before.size());
    EXPECT_EQ(std::count(after.begin(), after.end(), before.front()), 0);
  } else {
    // Every other case leaves the table exactly as seeded, including an F12 Yes that saves an
    // unchanged record.
    EXPECT_EQ(after, before);
  }
}

// Each instance runs against one master, passed as a pointer into MASTERS.
class MasterStates : public ::testing::TestWithParam<const MasterSpec*> {};

TEST_P(MasterStates, EachStateLeadsWhereTheTemplateSays) {
  const MasterSpec& m = *GetParam();
  // All cases run inside one test per master, and SCOPED_TRACE names the case that failed.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    run_case(m, c);
  }
}

// Each instance is named by the master's id.
INSTANTIATE_TEST_SUITE_P(Masters, MasterStates, ::testing::ValuesIn(MASTERS),
                         [](const ::testing::TestParamInfo<const MasterSpec*>& i) { return std::string(i.param->id); });

}  // namespace
