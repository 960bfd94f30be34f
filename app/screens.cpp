// SCREEN_TABLE (see screens.h). The order is the order in which the main loop compares handle
// words; as open screens never share a level and closed ones hold 0, at most one row matches.
#include "app/screens.h"

#include "platform/cp932.h"

namespace app {

namespace {

constexpr const char* LIST_OPEN = "申請書一覧は既に開いています";

std::vector<ScreenRow> make_table() {
  using S = AppState;
  struct Row {
    const char* id;
    int16_t S::*hwnd;
    const char* message;  // UTF-8
  };
  static const Row rows[] = {
      {"PX40LIN", &S::PX40LIN_HWND, nullptr},
      {"PX40M01", &S::PX40M01_HWND, "部署マスタは既に開いています"},
      {"PX40M02", &S::PX40M02_HWND, "社員マスタは既に開いています"},
      {"PX40M03", &S::PX40M03_HWND, "部署別承認担当者マスタは既に開いています"},
      {"PX40T01", &S::PX40T01_HWND, "残業申請書は既に開いています"},
      {"PX40T02", &S::PX40T02_HWND, "物品購入申請書は既に開いています"},
      {"PX40T03", &S::PX40T03_HWND, "出張旅費申請書は既に開いています"},
      {"PX40T04", &S::PX40T04_HWND, "交通費申請書は既に開いています"},
      {"PX40T05", &S::PX40T05_HWND, "消耗品購入申請書は既に開いています"},
      {"PX40T06", &S::PX40T06_HWND, "仮払い申請書は既に開いています"},
      {"PX40T22", &S::PX40T22_HWND, "物品購入精算書は既に開いています"},
      {"PX40T23", &S::PX40T23_HWND, "出張旅費精算書は既に開いています"},
      {"PX40T24", &S::PX40T24_HWND, "交通費精算書は既に開いています"},
      {"PX40T25", &S::PX40T25_HWND, "消耗品購入精算書は既に開いています"},
      {"PX40T26", &S::PX40T26_HWND, "仮払い精算書は既に開いています"},
      {"PX40L01", &S::PX40L01_HWND, LIST_OPEN},
      {"PX40L02", &S::PX40L02_HWND, LIST_OPEN},
      {"PX40L03", &S::PX40L03_HWND, LIST_OPEN},
      {"PX40L04", &S::PX40L04_HWND, LIST_OPEN},
      {"PX40L11", &S::PX40L11_HWND, LIST_OPEN},
      {"PX40L12", &S::PX40L12_HWND, LIST_OPEN},
      {"PX40L13", &S::PX40L13_HWND, LIST_OPEN},
      {"PX40L21", &S::PX40L21_HWND, LIST_OPEN},
      {"PX40J01", &S::PX40J01_HWND, nullptr},
      {"PX40J02", &S::PX40J02_HWND, nullptr},
      {"PX40J03", &S::PX40J03_HWND, nullptr},
      {"PX40J04", &S::PX40J04_HWND, nullptr},
      {"PX40J05", &S::PX40J05_HWND, nullptr},
      {"PX40J06", &S::PX40J06_HWND, nullptr},
      {"PX40K02", &S::PX40K02_HWND, nullptr},
      {"PX40K03", &S::PX40K03_HWND, nullptr},
      {"PX40K04", &S::PX40K04_HWND, nullptr},
      {"PX40K05", &S::PX40K05_HWND, nullptr},
      {"PX40K06", &S::PX40K06_HWND, nullptr},
      {"PX40E02", &S::PX40E02_HWND, nullptr},
      {"PX40E03", &S::PX40E03_HWND, nullptr},
      {"PX40E04", &S::PX40E04_HWND, nullptr},
      {"PX40E05", &S::PX40E05_HWND, nullptr},
      {"PX40E06", &S::PX40E06_HWND, nullptr},
      {"PX40X01", &S::PX40X01_HWND, "エクスポート画面は既に開いています"},
  };
  std::vector<ScreenRow> table;
  for (const Row& r : rows)
    table.push_back(ScreenRow{r.id, r.hwnd, r.message ? plat::from_utf8(r.message) : std::string()});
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
