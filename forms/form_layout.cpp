// The shared parts of the forms' layouts (table and contracts in form_layout.h).
#include "forms/form_layout.h"

#include <string>
#include <utility>

#include "app/appstate.h"
#include "app/fieldtext.h"
#include "app/records.h"
#include "forms/moneyform_entry.h"
#include "forms/moneyform_texts.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace forms {

namespace maint = app::maint;

namespace {

// Its four positions match the four-column width given to every quantity field below.
constexpr const char* QUANTITY_MASK = "####";

}  // namespace

// Builds the controls in a fixed order: date, two purpose rows, each line's description, price and
// quantity, then all amounts, the total, four headings on row 8 and four labels. When b.typed is
// false, every entry becomes a shown value instead of an input field.
std::vector<maint::Control> MONEY_FORM_BODY(const MoneyFormBody& b) {
  const FormTexts& tx = form_texts();
  const MoneyFormIds& i = b.ids;
  // A typed entry's field (with its input mode, and a number field's name) or a shown value, as
  // the screen has them.
  const auto entry = [&b](int16_t id, int16_t col, int16_t row, int16_t width, int16_t mode, const char* mask = "",
                          std::string name = {}) {
    // Without typing, the mode and the name are dropped and the value starts empty.
    return b.typed ? maint::field(id, col, row, width, mode, mask, std::move(name))
                   : maint::value(id, col, row, width, "", mask);
  };
  // Lines count from 1 in the name: k = 0 with the price suffix gives LINE_NAME + "1" +
  // LINE_PRICE_NAME.
  const auto line_name = [&tx](int k, const std::string& what) {
    return tx.LINE_NAME + std::to_string(k + 1) + what;
  };
  // Headings sit on row 8, just above the first line row (9), in the same columns and widths as
  // the line fields they head.
  const auto heading = [](int16_t id, int16_t col, int16_t width, const std::string& text) {
    maint::Control c = maint::value(id, col, 8, width, text);
    c.fore = 8;
    c.back = 15;
    return c;
  };
  const auto label = [&b](int16_t id, int16_t col, int16_t row, const std::string& text) {
    return maint::label(id, col, row, 9, b.label_colour, text);
  };
  std::vector<maint::Control> c = {
      entry(i.date, 15, 5, 10, 2),
      entry(purpose(i, 0), 15, 6, 61, 4),
      entry(purpose(i, 1), 15, 7, 61, 4),
  };
  // Description (15+36), price (52+9) and quantity (62+4) leave one blank column before the next
  // field, and the amount follows at 67.
  for (int k = 0; k < MONEY_FORM_LINES; ++k) {
    const auto row = static_cast<int16_t>(9 + k);
    c.push_back(entry(line_description(i, k), 15, row, 36, 4));
    c.push_back(entry(line_price(i, k), 52, row, 9, 2, maint::PRICE_MASK, line_name(k, tx.LINE_PRICE_NAME)));
    c.push_back(entry(line_quantity(i, k), 62, row, 4, 2, QUANTITY_MASK, line_name(k, tx.LINE_QUANTITY_NAME)));
  }
  // Amounts are always shown values, even on a typed form.
  for (int k = 0; k < MONEY_FORM_LINES; ++k)
    c.push_back(maint::value(line_amount(i, k), 67, static_cast<int16_t>(9 + k), 9, "", maint::PRICE_MASK));
  // Only a total in a field gets the input mode and carries total_text as its name.
  c.push_back(b.total_in_field ? maint::field(i.total, 67, 14, 9, 2, maint::PRICE_MASK, b.total_text)
                               : maint::value(i.total, 67, 14, 9, "", maint::PRICE_MASK));
  // The four heading ids run consecutively from first_heading.
  c.push_back(heading(b.first_heading, 15, 36, tx.HEADING_TEKIYOU));
  c.push_back(heading(static_cast<int16_t>(b.first_heading + 1), 52, 9, tx.HEADING_TANKA));
  c.push_back(heading(static_cast<int16_t>(b.first_heading + 2), 62, 4, tx.HEADING_SURYOU));
  c.push_back(heading(static_cast<int16_t>(b.first_heading + 3), 67, 9, tx.HEADING_KINGAKU));
  c.push_back(label(b.content_label, 4, 8, b.content_text));
  c.push_back(label(b.date_label, 4, 5, tx.DATE_LABEL));
  c.push_back(label(b.purpose_label, 4, 6, b.purpose_text));
  c.push_back(label(b.total_label, 56, 14, b.total_text));
  return c;
}

