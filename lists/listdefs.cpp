// The instance table of the eight lists (see listdefs.h), built once at first use with its
// texts converted to CP932.
#include "lists/listdefs.h"

#include <array>

#include "platform/cp932.h"

namespace lists {

namespace {

// The request forms open in themselves, in change mode or view mode.
const std::vector<Route> OWN_REQUESTS = {
    {"PX40T01", "PX40T01"}, {"PX40T02", "PX40T02"}, {"PX40T03", "PX40T03"},
    {"PX40T04", "PX40T04"}, {"PX40T05", "PX40T05"}, {"PX40T06", "PX40T06"},
};

// Settlement forms; a request id opens the settlement form of its kind.
const std::vector<Route> OWN_SETTLEMENTS = {
    {"PX40T02", "PX40T22"}, {"PX40T22", "PX40T22"}, {"PX40T03", "PX40T23"}, {"PX40T23", "PX40T23"},
    {"PX40T04", "PX40T24"}, {"PX40T24", "PX40T24"}, {"PX40T05", "PX40T25"}, {"PX40T25", "PX40T25"},
    {"PX40T06", "PX40T26"}, {"PX40T26", "PX40T26"},
};

// The money kinds 2 to 6, request or settlement, open the screen of their kind in `screens`.
std::vector<Route> money_routes(const char* const (&screens)[5]) {
  static const char* const requests[5] = {"PX40T02", "PX40T03", "PX40T04", "PX40T05", "PX40T06"};
  static const char* const settlements[5] = {"PX40T22", "PX40T23", "PX40T24", "PX40T25", "PX40T26"};
  std::vector<Route> routes;
  for (int k = 0; k < 5; ++k) {
    routes.push_back({requests[k], screens[k]});
    routes.push_back({settlements[k], screens[k]});
  }
  return routes;
}

std::vector<Route> approval_routes() {
  static const char* const screens[5] = {"PX40J02", "PX40J03", "PX40J04", "PX40J05", "PX40J06"};
  std::vector<Route> routes = {{"PX40T01", "PX40J01"}};
  for (const Route& r : money_routes(screens)) routes.push_back(r);
  return routes;
}

std::vector<Route> confirmation_routes() {
  static const char* const screens[5] = {"PX40K02", "PX40K03", "PX40K04", "PX40K05", "PX40K06"};
  return money_routes(screens);
}

std::vector<Route> settlement_routes() {
  static const char* const screens[5] = {"PX40E02", "PX40E03", "PX40E04", "PX40E05", "PX40E06"};
  return money_routes(screens);
}

std::vector<std::string> words(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* w : utf8) out.push_back(plat::from_utf8(w));
  return out;
}

enum Which { L01, L21, L02, L03, L04, L11, L12, L13, COUNT };

std::array<ListDef, COUNT> make_defs() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  const std::string own_code = t("社員ｺｰﾄﾞ"), own_name = t("社員名");
  const std::string approver_code = t("承認ｺｰﾄﾞ"), approver_name = t("承認者");
  const std::vector<std::string> own_view = words({"承認中", "承認済", "仮払中", "完了"});
  const std::vector<std::string> approver_view = words({"仮払中", "完了"});
  const std::vector<std::string> accounting_view = words({"完了"});
  const std::vector<uint8_t> own_statuses = {0, 1, 2, 4, 5, 9};

  std::array<ListDef, COUNT> d;
  d[L01] = ListDef{"PX40L01", t("申請一覧表"), 14, own_code, own_name, false, Shape::Own, own_statuses,
                   SlotTest::Any, "PX40T2", Reading::Backward, own_view, OWN_REQUESTS, true, false};
  d[L21] = ListDef{"PX40L21", t("精算書一覧表"), 14, own_code, own_name, false, Shape::Own, own_statuses,
                   SlotTest::Any, "PX40T0", Reading::Backward, own_view, OWN_SETTLEMENTS, true, false};
  d[L02] = ListDef{"PX40L02", t("未承認申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {0, 2}, SlotTest::Unacted, "PX40T2", Reading::Forward, approver_view, approval_routes(),
                   false, false};
  d[L03] = ListDef{"PX40L03", t("承認済申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {1}, SlotTest::Acted, "PX40T2", Reading::Backward, approver_view, approval_routes(),
                   false, false};
  d[L04] = ListDef{"PX40L04", t("却下済申請一覧表"), 12, approver_code, approver_name, true, Shape::Approver,
                   {9}, SlotTest::Any, "PX40T2", Reading::Backward, approver_view, approval_routes(),
                   false, true};
  d[L11] = ListDef{"PX40L11", t("承認済申請一覧表"), 11, approver_code, approver_name, true, Shape::Accounting,
                   {1, 5}, SlotTest::Any, "", Reading::Forward, accounting_view, confirmation_routes(),
                   false, false};
  d[L12] = ListDef{"PX40L12", t("仮払い未精算一覧表"), 11, approver_code, approver_name, true,
                   Shape::Accounting, {4}, SlotTest::Any, "", Reading::Forward, accounting_view,
                   settlement_routes(), false, false};
  d[L13] = ListDef{"PX40L13", t("完了済み申請書一覧表"), 11, approver_code, approver_name, true,
                   Shape::Accounting, {3}, SlotTest::Any, "", Reading::Backward, accounting_view,
                   settlement_routes(), false, false};
  return d;
}

const ListDef& def(Which w) {
  static const std::array<ListDef, COUNT> defs = make_defs();
  return defs[w];
}

}  // namespace

const ListDef* list_def(std::string_view id) {
  for (int w = 0; w < COUNT; ++w)
    if (id == def(static_cast<Which>(w)).id) return &def(static_cast<Which>(w));
  return nullptr;
}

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
