// The applicant's change or delete of a request he opened while another desktop moved it on:
// his own save on a second desktop, an approver's rejection (which leaves the request open to a
// change), or its register entry rewritten. The screen wrote its whole content over what was
// stored; now the change or delete is refused in the words the approval screens use, nothing is
// written, and the screen finishes as for an entry that moved on (opened from a list: it closes
// and the list refills). Overtime and money forms alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;

// The entry screens' quiet label, the overtime hours and the money forms' second purpose.
constexpr int QUIET = 39, HOURS = 14, PURPOSE2 = 13;

const char* const CHANGED = "この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r"
                            "何も保存していません。";

// One form of the applicant as seeded, awaiting its approvers, with its register entry: its
// table, screen, caption, and what the screen's change types.
struct Kind {
  const char* name;
  const app::TableDef* table;
  const char* screen;
  std::string number, caption;
  std::string form, entry;
  std::function<void(Program&)> edit;
};

// What another desktop left meanwhile: the form and the register entry (the seeded ones given).
using Meanwhile = std::function<void(std::string& form, std::string& entry)>;

// The seeded form's decisions as an approver's rejection in slot 1 leaves them, with its entry's.
void rejected(std::string& form, std::string& entry) {
  app::ShinseiTranRecord e = app::ShinseiTranRecord::decode(entry);
  e.SHINSEISTATUS = app::KYAKKA;
  e.SYONINFLAG = {1, 0, 0};
  entry = e.encode();
  if (form.size() == app::ZangyouShinseiTranRecord::LENGTH) {
    app::ZangyouShinseiTranRecord r = app::ZangyouShinseiTranRecord::decode(form);
    r.SYONINSTATUS = {9, 0, 0};
    form = r.encode();
    return;
  }
  app::KinShinseiTranRecord k = app::KinShinseiTranRecord::decode(form);
  k.SYONINSTATUS = {9, 0, 0};
  form = k.encode();
}

// The applicant's save on another desktop: a third reason line, a second purpose.
void saved_elsewhere(std::string& form, std::string&) {
  if (form.size() == app::ZangyouShinseiTranRecord::LENGTH) {
    app::ZangyouShinseiTranRecord r = app::ZangyouShinseiTranRecord::decode(form);
    r.ZANGYOURIYUU[2] = cp("棚卸し");
    form = r.encode();
    return;
  }
  app::KinShinseiTranRecord k = app::KinShinseiTranRecord::decode(form);
  k.MOKUTEKI[1] = cp("至急");
  form = k.encode();
}

// The register entry alone: another approver written into its third slot.
void entry_rewritten(std::string&, std::string& entry) {
  app::ShinseiTranRecord e = app::ShinseiTranRecord::decode(entry);
  e.SYONINCODE[2] = "3001";
  entry = e.encode();
}

TEST(EntryMeanwhile, AChangeOrDeleteOfARequestMovedOnSinceTheLoadIsRefusedAndWritesNothing) {
  const Kind kinds[] = {
      {"overtime", &app::ZANGYOUSHINSEITRAN, "PX40T01", OVERTIME, cp("残業申請書"),
       overtime_fixture::request(OVERTIME).encode(),
       overtime_fixture::entry(overtime_fixture::request(OVERTIME), app::MISYONIN).encode(),
       [](Program& r) { r.click(HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t"); }},
      {"money form", &app::KINSHINSEITRAN, "PX40T02", AWAITING, cp("物品購入申請書"),
       money_form(AWAITING, {0, 0, 0}).encode(), money_entry(money_form(AWAITING, {0, 0, 0}), app::MISYONIN).encode(),
       [](Program& r) { r.click(PURPOSE2).type("急ぎ\t"); }},
  };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
  };
  const Case cases[] = {
      {"saved on another desktop", saved_elsewhere},
      {"rejected by an approver", rejected},
      {"its register entry rewritten", entry_rewritten},
  };
  const int keys[] = {12, 9};  // a change, a delete
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      for (int key : keys) {
        SCOPED_TRACE(std::string(kind.name) + ", " + c.name + ", F" + std::to_string(key));
        Program run;
        seed_office();
        // The records as the other desktop leaves them.
        std::string form = kind.form, entry = kind.entry;
        c.meanwhile(form, entry);
        run.login("yamada", "pw");
        open_from_list(run, kind.screen, kind.number, QUIET);
        if (key == 12) kind.edit(run);
        Tables want;
        run.then([&] {
             ASSERT_TRUE(app::write_records(*kind.table, app::WriteOp::Update, {form}));
             ASSERT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Update, {entry}));
             want = tables_now();
             run.env.boxes.clear();
           })
            .fkey(key)
            .then([&] {
              // The question, then the refusal; nothing of the screen written.
              ASSERT_EQ(run.env.boxes.size(), 2u);
              EXPECT_EQ(plat::to_utf8(run.env.boxes[1].text), CHANGED);
              EXPECT_EQ(run.env.boxes[1].caption, kind.caption);
              EXPECT_EQ(tables_now(), want);
              EXPECT_EQ(app::state().LIST_REFRESH_FLAG, 1);
              EXPECT_EQ(app::hwnd_of(kind.screen), 0);  // the screen closed
            })
            .end();
        EXPECT_EQ(run.start(), 0);
      }
    }
  }
}

}  // namespace
