// The maintenance-screen template on a small probe screen in the department master's place:
// the function-key rule against the button's protection (keys and clicks, the hook before a
// key's action and the one after a plain end of input), the close box and ESC, the mode read
// from the radios, protect sets with their focus, the questions and messages with their
// captions, and the two decisions every maintenance screen takes (after 確定, and the save).
#include "app/maint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/appstate.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app {
namespace {

using scenario::Program;

// The expected texts are written in UTF-8 here and converted to CP932, the encoding the boxes and
// controls hold, so that comparisons are made byte for byte.
std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

// The probe: key field 1, 確定 2, mode radios 3 to 6, data field 7, ESC 8, F1 9, F12 10.
constexpr int16_t KEY = 1, CONFIRM = 2, DATA = 7, ESC_BUTTON = 8, F1_BUTTON = 9, F12_BUTTON = 10;
// In the order that ModeRadios requires: 新規, 更新, 照会, 削除.
constexpr maint::ModeRadios RADIOS{3, 4, 5, 6};
// Every control that the probe's states touch. apply_state protects these in this order before it
// releases a state's set.
constexpr int16_t ALL[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Key entry releases everything except the data field and F12. The released F1 and the protected
// F12 let the key tests try both sides of the rule.
constexpr int16_t STATE1[] = {1, 2, 3, 4, 5, 6, 8, 9};

// The order in which hooks and actions ran. open_probe empties it after the load, so each test
// sees only what its own input caused.
std::vector<std::string> g_log;

// Serves as both ESC's action and the destroy hook. The close test counts its log entry to see
// that one close ran, whichever way the screen was closed.
void probe_close() {
  g_log.push_back("close");
  maint::close_screen(state().PX40M01_HWND);
}

// ESC, F1 and F12 act by key or click. 確定 has key 0, so only a click on it can run its action.
const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, ESC_BUTTON, probe_close},
    {VMR_KEY_F1, F1_BUTTON, [] { g_log.push_back("F1"); }},
    {VMR_KEY_F12, F12_BUTTON, [] { g_log.push_back("F12"); }},
    {0, CONFIRM, [] { g_log.push_back("confirm"); }},
};

// The load reproduces the masters' opening: 新規 on, then state 1 with the focus on the key field.
// Both input hooks log the control id, so a case can tell whether before_key or field_end ran.
const maint::Screen PROBE{
    .buttons = BUTTONS,
    .load = [] {
      maint::set_mode(RADIOS, maint::MODE_NEW);
      maint::apply_state(ALL, STATE1, KEY);
    },
    .close = probe_close,
    .field_end = [](int16_t id) { g_log.push_back("end " + std::to_string(id)); },
    .before_key =
        [](int16_t id, int16_t) {
          // Returning true lets the key's action run after this entry, which gives the "before 1"
          // then action order in the logs.
          g_log.push_back("before " + std::to_string(id));
          return true;
        },
};

// Builds the probe by hand in create_screen's order: refuse a second copy, create the dialog,
// create the layout, record the level in the handle word, then make it modeless.
void probe_create() {
  // A non-zero handle word means the probe is open. The refusal box is shown and nothing is built.
  if (maint::refuse_second_copy(state().PX40M01_HWND)) return;
  VMR_CREATEDIALOG(0, 0, 60, 10, 14, 15, 8, "probe");
  // Fields in Control's order: id, kind, col, row, width, height, fore, back, style, mode, text,
  // mask, name. DATA has the money mask but no name.
  const std::vector<maint::Control> layout = {
      {KEY, vmrgui::KIND_FIELD, 2, 2, 4, 0, 15, 0, 2, 2, "", "", ""},
      {CONFIRM, vmrgui::KIND_BUTTON, 8, 2, 8, 0, 13, 0, 118, 0, "ok", "", ""},
      {3, vmrgui::KIND_RADIO, 20, 2, 8, 0, 15, 0, 0, 0, "a", "", ""},
      {4, vmrgui::KIND_RADIO, 29, 2, 8, 0, 15, 0, 0, 0, "b", "", ""},
      {5, vmrgui::KIND_RADIO, 38, 2, 8, 0, 15, 0, 0, 0, "c", "", ""},
      {6, vmrgui::KIND_RADIO, 47, 2, 8, 0, 15, 0, 0, 0, "d", "", ""},
      {DATA, vmrgui::KIND_FIELD, 2, 4, 9, 0, 15, 0, 2, 2, "", "#,###,###", ""},
      {ESC_BUTTON, vmrgui::KIND_BUTTON, 2, 8, 10, 0, 13, 0, 128, 0, "ESC", "", ""},
      {F1_BUTTON, vmrgui::KIND_BUTTON, 14, 8, 10, 0, 13, 0, 128, 0, "F1", "", ""},
      {F12_BUTTON, vmrgui::KIND_BUTTON, 26, 8, 10, 0, 13, 0, 128, 0, "F12", "", ""},
  };
  // Creates every control first and then sets the masks, so DATA already exists when its mask is
  // set.
  maint::create_controls(layout);
  // refuse_second_copy tests this word, and close_screen sets it back to 0.
  state().PX40M01_HWND = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
}

