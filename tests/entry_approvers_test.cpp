// The approvers each register write carries, on a path where the shared register buffer holds
// another form's entry: an approver with accounting authority exports first (the export leaves
// the last entry it read in SHINSEITRAN_REC: another applicant's, with other approvers and every
// acted flag set), then approves a goods-purchase and an overtime request from the list and
// enters one request of each kind. Every entry written carries the approvers of its own form,
// with the acted flags its action leaves; none takes anything from the entry read last.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/cp932.h"
#include "tests/overtime_fixture.h"
#include "tests/work_fixture.h"

namespace {

using namespace overtime_fixture;
using Codes = std::array<std::string, 3>;
using Flags = std::array<uint8_t, 3>;

// The approvers of department 01, where the approver suzuki (2002) works.
const Codes OFFICE_APPROVERS = {"2001", "2002", ""};

// The approver codes of the stored entry of `number`, trimmed.
Codes codes_of(const std::string& number) {
  const std::optional<app::ShinseiTranRecord> e = entry_of(number);
  if (!e) {
    ADD_FAILURE() << "no entry " << number;
    return {};
  }
  return {plat::trim(e->SYONINCODE[0]), plat::trim(e->SYONINCODE[1]), plat::trim(e->SYONINCODE[2])};
}

Flags flags_of(const std::string& number) {
  const std::optional<app::ShinseiTranRecord> e = entry_of(number);
  return e ? e->SYONINFLAG : Flags{9, 9, 9};
}

// 00000001: a goods-purchase request of 1001 that approver 1 has approved; 00000002: an overtime
// request of 1001 likewise; 00000003, the last entry: a completed request of 3001 (department
// 02) with approvers of its own, all of whom acted. The counter gave 00000003.
void seed_register() {
  const app::KinShinseiTranRecord k = work_fixture::money_form("00000001", {1, 0, 0});
  scenario::seed(app::KINSHINSEITRAN, {k.encode()});
  scenario::seed(app::SHINSEITRAN, {work_fixture::money_entry(k, app::SYONINCHU).encode()});

  seed_request(request("00000002", {1, 0, 0}), app::SYONINCHU, {1, 0, 0});

  app::KinShinseiTranRecord done = work_fixture::money_form("00000003", {1, 1, 1});
  done.SYAINNUMBER = "3001";
  done.SYAINNAME = cp("田中三郎");
  done.SYONINCODE = {"3101", "3102", "3103"};
  scenario::seed(app::SHINSEITRAN, {work_fixture::money_entry(done, app::KANRYOU).encode()});

  app::ControlMasterRecord counter;
  counter.CONTROLNAME = "SHINSEINO";
  counter.CONTROLVALUE = "00000003";
  scenario::seed(app::CONTROLMASTER, {counter.encode()});
}

TEST(EntryApprovers, EveryWriteAfterAnExportCarriesTheApproversOfItsOwnForm) {
  Program run;
  seed_office();
  seed_register();
  run.env.answer_file_dialogs({run.folder + "all"});
  run.login("suzuki", "pw")
      // The export: nothing chosen, every entry read.
      .menu("ExportShin")
      .click(3)
      .click(18)
      .then([] {
        // What the writes below must not pick up.
        ASSERT_EQ(plat::trim(app::state().SHINSEITRAN_REC.SYONINCODE[0]), "3101");
      })
      .answers({plat::ANSWER_YES})
      .click(vmrgui::CLOSE_BOX_ID)
      // Both requests await suzuki, approver 2; each approval marks slot 2 only.
      .menu("SyouninMachiIchiran")
      .then([] { EXPECT_EQ(list_numbers(), (std::vector<std::string>{"00000001", "00000002"})); })
      .fkey(12)
      .then([] { ASSERT_NE(app::state().PX40J02_HWND, 0); })
      .fkey(12)
      .then([] {
        EXPECT_EQ(app::state().PX40J02_HWND, 0);
        EXPECT_EQ(entry_of("00000001")->SHINSEISTATUS, app::SYONINZUMI);
        EXPECT_EQ(codes_of("00000001"), OFFICE_APPROVERS);
        EXPECT_EQ(flags_of("00000001"), (Flags{1, 1, 0}));
        EXPECT_EQ(list_numbers(), std::vector<std::string>{"00000002"});
      })
      .fkey(12)
      .then([] { ASSERT_NE(app::state().PX40J01_HWND, 0); })
      .click(25)  // 承認
      .then([] {
        EXPECT_EQ(app::state().PX40J01_HWND, 0);
        EXPECT_EQ(codes_of("00000002"), OFFICE_APPROVERS);
        EXPECT_EQ(flags_of("00000002"), (Flags{1, 1, 0}));
        EXPECT_TRUE(list_numbers().empty());
      })
      .keys("\x1b")
      // A goods-purchase request of suzuki's own: the department's approvers, none acted.
      .menu("BuppinKounyu")
      .click(6)   // 確定, new
      .click(12)  // the purpose
      .type("備品\t\t机\t1000\t1\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([] {
        const std::optional<app::ShinseiTranRecord> e = entry_of("00000004");
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(plat::trim(e->SYAINNUMBER), "2002");
        EXPECT_EQ(e->SHINSEISTATUS, app::MISYONIN);
        EXPECT_EQ(codes_of("00000004"), OFFICE_APPROVERS);
        EXPECT_EQ(flags_of("00000004"), (Flags{0, 0, 0}));
      })
      .keys("\x1b")
      // And an overtime request.
      .menu("ZangyouSinsei")
      .click(7)   // 確定, new
      .click(14)  // the hours
      .type("2\t客先対応\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([] {
        const std::optional<app::ShinseiTranRecord> e = entry_of("00000005");
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(plat::trim(e->SHINSEIID), "PX40T01");
        EXPECT_EQ(codes_of("00000005"), OFFICE_APPROVERS);
        EXPECT_EQ(flags_of("00000005"), (Flags{0, 0, 0}));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
