// The instance table of the eight lists (see listdefs.h), built once at first use with its
// texts converted to CP932.
#include "lists/listdefs.h"

#include <array>

#include "app/formkinds.h"
#include "platform/cp932.h"

namespace lists {

namespace {

// The routes of every form kind of the catalogue (app/formkinds.h), in its order.

// The request forms open in themselves, in change mode or view mode.
std::vector<Route> own_request_routes() {
  std::vector<Route> routes;
  // Each kind's request id routes to itself, in catalogue order.
  for (const app::FormKind& k : app::FORM_KINDS()) routes.push_back({k.request.id, k.request.id});
  return routes;
}

// Settlement forms; a request id opens the settlement form of its kind.
std::vector<Route> own_settlement_routes() {
  std::vector<Route> routes;
  for (const app::FormKind& k : app::MONEY_KINDS()) {
    // For each money kind, both its request id and its settlement id open the settlement form;
    // kinds outside MONEY_KINDS get no route here.
    routes.push_back({k.request.id, k.settlement.id});
    routes.push_back({k.settlement.id, k.settlement.id});
  }
  return routes;
}

// A kind's requests and settlements open its screen of the role (kinds without one are not
// routed).
std::vector<Route> role_routes(app::FormScreen app::FormKind::*role) {
  std::vector<Route> routes;
  for (const app::FormKind& k : app::FORM_KINDS()) {
    // role picks one FormScreen member of the kind (approval, confirmation or advance_settlement,
    // as passed below); a null id skips the kind.
    const char* screen = (k.*role).id;
    if (screen == nullptr) continue;
    routes.push_back({k.request.id, screen});
    // The settlement id is routed only for kinds that have one.
    if (k.settlement.id != nullptr) routes.push_back({k.settlement.id, screen});
  }
  return routes;
}

// Converts each word with plat::from_utf8, keeping their order; the result holds view-only status
// words, which LIST_VIEW_ONLY compares byte for byte against the CP932 rows.
std::vector<std::string> words(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* w : utf8) out.push_back(plat::from_utf8(w));
  return out;
}

// The enumerators index the defs array, and COUNT is both its size and the bound of list_def's
// search, so a new list needs an enumerator before COUNT and an entry in make_defs.
enum Which { L01, L21, L02, L03, L04, L11, L12, L13, COUNT };

std::array<ListDef, COUNT> make_defs() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  const std::string own_code = t("社員ｺｰﾄﾞ"), own_name = t("社員名");
  const std::string approver_code = t("承認ｺｰﾄﾞ"), approver_name = t("承認者");
  const std::vector<std::string> own_view = words({"承認中", "承認済", "仮払中", "完了"});
  const std::vector<std::string> approver_view = words({"仮払中", "完了"});
  const std::vector<std::string> accounting_view = words({"完了"});
  // The SHINSEISTATUS codes that both applicant lists show.
  const std::vector<uint8_t> own_statuses = {0, 1, 2, 4, 5, 9};
  // Each route vector is built once and copied into every list that shares it: approval serves L02
  // to L04, settlement serves L12 and L13.
  const std::vector<Route> approval = role_routes(&app::FormKind::approval);
  const std::vector<Route> confirmation = role_routes(&app::FormKind::confirmation);
  const std::vector<Route> settlement = role_routes(&app::FormKind::advance_settlement);

  std::array<ListDef, COUNT> d;
  // Fields in ListDef order: id, title, accent, the two label captions, applicant column, shape,
  // statuses, slot test, excluded 6-byte id prefix, reading, view-only words, routes, clears
  // selection on close, counts tested. Only L01 and L21 empty SELECTED_REQUEST_NUMBER on close.
  d[L01] = ListDef{"PX40L01", t("申請一覧表"), 14, own_code, own_name, false, Shape::Own, own_statuses,
                   SlotTest::Any, "PX40T2", Reading::Backward, own_view, own_request_routes(), true, false};
  d[L21] = ListDef{"PX40L21", t("精算書一覧表"), 14, own_code, own_name, false, Shape::Own, own_statuses,
                   SlotTest::Any, "PX40T0", Reading::Backward, own_view, own_settlement_routes(), true, false};
  d[L02] = ListDef{"PX40L02", t("未承認申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {0, 2}, SlotTest::Unacted, "PX40T2", Reading::Forward, approver_view, approval, false, false};
  d[L03] = ListDef{"PX40L03", t("承認済申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {1}, SlotTest::Acted, "PX40T2", Reading::Backward, approver_view, approval, false, false};
  // L04 alone counts tested entries, so each appended row costs the counter 2 and it shows at most
  // ROW_CAP / 2 = 250 rows.
  d[L04] = ListDef{"PX40L04", t("却下済申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {9}, SlotTest::Any, "PX40T2", Reading::Backward, approver_view, approval, false, true};
  // Accounting lists leave the prefix empty because LIST_ID_TEST drops the overtime request for
  // them instead.
  d[L11] = ListDef{"PX40L11", t("承認済申請一覧表"), 11, approver_code, approver_name, true, Shape::Accounting,
                   {1, 5}, SlotTest::Any, "", Reading::Forward, accounting_view, confirmation, false,
                   false};
  d[L12] = ListDef{"PX40L12", t("仮払い未精算一覧表"), 11, approver_code, approver_name, true,
                   Shape::Accounting, {4}, SlotTest::Any, "", Reading::Forward, accounting_view,
                   settlement, false, false};
  d[L13] = ListDef{"PX40L13", t("完了済み申請書一覧表"), 11, approver_code, approver_name, true,
                   Shape::Accounting, {3}, SlotTest::Any, "", Reading::Backward, accounting_view,
                   settlement, false, false};
  return d;
}

const ListDef& def(Which w) {
  // Built at the first call, whether from an entry point or from list_def; every later call
  // returns an element of the same array.
  static const std::array<ListDef, COUNT> defs = make_defs();
  return defs[w];
}

}  // namespace

// A linear search over the COUNT instances, comparing the id's bytes with each instance's id. The
// returned address points into static storage and stays valid.
const ListDef* list_def(std::string_view id) {
  for (int w = 0; w < COUNT; ++w)
    if (id == def(static_cast<Which>(w)).id) return &def(static_cast<Which>(w));
  return nullptr;
}

// Each CREATE/MAIN pair passes its own instance to the list template.
void PX40L01_CREATE() { LIST_CREATE(def(L01)); }
void PX40L01_MAIN() { LIST_MAIN(def(L01)); }
void PX40L21_CREATE() { LIST_CREATE(def(L21)); }
void PX40L21_MAIN() { LIST_MAIN(def(L21)); }
void PX40L02_CREATE() { LIST_CREATE(def(L02)); }
void PX40L02_MAIN() { LIST_MAIN(def(L02)); }
void PX40L03_CREATE() { LIST_CREATE(def(L03)); }
void PX40L03_MAIN() { LIST_MAIN(def(L03)); }
void PX40L04_CREATE() { LIST_CREATE(def(L04)); }
void PX40L04_MAIN() { LIST_MAIN(def(L04)); }
void PX40L11_CREATE() { LIST_CREATE(def(L11)); }
void PX40L11_MAIN() { LIST_MAIN(def(L11)); }
void PX40L12_CREATE() { LIST_CREATE(def(L12)); }
void PX40L12_MAIN() { LIST_MAIN(def(L12)); }
void PX40L13_CREATE() { LIST_CREATE(def(L13)); }
void PX40L13_MAIN() { LIST_MAIN(def(L13)); }

}  // namespace lists