// A run with the probe open in its first state and the log empty.
void open_probe(Program& run) {
  // g_log is a global, so it is emptied here; otherwise the previous case's entries would leak
  // into this one.
  g_log.clear();
  run.without_login();
  // Replaces the department master's create and main with the probe's, so the menu entry below
  // opens the probe.
  register_screen("PX40M01", probe_create, [] { maint::handle_event(PROBE); });
  run.menu("BusyoMaster").then([] {
    ASSERT_NE(state().PX40M01_HWND, 0);
    EXPECT_EQ(vmrgui::state().FOCUS_ID, KEY);
    // Drops whatever the load logged, so each case's expected log starts empty.
    g_log.clear();
  });
}

// Checks the key rule from both sides. A key acts only while its button is released, and a key
// whose button is protected, or that has no button, ends input like Tab.
TEST(Maint, AKeyActsOnlyWhileItsButtonIsReleasedAndAClickRunsTheSameAction) {
  struct Case {
    const char* name;
    std::vector<int16_t> protect;        // buttons protected before the input (the others released)
    std::function<void(Program&)> input;  // given while the key field is being edited
    std::vector<std::string> log;
  };
  // Each case's log is read in order. For example, "click on F12" ends the field's input first
  // ("end 1") and then runs the click ("F12").
  const Case cases[] = {
      {"F12 released", {}, [](Program& r) { r.fkey(12); }, {"before 1", "F12"}},
      {"F12 protected: a plain end of input", {F12_BUTTON}, [](Program& r) { r.fkey(12); }, {"end 1"}},
      {"F1 released", {}, [](Program& r) { r.fkey(1); }, {"before 1", "F1"}},
      {"F1 protected", {F1_BUTTON}, [](Program& r) { r.fkey(1); }, {"end 1"}},
      {"a key no button has", {}, [](Program& r) { r.fkey(5); }, {"end 1"}},
      {"Tab", {}, [](Program& r) { r.keys("\t"); }, {"end 1"}},
      // A press elsewhere ends the field's input first, then the button's click comes.
      {"click on F12", {}, [](Program& r) { r.click(F12_BUTTON); }, {"end 1", "F12"}},
      {"click on 確定", {}, [](Program& r) { r.click(CONFIRM); }, {"end 1", "confirm"}},
      // A press on a protected control does not even end the field's input.
      {"click on a protected F12", {F12_BUTTON}, [](Program& r) { r.click(F12_BUTTON); }, {}},
      // A click that waits in the queue while its button becomes protected does nothing.
      {"queued click, button protected meanwhile", {},
       [](Program& r) {
         // The click is queued and the button protected in the same step. The log shows protection
         // is judged when the click is handled, not when it was queued.
         r.then([] {
            VMR_INSERT_EVENT(F12_BUTTON, VMR_EV_CLICK);
            VMR_SETPROTECT(F12_BUTTON, 1);
          }).fkey(5);
       },
       {"end 1"}},
      {"queued click, button released", {},
       [](Program& r) { r.then([] { VMR_INSERT_EVENT(F12_BUTTON, VMR_EV_CLICK); }).fkey(5); },
       {"F12", "end 1"}},
  };
  // Each case gets a fresh run, so no protection, text or log entry is carried over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    open_probe(run);
    run.then([&] {
      // State 1 leaves F12 protected. All three keyed buttons are released first, so each case's
      // protect list alone decides.
      for (int16_t id : {ESC_BUTTON, F1_BUTTON, F12_BUTTON}) VMR_SETPROTECT(id, 0);
      for (int16_t id : c.protect) VMR_SETPROTECT(id, 1);
    });
    c.input(run);
    run.then([&] {
         EXPECT_EQ(g_log, c.log);
         // None of these inputs may close the probe or show a box.
         EXPECT_NE(state().PX40M01_HWND, 0);
         EXPECT_TRUE(run.env.boxes.empty());
       })
        .end();
    // A scenario that ran to its end gives 0.
    EXPECT_EQ(run.start(), 0);
  }
}

