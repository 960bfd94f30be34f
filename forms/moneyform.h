// The money-form entry template: one dialog on which an employee enters, changes, views and
// deletes a money request (PX40T02 to PX40T06) or a settlement (PX40T22 to PX40T26). The ten
// screens are instances of it, two per money kind of the catalogue (app/formkinds.h), and differ
// only in the values of their MoneyFormDef (moneyform_defs.cpp); each has its own handle word
// and registers the template's _CREATE and _MAIN bound to itself under its id.
//
// A form is one KINSHINSEITRAN record (key: number + kind) and one register entry (SHINSEITRAN)
// under the same number. Requests store KARIBARAIFLAG 1 and enter the register with status 0
// (未承認), for the approvers of the applicant's department; settlements store 0, enter it with
// status 5 (精算待) for accounting, and print their settlement sheet after each save.
//
// Dialog, 80 x 26 cells, centred, colours 14 / 15, style 8, title = the instance's title.
// Controls (dialog cells; "ext" an extended label; the body, 11 to 61, and the approvers' and
// applicant's rows are the shared ones of forms/form_layout.h):
//
//   id          kind    col row  size     colours style  content
//   1           group     2   1  36 x 3   14/0           frames number and 確定
//   2           group    39   1  39 x 3   14/0           frames the mode radios
//   3           group     2   4  76 x 12  14/0           frames date, purpose and lines
//   4           group     2  16  76 x 7   14/0           frames approvers and applicant
//   5           field    15   2  8        15/0    2      the form number (input mode 2)
//   6           button   28   2  8        13/0    118    "確定"
//   7 8 9 10    radio    41/50/59/68 2 8  15/0           新規 更新 照会 削除, group 0
//   11          field    15   5  10       15/0    2      date YYYY/MM/DD (mode 2)
//   12 13       field    15   6/7 61      15/0    2      purpose lines (mode 4)
//   64          button   26   5  2        13/0    108    "…" calendar
//   15+3(k-1)   field    15   8+k 36      15/0    2      line k description (mode 4)
//   16+3(k-1)   field    52   8+k 9       15/0    2      line k unit price (mode 2, "#,###,###")
//   17+3(k-1)   field    62   8+k 4       15/0    2      line k quantity (mode 2, "####")
//   30 33 36    ext      15  17-19 8      15/0    2      approver k code
//   31 34 37    ext      24  17-19 20     15/0    2      approver k name
//   32 35 38    ext      45  17-19 8      15/0    2      approver k decision
//   39 40       ext      15/24 21 8/20    15/0    2      applicant code and name
//   41-45       button   2/31/43/55/67 24 10 13/0 128    ESC:終了 F8:確認 F9:削除 F10:ｷｬﾝｾﾙ F12:登録
//   46-50       label    4  2/8/21/17/5 9 14/0           number, content, applicant, 承認担当, 申 請 日
//   51          ext      67  14  9        15/0    2      total ("#,###,###")
//   52          label    56  14  9        14/0           total label
//   53-56       ext      15/52/62/67 8    8/15    2      headings of the four columns
//   57-61       ext      67   9-13 9      15/0    2      line amounts ("#,###,###")
//   63          label     4   6  9        14/0           purpose label
//
// There are no controls 14 and 62. The masks (prices, quantities, line amounts, total) are set
// after all controls. A mask only shapes what is drawn: a control's text stays unformatted.
//
// States (SCREEN_STATE protects 5-13, 64, 15-29, 41-45, then releases, without moving the focus):
//   1 key entry  6 確定, 7 新規, 41 ESC
//   2 edit       11, 64, 12, 13, 15-29, 44 F10, 45 F12, and 43 F9 when opened from a list
//   3 inquiry    42 F8
// Field 5 and the radios 8-10 are never released: a number comes from the list or from F12,
// 更新 and 照会 only from the list's hand-over, 削除 only from F9.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/appstate.h"
#include "app/maint.h"

namespace forms {

// The values in which the ten money forms differ.
struct MoneyFormDef {
  const char* id;                  // "PX40T02": screen id, open request, SHINSEIID
  int16_t app::AppState::*hwnd;    // its handle word
  std::string title;               // dialog title (CP932)
  std::string form_name;           // captions of the checks, SHINSEINAIYOU, the sheet's title
  std::string purpose_label;       // label 63
  const char* kind;                // FORM_KIND_CODE, the DENPYOTYPE of its records
  std::string calendar_title;      // "申請日" / "精算日"
  bool settlement = false;         // PX40T22 to PX40T26
  size_t position = 0;             // the kind's position among the money kinds
};

// KARIBARAIFLAG of the instance's records: 1 request, 0 settlement.
uint8_t karibarai_flag(const MoneyFormDef& d);
// The register status its saves write: 0 (未承認) for a request, 5 (精算待) for a settlement.
uint8_t register_status(const MoneyFormDef& d);
// The register statuses in which a form opened from a list may still be changed or deleted:
// 0 and 9 (未承認, 却下) for a request, 5 for a settlement.
std::span<const uint8_t> changeable_statuses(const MoneyFormDef& d);

// The ten instances in screen-table order, and the one of an id (nullptr for any other id).
std::span<const MoneyFormDef> money_forms();
const MoneyFormDef* money_form(std::string_view id);
// Registers each instance's _CREATE and _MAIN (the template's, bound to the instance) under its
// id in the screen table.
void register_money_forms();

// _CREATE of a money form: refuses a second copy ("Varnelは既に起動しています"), else builds the
// dialog, keeps its level in the handle word and leaves the dialog modeless.
void MONEYFORM_CREATE(const MoneyFormDef& d);
// _MAIN of a money form: the event at the head of the screen library's queue.
void MONEYFORM_MAIN(const MoneyFormDef& d);

// --- amounts

// The amounts of the five lines from their typed prices and quantities: each rounded to a
// whole number first (an empty text is 0), the product and the total formed exactly.
// out_of_range names the first line (1 to 5) whose amount, price or quantity does not fit its
// stored width (32 bits, the quantity 16), or 6 for a total beyond 32 bits; 0 when all fit.
struct MoneyAmounts {
  int64_t amount[5] = {};
  int64_t total = 0;
  int out_of_range = 0;
};
inline constexpr int TOTAL_OUT_OF_RANGE = 6;
MoneyAmounts money_amounts(std::span<const std::string, 5> prices,
                           std::span<const std::string, 5> quantities);

}  // namespace forms
