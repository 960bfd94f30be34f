// The export dialog PX40X01 (contract in export.h).
//
// CSV file: CP932 bytes, texts exactly as stored (full field width, padding blanks kept), no
// byte-order mark, every line ended by CR LF and every field, the last one too, followed by ",".
// A text field stands in double quotes, a double quote inside it doubled (""); a number is
// plain decimal, "-" before a negative one.
//   line 1      "申請番号","社員番号","社員名","申請日","伝票種別","備考１","備考２","適用","単価","数量","合計",
//   per form, in ascending request number, from its KINSHINSEITRAN record:
//     main line     SHINSEINUMBER (8), SYAINNUMBER (8), SYAINNAME (20), SHINSEIDATE (10), the kind
//                   name of DENPYOTYPE, MOKUTEKI1 (60), MOKUTEKI2 (60), TEKIYOU1 (40) quoted;
//                   TANKA1, SURYOU1, KINGAKU1
//     detail lines  for k = 2 to 5 whose TANKAk is not 0: seven empty fields ",,,,,,,", then
//                   TEKIYOUk (40) quoted, TANKAk, SURYOUk, KINGAKUk
//     advance lines only when KARIBARAIFLAG is not 0: ",,,,,,,", "仮払い額", 0, 0,
//                   KARIBARAIKINGAKU; then ",,,,,,,", "仮払い精算額", 0, 0, SEISANKINGAKU
// Kind names: the money kind's name in the catalogue (app/formkinds.h): "1" 物品購入申請書,
// "3" 出張旅費申請書, "4" 交通費申請書, "5" 消耗品購入申請書, "6" 仮払い申請書 (a settlement shows
// the name of its request's kind); any other kind "".
// A register entry is exported when its status is selected, it is no overtime request
// (SHINSEIID "PX40T01"), it has a form record (the first of kinds "0" to "Z" under its number)
// and that record's date lies in the range.
//
// Writing: the file goes where the user chose it (a path of the file dialog, in which "\" is a
// character of a name) and replaces an earlier one only once it is whole and on the disk
// (plat::open_replacement): a full disk, a failed write or a refusal leaves the earlier file
// as it was and removes the new one, and the user is told which of these happened.
//
// Reading: the register and the money-form table are each selected once, in key order, and
// walked together, each read in place a block at a time (app::Selection): the forms' walk only
// moves forward, to the first form of each exported entry's number. The forms are selected
// over the numbers of the first and the last entry that can be exported, so an export of the
// few newest unapproved forms does not read through every older one. Fields are taken from the
// stored records in place, where the records' field tables (app/records.h) put them: of the
// register SHINSEINUMBER, SHINSEIID and SHINSEISTATUS, of the form the fields above.
#include "lists/export.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/appstate.h"
#include "app/dates.h"
#include "app/dbio.h"
#include "app/formkinds.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/texts.h"
#include "lists/export_texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace lists {

