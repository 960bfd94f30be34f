// Keys typed ahead of the program, on the scripted platform: a user who types a form, its F12,
// the Return for the question and what comes next in one go, while the boxes come up late (a
// slow machine), gets the form stored and the keys after the question where they were meant,
// as if each had been typed once the box was up; the same for the box of a failed check. Keys
// that the control with the focus cannot take are refused with a beep, never dropped silently.
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/records.h"
#include "platform/cp932.h"
#include "tests/masters_fixture.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using masters_fixture::confirm_key;
using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

// Every box comes up this many ticks after it was asked for; the script goes on meanwhile.
constexpr int BOX_LATE = 30;

// A left click in the middle of control id of the current level, pressed and let go now.
void click_now(Program& run, int id) {
  const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[static_cast<size_t>(id)];
  run.env.mouse_move((o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2);
  run.env.mouse_buttons(plat::MOUSE_LEFT);
  run.env.mouse_buttons(0);
}

// The goods-purchase request typed in one go: 確定, the purpose, F12 before the first line (the
// check's box, answered with Return), the line, F12 and the Return for the question, then
// Escape, which closes the form once it is back in key entry.
TEST(TypedAhead, ARequestThroughTheCheckAndTheQuestion) {
  constexpr int CONFIRM = 6, PURPOSE1 = 12;
  Program run;
  scenario::seed_small_office();
  run.env.boxes_take_keys(BOX_LATE);
  run.login("yamada", "pw")
      .menu("BuppinKounyu")
      .then([&] {
        ASSERT_EQ(VMR_GETHWND(), app::state().PX40T02_HWND);
        click_now(run, CONFIRM);
        click_now(run, PURPOSE1);
        run.env.keys_utf8("会議室の机");
        run.env.fkey(12);
        run.env.keys("\rDesk\t12000\t2\t");
        run.env.fkey(12);
        run.env.keys("\r\x1b");
      })
      // The menu command behind them would be run before the last key's event is handled.
      .until([&] { return !run.env.key_pending(); })
      .end();
  EXPECT_EQ(run.start(), 0);

  ASSERT_EQ(run.env.boxes.size(), 2u);
  scenario::expect_box(run, 0, "適用が未入力です。", cp("物品購入申請書"));
  EXPECT_EQ(run.env.boxes[1].text, cp("登録します。よろしいですか"));
  EXPECT_EQ(run.env.boxes[1].answer, plat::ANSWER_YES);
  const std::vector<app::KinShinseiTranRecord> forms = scenario::forms_stored();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(plat::trim(forms[0].MOKUTEKI[0]), cp("会議室の机"));
  EXPECT_EQ(plat::trim(forms[0].TEKIYOU[0]), "Desk");
  EXPECT_EQ(forms[0].TANKA[0], 12000);
  EXPECT_EQ(forms[0].SURYOU[0], 2);
  EXPECT_EQ(forms[0].GOUKEIKINGAKU, 24000);
  ASSERT_EQ(scenario::entries_stored().size(), 1u);
  EXPECT_EQ(app::state().PX40T02_HWND, 0);  // the Escape after the question closed the form
}

// The employee master: F12, the Return for the question and the next employee's code typed in
// one go; after the save the code lands in the code field, where the master puts the focus.
TEST(TypedAhead, TheNextCodeAfterTheQuestionLandsInTheCodeField) {
  const masters_fixture::MasterSpec& m = masters_fixture::SYAIN;
  Program run;
  scenario::seed_small_office();
  run.env.boxes_take_keys(BOX_LATE);
  run.login("yamada", "pw").menu(m.menu);
  confirm_key(run, m, "E5", 1);
  run.type("鈴木\t一郎\tｽｽﾞｷｲﾁﾛｳ\t").click(36).type("0900").type("1800").type("3000\t");
  run.then([&] {
        run.env.fkey(12);
        run.env.keys("\rE6\t");
      })
      .until([&] { return !run.env.key_pending(); })
      .then([&] {
        EXPECT_EQ(plat::trim(VMR_GETWINDOWTEXT(m.key)), "E6");
        EXPECT_EQ(VMR_GETHWND(), masters_fixture::hwnd_of(m));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  ASSERT_EQ(run.env.boxes.size(), 1u);
  EXPECT_EQ(run.env.boxes[0].answer, plat::ANSWER_YES);
  bool stored = false;
  for (const std::string& r : scenario::all_records(app::SYAINMASTER))
    stored |= plat::trim(app::SyainMasterRecord::decode(r).SYAINCODE) == "E5";
  EXPECT_TRUE(stored);
}

// A full approver code hands the focus on to its "…" button; the letters typed next cannot go
// there and are refused with a beep each (a two-byte character once), the code stays whole.
TEST(TypedAhead, KeysAButtonCannotTakeAreRefusedWithABeep) {
  const masters_fixture::MasterSpec& m = masters_fixture::TANTOU;
  constexpr int CODE2 = 15, SEARCH2 = 17;
  Program run;
  scenario::seed_small_office();
  run.login("yamada", "pw").menu(m.menu);
  confirm_key(run, m, "05", 1);
  int beeps_before = 0;
  run.click(CODE2)
      .then([&] { beeps_before = run.env.beeps; })
      .type("20010002xyあ")
      .then([&] {
        EXPECT_EQ(run.env.beeps - beeps_before, 3);
        EXPECT_EQ(vmrgui::state().FOCUS_ID, SEARCH2);
        EXPECT_EQ(VMR_GETWINDOWTEXT(CODE2), "20010002");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