// Each approver row takes three consecutive ids (code, name, third cell), so with first_approver
// 100 the rows use 100–102, 103–105 and 106–108. An approver start of 0 leaves only the
// applicant's two values.
std::vector<maint::Control> PEOPLE_ROWS(const PeopleRows& p) {
  std::vector<maint::Control> c;
  for (int k = 0; p.first_approver != 0 && k < 3; ++k) {
    const auto id = static_cast<int16_t>(p.first_approver + 3 * k);
    const auto row = static_cast<int16_t>(p.first_row + k);
    c.push_back(maint::value(id, 15, row, 8));
    c.push_back(maint::value(static_cast<int16_t>(id + 1), 24, row, 20));
    c.push_back(maint::value(static_cast<int16_t>(id + 2), 45, row, 8));
  }
  c.push_back(maint::value(p.applicant, 15, p.applicant_row, 8));
  c.push_back(maint::value(static_cast<int16_t>(p.applicant + 1), 24, p.applicant_row, 20));
  return c;
}

namespace {

template <class Record>
void show_people(const Record& rec, const PeopleRows& p) {
  // Writes only the code and name of each slot, using the same stride of 3 as PEOPLE_ROWS; the
  // third cell is left to the caller.
  for (size_t k = 0; p.first_approver != 0 && k < rec.SYONINCODE.size(); ++k) {
    const auto code = static_cast<int16_t>(p.first_approver + 3 * k);
    VMR_SETWINDOWTEXT(code, maint::shown(rec.SYONINCODE[k]));
    VMR_SETWINDOWTEXT(static_cast<int16_t>(code + 1), maint::shown(rec.SYONINNAME[k]));
  }
  VMR_SETWINDOWTEXT(p.applicant, maint::shown(rec.SYAINNUMBER));
  VMR_SETWINDOWTEXT(static_cast<int16_t>(p.applicant + 1), maint::shown(rec.SYAINNAME));
}

}  // namespace

// Both overloads share the template, so the two record types must have the same approver and
// applicant members.
void SHOW_PEOPLE(const app::KinShinseiTranRecord& rec, const PeopleRows& p) { show_people(rec, p); }

void SHOW_PEOPLE(const app::ZangyouShinseiTranRecord& rec, const PeopleRows& p) { show_people(rec, p); }

// Each slot's code is read back from its window and fitted to the code field's width. Flags start
// at 0 and every other member keeps its default.
app::ShinseiTranRecord REGISTER_APPROVERS(const PeopleRows& p) {
  constexpr app::Field SLOT_CODE = app::field_of(&app::ShinseiTranRecord::SYONINCODE);
  app::ShinseiTranRecord e;
  for (size_t k = 0; k < e.SYONINCODE.size(); ++k) {
    e.SYONINCODE[k] = app::key_text(VMR_GETWINDOWTEXT(static_cast<int16_t>(p.first_approver + 3 * k)), SLOT_CODE.width);
    e.SYONINFLAG[k] = 0;
  }
  return e;
}

// Blanks every value the body fills, but leaves headings, labels and the people rows as they are.
void CLEAR_MONEY_FORM(const MoneyFormIds& b) {
  for (int16_t id : {b.date, purpose(b, 0), purpose(b, 1), b.total}) VMR_SETWINDOWTEXT(id, "");
  for (int k = 0; k < MONEY_FORM_LINES; ++k)
    for (int16_t id : {line_description(b, k), line_price(b, k), line_quantity(b, k), line_amount(b, k)})
      VMR_SETWINDOWTEXT(id, "");
}

// Prices, quantities, amounts and the total are shown through decimal_text; texts are shown
// through maint::shown.
void SHOW_MONEY_FORM(const app::KinShinseiTranRecord& rec, const MoneyFormIds& b, const PeopleRows& p) {
  VMR_SETWINDOWTEXT(b.date, maint::shown(rec.SHINSEIDATE));
  VMR_SETWINDOWTEXT(purpose(b, 0), maint::shown(rec.MOKUTEKI[0]));
  VMR_SETWINDOWTEXT(purpose(b, 1), maint::shown(rec.MOKUTEKI[1]));
  for (int k = 0; k < MONEY_FORM_LINES; ++k) {
    const auto i = static_cast<size_t>(k);
    VMR_SETWINDOWTEXT(line_description(b, k), maint::shown(rec.TEKIYOU[i]));
    VMR_SETWINDOWTEXT(line_price(b, k), app::decimal_text(rec.TANKA[i]));
    VMR_SETWINDOWTEXT(line_quantity(b, k), app::decimal_text(rec.SURYOU[i]));
    VMR_SETWINDOWTEXT(line_amount(b, k), app::decimal_text(rec.KINGAKU[i]));
  }
  SHOW_PEOPLE(rec, p);
  for (size_t k = 0; p.first_approver != 0 && k < rec.SYONINCODE.size(); ++k) {
    // A slot with no code keeps whatever its third cell already shows.
    if (maint::shown(rec.SYONINCODE[k]).empty()) continue;
    // A decision byte of another value leaves the word as it is.
    if (const std::optional<std::string> word = DECISION_TEXT(rec.SYONINSTATUS[k]))
      VMR_SETWINDOWTEXT(static_cast<int16_t>(p.first_approver + 3 * k + 2), *word);
  }
  VMR_SETWINDOWTEXT(b.total, app::decimal_text(rec.GOUKEIKINGAKU));
}

}  // namespace forms
