// The instance table of the ten money forms (see moneyform.h), built once at first use with its
// texts converted to CP932.
//
//   id       title                       form name         purpose   kind  calendar  menu item
//   PX40T02  物品購入（仮払い）申請書    物品購入申請書    申請目的  1     申請日    BuppinKounyu
//   PX40T03  出張旅費（仮払い）申請書    出張旅費申請書    出張目的  3     申請日    RyohiShinsei
//   PX40T04  交通費（仮払い）申請書      交通費申請書      申請目的  4     申請日    Koutsuhi
//   PX40T05  消耗品購入（仮払い）申請書  消耗品購入申請書  申請目的  5     申請日    SyoumouKounyu
//   PX40T06  仮払い申請書                仮払い申請書      申請目的  6     申請日    KaribaraiShinsei
//   PX40T22  物品購入精算書              (the title)       精算目的  1     精算日    BuppinSeisan
//   PX40T23  出張旅費精算書                                出張目的  3     精算日    RyohiSeisan
//   PX40T24  交通費精算書                                  精算目的  4     精算日    KoutsuhiSeisan
//   PX40T25  消耗品購入精算書                              精算目的  5     精算日    SyoumouhinSeisan
//   PX40T26  仮払い精算書                                  精算目的  6     精算日    KaribaraiSeisan
#include <array>

#include "app/records.h"
#include "forms/moneyform.h"
#include "platform/cp932.h"

namespace forms {

namespace {

enum Which { T02, T03, T04, T05, T06, T22, T23, T24, T25, T26, COUNT };

std::array<MoneyFormDef, COUNT> make_defs() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  using S = app::AppState;
  const std::string apply = t("申請日"), settle = t("精算日");
  const std::string purpose = t("申請目的"), trip = t("出張目的"), settled = t("精算目的");
  auto request = [&](const char* id, int16_t S::*hwnd, const char* title, const char* name,
                     const std::string& label, const char* kind) {
    return MoneyFormDef{id, hwnd, t(title), t(name), label, kind, apply, false};
  };
  auto settlement = [&](const char* id, int16_t S::*hwnd, const char* title, const std::string& label,
                        const char* kind) {
    return MoneyFormDef{id, hwnd, t(title), t(title), label, kind, settle, true};
  };
  std::array<MoneyFormDef, COUNT> d = {
      request("PX40T02", &S::PX40T02_HWND, "物品購入（仮払い）申請書", "物品購入申請書", purpose, app::DENPYO_BUPPIN),
      request("PX40T03", &S::PX40T03_HWND, "出張旅費（仮払い）申請書", "出張旅費申請書", trip, app::DENPYO_RYOHI),
      request("PX40T04", &S::PX40T04_HWND, "交通費（仮払い）申請書", "交通費申請書", purpose, app::DENPYO_KOUTSUHI),
      request("PX40T05", &S::PX40T05_HWND, "消耗品購入（仮払い）申請書", "消耗品購入申請書", purpose,
              app::DENPYO_SYOUMOU),
      request("PX40T06", &S::PX40T06_HWND, "仮払い申請書", "仮払い申請書", purpose, app::DENPYO_KARIBARAI),
      settlement("PX40T22", &S::PX40T22_HWND, "物品購入精算書", settled, app::DENPYO_BUPPIN),
      settlement("PX40T23", &S::PX40T23_HWND, "出張旅費精算書", trip, app::DENPYO_RYOHI),
      settlement("PX40T24", &S::PX40T24_HWND, "交通費精算書", settled, app::DENPYO_KOUTSUHI),
      settlement("PX40T25", &S::PX40T25_HWND, "消耗品購入精算書", settled, app::DENPYO_SYOUMOU),
      settlement("PX40T26", &S::PX40T26_HWND, "仮払い精算書", settled, app::DENPYO_KARIBARAI),
  };
  return d;
}

const std::array<MoneyFormDef, COUNT>& defs() {
  static const std::array<MoneyFormDef, COUNT> d = make_defs();
  return d;
}

const MoneyFormDef& def(Which w) { return defs()[w]; }

}  // namespace

std::span<const MoneyFormDef> money_forms() { return defs(); }

const MoneyFormDef* money_form(std::string_view id) {
  for (const MoneyFormDef& d : defs())
    if (id == d.id) return &d;
  return nullptr;
}

void PX40T02_CREATE() { MONEYFORM_CREATE(def(T02)); }
void PX40T02_MAIN() { MONEYFORM_MAIN(def(T02)); }
void PX40T03_CREATE() { MONEYFORM_CREATE(def(T03)); }
void PX40T03_MAIN() { MONEYFORM_MAIN(def(T03)); }
void PX40T04_CREATE() { MONEYFORM_CREATE(def(T04)); }
void PX40T04_MAIN() { MONEYFORM_MAIN(def(T04)); }
void PX40T05_CREATE() { MONEYFORM_CREATE(def(T05)); }
void PX40T05_MAIN() { MONEYFORM_MAIN(def(T05)); }
void PX40T06_CREATE() { MONEYFORM_CREATE(def(T06)); }
void PX40T06_MAIN() { MONEYFORM_MAIN(def(T06)); }
void PX40T22_CREATE() { MONEYFORM_CREATE(def(T22)); }
void PX40T22_MAIN() { MONEYFORM_MAIN(def(T22)); }
void PX40T23_CREATE() { MONEYFORM_CREATE(def(T23)); }
void PX40T23_MAIN() { MONEYFORM_MAIN(def(T23)); }
void PX40T24_CREATE() { MONEYFORM_CREATE(def(T24)); }
void PX40T24_MAIN() { MONEYFORM_MAIN(def(T24)); }
void PX40T25_CREATE() { MONEYFORM_CREATE(def(T25)); }
void PX40T25_MAIN() { MONEYFORM_MAIN(def(T25)); }
void PX40T26_CREATE() { MONEYFORM_CREATE(def(T26)); }
void PX40T26_MAIN() { MONEYFORM_MAIN(def(T26)); }

}  // namespace forms
