// The catalogue of form kinds (see formkinds.h).
//
//   position kind  table  name / request title                          settlement name   screens
//   -        -     残業   残業申請書                                    -                 T01 J01
//   0        1     金     物品購入申請書 / 物品購入（仮払い）申請書     物品購入精算書    T02 T22 J02 K02 E02
//   1        3     金     出張旅費申請書 / 出張旅費（仮払い）申請書     出張旅費精算書    T03 T23 J03 K03 E03
//   2        4     金     交通費申請書 / 交通費（仮払い）申請書         交通費精算書      T04 T24 J04 K04 E04
//   3        5     金     消耗品購入申請書 / 消耗品購入（仮払い）申請書 消耗品購入精算書  T05 T25 J05 K05 E05
//   4        6     金     仮払い申請書 / 仮払い申請書                   仮払い精算書      T06 T26 J06 K06 E06
//
// (残業: ZANGYOUSHINSEITRAN, 金: KINSHINSEITRAN.) The travel kind "3" names its purpose
// "出張目的".
#include "app/formkinds.h"

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"

namespace app {

namespace {

using S = AppState;

constexpr FormKind KINDS[] = {
    {&ZANGYOUSHINSEITRAN, "", "残業申請書", "残業申請書", nullptr, false,
     {"PX40T01", &S::PX40T01_HWND}, {}, {"PX40J01", &S::PX40J01_HWND}, {}, {}},
    {&KINSHINSEITRAN, DENPYO_BUPPIN, "物品購入申請書", "物品購入（仮払い）申請書", "物品購入精算書", false,
     {"PX40T02", &S::PX40T02_HWND}, {"PX40T22", &S::PX40T22_HWND}, {"PX40J02", &S::PX40J02_HWND},
     {"PX40K02", &S::PX40K02_HWND}, {"PX40E02", &S::PX40E02_HWND}},
    {&KINSHINSEITRAN, DENPYO_RYOHI, "出張旅費申請書", "出張旅費（仮払い）申請書", "出張旅費精算書", true,
     {"PX40T03", &S::PX40T03_HWND}, {"PX40T23", &S::PX40T23_HWND}, {"PX40J03", &S::PX40J03_HWND},
     {"PX40K03", &S::PX40K03_HWND}, {"PX40E03", &S::PX40E03_HWND}},
    {&KINSHINSEITRAN, DENPYO_KOUTSUHI, "交通費申請書", "交通費（仮払い）申請書", "交通費精算書", false,
     {"PX40T04", &S::PX40T04_HWND}, {"PX40T24", &S::PX40T24_HWND}, {"PX40J04", &S::PX40J04_HWND},
     {"PX40K04", &S::PX40K04_HWND}, {"PX40E04", &S::PX40E04_HWND}},
    {&KINSHINSEITRAN, DENPYO_SYOUMOU, "消耗品購入申請書", "消耗品購入（仮払い）申請書", "消耗品購入精算書", false,
     {"PX40T05", &S::PX40T05_HWND}, {"PX40T25", &S::PX40T25_HWND}, {"PX40J05", &S::PX40J05_HWND},
     {"PX40K05", &S::PX40K05_HWND}, {"PX40E05", &S::PX40E05_HWND}},
    {&KINSHINSEITRAN, DENPYO_KARIBARAI, "仮払い申請書", "仮払い申請書", "仮払い精算書", false,
     {"PX40T06", &S::PX40T06_HWND}, {"PX40T26", &S::PX40T26_HWND}, {"PX40J06", &S::PX40J06_HWND},
     {"PX40K06", &S::PX40K06_HWND}, {"PX40E06", &S::PX40E06_HWND}},
};

constexpr size_t KIND_COUNT = std::size(KINDS);

// The shape the rest of the program relies on: overtime first, then exactly MONEY_KIND_COUNT
// money kinds, each with all five screens.
constexpr bool well_formed() {
  if (KINDS[0].table != &ZANGYOUSHINSEITRAN) return false;
  if (KIND_COUNT != 1 + MONEY_KIND_COUNT) return false;
  for (size_t i = 1; i < KIND_COUNT; ++i) {
    const FormKind& k = KINDS[i];
    if (k.table != &KINSHINSEITRAN || k.settlement_name == nullptr) return false;
    for (const FormScreen& s : {k.request, k.settlement, k.approval, k.confirmation, k.advance_settlement})
      if (s.id == nullptr || s.hwnd == nullptr) return false;
  }
  return true;
}
static_assert(well_formed(), "the form kinds: overtime first, then MONEY_KIND_COUNT money kinds with five screens");

}  // namespace

std::span<const FormKind> FORM_KINDS() { return KINDS; }

std::span<const FormKind> MONEY_KINDS() { return std::span<const FormKind>(KINDS).subspan(1); }

const FormKind& OVERTIME_KIND() { return KINDS[0]; }

const FormKind* money_kind_of_code(std::string_view code) {
  for (const FormKind& k : MONEY_KINDS())
    if (code == k.code) return &k;
  return nullptr;
}

bool is_overtime_request(std::string_view trimmed_id) { return trimmed_id == OVERTIME_KIND().request.id; }

}  // namespace app
