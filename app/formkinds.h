// The catalogue of form kinds: every kind of form the workflow carries, once, with the screens
// that enter, decide, confirm and settle it. The entry, approval, confirmation and settlement
// instance tables, the screen table's rows of these screens, the lists' routes and the export's
// kind names are all derived from it (formkinds.cpp lists it as a table).
//
// Overtime is stored in ZANGYOUSHINSEITRAN and has its own two screens; the money kinds are
// stored in KINSHINSEITRAN under their DENPYOTYPE, and each has the same five screens built
// from one template per role. A money kind's position (0 to MONEY_KIND_COUNT - 1, its place in
// MONEY_KINDS) is the index of its instance in every template's table and state.
//
// Adding a kind: docs/DESIGN-NOTES.md, "Adding a form kind"; the test FormKinds (tests/) fails
// until every step is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace app {

struct AppState;
struct TableDef;

// The money kinds: the rows of FORM_KINDS whose table is KINSHINSEITRAN. Fixed here because the
// state of each template holds one instance per kind (appstate.h); formkinds.cpp checks it
// against the table when it compiles.
inline constexpr size_t MONEY_KIND_COUNT = 5;

// One screen of a kind: its id (screen id, open request and SHINSEIID) and its handle word;
// id nullptr where the kind has no such screen.
struct FormScreen {
  const char* id = nullptr;
  int16_t AppState::*hwnd = nullptr;
};

struct FormKind {
  const TableDef* table;        // where its forms are stored
  const char* code;             // DENPYOTYPE of its forms ("1"); "" for overtime
  // Names and titles as the user sees them, in UTF-8:
  const char* name;             // the request's name: register title, the title of its approval
                                // and confirmation screens, the export's kind name
  const char* request_title;    // the title of the request's entry screen
  const char* settlement_name;  // a settlement's title and name; nullptr without settlements
  bool travel = false;          // its purpose reads "出張目的" where others read 申請目的 or 精算目的
  FormScreen request;            // entry of a request (PX40T0n)
  FormScreen settlement;         // entry of a settlement (PX40T2n)
  FormScreen approval;           // approval by the approvers (PX40J0n)
  FormScreen confirmation;       // accounting's confirmation (PX40K0n)
  FormScreen advance_settlement; // settlement of a paid advance (PX40E0n)
};

// Every kind: overtime first, then the money kinds in position order.
std::span<const FormKind> FORM_KINDS();
// The money kinds alone, by position.
std::span<const FormKind> MONEY_KINDS();
// The overtime kind.
const FormKind& OVERTIME_KIND();

// The money kind of a DENPYOTYPE; nullptr for any other code ("2", blank...).
const FormKind* money_kind_of_code(std::string_view code);
// True for the SHINSEIID (trimmed) of an overtime request, which has no money form.
bool is_overtime_request(std::string_view trimmed_id);

}  // namespace app
