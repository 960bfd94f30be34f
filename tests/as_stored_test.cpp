// A money form is compared as it is stored. One whose description ends in a lone lead byte (as
// another program or a repair may leave it; the screens' own writes cut such a byte) is changed,
// deleted, decided and settled as any other: the form still stored as the screen loaded it is
// never taken for one changed meanwhile, although encoding the loaded record again would not give
// its bytes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/dbio.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;

constexpr int QUIET = 39, TANKA1 = 16, APPLICANT = 39;

// The form `number` of the seeded office as stored with its second description ending in a
// lone lead byte.
std::string with_lone_lead_byte(const app::KinShinseiTranRecord& k) {
  constexpr app::Field description = app::field_of(&app::KinShinseiTranRecord::TEKIYOU);
  std::string bytes = k.encode();
  bytes[description.at_k(1) + description.width - 1] = '\x82';
  return bytes;
}

TEST(FormsAsStored, AFormWhoseTextEndsInALoneLeadByteIsChangedDeletedDecidedAndSettled) {
  struct Case {
    const char* name;
    const char* login;
    app::KinShinseiTranRecord form;
    std::function<void(Program&)> act;
    std::function<void()> check;  // what the action left
  };
  const Case cases[] = {
      {"the applicant's change", "yamada", money_form(AWAITING, {0, 0, 0}),
       [](Program& r) {
         open_from_list(r, "PX40T02", AWAITING, QUIET);
         r.click(TANKA1).type("\x0b" "6000\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\t").answers({plat::ANSWER_YES}).fkey(12);
       },
       [] {
         const std::optional<app::KinShinseiTranRecord> f = scenario::form_of(AWAITING);
         ASSERT_TRUE(f.has_value());
         EXPECT_EQ(f->TANKA[0], 6000);
         EXPECT_EQ(f->GOUKEIKINGAKU, 14345);
       }},
      {"the applicant's delete", "yamada", money_form(AWAITING, {0, 0, 0}),
       [](Program& r) {
         open_from_list(r, "PX40T02", AWAITING, QUIET);
         r.answers({plat::ANSWER_YES}).fkey(9);
       },
       [] {
         EXPECT_FALSE(scenario::form_of(AWAITING).has_value());
         EXPECT_FALSE(scenario::entry_of(AWAITING).has_value());
       }},
      {"an approval", "sato", money_form(AWAITING, {0, 0, 0}),
       [](Program& r) {
         open_from_list(r, "PX40J02", AWAITING, QUIET);
         r.fkey(12);
       },
       [] {
         EXPECT_EQ(scenario::form_of(AWAITING)->SYONINSTATUS[0], 1);
         EXPECT_EQ(scenario::entry_of(AWAITING)->SHINSEISTATUS, app::SYONINCHU);
       }},
      {"the advance's settlement", "keiri", money_form(SETTLEABLE),
       [](Program& r) {
         open_from_list(r, "PX40E02", SETTLEABLE, APPLICANT);
         r.type("10000").answers({plat::ANSWER_YES}).fkey(12);
       },
       [] {
         EXPECT_EQ(scenario::form_of(SETTLEABLE)->SEISANKINGAKU, 10000);
         EXPECT_EQ(scenario::entry_of(SETTLEABLE)->SHINSEISTATUS, app::KANRYOU);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    seed_office();
    const std::string stored = with_lone_lead_byte(c.form);
    ASSERT_TRUE(app::write_records(app::KINSHINSEITRAN, app::WriteOp::Update, {stored}));
    ASSERT_NE(app::KinShinseiTranRecord::decode(stored).encode(), stored);  // what encoding gives back differs
    run.login(c.login, "pw").then([&] { run.env.boxes.clear(); });
    c.act(run);
    run.then([&] {
         // The question, if the action asks one, and nothing else.
         for (const plat::BoxShown& b : run.env.boxes) EXPECT_EQ(b.buttons, plat::Buttons::YesNo) << plat::to_utf8(b.text);
         c.check();
       })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
