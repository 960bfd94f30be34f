// Pieces of work on a request as their users meet them, where the two-desktop and kill tests do
// not reach: a program that takes no hold removes the request between an action's checks and
// its writes (the action is refused in the words for a request that moved on, and the tables
// agree), and what the hold finds in the work file that it cannot finish (a slot of another
// format: nothing is written, the user is told) or that is no slot at all (a torn one).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/work.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/work_fixture.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;

constexpr int QUIET = 39, OT_LABEL = 26, OT_APPROVE = 25;

// Removes the request's records and its register entry as a program that takes no hold would,
// at the first write of the next piece of work.
void remove_at_first_write(const app::TableDef& form_table, const std::string& form) {
  app::testing::set_work_hook([&form_table, form](WorkStep s, int n) {
    if (s != WorkStep::Write || n != 1) return;
    app::testing::set_work_hook(nullptr);
    EXPECT_TRUE(app::write_records(form_table, app::WriteOp::Delete, {form}));
    EXPECT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Delete, {form.substr(0, 8) + std::string(94, ' ')}));
  });
}

TEST(PiecesOfWork, ARequestRemovedBehindTheHoldIsToldAsMovedOnAndNothingIsPutBack) {
  struct Case {
    const char* name;
    const char* login;
    std::function<void(Program&)> act;
    const app::TableDef* table;
    std::string form;
    const char* told;
    std::string caption;
    bool stays = false;  // the screen stays open (F10 then closes it)
  };
  const Case cases[] = {
      {"a money form's approval", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J02", AWAITING, QUIET);
         r.fkey(12);
       },
       &app::KINSHINSEITRAN, money_form(AWAITING, {0, 0, 0}).encode(),
       "この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r何も保存していません。",
       cp("物品購入申請書")},
      {"an overtime approval", "sato",
       [](Program& r) {
         open_from_list(r, "PX40J01", OVERTIME, OT_LABEL);
         r.click(OT_APPROVE);
       },
       &app::ZANGYOUSHINSEITRAN, overtime_fixture::request(OVERTIME).encode(),
       "この申請書は画面を開いた後に変更されたため、承認も却下もできません。\r"
       "何も保存していません。一覧からもう一度開いて内容を確認してください。",
       cp("残業申請書")},
      {"the applicant's change", "yamada",
       [](Program& r) {
         open_from_list(r, "PX40T02", AWAITING, QUIET);
         r.fkey(12);
       },
       &app::KINSHINSEITRAN, money_form(AWAITING, {0, 0, 0}).encode(), "指定のレコードは削除されたか存在していません。",
       "Varnel", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    Tables want = seeded();
    std::erase(want.forms, c.form);
    std::erase_if(want.entries, [&](const std::string& e) { return e.compare(0, 8, c.form, 0, 8) == 0; });
    run.login(c.login, "pw").then([&] {
      run.env.boxes.clear();
      remove_at_first_write(*c.table, c.form);
    });
    c.act(run);
    run.then([&] {
         app::testing::set_work_hook(nullptr);
         // The question before a change, then the one message: no word of a failed write or of
         // tables that may disagree.
         ASSERT_FALSE(run.env.boxes.empty());
         const plat::BoxShown& b = run.env.boxes.back();
         EXPECT_EQ(plat::to_utf8(b.text), c.told);
         EXPECT_EQ(b.caption, c.caption);
         EXPECT_EQ(tables_now(), want);
       });
    if (c.stays) run.fkey(10);
    run.end();
    EXPECT_EQ(run.start(), 0);
    app::testing::set_work_hook(nullptr);
  }
}

// A slot of the work file as another program's format would leave it: the magic, a right CRC,
// format 2.
std::string foreign_slot(const std::string& number) {
  std::string b(4096, '\0');
  b.replace(0, 8, "VARNELWK");
  plat::put_i16(b, 12, 2);
  plat::put_i16(b, 14, 1);
  b.replace(16, 8, number);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 12; i < b.size(); ++i) {
    c ^= static_cast<uint8_t>(b[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  plat::put_i32(b, 8, static_cast<int32_t>(c ^ 0xFFFFFFFFu));
  return b;
}

TEST(PiecesOfWork, WhatTheHoldCannotFinishStopsTheActionATornSlotDoesNot) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> slot;  // the slot from the foreign one
    bool refused;
  };
  const Case cases[] = {
      {"a slot of another format", [](std::string s) { return s; }, true},
      {"a torn slot", [](std::string s) { return s.substr(0, 512) + std::string(4096 - 512, '\x55'); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase/PX40.WRK", c.slot(foreign_slot(OVERTIME))), 0);
    run.login("sato", "pw").then([&] { run.env.boxes.clear(); });
    open_from_list(run, "PX40J01", OVERTIME, OT_LABEL);
    run.click(OT_APPROVE)
        .then([&] {
          const uint8_t status = app::ShinseiTranRecord::decode(tables_now().entries[0]).SHINSEISTATUS;
          if (c.refused) {
            ASSERT_EQ(run.env.boxes.size(), 1u);
            EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text),
                      "この伝票には途中で止まった処理が残っていて、まだ元に戻せません。何も保存していません。\r"
                      "しばらくしてからもう一度やり直してください。");
            EXPECT_EQ(tables_now(), seeded());
            EXPECT_NE(app::state().PX40J01_HWND, 0);  // the screen stays
          } else {
            EXPECT_TRUE(run.env.boxes.empty());
            EXPECT_EQ(status, app::SYONINCHU);
          }
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