// The close box asks the close question first, while ESC closes at once even with unsaved text.
TEST(Maint, TheCloseBoxAsksFirstWhileEscClosesAtOnce) {
  struct Case {
    const char* name;
    bool close_box;  // else ESC
    int answer;      // to the close question
    bool closed;
  };
  const Case cases[] = {
      {"close box, No", true, plat::ANSWER_NO, false},
      {"close box, Yes", true, plat::ANSWER_YES, true},
      {"ESC", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    open_probe(run);
    // Leaves text in the key field, so a cancelled close can be checked to keep it.
    run.type("ab");
    if (c.close_box)
      run.answers({c.answer}).click(vmrgui::CLOSE_BOX_ID);
    else
      run.keys("\x1b");
    run.then([&] {
         EXPECT_EQ(state().PX40M01_HWND != 0, !c.closed);
         // The current dialog level is 2 while the probe is open and 1 after it has closed.
         EXPECT_EQ(VMR_GETHWND(), c.closed ? 1 : 2);
         // Exactly one "close" entry when closed, none when the close was cancelled.
         EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "close"), c.closed ? 1 : 0);
         ASSERT_EQ(run.env.boxes.size(), c.close_box ? 1u : 0u);
         if (c.close_box) {
           const plat::BoxShown& b = run.env.boxes[0];
           EXPECT_EQ(b.text, cp("ダイアログを終了します。よろしいですか"));
           EXPECT_EQ(b.caption, "Varnel");
           EXPECT_EQ(b.buttons, plat::Buttons::YesNo);
           EXPECT_EQ(b.icon, plat::Icon::Question);
         }
         if (!c.closed) {
           // Trimmed before comparing, because the field's text may carry trailing blanks.
           EXPECT_EQ(plat::trim(VMR_GETWINDOWTEXT(KEY)), "ab");
         }
       })
        // Closed, the screen opens again; open, a second copy is refused.
        .then([&] {
          const size_t boxes = run.env.boxes.size();
          // Calls the create directly. Its result depends only on whether the handle word is still
          // set.
          probe_create();
          if (c.closed) {
            EXPECT_EQ(run.env.boxes.size(), boxes);
            // Reopened at level 2, the same level the first copy had.
            EXPECT_EQ(state().PX40M01_HWND, 2);
          } else {
            ASSERT_EQ(run.env.boxes.size(), boxes + 1);
            EXPECT_EQ(run.env.boxes.back().text, cp("Varnelは既に起動しています"));
            EXPECT_EQ(run.env.boxes.back().caption, "Varnel");
            EXPECT_EQ(run.env.boxes.back().icon, plat::Icon::Stop);
            // Still level 2: the refused second copy created no dialog.
            EXPECT_EQ(VMR_GETHWND(), 2);
          }
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

TEST(Maint, TheModeIsTheFirstRadioOnAndAStateProtectsAllThenReleasesItsSet) {
  Program run;
  open_probe(run);
  run.then([] {
       // The load turned 新規 on.
       EXPECT_EQ(maint::read_mode(RADIOS), maint::MODE_NEW);
       // For each mode in turn, exactly its own radio is on, because the radios share group 0.
       for (int16_t mode = maint::MODE_NEW; mode <= maint::MODE_DELETE; ++mode) {
         maint::set_mode(RADIOS, mode);
         EXPECT_EQ(maint::read_mode(RADIOS), mode);
         for (size_t i = 0; i < RADIOS.size(); ++i) EXPECT_EQ(VMR_GETCHECK(RADIOS[i]), i + 1 == size_t(mode) ? 1 : 0);
       }
       // Turning off the last radio that is on leaves none on, which reads as MODE_NONE.
       VMR_SETCHECK(RADIOS[3], 0);
       EXPECT_EQ(maint::read_mode(RADIOS), maint::MODE_NONE);

       struct Case {
         std::vector<int16_t> release;
         int16_t focus;
         int16_t focus_after;
       };
       // Case 2 passes focus 0, so the focus stays on DATA, where case 1 left it. Case 3 gives the
       // focus to KEY although KEY is protected.
       const Case cases[] = {
           {{DATA, F12_BUTTON}, DATA, DATA},
           {{F1_BUTTON}, 0, DATA},  // no focus set: where it was
           {{}, KEY, KEY},          // a protected control may still be given the focus
           {{1, 2, 3, 4, 5, 6, 8, 9}, KEY, KEY},
       };
       for (const Case& c : cases) {
         // Something protected and released beforehand must not leak into the next state.
         for (int16_t id : ALL) VMR_SETPROTECT(id, id % 2);
         maint::apply_state(ALL, c.release, c.focus);
         for (int16_t id : ALL) {
           const bool released = std::find(c.release.begin(), c.release.end(), id) != c.release.end();
           EXPECT_EQ(VMR_GETPROTECT(id), released ? 0 : 1) << id;
         }
         EXPECT_EQ(vmrgui::state().FOCUS_ID, c.focus_after);
       }
       // The mask set after the controls: the text stays as typed.
       VMR_SETWINDOWTEXT(DATA, "1234567");
       EXPECT_EQ(VMR_GETWINDOWTEXT(DATA), "1234567");
       EXPECT_EQ(vmrgui::state().CONTROL_MASK[DATA], "#,###,###");
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Maint, QuestionsAndMessagesCarryTheirTextsAndCaptions) {
  struct Case {
    const char* text;
    const char* caption;
    bool question;
    // Messages return false here. The tell_missing case compares its 0 to false for the same
    // reason.
    std::function<bool()> call;  // the question's result; messages give false
  };
  const Case cases[] = {
      {"登録します。よろしいですか", "Varnel", true, maint::ask_insert},
      {"更新します。よろしいですか", "Varnel", true, maint::ask_update},
      {"削除します。よろしいですか", "Varnel", true, maint::ask_delete},
      {"現在編集中の内容を破棄します。よろしいですか", "", true, maint::ask_discard},
      {"指定の伝票番号は既に存在しています。更新モードで修正を行いますか", "", true, maint::ask_edit_existing},
      {"指定の伝票番号は存在しません", "", false, [] { maint::tell_not_found(); return false; }},
      {"指定のレコードは既に存在しています。", "Varnel", false, [] { maint::tell_insert_failed(); return false; }},
      {"指定のレコードは削除されたか存在していません。", "Varnel", false, [] { maint::tell_write_failed(); return false; }},
      {"部署名称が未入力です。", "部署マスタ", false,
       [] { return maint::tell_missing(plat::from_utf8("部署名称が未入力です。"), plat::from_utf8("部署マスタ"), DATA) != 0; }},
  };
  Program run;
  open_probe(run);
  run.then([&] {
       for (const Case& c : cases) {
         SCOPED_TRACE(c.text);
         // Only Yes goes on: No and Cancel do not.
         for (int answer : c.question ? std::vector<int>{plat::ANSWER_YES, plat::ANSWER_NO, plat::ANSWER_CANCEL}
                                      : std::vector<int>{plat::ANSWER_OK}) {
           run.env.boxes.clear();
           run.env.answer_boxes({answer});
           EXPECT_EQ(c.call(), answer == plat::ANSWER_YES);
           ASSERT_EQ(run.env.boxes.size(), 1u);
           const plat::BoxShown& b = run.env.boxes[0];
           EXPECT_EQ(b.text, cp(c.text));
           EXPECT_EQ(b.caption, cp(c.caption));
           EXPECT_EQ(b.buttons, c.question ? plat::Buttons::YesNo : plat::Buttons::Ok);
           EXPECT_EQ(b.icon, c.question ? plat::Icon::Question : plat::Icon::Stop);
         }
       }
       // The last case, tell_missing, leaves the focus on the control it named.
       EXPECT_EQ(vmrgui::state().FOCUS_ID, DATA);  // tell_missing moved the focus
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// What enter_by_mode and write_by_mode did, through the screen's procedures they call.
struct Calls {
  std::vector<std::string> log;
};
// The writers and the KeyScreen hooks are plain function pointers and cannot capture case data, so
// they log here and read the result they should give from g_write_result.
Calls g_calls;
int16_t g_write_result = -1;

TEST(Maint, AfterTheKeyIsReadTheModeAndTheRecordDecideTheNextState) {
  struct Case {
    int16_t mode;
    bool found;
    std::vector<int> answers;
    std::vector<std::string> calls;  // clear, state n
    int16_t mode_after;
    const char* box;  // nullptr: none
  };
  const Case cases[] = {
      {maint::MODE_NEW, false, {}, {"state 2"}, maint::MODE_NEW, nullptr},
      {maint::MODE_NEW, true, {plat::ANSWER_YES}, {"state 2"}, maint::MODE_UPDATE,
       "指定の伝票番号は既に存在しています。更新モードで修正を行いますか"},
      {maint::MODE_NEW, true, {plat::ANSWER_NO}, {"clear", "state 1"}, maint::MODE_NEW,
       "指定の伝票番号は既に存在しています。更新モードで修正を行いますか"},
      {maint::MODE_UPDATE, true, {}, {"state 2"}, maint::MODE_UPDATE, nullptr},
      {maint::MODE_INQUIRY, true, {}, {"state 3"}, maint::MODE_INQUIRY, nullptr},
      {maint::MODE_DELETE, true, {}, {"state 4"}, maint::MODE_DELETE, nullptr},
      // The probe's clear turns 新規 on, as the masters' does.
      {maint::MODE_UPDATE, false, {plat::ANSWER_OK}, {"clear", "state 1"}, maint::MODE_NEW, "指定の伝票番号は存在しません"},
      {maint::MODE_INQUIRY, false, {plat::ANSWER_OK}, {"clear", "state 1"}, maint::MODE_NEW, "指定の伝票番号は存在しません"},
      {maint::MODE_DELETE, false, {plat::ANSWER_OK}, {"clear", "state 1"}, maint::MODE_NEW, "指定の伝票番号は存在しません"},
      {maint::MODE_NONE, true, {}, {}, maint::MODE_NONE, nullptr},
  };
  // Only the radios, clear and state are given. enter_by_mode needs neither unknown nor key, so
  // both stay null.
  const maint::KeyScreen screen{
      RADIOS,
      [] {
        g_calls.log.push_back("clear");
        maint::set_mode(RADIOS, maint::MODE_NEW);
      },
      [](int16_t n) { g_calls.log.push_back("state " + std::to_string(n)); },
  };
  Program run;
  open_probe(run);
  run.then([&] {
       for (const Case& c : cases) {
         SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.found ? " found" : " not found"));
         g_calls = {};
         run.env.boxes.clear();
         run.env.answer_boxes(c.answers);
         if (c.mode == maint::MODE_NONE) {
           // set_mode takes modes 1 to 4 only, so MODE_NONE is produced by turning every radio
           // off.
           for (int16_t id : RADIOS) VMR_SETCHECK(id, 0);
         } else {
           maint::set_mode(RADIOS, c.mode);
         }
         // The mode is read from the radios, the same way a screen's 確定 obtains it.
         maint::enter_by_mode(maint::read_mode(RADIOS), c.found, screen);
         EXPECT_EQ(g_calls.log, c.calls);
         EXPECT_EQ(maint::read_mode(RADIOS), c.mode_after);
         ASSERT_EQ(run.env.boxes.size(), c.box ? 1u : 0u);
         if (c.box) {
           EXPECT_EQ(run.env.boxes[0].text, cp(c.box));
         }
       }
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

TEST(Maint, TheSaveAsksTheQuestionOfItsModeWritesOnYesAndTellsAFailure) {
  struct Case {
    int16_t mode;
    int answer;
    int16_t result;  // of the writer
    bool written;
    std::vector<std::string> calls;
    std::vector<const char*> boxes;
  };
  const char* INSERT_Q = "登録します。よろしいですか";
  const char* UPDATE_Q = "更新します。よろしいですか";
  const char* DELETE_Q = "削除します。よろしいですか";
  const char* EXISTS = "指定のレコードは既に存在しています。";
  const char* GONE = "指定のレコードは削除されたか存在していません。";
  // A file failed the write and was named in a box before: what was saved, never a record's words.
  const char* NOT_SAVED = "データベースに書き込めなかったため、何も保存していません。\r"
                          "しばらくしてからもう一度やり直してください。";
  const char* NOT_DELETED = "データベースに書き込めなかったため、削除していません。\r"
                            "しばらくしてからもう一度やり直してください。";
  const char* SAVED_NOT_KNOWN = "データベースへの書き込みが途中で失敗したため、保存が終わったかどうか分かりません。\r"
                                "確定で読み込み直して確かめてください。";
  const char* DELETED_NOT_KNOWN = "データベースへの書き込みが途中で失敗したため、削除が終わったかどうか分かりません。\r"
                                  "確定で読み込み直して確かめてください。";
  const Case cases[] = {
      {maint::MODE_NEW, plat::ANSWER_YES, -1, true, {"insert"}, {INSERT_Q}},
      {maint::MODE_NEW, plat::ANSWER_NO, -1, false, {}, {INSERT_Q}},
      {maint::MODE_NEW, plat::ANSWER_YES, 0, false, {"insert"}, {INSERT_Q, EXISTS}},
      {maint::MODE_UPDATE, plat::ANSWER_YES, -1, true, {"update"}, {UPDATE_Q}},
      {maint::MODE_UPDATE, plat::ANSWER_NO, -1, false, {}, {UPDATE_Q}},
      {maint::MODE_UPDATE, plat::ANSWER_YES, 0, false, {"update"}, {UPDATE_Q, GONE}},
      {maint::MODE_DELETE, plat::ANSWER_YES, -1, true, {"delete"}, {DELETE_Q}},
      {maint::MODE_DELETE, plat::ANSWER_CANCEL, -1, false, {}, {DELETE_Q}},
      {maint::MODE_DELETE, plat::ANSWER_YES, 0, false, {"delete"}, {DELETE_Q, GONE}},
      {maint::MODE_NEW, plat::ANSWER_YES, maint::WRITE_FAILED, false, {"insert"}, {INSERT_Q, NOT_SAVED}},
      {maint::MODE_NEW, plat::ANSWER_YES, maint::WRITE_NOT_KNOWN, false, {"insert"}, {INSERT_Q, SAVED_NOT_KNOWN}},
      {maint::MODE_UPDATE, plat::ANSWER_YES, maint::WRITE_FAILED, false, {"update"}, {UPDATE_Q, NOT_SAVED}},
      {maint::MODE_DELETE, plat::ANSWER_YES, maint::WRITE_FAILED, false, {"delete"}, {DELETE_Q, NOT_DELETED}},
      {maint::MODE_DELETE, plat::ANSWER_YES, maint::WRITE_NOT_KNOWN, false, {"delete"}, {DELETE_Q, DELETED_NOT_KNOWN}},
      {maint::MODE_INQUIRY, plat::ANSWER_YES, -1, false, {}, {}},
      {maint::MODE_NONE, plat::ANSWER_YES, -1, false, {}, {}},
  };
  // No value_taken is given, and no case returns VALUE_TAKEN.
  const maint::Writers writers{
      [] { g_calls.log.push_back("insert"); return g_write_result; },
      [] { g_calls.log.push_back("update"); return g_write_result; },
      [] { g_calls.log.push_back("delete"); return g_write_result; },
  };
  Program run;
  open_probe(run);
  run.then([&] {
       for (const Case& c : cases) {
         SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " answer " << c.answer << " writer " << c.result);
         g_calls = {};
         g_write_result = c.result;
         run.env.boxes.clear();
         std::vector<int> answers;
         // The first box is the mode's question and takes the case's answer. Any later box is a
         // message and takes OK.
         for (size_t i = 0; i < c.boxes.size(); ++i) answers.push_back(i == 0 ? c.answer : plat::ANSWER_OK);
         run.env.answer_boxes(answers);
         EXPECT_EQ(maint::write_by_mode(c.mode, writers), c.written);
         EXPECT_EQ(g_calls.log, c.calls);
         ASSERT_EQ(run.env.boxes.size(), c.boxes.size());
         for (size_t i = 0; i < c.boxes.size(); ++i) {
           EXPECT_EQ(run.env.boxes[i].text, cp(c.boxes[i]));
           // Every box that write_by_mode shows in these cases has the caption "Varnel".
           EXPECT_EQ(run.env.boxes[i].caption, "Varnel");
         }
       }
     })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
}  // namespace app
