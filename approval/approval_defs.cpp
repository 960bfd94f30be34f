// The instance table of the fifteen screens (see moneyscreens.h), derived from the catalogue of
// form kinds (app/formkinds.h) once at first use, with its texts converted to CP932: per role,
// one instance for each money kind, in position order.
//
//   role          screens  title            request id and title   settlement id and title
//   approval      J        the kind's name  the kind's request     the kind's settlement
//   confirmation  K
//   settlement    E
//
// The purpose label is "申請目的", except "出張目的" on the travel kind's approval and settlement
// screens; the confirmation screens say "申請目的" for every kind.
#include <array>

#include "app/formkinds.h"
#include "app/screens.h"
#include "approval/moneyscreens.h"
#include "platform/cp932.h"

namespace approval {

namespace {

using Defs = std::array<MoneyScreenDef, app::MONEY_KIND_COUNT>;

// The screen of a kind in a role.
const app::FormScreen& screen_of(const app::FormKind& k, Role role) {
  switch (role) {
    case Role::Approval:
      return k.approval;
    case Role::Confirmation:
      return k.confirmation;
    case Role::Settlement:
      break;
  }
  return k.advance_settlement;
}

Defs make_defs(Role role) {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  Defs d;
  for (size_t p = 0; p < app::MONEY_KIND_COUNT; ++p) {
    const app::FormKind& k = app::MONEY_KINDS()[p];
    const bool travel_label = k.travel && role != Role::Confirmation;
    MoneyScreenDef& x = d[p];
    x.id = screen_of(k, role).id;
    x.hwnd = screen_of(k, role).hwnd;
    x.role = role;
    x.title = t(k.name);
    x.kind = k.code;
    x.request_id = k.request.id;
    x.settlement_id = k.settlement.id;
    x.settlement_title = t(k.settlement_name);
    x.purpose_label = t(travel_label ? "出張目的" : "申請目的");
    x.position = p;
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

}  // namespace

std::span<const MoneyScreenDef> money_screens(Role role) { return defs(role); }

const MoneyScreenDef* money_screen(std::string_view id) {
  for (Role role : {Role::Approval, Role::Confirmation, Role::Settlement})
    for (const MoneyScreenDef& d : defs(role))
      if (id == d.id) return &d;
  return nullptr;
}

void register_money_screens() {
  for (const MoneyScreenDef& d : defs(Role::Approval))
    app::register_screen(d.id, [&d] { APPROVAL_CREATE(d); }, [&d] { APPROVAL_MAIN(d); });
  for (const MoneyScreenDef& d : defs(Role::Confirmation))
    app::register_screen(d.id, [&d] { CONFIRMATION_CREATE(d); }, [&d] { CONFIRMATION_MAIN(d); });
  for (const MoneyScreenDef& d : defs(Role::Settlement))
    app::register_screen(d.id, [&d] { SETTLEMENT_CREATE(d); }, [&d] { SETTLEMENT_MAIN(d); });
}

}  // namespace approval
