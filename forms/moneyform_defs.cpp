// The instance table of the ten money forms (see moneyform.h), derived from the catalogue of
// form kinds (app/formkinds.h) once at first use, with its texts converted to CP932: for each
// money kind its request, then (after every request) its settlement.
//
//   instance     title                  form name         purpose                    calendar
//   request      the request's title    the kind's name   申請目的 (travel 出張目的)  申請日
//   settlement   the settlement's name  the same          精算目的 (travel 出張目的)  精算日
#include <array>

#include "app/formkinds.h"
#include "app/screens.h"
#include "forms/moneyform.h"
#include "platform/cp932.h"

namespace forms {

namespace {

using Defs = std::array<MoneyFormDef, 2 * app::MONEY_KIND_COUNT>;

Defs make_defs() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  const std::string trip = t("出張目的");
  Defs d;
  for (size_t p = 0; p < app::MONEY_KIND_COUNT; ++p) {
    const app::FormKind& k = app::MONEY_KINDS()[p];
    d[p] = MoneyFormDef{k.request.id, k.request.hwnd, t(k.request_title), t(k.name),
                        k.travel ? trip : t("申請目的"), k.code, t("申請日"), false, p};
    const std::string settlement = t(k.settlement_name);
    d[app::MONEY_KIND_COUNT + p] = MoneyFormDef{k.settlement.id, k.settlement.hwnd, settlement, settlement,
                                                k.travel ? trip : t("精算目的"), k.code, t("精算日"), true, p};
  }
  return d;
}

const Defs& defs() {
  static const Defs d = make_defs();
  return d;
}

}  // namespace

std::span<const MoneyFormDef> money_forms() { return defs(); }

const MoneyFormDef* money_form(std::string_view id) {
  for (const MoneyFormDef& d : defs())
    if (id == d.id) return &d;
  return nullptr;
}

void register_money_forms() {
  for (const MoneyFormDef& d : defs())
    app::register_screen(d.id, [&d] { MONEYFORM_CREATE(d); }, [&d] { MONEYFORM_MAIN(d); });
}

}  // namespace forms
