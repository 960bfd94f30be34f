// The screens that move a money form on after its entry, opened only from the lists with the
// row's number in SELECTED_REQUEST_NUMBER and its view-only decision in VIEW_ONLY_FLAG:
//
//   PX40J02 to PX40J06  approval (F12 承認, F8 却下) of a form by one of its approvers
//   PX40K02 to PX40K06  accounting's confirmation (F12 確定): a request becomes 仮払中, a
//                       settlement 完了
//   PX40E02 to PX40E06  settlement of a paid advance (F12 登録): the three amounts, then 完了
//
// Each is one template (moneyview.h for the approval and the confirmation, which share their
// layout; advance.cpp for the settlement) built once per money kind of the catalogue
// (app/formkinds.h); each instance has its own handle word and registers its template's _CREATE
// and _MAIN bound to itself under its id.
//
// What every template does alike:
//   - the load event takes SELECTED_REQUEST_NUMBER and empties it at once, loads the form of that
//     number and the instance's kind and shows it; the action buttons are released only while
//     VIEW_ONLY_FLAG is 0;
//   - an action writes only when the screen shows a stored form; it is one piece of work
//     (guards.h, app/work.h): under the hold of the form's number it reads the register entry
//     again, which must still have a status in which the action is allowed, and its approver
//     codes and acted flags are written back as read; a form record that is rewritten must
//     still be stored exactly as it was loaded, and only the action's own fields of the loaded
//     record change;
//   - a write that fails is told and changes nothing (the form write is taken back when the
//     register write after it fails); the screen then stays open, so the user can try again;
//     so does another desktop holding the form;
//   - an entry that moved on or a form changed since it was loaded is told, and the screen closes
//     with LIST_REFRESH_FLAG 1, so the list shows the register as it is now;
//   - after a write, LIST_REFRESH_FLAG := 1 and the screen closes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/appstate.h"
#include "app/maint.h"
#include "app/records.h"
#include "forms/form_layout.h"

namespace approval {

enum class Role { Approval, Confirmation, Settlement };

// The values in which the fifteen instances differ.
struct MoneyScreenDef {
  const char* id;                // "PX40J02"
  int16_t app::AppState::*hwnd;  // its handle word
  Role role;
  std::string title;             // dialog title and caption of its messages: the request's title
  const char* kind;              // FORM_KIND_CODE, the DENPYOTYPE of the forms it shows
  const char* request_id;        // "PX40T02": register id and title of a request
  const char* settlement_id;     // "PX40T22": register id of a settlement, with its title
  std::string settlement_title;
  std::string purpose_label;
  size_t position = 0;           // the kind's position among the money kinds
};

// The five instances of a role, in the money kinds' order (kinds 1, 3, 4, 5, 6), and the
// instance of an id (nullptr for any other id).
std::span<const MoneyScreenDef> money_screens(Role role);
const MoneyScreenDef* money_screen(std::string_view id);
// Registers each instance's _CREATE and _MAIN (its role's template's, bound to the instance)
// under its id in the screen table.
void register_money_screens();

// What the templates do alike (moneyscreens.cpp):
// Closes an instance's screen: its dialog (unless the library closes it on VMR_EV_DESTROY) and
// its handle word; the confirmation and the settlement also set VIEW_ONLY_FLAG 0, the approval
// leaves it as the list set it.
void MONEY_SCREEN_CLOSE(const MoneyScreenDef& d);
// The end after a write or a form that moved on: LIST_REFRESH_FLAG 1, and the screen closes.
void MONEY_SCREEN_FINISH(const MoneyScreenDef& d);
// The load event's hand-over and load: SELECTED_REQUEST_NUMBER into number_field (and emptied
// at once), then the form of that number and st.FORM_KIND_CODE read, kept as LOADED (and in
// KINSHINSEITRAN_REC) and shown in `body` and `people`, its advance flag in advance_box (a byte
// other than 0, which another program may store, counts as set). The record loaded; nullptr,
// with nothing shown and LOADED empty, when none is stored or the table cannot be read: the
// actions then refuse.
const app::KinShinseiTranRecord* MONEY_FORM_LOAD(app::MoneyScreenState& st, int16_t number_field,
                                                 const forms::MoneyFormIds& body, const forms::PeopleRows& people,
                                                 int16_t advance_box);

// The templates' _CREATE (a second copy refused with "Varnelは既に起動しています") and _MAIN.
void APPROVAL_CREATE(const MoneyScreenDef& d);
void APPROVAL_MAIN(const MoneyScreenDef& d);
void CONFIRMATION_CREATE(const MoneyScreenDef& d);
void CONFIRMATION_MAIN(const MoneyScreenDef& d);
void SETTLEMENT_CREATE(const MoneyScreenDef& d);
void SETTLEMENT_MAIN(const MoneyScreenDef& d);

}  // namespace approval
