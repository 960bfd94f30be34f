// The instance table of the fifteen screens (see moneyscreens.h), built once at first use with
// its texts converted to CP932.
//
//   approval  confirmation  settlement  kind  title / request id   settlement id and title
//   PX40J02   PX40K02       PX40E02     1     物品購入申請書 PX40T02    PX40T22 物品購入精算書
//   PX40J03   PX40K03       PX40E03     3     出張旅費申請書 PX40T03    PX40T23 出張旅費精算書
//   PX40J04   PX40K04       PX40E04     4     交通費申請書 PX40T04      PX40T24 交通費精算書
//   PX40J05   PX40K05       PX40E05     5     消耗品購入申請書 PX40T05  PX40T25 消耗品購入精算書
//   PX40J06   PX40K06       PX40E06     6     仮払い申請書 PX40T06      PX40T26 仮払い精算書
//
// The purpose label is "申請目的", except "出張目的" on the travel forms' approval and settlement
// screens; the confirmation screens say "申請目的" for every kind.
#include <array>

#include "app/records.h"
#include "approval/moneyscreens.h"
#include "platform/cp932.h"

namespace approval {

namespace {

constexpr size_t KINDS = 5;

struct Kind {
  const char* code;
  const char* title;
  const char* request_id;
  const char* settlement_id;
  const char* settlement_title;
  bool travel;
};

constexpr Kind KIND_TABLE[KINDS] = {
    {app::DENPYO_BUPPIN, "物品購入申請書", "PX40T02", "PX40T22", "物品購入精算書", false},
    {app::DENPYO_RYOHI, "出張旅費申請書", "PX40T03", "PX40T23", "出張旅費精算書", true},
    {app::DENPYO_KOUTSUHI, "交通費申請書", "PX40T04", "PX40T24", "交通費精算書", false},
    {app::DENPYO_SYOUMOU, "消耗品購入申請書", "PX40T05", "PX40T25", "消耗品購入精算書", false},
    {app::DENPYO_KARIBARAI, "仮払い申請書", "PX40T06", "PX40T26", "仮払い精算書", false},
};

using S = app::AppState;
constexpr int16_t S::*J_HWND[KINDS] = {&S::PX40J02_HWND, &S::PX40J03_HWND, &S::PX40J04_HWND, &S::PX40J05_HWND,
                                       &S::PX40J06_HWND};
constexpr int16_t S::*K_HWND[KINDS] = {&S::PX40K02_HWND, &S::PX40K03_HWND, &S::PX40K04_HWND, &S::PX40K05_HWND,
                                       &S::PX40K06_HWND};
constexpr int16_t S::*E_HWND[KINDS] = {&S::PX40E02_HWND, &S::PX40E03_HWND, &S::PX40E04_HWND, &S::PX40E05_HWND,
                                       &S::PX40E06_HWND};
constexpr const char* J_ID[KINDS] = {"PX40J02", "PX40J03", "PX40J04", "PX40J05", "PX40J06"};
constexpr const char* K_ID[KINDS] = {"PX40K02", "PX40K03", "PX40K04", "PX40K05", "PX40K06"};
constexpr const char* E_ID[KINDS] = {"PX40E02", "PX40E03", "PX40E04", "PX40E05", "PX40E06"};

using Defs = std::array<MoneyScreenDef, KINDS>;

Defs make_defs(Role role) {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  Defs d;
  for (size_t i = 0; i < KINDS; ++i) {
    const Kind& k = KIND_TABLE[i];
    const bool travel_label = k.travel && role != Role::Confirmation;
    MoneyScreenDef& x = d[i];
    x.role = role;
    x.title = t(k.title);
    x.kind = k.code;
    x.request_id = k.request_id;
    x.settlement_id = k.settlement_id;
    x.settlement_title = t(k.settlement_title);
    x.purpose_label = t(travel_label ? "出張目的" : "申請目的");
    switch (role) {
      case Role::Approval:
        x.id = J_ID[i];
        x.hwnd = J_HWND[i];
        break;
      case Role::Confirmation:
        x.id = K_ID[i];
        x.hwnd = K_HWND[i];
        break;
      case Role::Settlement:
        x.id = E_ID[i];
        x.hwnd = E_HWND[i];
        break;
    }
  }
  return d;
}

const Defs& defs(Role role) {
  static const Defs approval = make_defs(Role::Approval);
  static const Defs confirmation = make_defs(Role::Confirmation);
  static const Defs settlement = make_defs(Role::Settlement);
  switch (role) {
    case Role::Approval:
      return approval;
    case Role::Confirmation:
      return confirmation;
    case Role::Settlement:
      break;
  }
  return settlement;
}

const MoneyScreenDef& def(Role role, size_t i) { return defs(role)[i]; }

}  // namespace

std::span<const MoneyScreenDef> money_screens(Role role) { return defs(role); }

const MoneyScreenDef* money_screen(std::string_view id) {
  for (Role role : {Role::Approval, Role::Confirmation, Role::Settlement})
    for (const MoneyScreenDef& d : defs(role))
      if (id == d.id) return &d;
  return nullptr;
}

void PX40J02_CREATE() { APPROVAL_CREATE(def(Role::Approval, 0)); }
void PX40J02_MAIN() { APPROVAL_MAIN(def(Role::Approval, 0)); }
void PX40J03_CREATE() { APPROVAL_CREATE(def(Role::Approval, 1)); }
void PX40J03_MAIN() { APPROVAL_MAIN(def(Role::Approval, 1)); }
void PX40J04_CREATE() { APPROVAL_CREATE(def(Role::Approval, 2)); }
void PX40J04_MAIN() { APPROVAL_MAIN(def(Role::Approval, 2)); }
void PX40J05_CREATE() { APPROVAL_CREATE(def(Role::Approval, 3)); }
void PX40J05_MAIN() { APPROVAL_MAIN(def(Role::Approval, 3)); }
void PX40J06_CREATE() { APPROVAL_CREATE(def(Role::Approval, 4)); }
void PX40J06_MAIN() { APPROVAL_MAIN(def(Role::Approval, 4)); }
void PX40K02_CREATE() { CONFIRMATION_CREATE(def(Role::Confirmation, 0)); }
void PX40K02_MAIN() { CONFIRMATION_MAIN(def(Role::Confirmation, 0)); }
void PX40K03_CREATE() { CONFIRMATION_CREATE(def(Role::Confirmation, 1)); }
void PX40K03_MAIN() { CONFIRMATION_MAIN(def(Role::Confirmation, 1)); }
void PX40K04_CREATE() { CONFIRMATION_CREATE(def(Role::Confirmation, 2)); }
void PX40K04_MAIN() { CONFIRMATION_MAIN(def(Role::Confirmation, 2)); }
void PX40K05_CREATE() { CONFIRMATION_CREATE(def(Role::Confirmation, 3)); }
void PX40K05_MAIN() { CONFIRMATION_MAIN(def(Role::Confirmation, 3)); }
void PX40K06_CREATE() { CONFIRMATION_CREATE(def(Role::Confirmation, 4)); }
void PX40K06_MAIN() { CONFIRMATION_MAIN(def(Role::Confirmation, 4)); }
void PX40E02_CREATE() { SETTLEMENT_CREATE(def(Role::Settlement, 0)); }
void PX40E02_MAIN() { SETTLEMENT_MAIN(def(Role::Settlement, 0)); }
void PX40E03_CREATE() { SETTLEMENT_CREATE(def(Role::Settlement, 1)); }
void PX40E03_MAIN() { SETTLEMENT_MAIN(def(Role::Settlement, 1)); }
void PX40E04_CREATE() { SETTLEMENT_CREATE(def(Role::Settlement, 2)); }
void PX40E04_MAIN() { SETTLEMENT_MAIN(def(Role::Settlement, 2)); }
void PX40E05_CREATE() { SETTLEMENT_CREATE(def(Role::Settlement, 3)); }
void PX40E05_MAIN() { SETTLEMENT_MAIN(def(Role::Settlement, 3)); }
void PX40E06_CREATE() { SETTLEMENT_CREATE(def(Role::Settlement, 4)); }
void PX40E06_MAIN() { SETTLEMENT_MAIN(def(Role::Settlement, 4)); }

}  // namespace approval
