// SCREEN_TABLE (see screens.h). The order is the order in which the main loop compares handle
// words; as open screens never share a level and closed ones hold 0, at most one row matches.
#include "app/screens.h"

#include <utility>

#include "app/formkinds.h"
#include "platform/cp932.h"

namespace app {

namespace {

constexpr const char* LIST_OPEN = "申請書一覧は既に開いています";

// A row of the table; its message in UTF-8.
ScreenRow row(const char* id, int16_t AppState::*hwnd, const char* message) {
  return ScreenRow{id, hwnd, message ? plat::from_utf8(message) : std::string()};
}

// An entry screen the menu asks for: its message names the form.
ScreenRow entry_row(const FormScreen& s, const char* name) {
  return ScreenRow{s.id, s.hwnd, plat::from_utf8(name) + plat::from_utf8("は既に開いています")};
}

std::vector<ScreenRow> make_table() {
  using S = AppState;
  std::vector<ScreenRow> table = {
      row("PX40LIN", &S::PX40LIN_HWND, nullptr),
      row("PX40M01", &S::PX40M01_HWND, "部署マスタは既に開いています"),
      row("PX40M02", &S::PX40M02_HWND, "社員マスタは既に開いています"),
      row("PX40M03", &S::PX40M03_HWND, "部署別承認担当者マスタは既に開いています"),
  };
  // The entry screens (requests of every kind, then settlements), from the catalogue.
  for (const FormKind& k : FORM_KINDS()) table.push_back(entry_row(k.request, k.name));
  for (const FormKind& k : MONEY_KINDS()) table.push_back(entry_row(k.settlement, k.settlement_name));
  const std::pair<const char*, int16_t S::*> lists[] = {
      {"PX40L01", &S::PX40L01_HWND}, {"PX40L02", &S::PX40L02_HWND}, {"PX40L03", &S::PX40L03_HWND},
      {"PX40L04", &S::PX40L04_HWND}, {"PX40L11", &S::PX40L11_HWND}, {"PX40L12", &S::PX40L12_HWND},
      {"PX40L13", &S::PX40L13_HWND}, {"PX40L21", &S::PX40L21_HWND},
  };
  for (const auto& [id, hwnd] : lists) table.push_back(row(id, hwnd, LIST_OPEN));
  // The screens the lists open: approval of every kind, confirmation, settlement of advances.
  for (const FormKind& k : FORM_KINDS()) table.push_back(row(k.approval.id, k.approval.hwnd, nullptr));
  for (const FormKind& k : MONEY_KINDS()) table.push_back(row(k.confirmation.id, k.confirmation.hwnd, nullptr));
  for (const FormKind& k : MONEY_KINDS())
    table.push_back(row(k.advance_settlement.id, k.advance_settlement.hwnd, nullptr));
  table.push_back(row("PX40X01", &S::PX40X01_HWND, "エクスポート画面は既に開いています"));
  return table;
}

}  // namespace

std::vector<ScreenRow>& SCREEN_TABLE() {
  static std::vector<ScreenRow> table = make_table();
  return table;
}

ScreenRow* screen_row(std::string_view id) {
  for (ScreenRow& r : SCREEN_TABLE())
    if (id == r.id) return &r;
  return nullptr;
}

bool register_screen(std::string_view id, ScreenProc create, ScreenProc main) {
  ScreenRow* r = screen_row(id);
  if (r == nullptr) return false;
  r->create = create;
  r->main = main;
  return true;
}

int16_t& hwnd_of(std::string_view id) { return state().*(screen_row(id)->hwnd); }

bool open_screen(std::string_view id) {
  ScreenRow* r = screen_row(id);
  if (r == nullptr || r->create == nullptr) return false;
  r->create();
  return true;
}

}  // namespace app