namespace {

// The status code each check box selects, ids 5 to 11.
constexpr int STATUS_OF_BOX[7] = {app::MISYONIN, app::SYONINCHU,   app::SYONINZUMI,
                                  app::KARIBARAICHU, app::KANRYOU, app::KYAKKA,
                                  app::SEISANMACHI};
constexpr int16_t FIRST_BOX = 5;
constexpr int16_t FROM_FIELD = 13, TO_FIELD = 16;

void tell(const std::string& text, plat::Icon icon = plat::Icon::Stop) {
  plat::msgbox(text, plat::Buttons::Ok, icon, app::texts().VARNEL);
}

// --- the CSV lines

// The fields read from the stored records.
using Entry = app::ShinseiTranRecord;
using Form = app::KinShinseiTranRecord;
constexpr app::Field ENTRY_NUMBER = app::field_of(&Entry::SHINSEINUMBER);
constexpr app::Field ENTRY_ID = app::field_of(&Entry::SHINSEIID);
constexpr app::Field ENTRY_STATUS = app::field_of(&Entry::SHINSEISTATUS);
constexpr app::Field FORM_NUMBER = app::field_of(&Form::SHINSEINUMBER);
constexpr app::Field FORM_EMPLOYEE = app::field_of(&Form::SYAINNUMBER);
constexpr app::Field FORM_NAME = app::field_of(&Form::SYAINNAME);
constexpr app::Field FORM_KIND = app::field_of(&Form::DENPYOTYPE);
constexpr app::Field FORM_DATE = app::field_of(&Form::SHINSEIDATE);
constexpr app::Field FORM_PURPOSE = app::field_of(&Form::MOKUTEKI);
constexpr app::Field FORM_DESCRIPTION = app::field_of(&Form::TEKIYOU);
constexpr app::Field FORM_PRICE = app::field_of(&Form::TANKA);
constexpr app::Field FORM_QUANTITY = app::field_of(&Form::SURYOU);
constexpr app::Field FORM_AMOUNT = app::field_of(&Form::KINGAKU);
constexpr app::Field FORM_ADVANCE_FLAG = app::field_of(&Form::KARIBARAIFLAG);
constexpr app::Field FORM_ADVANCE = app::field_of(&Form::KARIBARAIKINGAKU);
constexpr app::Field FORM_SETTLED = app::field_of(&Form::SEISANKINGAKU);
// The walk compares a form's number with its entry's byte by byte.
static_assert(FORM_NUMBER.width == ENTRY_NUMBER.width);

void put_quoted(std::string& line, std::string_view text) {
  line += '"';
  for (const char c : text) {
    // 22h is never the second byte of a two-byte character, so a byte walk is safe.
    if (c == '"') line += '"';
    line += c;
  }
  line += "\",";
}

void put_number(std::string& line, int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  line.append(digits, end);
  line += ',';
}

const std::string& kind_name(std::string_view denpyotype) {
  static const std::string none;
  const app::FormKind* k = app::money_kind_of_code(denpyotype);
  return k ? export_texts().KIND_NAMES[static_cast<size_t>(k - app::MONEY_KINDS().data())] : none;
}

// Writes the lines of one form from its stored record; an error number of the file, 0 when all
// went. `line` is the caller's, reused from form to form.
int write_form(int fn, std::string_view k, std::string& line) {
  const ExportTexts& tx = export_texts();
  line.clear();
  put_quoted(line, app::text_at(k, FORM_NUMBER));
  put_quoted(line, app::text_at(k, FORM_EMPLOYEE));
  put_quoted(line, app::text_at(k, FORM_NAME));
  put_quoted(line, app::text_at(k, FORM_DATE));
  put_quoted(line, kind_name(app::text_at(k, FORM_KIND)));
  put_quoted(line, app::text_at(k, FORM_PURPOSE, 0));
  put_quoted(line, app::text_at(k, FORM_PURPOSE, 1));
  put_quoted(line, app::text_at(k, FORM_DESCRIPTION, 0));
  put_number(line, app::int32_at(k, FORM_PRICE, 0));
  put_number(line, app::int16_at(k, FORM_QUANTITY, 0));
  put_number(line, app::int32_at(k, FORM_AMOUNT, 0));
  if (int e = plat::print_line(fn, line)) return e;
  for (size_t i = 1; i < FORM_PRICE.count; ++i) {
    const int32_t price = app::int32_at(k, FORM_PRICE, i);
    if (price == 0) continue;
    line = ",,,,,,,";
    put_quoted(line, app::text_at(k, FORM_DESCRIPTION, i));
    put_number(line, price);
    put_number(line, app::int16_at(k, FORM_QUANTITY, i));
    put_number(line, app::int32_at(k, FORM_AMOUNT, i));
    if (int e = plat::print_line(fn, line)) return e;
  }
  if (app::byte_at(k, FORM_ADVANCE_FLAG) == 0) return 0;
  const std::pair<const std::string*, app::Field> advances[2] = {{&tx.ADVANCE, FORM_ADVANCE},
                                                                 {&tx.ADVANCE_SETTLED, FORM_SETTLED}};
  for (const auto& [label, amount] : advances) {
    line = ",,,,,,,";
    put_quoted(line, *label);
    line += "0,0,";
    put_number(line, app::int32_at(k, amount));
    if (int e = plat::print_line(fn, line)) return e;
  }
  return 0;
}

// The result of an export stopped by error number e of its file, e kept for the caller.
ExportResult write_failure(int e, int* error) {
  if (error != nullptr) *error = e;
  return e == plat::ERR_DISK_FULL ? ExportResult::DiskFull : ExportResult::CannotWrite;
}

// Does error e of the export file say that its place cannot take it (a folder missing, access
// refused), rather than that the disk or file server failed a read or write of it?
bool place_refused(int e) {
  return e == plat::ERR_FILE_NOT_FOUND || e == plat::ERR_PATH_NOT_FOUND || e == plat::ERR_FILE_ACCESS;
}

// Does the register entry (stored record) pass the status and overtime tests?
bool SELECTED_ENTRY(std::string_view entry, const ExportSelection& selection) {
  const uint8_t status = app::byte_at(entry, ENTRY_STATUS);
  if (status >= selection.status.size() || !selection.status[status]) return false;
  return !app::is_overtime_request(plat::trim(app::text_at(entry, ENTRY_ID)));  // no money form
}

// --- the event procedures

void PX40X01_LOAD() {
  const std::string today = app::TODAY_TEXT();
  VMR_SETWINDOWTEXT(FROM_FIELD, today);
  VMR_SETWINDOWTEXT(TO_FIELD, today);
  // The export goes to the remembered file: the user sees which one.
  const std::string& path = app::state().EXPORT_PATH;
  if (!path.empty()) VMR_SETWINDOWTEXT(2, FILE_NAME_OF(path));
}

// The file chooser (id 3).
void BUTTON4_CLICK() {
  const ExportTexts& tx = export_texts();
  std::string& path = app::state().EXPORT_PATH;
  plat::FileDialogRequest request;
  request.save = true;
  request.title = tx.TITLE;
  request.filter = tx.FILE_FILTER;
  request.overwrite_prompt = true;
  if (!path.empty()) {
    request.initial_name = FILE_NAME_OF(path);
    request.initial_dir = path.substr(0, path.size() - request.initial_name.size());
  }
  const std::optional<std::string> chosen = plat::env().file_dialog(request);
  if (!chosen) return;
  path = CSV_PATH(*chosen);
  VMR_SETWINDOWTEXT(2, FILE_NAME_OF(path));
}

// The calendar buttons.
void BUTTON14_CLICK() { app::PICK_DATE(FROM_FIELD, export_texts().CALENDAR_TITLE); }
void BUTTON17_CLICK() { app::PICK_DATE(TO_FIELD, export_texts().CALENDAR_TITLE); }

// The export (id 18).
void BUTTON18_CLICK() {
  const ExportTexts& tx = export_texts();
  const std::string path = app::state().EXPORT_PATH;
  if (path.empty()) {
    tell(tx.NO_FILE);
    return;
  }
  ExportSelection selection;
  for (int16_t i = 0; i < 7; ++i)
    selection.status[STATUS_OF_BOX[i]] = VMR_GETCHECK(static_cast<int16_t>(FIRST_BOX + i)) != 0;
  selection.from = VMR_GETWINDOWTEXT(FROM_FIELD);
  selection.to = VMR_GETWINDOWTEXT(TO_FIELD);
  int error = 0;
  const ExportResult result = WRITE_EXPORT_FILE(path, selection, &error);
  switch (result) {
    case ExportResult::CannotRead:
      tell(app::try_again_text(tx.CANNOT_READ));
      return;
    case ExportResult::CannotWrite:
    case ExportResult::DiskFull: {
      // A failing disk or file server is told with its error, not as a matter of permissions.
      const bool refused = place_refused(error);
      std::string text = result == ExportResult::DiskFull ? tx.DISK_FULL : refused ? tx.CANNOT_WRITE : tx.WRITE_ERROR;
      text += "\r" + path;
      if (result == ExportResult::CannotWrite && !refused)
        text += "\r" + app::texts().ERROR_NUMBER + std::to_string(error);
      if (plat::file_exists(path, plat::PathKind::Chosen)) text += "\r" + tx.EARLIER_KEPT;
      tell(text);
      return;
    }
    case ExportResult::Written:
      break;
  }
  // The desktop's launcher may hand the file over and return at once; the window keeps
  // repainting meanwhile.
  if (!plat::env().open_document(path, true, plat::PathKind::Chosen))
    tell(tx.NO_OPENER + "\r" + path, plat::Icon::Information);
}

// The check boxes are read when the export runs, the date fields when used: these events
// need nothing.
void CHECK6_CLICK() {}
void CHECK7_CLICK() {}
void CHECK8_CLICK() {}
void CHECK9_CLICK() {}
void CHECK10_CLICK() {}
void CHECK11_CLICK() {}
void EDIT3_GOTFOCUS() {}
void EDIT3_LOSTFOCUS() {}
void EDIT13_GOTFOCUS() {}
void EDIT13_LOSTFOCUS() {}
void EDIT16_GOTFOCUS() {}
void EDIT16_LOSTFOCUS() {}
void PX40X01_ACTIVATE() {}

void PX40X01_QUERYCLOSE() {
  const int answer = plat::msgbox(export_texts().CLOSE_QUESTION, plat::Buttons::YesNo,
                                  plat::Icon::Question, app::texts().VARNEL);
  if (answer != plat::ANSWER_YES) VMR_CANCEL_DESTROY();
}

// The screen library closes the level itself after this.
void PX40X01_DESTROY() { app::state().PX40X01_HWND = 0; }

}  // namespace

