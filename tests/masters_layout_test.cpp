// The masters' dialogs: the template's conventions on each (dialog, key area, mode radios, the
// row of function-key buttons), each master's own controls that carry meaning (password field,
// masks, radio groups, check boxes, name displays, search buttons), and a second copy refused.
#include <gtest/gtest.h>

#include "app/screens.h"
#include "tests/masters_fixture.h"

namespace {

using namespace masters_fixture;
using scenario::Program;

struct Expect {
  int16_t id;
  uint8_t kind;
  int col, row, width;  // width -1: not looked at (radios and check boxes take their caption's)
  int fore, back, style, mode;  // style -1: not looked at; mode: input mode or radio group
};

// The control as created, its position relative to the dialog.
Expect created(int16_t id) {
  // Object 0 is the dialog itself, so subtracting its position makes col and row relative to the
  // dialog: a control at COL 17 in a dialog at COL 2 gives col 15.
  const vmrgui::State& st = vmrgui::state();
  const vmrgui::ObjectRecord& d = st.OBJECT_TABLE[0];
  const vmrgui::ObjectRecord& o = st.OBJECT_TABLE[static_cast<size_t>(id)];
  // Radios and check boxes report width -1, and only fields, buttons and extended labels report a
  // style, so the -1 entries in the tables match. The mode slot carries a radio's GROUP or a
  // field's MODE, and 0 for every other kind.
  const bool marks = o.KIND == vmrgui::KIND_RADIO || o.KIND == vmrgui::KIND_CHECKBOX;
  return {id, o.KIND, o.COL - d.COL, o.ROW - d.ROW, marks ? -1 : o.WIDTH, o.FORE, o.BACK,
          o.KIND == vmrgui::KIND_FIELD || o.KIND == vmrgui::KIND_BUTTON || o.KIND == vmrgui::KIND_EXTLABEL ? o.STYLE : -1,
          o.KIND == vmrgui::KIND_RADIO ? o.GROUP : o.KIND == vmrgui::KIND_FIELD ? o.MODE : 0};
}

// Both sides go through the same format, so one string comparison checks all nine values, and a
// failure prints every one of them at once.
std::string describe(const Expect& e) {
  return "id " + std::to_string(e.id) + " kind " + std::to_string(e.kind) + " at " + std::to_string(e.col) + "," +
         std::to_string(e.row) + " width " + std::to_string(e.width) + " colours " + std::to_string(e.fore) + "/" +
         std::to_string(e.back) + " style " + std::to_string(e.style) + " mode " + std::to_string(e.mode);
}

// One master's expected layout. controls is compared with the IN_USE sum over ids 1 to 300.
// confirm_col and f1_width are the template positions that differ between masters.
struct Layout {
  const MasterSpec* m;
  int controls;  // in use, ids 1 to 300
  int confirm_col;
  int f1_width;
  std::vector<Expect> own;
};

const uint8_t FIELD = vmrgui::KIND_FIELD, BUTTON = vmrgui::KIND_BUTTON, RADIO = vmrgui::KIND_RADIO,
              CHECK = vmrgui::KIND_CHECKBOX, EXT = vmrgui::KIND_EXTLABEL, GROUP = vmrgui::KIND_GROUP,
              LABEL = vmrgui::KIND_LABEL;

// own lists only the controls each master adds. Any id not listed here or in the template set is
// counted but not inspected.
const Layout LAYOUTS[] = {
    {&BUSYO, 18, 20, 14,
     {{11, FIELD, 15, 5, 20, 15, 0, 2, 4}, {12, GROUP, 2, 4, 76, 14, 0, -1, 0}, {10, LABEL, 4, 5, 9, 14, 0, -1, 0}}},
    {&TANTOU, 26, 19, 13,
     {{12, FIELD, 15, 5, 8, 15, 0, 2, 2}, {13, EXT, 24, 5, 20, 15, 0, 2, 0}, {14, BUTTON, 45, 5, 2, 13, 0, 108, 0},
      {18, FIELD, 15, 7, 8, 15, 0, 2, 2}, {19, EXT, 24, 7, 20, 15, 0, 2, 0}, {20, BUTTON, 45, 7, 2, 13, 0, 108, 0}}},
    {&SYAIN, 69, 25, 13,
     {{14, FIELD, 15, 5, 10, 15, 0, 2, 4}, {17, FIELD, 52, 5, 20, 15, 0, 2, 6}, {22, FIELD, 15, 7, 2, 15, 0, 2, 2},
      {23, EXT, 18, 7, 40, 15, 0, 2, 0}, {24, BUTTON, 59, 7, 2, 13, 0, 108, 0}, {25, FIELD, 15, 8, 60, 15, 0, 2, 2},
      {26, RADIO, 15, 11, -1, 15, 0, -1, 1}, {30, RADIO, 63, 11, -1, 15, 0, -1, 1}, {32, RADIO, 15, 12, -1, 15, 0, -1, 2},
      {34, RADIO, 39, 12, -1, 15, 0, -1, 2}, {45, FIELD, 55, 13, 9, 15, 0, 2, 2}, {49, FIELD, 15, 15, 9, 15, 0, 2, 2},
      {50, CHECK, 4, 18, -1, 15, 0, -1, 0}, {53, CHECK, 54, 18, -1, 15, 0, -1, 0}, {54, FIELD, 17, 19, 16, 15, 0, 2, 2},
      {55, FIELD, 55, 19, 16, 15, 0, 2, 99}, {69, LABEL, 4, 11, 9, 14, 0, -1, 0}}},
};

// No records are seeded because only the state-1 screen after the menu is inspected: the dialog,
// the control count, the template controls, the master's own controls, the captions and the masks.
TEST(MasterLayout, TheTemplatesConventionsAndEachMastersOwnControls) {
  for (const Layout& l : LAYOUTS) {
    const MasterSpec& m = *l.m;
    SCOPED_TRACE(m.id);
    Program run;
    run.without_login();
    open_master(run, m);
    run.then([&] {
         const vmrgui::State& st = vmrgui::state();
         const vmrgui::ObjectRecord& d = st.OBJECT_TABLE[0];
         EXPECT_EQ(VMR_GETWINDOWTEXT(0), cp(m.title));
         // The dialog's size, colours and style are the same for all three masters.
         EXPECT_EQ(d.WIDTH, 80);
         EXPECT_EQ(d.MODE, 24);  // the height
         EXPECT_EQ(d.FORE, 14);
         EXPECT_EQ(d.BACK, 15);
         EXPECT_EQ(d.STYLE, 8);
         EXPECT_EQ(d.POSITION, 0);  // modeless
         int in_use = 0;
         for (size_t id = 1; id <= 300; ++id) in_use += st.OBJECT_TABLE[id].IN_USE;
         EXPECT_EQ(in_use, l.controls);

         // These are the template controls every master has at the same places, with its own ids
         // from MasterSpec. Only the key field's width differs: 8 on the employee master and 2
         // elsewhere.
         std::vector<Expect> want = {
             {1, GROUP, 2, 1, 36, 14, 0, -1, 0},
             {2, GROUP, 39, 1, 39, 14, 0, -1, 0},
             {m.key, FIELD, 15, 2, m.table == &app::SYAINMASTER ? 8 : 2, 15, 0, 2, 2},
             {m.confirm, BUTTON, l.confirm_col, 2, 8, 13, 0, 118, 0},
             {m.esc, BUTTON, 2, 22, 10, 13, 0, 128, 0},
             {m.f1, BUTTON, 14, 22, l.f1_width, 13, 0, 128, 0},
             {m.f8, BUTTON, 31, 22, 10, 13, 0, 128, 0},
             {m.f9, BUTTON, 43, 22, 10, 13, 0, 128, 0},
             {m.f10, BUTTON, 55, 22, 10, 13, 0, 128, 0},
             {m.f12, BUTTON, 67, 22, 10, 13, 0, 128, 0},
         };
         // The four mode radios sit 9 columns apart, at columns 41, 50, 59 and 68.
         for (size_t i = 0; i < 4; ++i)
           want.push_back({m.radios[i], RADIO, 41 + 9 * static_cast<int>(i), 2, -1, 15, 0, -1, 0});
         want.insert(want.end(), l.own.begin(), l.own.end());
         for (const Expect& e : want) EXPECT_EQ(describe(created(e.id)), describe(e));

         // Captions pair with ids by index. F1 is absent from both arrays, so its caption is not
         // checked.
         const char* const captions[] = {"確定", "新規", "更新", "照会", "削除", "ESC:終了", "F8:確認", "F9:削除",
                                         "F10:ｷｬﾝｾﾙ", "F12:登録"};
         const int16_t ids[] = {m.confirm, m.radios[0], m.radios[1], m.radios[2], m.radios[3],
                                m.esc,     m.f8,        m.f9,        m.f10,       m.f12};
         for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(VMR_GETWINDOWTEXT(ids[i]), cp(captions[i]));
         if (m.table == &app::SYAINMASTER) {
           // The employee master's three amount fields share one display mask.
           for (int16_t id : {45, 48, 49}) EXPECT_EQ(st.CONTROL_MASK[static_cast<size_t>(id)], "#,###,###");
         }
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

// Each master is opened and left in state 3 on its stored record. Then the same menu item is
// chosen again, with two OK answers ready for the two messages.
TEST(MasterLayout, ASecondCopyIsRefusedAndTheOpenOneKeepsItsState) {
  const char* open_messages[] = {"部署マスタは既に開いています", "部署別承認担当者マスタは既に開いています",
                                 "社員マスタは既に開いています"};
  for (size_t i = 0; i < std::size(MASTERS); ++i) {
    const MasterSpec& m = *MASTERS[i];
    SCOPED_TRACE(m.id);
    Program run;
    run.without_login();
    seed_fixture();
    open_master(run, m);
    confirm_key(run, m, m.stored_key, 3);
    run.answers({plat::ANSWER_OK, plat::ANSWER_OK}).menu(m.menu).then([&] {
         // The main loop's own message comes first: the screen is not asked.
         ASSERT_EQ(run.env.boxes.size(), 1u);
         EXPECT_EQ(run.env.boxes[0].text, cp(open_messages[i]));
         // Calling open_screen directly skips the main loop's check, so the screen's own refusal
         // is the second message and the call is expected to return true.
         EXPECT_TRUE(app::open_screen(m.id));
         ASSERT_EQ(run.env.boxes.size(), 2u);
         EXPECT_EQ(run.env.boxes[1].text, cp("Varnelは既に起動しています"));
         EXPECT_EQ(run.env.boxes[1].caption, "Varnel");
         EXPECT_EQ(run.env.boxes[1].icon, plat::Icon::Stop);
         // The refusals leave the open dialog current, still in state 3, with the stored key still
         // in its key field.
         EXPECT_EQ(VMR_GETHWND(), hwnd_of(m));
         EXPECT_EQ(state_of(m), 3);
         EXPECT_EQ(text_of(m.key), m.stored_key);
       })
        .end();
    // start runs the queued steps, and every check above happens inside it.
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
