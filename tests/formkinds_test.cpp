// The catalogue of form kinds against everything that must follow it (docs/DESIGN-NOTES.md,
// "Adding a form kind"): every screen of every kind is built and registered under its id with
// its own handle word, the menu asks for its entry screens, the lists route its requests and
// settlements to the screens that handle them, and the export names it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/formkinds.h"
#include "app/mainform.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "lists/export.h"
#include "lists/listdefs.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"

namespace {

using scenario::Program;

// The screen a list opens for a row of register id `id`; nullptr when it has no route.
const char* route(const char* list, const char* id) {
  for (const lists::Route& r : lists::list_def(list)->routes)
    if (std::string(r.row_id) == id) return r.screen_id;
  return nullptr;
}

TEST(FormKinds, EveryKindHasItsScreensMenuItemsAndRoutes) {
  Program run;  // the screens registered as in the program; the program is not started
  // What the menu asks for, item by item.
  std::set<std::string> asked;
  for (const plat::MenuDef& m : app::FORMMENU())
    for (const plat::MenuItemDef& i : m.items) {
      if (i.separator || i.name == "EndProgram" || i.name == "Copyright") continue;
      app::state().OPEN_REQUEST.clear();
      app::HANDLE_WINDOW_EVENT(plat::ProgramEvent{plat::ProgramEvent::Menu, i.name});
      asked.insert(app::state().OPEN_REQUEST);
    }
  const std::vector<app::ScreenRow>& table = app::SCREEN_TABLE();
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j)
      EXPECT_NE(table[i].hwnd, table[j].hwnd) << table[i].id << " and " << table[j].id << " share a handle word";

  for (const app::FormKind& k : app::FORM_KINDS()) {
    SCOPED_TRACE(k.name);
    const bool money = k.table == &app::KINSHINSEITRAN;
    EXPECT_EQ(app::money_kind_of_code(k.code), money ? &k : nullptr);
    const app::FormScreen* screens[] = {&k.request, &k.settlement, &k.approval, &k.confirmation,
                                        &k.advance_settlement};
    for (const app::FormScreen* s : screens) {
      if (s->id == nullptr) continue;
      SCOPED_TRACE(s->id);
      const app::ScreenRow* row = app::screen_row(s->id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->hwnd, s->hwnd);
      EXPECT_TRUE(row->create != nullptr && row->main != nullptr) << "not built into the program";
    }
    for (const app::FormScreen* entry : {&k.request, &k.settlement}) {
      if (entry->id == nullptr) continue;
      EXPECT_TRUE(asked.count(entry->id)) << entry->id << " has no menu item";
      EXPECT_EQ(app::screen_row(entry->id)->open_message,
                plat::from_utf8(entry == &k.request ? k.name : k.settlement_name) +
                    plat::from_utf8("は既に開いています"));
    }

    // The applicant's own lists, then the approvers' and accounting's.
    EXPECT_STREQ(route("PX40L01", k.request.id), k.request.id);
    for (const char* approver_list : {"PX40L02", "PX40L03", "PX40L04"})
      EXPECT_STREQ(route(approver_list, k.request.id), k.approval.id) << approver_list;
    if (!money) continue;
    for (const char* id : {k.request.id, k.settlement.id}) {
      EXPECT_STREQ(route("PX40L21", id), k.settlement.id);
      EXPECT_STREQ(route("PX40L02", id), k.approval.id);
      EXPECT_STREQ(route("PX40L11", id), k.confirmation.id);
      EXPECT_STREQ(route("PX40L12", id), k.advance_settlement.id);
      EXPECT_STREQ(route("PX40L13", id), k.advance_settlement.id);
    }
  }
}

// One completed request of each money kind, exported: its line names the kind.
TEST(FormKinds, TheExportNamesEveryMoneyKind) {
  Program run;
  std::vector<std::string> entries, forms;
  int number = 0;
  for (const app::FormKind& k : app::MONEY_KINDS()) {
    const std::string n = "0000000" + std::to_string(++number);
    app::ShinseiTranRecord e;
    e.SHINSEINUMBER = n;
    e.SHINSEIID = k.request.id;
    e.SHINSEISTATUS = app::KANRYOU;
    entries.push_back(e.encode());
    app::KinShinseiTranRecord f;
    f.SHINSEINUMBER = n;
    f.DENPYOTYPE = k.code;
    f.SHINSEIDATE = "2026/12/01";
    forms.push_back(f.encode());
  }
  scenario::seed(app::SHINSEITRAN, entries);
  scenario::seed(app::KINSHINSEITRAN, forms);
  lists::ExportSelection all;
  all.status.fill(true);
  all.from = "2026/12/01";
  all.to = "2026/12/01";
  const std::string path = run.folder + "kinds.CSV";
  ASSERT_EQ(lists::WRITE_EXPORT_FILE(path, all), lists::ExportResult::Written);
  std::string csv;
  ASSERT_TRUE(plat::read_whole_file(path, csv));
  std::vector<std::string> names;  // the fifth field of each line after the heading
  for (size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2) {
    size_t field = at;
    for (int i = 0; i < 4; ++i) field = csv.find("\",\"", field) + 3;
    names.push_back(csv.substr(field, csv.find('"', field) - field));
  }
  ASSERT_EQ(names.size(), app::MONEY_KIND_COUNT);
  for (size_t p = 0; p < names.size(); ++p) EXPECT_EQ(names[p], plat::from_utf8(app::MONEY_KINDS()[p].name));
}

}  // namespace