std::string CSV_PATH(std::string_view chosen) {
  std::string path(chosen);
  std::string tail = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (tail != ".CSV") path += ".CSV";
  return path;
}

std::string FILE_NAME_OF(std::string_view path) {
  const size_t at = path.rfind('/');
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

ExportResult WRITE_EXPORT_FILE(std::string_view path, const ExportSelection& selection, int* error) {
  if (error != nullptr) *error = 0;
  app::Selection entries(app::SHINSEITRAN, 1, {}, {});
  if (entries.outcome() == app::ReadOutcome::Failed) return ExportResult::CannotRead;
  // The numbers of the first and the last entry that can be exported (key order).
  std::string low, high;
  for (int64_t n = 1; n <= entries.count(); ++n) {
    const std::string_view e = entries.record(n);
    if (e.empty()) return ExportResult::CannotRead;
    if (!SELECTED_ENTRY(e, selection)) continue;
    if (low.empty()) low = app::text_at(e, ENTRY_NUMBER);
    high = app::text_at(e, ENTRY_NUMBER);
  }
  // Their forms, in key order: every kind under the numbers from the first to the last. With no
  // entry to export the form table is not read at all.
  std::optional<app::Selection> forms;
  if (!low.empty()) {
    forms.emplace(app::KINSHINSEITRAN, 1, std::vector<app::KeyValue>{{"SHINSEINUMBER", low}},
                  std::vector<app::KeyValue>{{"SHINSEINUMBER", high}});
    if (forms->outcome() == app::ReadOutcome::Failed) return ExportResult::CannotRead;
  }

  const int fn = plat::free_file();
  if (fn == 0) return write_failure(plat::ERR_TOO_MANY_FILES, error);
  if (const int e = plat::open_replacement(fn, path, plat::PathKind::Chosen)) return write_failure(e, error);
  // Given up, whatever stops the export, the new file is removed and the earlier one stays.
  plat::FileGuard file(fn);
  if (const int e = plat::print_line(fn, export_texts().HEADING)) return write_failure(e, error);

  // The shared buffers end with the last entry read and the last form found, as when each was
  // read into them; they are decoded once the walk ends, however it ends.
  struct LastRead {
    app::Selection& entries;
    std::optional<app::Selection>& forms;
    int64_t entry = 0, form = 0;
    ~LastRead() {
      app::AppState& st = app::state();
      if (const std::string_view e = entry ? entries.record(entry) : std::string_view(); !e.empty())
        st.SHINSEITRAN_REC = app::ShinseiTranRecord::decode(e);
      if (const std::string_view k = form ? forms->record(form) : std::string_view(); !k.empty())
        st.KINSHINSEITRAN_REC = app::KinShinseiTranRecord::decode(k);
    }
  } last{entries, forms};

  const int64_t form_count = forms ? forms->count() : 0;
  int64_t f = 1;  // the first form not passed over yet
  std::string line;
  for (int64_t n = 1; n <= entries.count(); ++n) {
    const std::string_view entry = entries.record(n);
    if (entry.empty()) return ExportResult::CannotRead;
    last.entry = n;
    if (!SELECTED_ENTRY(entry, selection)) continue;
    const std::string_view number = app::text_at(entry, ENTRY_NUMBER);
    // Forms under lower numbers, and kinds below "0" under this one, are no entry's form.
    std::string_view form;
    for (; f <= form_count; ++f) {
      form = forms->record(f);
      if (form.empty()) return ExportResult::CannotRead;
      const int order = app::text_at(form, FORM_NUMBER).compare(number);
      if (order > 0 || (order == 0 && form[FORM_KIND.at] >= '0')) break;
    }
    // An entry whose form record is missing has nothing to export.
    if (f > form_count || app::text_at(form, FORM_NUMBER) != number || form[FORM_KIND.at] > 'Z') continue;
    last.form = f;
    const std::string_view date = app::text_at(form, FORM_DATE);  // compared byte by byte, unsigned
    if (date < std::string_view(selection.from) || date > std::string_view(selection.to)) continue;
    if (const int e = write_form(fn, form, line)) return write_failure(e, error);
  }
  // The lines still buffered are written and the file put in place: a failure there is a failed
  // export too.
  if (const int e = plat::commit_replacement(file.release())) return write_failure(e, error);
  return ExportResult::Written;
}

void PX40X01_CREATE() {
  app::AppState& st = app::state();
  if (st.PX40X01_HWND != 0) {
    tell(app::texts().ALREADY_RUNNING);
    return;
  }
  const ExportTexts& tx = export_texts();
  VMR_CREATEDIALOG(0, 0, 60, 18, 11, 15, 8, tx.TITLE);
  namespace maint = app::maint;
  std::vector<maint::Control> controls = {
      maint::label(1, 2, 2, 11, 11, tx.FILE_LABEL),
      maint::value(2, 15, 2, 38),
      maint::pick_button(3, 54, 2, tx.CHOOSER),
      maint::label(4, 2, 4, 11, 11, tx.TARGET_LABEL),
  };
  for (int16_t i = 0; i < 7; ++i) {
    const auto box = static_cast<int16_t>(FIRST_BOX + i);
    controls.push_back(maint::check_box(box, 15, static_cast<int16_t>(4 + i), 20, tx.STATUS_BOXES[i]));
  }
  controls.insert(controls.end(), {
      maint::label(12, 2, 12, 11, 11, tx.DATE_LABEL),
      maint::field(FROM_FIELD, 15, 12, 10, 2),
      maint::pick_button(14, 26, 12, tx.CHOOSER),
      maint::label(15, 30, 12, 2, 11, tx.DATE_TO),
      maint::field(TO_FIELD, 34, 12, 10, 2),
      maint::pick_button(17, 45, 12, tx.CHOOSER),
      maint::key_button(18, 41, 15, 14, tx.EXPORT_BUTTON),
  });
  maint::create_controls(controls);
  st.PX40X01_HWND = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
}

void PX40X01_MAIN() {
  const int16_t id = VMR_GETEVENTFIELD();
  switch (VMR_GETEVENTCODE()) {
    case VMR_EV_LOAD:
      PX40X01_LOAD();
      break;
    case VMR_EV_CLICK:
      switch (id) {
        case 3: BUTTON4_CLICK(); break;
        case 5: CHECK6_CLICK(); break;
        case 6: CHECK7_CLICK(); break;
        case 7: CHECK8_CLICK(); break;
        case 8: CHECK9_CLICK(); break;
        case 9: CHECK10_CLICK(); break;
        case 10: CHECK11_CLICK(); break;
        case 14: BUTTON14_CLICK(); break;
        case 17: BUTTON17_CLICK(); break;
        case 18: BUTTON18_CLICK(); break;
        default: break;
      }
      break;
    case VMR_EV_LOSTFOCUS:
      if (id == 2) EDIT3_LOSTFOCUS();
      if (id == FROM_FIELD) EDIT13_LOSTFOCUS();
      if (id == TO_FIELD) EDIT16_LOSTFOCUS();
      break;
    case VMR_EV_GOTFOCUS:
      if (id == 0) PX40X01_ACTIVATE();
      if (id == 2) EDIT3_GOTFOCUS();
      if (id == FROM_FIELD) EDIT13_GOTFOCUS();
      if (id == TO_FIELD) EDIT16_GOTFOCUS();
      break;
    case VMR_EV_QUERYCLOSE:
      PX40X01_QUERYCLOSE();
      break;
    case VMR_EV_DESTROY:
      PX40X01_DESTROY();
      break;
    default:
      break;
  }
}

}  // namespace lists
