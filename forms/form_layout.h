// The parts of a form's layout that several screens draw alike, built once: the body of a money
// form (the entry, the approval and confirmation view, the settlement of an advance) and the rows
// of the approvers and the applicant (those screens and the overtime's two).
//
// Money form body, dialog cells (k = 1 to 5; ids as the screen gives them):
//
//   what                  col row  width  id                       mask
//   date                  15   5   10     date                     -
//   purpose 1, 2          15  6/7  61     date + 1, date + 2       -
//   line k description    15  8+k  36     first_line + 3(k - 1)    -
//   line k unit price     52  8+k   9     that + 1                 "#,###,###"
//   line k quantity       62  8+k   4     that + 2                 "####"
//   line k amount         67  8+k   9     first_amount + k - 1     "#,###,###" (always shown)
//   total                 67  14    9     total                    "#,###,###"
//   column headings       15/52/62/67 8  36/9/4/9  first_heading + 0..3, colours 8 on 15
//   labels                4 (row 8 content, 5 date, 6 purpose), 56 (row 14 total), 9 wide
//
// An entry types the date (input mode 2), the purposes and descriptions (4), prices and
// quantities (2) into fields; the other screens show them as values. The advance settlement
// shows its total in a field, which it keeps protected. The number fields are named for the
// save's messages: "明細k行目の単価", "明細k行目の数量", the total by its label.
//
// Approvers and applicant: approver k (0 to 2) on row first_row + k, its code (col 15, 8 wide),
// name (24, 20) and decision word (45, 8) at ids first_approver + 3k, + 1 and + 2; the
// applicant's code (15, 8) and name (24, 20) at ids applicant and applicant + 1 on
// applicant_row. All are values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/maint.h"
#include "app/records.h"

namespace forms {

inline constexpr int MONEY_FORM_LINES = 5;

// The ids of a body's values.
struct MoneyFormIds {
  int16_t date, first_line, first_amount, total;
};

// The purpose lines (0, 1) and line k (0-based) of a body: description, unit price, quantity and
// amount.
constexpr int16_t purpose(const MoneyFormIds& b, int k) { return static_cast<int16_t>(b.date + 1 + k); }
constexpr int16_t line_description(const MoneyFormIds& b, int k) { return static_cast<int16_t>(b.first_line + 3 * k); }
constexpr int16_t line_price(const MoneyFormIds& b, int k) { return static_cast<int16_t>(b.first_line + 3 * k + 1); }
constexpr int16_t line_quantity(const MoneyFormIds& b, int k) { return static_cast<int16_t>(b.first_line + 3 * k + 2); }
constexpr int16_t line_amount(const MoneyFormIds& b, int k) { return static_cast<int16_t>(b.first_amount + k); }

// A screen's body: its values' ids, how they are drawn, the ids of the headings and labels and
// the labels' texts.
struct MoneyFormBody {
  MoneyFormIds ids;
  bool typed = false;           // an entry: fields to type in
  bool total_in_field = false;  // the advance settlement's total
  int16_t label_colour = 14;
  int16_t first_heading = 0;
  int16_t content_label = 0, date_label = 0, purpose_label = 0, total_label = 0;
  std::string content_text, purpose_text, total_text;  // CP932
};

// The controls of the body, for the screen's layout table (masks included).
std::vector<app::maint::Control> MONEY_FORM_BODY(const MoneyFormBody& b);

struct PeopleRows {
  int16_t first_approver;  // 0: no approvers on the screen
  int16_t first_row;
  int16_t applicant;
  int16_t applicant_row;
};

// The controls of the approvers' and the applicant's rows, for the screen's layout table.
std::vector<app::maint::Control> PEOPLE_ROWS(const PeopleRows& p);

// The approvers' codes and names and the applicant of a stored form into the people's rows; the
// decision words are the screen's.
void SHOW_PEOPLE(const app::KinShinseiTranRecord& rec, const PeopleRows& p);
void SHOW_PEOPLE(const app::ZangyouShinseiTranRecord& rec, const PeopleRows& p);

// A register entry with the approver codes the people's rows show (cut or padded to their 8
// bytes) and their acted flags 0, its other fields empty: what an entry's register write starts
// from (app::REGISTER_ENTRY fills the rest).
app::ShinseiTranRecord REGISTER_APPROVERS(const PeopleRows& p);

// Empties every value of the body.
void CLEAR_MONEY_FORM(const MoneyFormIds& b);

// Shows `rec` in the body and the people's rows: each text trimmed, each number as its decimal
// text, and the decision word of each approver whose code is not blank (DECISION_TEXT).
void SHOW_MONEY_FORM(const app::KinShinseiTranRecord& rec, const MoneyFormIds& b, const PeopleRows& p);

}  // namespace forms
