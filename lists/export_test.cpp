// The CSV export: the file of a small register byte for byte, and the dialog as a user meets it
// on the scripted platform: choosing the file, ticking states, picking dates in the calendar,
// exporting, closing and opening again; then every bad input and failure.
#include "lists/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/testing/testsupport.h"
#include "tests/scenario.h"
#include "vmrcal/vmrcal.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string u8(const char* utf8) { return plat::from_utf8(utf8); }
std::string pad(const char* utf8, size_t n) { return plat::pad_bytes(u8(utf8), n); }

constexpr int FILE_NAME = 2, CHOOSER = 3, FROM = 13, FROM_CALENDAR = 14, TO = 16, EXPORT = 18;
const char* const TODAY = "2026/12/14";  // the scripted platform's clock

app::ShinseiTranRecord entry(const std::string& number, const std::string& id, uint8_t status) {
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = number;
  e.SYAINNUMBER = "00000010";
  e.SYAINNAME = u8("佐藤");
  e.SHINSEIID = id;
  e.SHINSEISTATUS = status;
  return e;
}

app::KinShinseiTranRecord form(const std::string& number, const std::string& kind, const std::string& date) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = number;
  k.SYAINNUMBER = "00000010";
  k.SYAINNAME = u8("佐藤");
  k.DENPYOTYPE = kind;
  k.SHINSEIDATE = date;
  return k;
}

// The register of the fixture, with states 3 and 5 and 2026/12/01 to 2026/12/14 selected:
//   1  a request (kind 1): detail lines 1 and 3 priced, line 2 not; a quote in its purpose;
//      its two advance lines, one negative
//   2  a settlement (kind 5, no advance lines) whose detail line 5 is priced
//   3  an overtime request, even with a money form under its number: never written
//   4  an entry without form record: skipped (the form before it is not written again)
//   5  a form dated before the range; 6  a state not selected
//   7  on the last day of the range; 8  on the first day
void seed_fixture() {
  std::vector<std::string> register_entries, forms;
  const auto add = [&](const app::ShinseiTranRecord& e, std::optional<app::KinShinseiTranRecord> k) {
    register_entries.push_back(e.encode());
    if (k) forms.push_back(k->encode());
  };
  app::KinShinseiTranRecord r1 = form("00000001", "1", "2026/12/10");
  r1.MOKUTEKI = {u8("会議用\"A4\"用紙"), u8("第２会議室")};
  r1.TEKIYOU = {u8("コピー用紙"), u8("単価なし"), u8("ファイル"), "", ""};
  r1.TANKA = {500, 0, 300, 0, 0};
  r1.SURYOU = {10, 1, 2, 0, 0};
  r1.KINGAKU = {5000, 0, 600, 0, 0};
  r1.GOUKEIKINGAKU = 5600;
  r1.KARIBARAIFLAG = 1;
  r1.KARIBARAIKINGAKU = 5000;
  r1.SEISANKINGAKU = -300;
  add(entry("00000001", "PX40T02", app::KANRYOU), r1);

  app::KinShinseiTranRecord r2 = form("00000002", "5", "2026/12/12");
  r2.TEKIYOU = {u8("トナー"), "", "", "", u8("送料")};
  r2.TANKA = {0, 0, 0, 0, 800};
  r2.SURYOU = {0, 0, 0, 0, 1};
  r2.KINGAKU = {0, 0, 0, 0, 800};
  add(entry("00000002", "PX40T25", app::SEISANMACHI), r2);

  add(entry("00000003", "PX40T01", app::KANRYOU), form("00000003", "1", "2026/12/11"));
  add(entry("00000004", "PX40T03", app::KANRYOU), std::nullopt);
  add(entry("00000005", "PX40T04", app::KANRYOU), form("00000005", "4", "2026/11/30"));
  add(entry("00000006", "PX40T05", app::MISYONIN), form("00000006", "5", "2026/12/10"));
  app::KinShinseiTranRecord r7 = form("00000007", "6", "2026/12/14");
  r7.KARIBARAIFLAG = 1;
  add(entry("00000007", "PX40T06", app::KANRYOU), r7);
  add(entry("00000008", "PX40T24", app::SEISANMACHI), form("00000008", "4", "2026/12/01"));
  scenario::seed(app::SHINSEITRAN, register_entries);
  scenario::seed(app::KINSHINSEITRAN, forms);
}

// The file the fixture gives, written out by hand.
std::string expected_fixture_csv() {
  const std::string name = pad("佐藤", 20), blank60(60, ' '), blank40(40, ' ');
  const auto line = [](const std::string& l) { return l + "\r\n"; };
  const auto main_line = [&](const char* number, const char* date, const char* kind,
                             const std::string& purposes, const std::string& tail) {
    return line(std::string("\"") + number + "\",\"00000010\",\"" + name + "\",\"" + date + "\",\"" +
                u8(kind) + "\"," + purposes + tail);
  };
  std::string purpose1 = pad("会議用\"A4\"用紙", 60);
  for (size_t at = 0; (at = purpose1.find('"', at)) != std::string::npos; at += 2) purpose1.insert(at, "\"");
  std::string csv = line(u8("\"申請番号\",\"社員番号\",\"社員名\",\"申請日\",\"伝票種別\",\"備考１\","
                            "\"備考２\",\"適用\",\"単価\",\"数量\",\"合計\","));
  csv += main_line("00000001", "2026/12/10", "物品購入申請書",
                   "\"" + purpose1 + "\",\"" + pad("第２会議室", 60) + "\",",
                   "\"" + pad("コピー用紙", 40) + "\",500,10,5000,");
  csv += line(",,,,,,,\"" + pad("ファイル", 40) + "\",300,2,600,");
  csv += line(",,,,,,," + u8("\"仮払い額\"") + ",0,0,5000,");
  csv += line(",,,,,,," + u8("\"仮払い精算額\"") + ",0,0,-300,");
  const std::string no_purpose = "\"" + blank60 + "\",\"" + blank60 + "\",";
  csv += main_line("00000002", "2026/12/12", "消耗品購入申請書", no_purpose,
                   "\"" + pad("トナー", 40) + "\",0,0,0,");
  csv += line(",,,,,,,\"" + pad("送料", 40) + "\",800,1,800,");
  csv += main_line("00000007", "2026/12/14", "仮払い申請書", no_purpose, "\"" + blank40 + "\",0,0,0,");
  csv += line(",,,,,,," + u8("\"仮払い額\"") + ",0,0,0,");
  csv += line(",,,,,,," + u8("\"仮払い精算額\"") + ",0,0,0,");
  csv += main_line("00000008", "2026/12/01", "交通費申請書", no_purpose, "\"" + blank40 + "\",0,0,0,");
  return csv;
}

std::string heading_only() {
  return u8("\"申請番号\",\"社員番号\",\"社員名\",\"申請日\",\"伝票種別\",\"備考１\",\"備考２\","
            "\"適用\",\"単価\",\"数量\",\"合計\",\r\n");
}

std::string file_at(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(path, bytes)) << path;
  return bytes;
}

lists::ExportSelection fixture_selection() {
  lists::ExportSelection s;
  s.status[app::KANRYOU] = s.status[app::SEISANMACHI] = true;
  s.from = "2026/12/01";
  s.to = TODAY;
  return s;
}

// A calendar program that records every request it is given and answers with `date`, or
// cancels when there is none.
void calendar_answering(Program& run, std::optional<std::string> date, std::vector<CALENDAR_REQUEST>& asked) {
  const std::string calendar = run.program_folder() + CALENDAR_PROGRAM;
  ASSERT_EQ(plat::write_whole_file(calendar, ""), 0);
  run.env.fake_program(calendar, [date, &asked](const std::vector<std::string>& args) {
    const int fn = plat::free_file();
    EXPECT_EQ(plat::open_random(fn, args.at(0), CALENDAR_RECORD_LEN), 0);
    plat::FileGuard guard(fn);
    std::string rec;
    EXPECT_EQ(plat::get_record(fn, 1, rec), 0);
    asked.push_back(calendar_request_decode(rec));
    CALENDAR_REQUEST answer = asked.back();
    answer.status = date ? CALENDAR_CHOSEN : CALENDAR_CANCELLED;
    if (date) answer.date = *date;
    return plat::put_record(fn, 1, calendar_request_encode(answer));
  });
}

// Types keys into the field that has the focus and gives the program the time to take them
// (the field editor takes one key a tick).
void type(Program& run, const std::string& keys) {
  run.keys(keys);
  for (size_t i = 0; i < keys.size() / 3 + 1; ++i) run.then([] {});
}

// A fresh run: the export path is empty again, as at program start (the run resets the
// application's state, the export's included).
struct ExportRun : Program {
  ExportRun() { EXPECT_TRUE(app::state().EXPORT_PATH.empty()); }
};

// The dialog is in the accounting menu: the script's first step is the login of an employee
// with accounting authority through the login dialog.
void accountant_logs_in(Program& run) {
  app::SyainMasterRecord e = scenario::employee("00000090", "経理", "花子", "09", "keiri", "pw");
  e.KEIRIKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {e.encode()});
  run.login("keiri", "pw");
}

TEST(ExportFile, SmallFixtureByteForByte) {
  ExportRun run;
  seed_fixture();
  const std::string path = run.folder + "fixture.CSV";
  ASSERT_EQ(plat::write_whole_file(path, std::string(5000, 'x')), 0);  // replaced wholly
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(path, fixture_selection()), lists::ExportResult::Written);
  EXPECT_EQ(file_at(path), expected_fixture_csv());
  // The shared buffers hold the last entry read and the last form found.
  EXPECT_EQ(app::state().SHINSEITRAN_REC.SHINSEINUMBER, "00000008");
  EXPECT_EQ(app::state().KINSHINSEITRAN_REC.SHINSEINUMBER, "00000008");
}

// --- the writer as it was: one selection of the money-form table per exported entry, each
// record decoded. The export must write what it wrote, byte for byte.

struct ReferenceExport {
  std::string csv;
  std::string last_entry, last_form;  // re-encoded, as the shared buffers hold them
};

ReferenceExport reference_export(const lists::ExportSelection& selection) {
  const auto quoted = [](std::string& line, const std::string& text) {
    line += '"';
    for (const char c : text) {
      if (c == '"') line += '"';
      line += c;
    }
    line += "\",";
  };
  const auto number = [](std::string& line, int64_t v) { line += std::to_string(v) + ","; };
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"1", u8("物品購入申請書")}, {"3", u8("出張旅費申請書")}, {"4", u8("交通費申請書")},
      {"5", u8("消耗品購入申請書")}, {"6", u8("仮払い申請書")}};
  ReferenceExport out;
  out.csv = heading_only();
  for (const std::string& bytes : app::read_records(app::SHINSEITRAN, 1, {}).records) {
    const app::ShinseiTranRecord entry = app::ShinseiTranRecord::decode(bytes);
    out.last_entry = entry.encode();
    if (entry.SHINSEISTATUS >= selection.status.size() || !selection.status[entry.SHINSEISTATUS]) continue;
    if (plat::trim(entry.SHINSEIID) == "PX40T01") continue;
    std::optional<app::KinShinseiTranRecord> found;
    for (const std::string& rec :
         app::read_records(app::KINSHINSEITRAN, 1, {{"SHINSEINUMBER", entry.SHINSEINUMBER}}).records) {
      if (rec[36] < '0' || rec[36] > 'Z') continue;
      found = app::KinShinseiTranRecord::decode(rec);
      break;
    }
    if (!found) continue;
    const app::KinShinseiTranRecord& k = *found;
    out.last_form = k.encode();
    if (k.SHINSEIDATE < selection.from || k.SHINSEIDATE > selection.to) continue;
    std::string kind;
    for (const auto& [code, name] : kinds)
      if (k.DENPYOTYPE == code) kind = name;
    std::string line;
    const std::string* const texts[] = {&k.SHINSEINUMBER, &k.SYAINNUMBER, &k.SYAINNAME, &k.SHINSEIDATE,
                                        &kind, &k.MOKUTEKI[0], &k.MOKUTEKI[1], &k.TEKIYOU[0]};
    for (const std::string* t : texts) quoted(line, *t);
    number(line, k.TANKA[0]);
    number(line, k.SURYOU[0]);
    number(line, k.KINGAKU[0]);
    out.csv += line + "\r\n";
    for (size_t i = 1; i < 5; ++i) {
      if (k.TANKA[i] == 0) continue;
      line = ",,,,,,,";
      quoted(line, k.TEKIYOU[i]);
      number(line, k.TANKA[i]);
      number(line, k.SURYOU[i]);
      number(line, k.KINGAKU[i]);
      out.csv += line + "\r\n";
    }
    if (k.KARIBARAIFLAG == 0) continue;
    for (const auto& [label, amount] : {std::pair{u8("仮払い額"), k.KARIBARAIKINGAKU},
                                        std::pair{u8("仮払い精算額"), k.SEISANKINGAKU}}) {
      line = ",,,,,,,";
      quoted(line, label);
      line += "0,0,";
      number(line, amount);
      out.csv += line + "\r\n";
    }
  }
  return out;
}

// A register of 700 entries over every state (and codes no check box selects), money ids and
// overtime, leading blanks, forms of every kind and of unknown ones, entries without a form,
// numbers with several forms (kinds below "0" before them, kinds above "Z"), forms that no entry
// has between and around the entries, quotes, two-byte text, zero and negative numbers, dates
// around a month's end: some 1,100 form records, more than a block the export reads at once.
void seed_varied() {
  const uint8_t statuses[] = {0, 1, 2, 3, 4, 5, 9, 7, 12};
  const char* const ids[] = {"PX40T02", "PX40T22", "PX40T03", "PX40T23", "PX40T04", "PX40T24",
                             "PX40T05", "PX40T25", "PX40T06", "PX40T26", "PX40T01", " PX40T01"};
  const char* const kinds[] = {"1", "3", "4", "5", "6", "2", "Z", "0"};
  const char* const dates[] = {"2026/11/30", "2026/12/01", "2026/12/1 ", "2026/12/14", "2026/12/15", "2027/01/01"};
  const std::string names[] = {u8("佐藤　花子"), u8("表計算\"太郎\""), "Smith \"Bob\"", "", u8("ａｂｃｄｅｆｇｈｉｊ")};
  std::vector<std::string> entries, forms;
  const auto number_of = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%08d", n);
    return std::string(b);
  };
  const auto make_form = [&](int i, const std::string& number, const char* kind) {
    app::KinShinseiTranRecord k = form(number, kind, dates[i % 6]);
    k.SYAINNUMBER = std::to_string(i % 17);
    k.SYAINNAME = names[i % 5];
    k.MOKUTEKI = {i % 4 ? "purpose " + std::to_string(i) : u8("会議用\"A4\"用紙"), i % 3 ? "" : names[(i + 1) % 5]};
    for (size_t line = 0; line < 5; ++line) {
      k.TEKIYOU[line] = (i + static_cast<int>(line)) % 3 ? names[line] : "";
      k.TANKA[line] = (i >> line) % 2 ? (i % 7 == 0 ? -150 : 100 * (i % 50)) : 0;
      k.SURYOU[line] = static_cast<int16_t>(i % 11 - 3);
      k.KINGAKU[line] = k.TANKA[line] * k.SURYOU[line];
    }
    k.KARIBARAIFLAG = static_cast<uint8_t>(i % 3);  // 2 counts as set too
    k.KARIBARAIKINGAKU = i * 10;
    k.SEISANKINGAKU = i % 2 ? -i : 0;
    forms.push_back(k.encode());
  };
  make_form(0, number_of(5), "1");  // before every entry
  for (int i = 1; i <= 700; ++i) {
    const std::string number = number_of(10 * i);
    app::ShinseiTranRecord e = entry(number, ids[i % 12], statuses[i % 9]);
    entries.push_back(e.encode());
    switch (i % 7) {
      case 0: break;  // no form
      case 1: make_form(i, number, "5"), make_form(i, number, "1"); break;  // "1" comes first
      case 2: make_form(i, number, " "), make_form(i, number, "!"), make_form(i, number, "4"); break;
      case 3: make_form(i, number, "a"); break;  // only a kind above "Z"
      case 4: make_form(i, number, "\x82"), make_form(i, number, "3"); break;
      default: make_form(i, number, kinds[i % 8]); break;
    }
    if (i % 5 == 0) make_form(i, number_of(10 * i + 5), "1");  // no entry has it
  }
  make_form(1, number_of(99999999), "1");  // after every entry
  scenario::seed(app::SHINSEITRAN, entries);
  scenario::seed(app::KINSHINSEITRAN, forms);
}

TEST(ExportFile, WritesWhatTheWriterOfOneSelectionPerFormWrote) {
  ExportRun run;
  seed_varied();
  struct Case {
    const char* what;
    std::vector<uint8_t> statuses;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"every state, every date", {0, 1, 2, 3, 4, 5, 9}, "", "9999"},
      {"the dialog's boxes, December", {0, 2, 1, 4, 3, 9, 5}, "2026/12/01", "2026/12/31"},
      {"completed, one day", {3}, "2026/12/14", "2026/12/14"},
      {"rejected and awaiting settlement", {9, 5}, "", "2026/12/1 "},
      {"nothing ticked", {}, "", "9999"},
      {"an empty range", {0, 1, 2, 3}, "2026/12/15", "2026/12/01"},
  };
  const std::string path = run.folder + "varied.CSV";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lists::ExportSelection s;
    for (uint8_t code : c.statuses) s.status[code] = true;
    s.from = c.from;
    s.to = c.to;
    app::state().SHINSEITRAN_REC = {};
    app::state().KINSHINSEITRAN_REC = {};
    const char* const transaction_files[] = {"PX40T00.TRN", "PX40T02.TRN"};
    for (const char* name : transaction_files) (void)plat::delete_file(plat::temp_folder() + name);
    ASSERT_EQ(lists::WRITE_EXPORT_FILE(path, s), lists::ExportResult::Written);
    // Nothing of the export stays in the transaction files.
    for (const char* base : transaction_files) {
      std::string bytes;
      if (plat::read_whole_file(plat::temp_folder() + base, bytes)) {
        EXPECT_EQ(bytes.size(), 0u) << base;
      }
    }
    const ReferenceExport want = reference_export(s);
    EXPECT_EQ(file_at(path), want.csv);
    EXPECT_EQ(app::state().SHINSEITRAN_REC.encode(), want.last_entry);
    EXPECT_EQ(app::state().KINSHINSEITRAN_REC.encode(), want.last_form.empty() ? app::KinShinseiTranRecord{}.encode() : want.last_form);
  }
}

// The range compares texts byte by byte: a date typed without leading zeros or an empty text
// bounds the range as text does; an empty "to" text exports nothing.
TEST(ExportFile, DatesCompareAsText) {
  ExportRun run;
  seed_fixture();
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> numbers;  // main lines written
  };
  const Case cases[] = {
      {"2026/12/01", "2026/12/14", {"00000001", "00000002", "00000007", "00000008"}},
      {"", "2026/12/14", {"00000001", "00000002", "00000005", "00000007", "00000008"}},
      {"2026/12/1", "2026/12/14", {"00000001", "00000002", "00000007"}},  // 12/01 counts as earlier
      {"2026/12/14", "2026/12/14", {"00000007"}},
      {"          ", "2026/12/12", {"00000001", "00000002", "00000005", "00000008"}},
      {"", "", {}},
      {"", "          ", {}},
  };
  const std::string path = run.folder + "dates.CSV";
  for (const Case& c : cases) {
    lists::ExportSelection s = fixture_selection();
    s.from = c.from;
    s.to = c.to;
    ASSERT_EQ(lists::WRITE_EXPORT_FILE(path, s), lists::ExportResult::Written);
    std::vector<std::string> numbers;
    const std::string csv = file_at(path);
    for (size_t at = csv.find("\r\n\"0"); at != std::string::npos; at = csv.find("\r\n\"0", at + 1))
      numbers.push_back(csv.substr(at + 3, 8));
    EXPECT_EQ(numbers, c.numbers) << "[" << c.from << "] [" << c.to << "]";
  }
}

// A file that cannot be created or written, or a register that cannot be read, is no export.
TEST(ExportFile, FailuresAreNoExport) {
  ExportRun run;
  seed_fixture();
  const lists::ExportSelection all = fixture_selection();
  const int free_before = plat::free_file();
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(run.folder + "no-such-folder/x.CSV", all),
            lists::ExportResult::CannotWrite);
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(run.folder, all), lists::ExportResult::CannotWrite);
  // A device that takes no byte: the lines are lost when the file is closed.
  EXPECT_EQ(lists::WRITE_EXPORT_FILE("/dev/full", all), lists::ExportResult::CannotWrite);

  // Tables whose index is gone cannot be selected from: the form table, then the register. Both
  // are read before the file is made, so an earlier export stays.
  const std::string path = run.folder + "kept.CSV";
  ASSERT_EQ(plat::write_whole_file(path, "earlier export"), 0);
  ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40T02.IDX"), 0);
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(path, all), lists::ExportResult::CannotRead);
  EXPECT_EQ(file_at(path), "earlier export");
  // With no entry to export the form table is not read: the heading alone, as always.
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(path, lists::ExportSelection{}), lists::ExportResult::Written);
  EXPECT_EQ(file_at(path), heading_only());
  ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40T00.IDX"), 0);
  ASSERT_EQ(plat::write_whole_file(path, "earlier export"), 0);
  EXPECT_EQ(lists::WRITE_EXPORT_FILE(path, all), lists::ExportResult::CannotRead);
  EXPECT_EQ(file_at(path), "earlier export");
  EXPECT_EQ(plat::free_file(), free_before);
}

// The file system of `folder` (system form) as a small disk: while the export's new file is
// written there (from its creation to its rename or its removal), `fault` decides what its
// writes, its flush and close (its file number) and its rename (file number 0) meet, through the
// file layer's seam. Every other file is left alone.
class FaultyFolder {
 public:
  FaultyFolder(std::string folder, std::function<plat::FileFault(int fn, int64_t offset)> fault) {
    plat::set_trace_seam([this, folder](const plat::FileEvent& e) {
      if (e.path.compare(0, folder.size(), folder) != 0) return;
      if (e.kind == plat::FileEvent::Kind::Create) exporting_ = true;
      if (e.kind == plat::FileEvent::Kind::Rename || e.kind == plat::FileEvent::Kind::Remove) exporting_ = false;
    });
    plat::set_fault_seam(
        [this, fault](int fn, int64_t offset) { return exporting_ ? fault(fn, offset) : plat::FileFault{}; });
  }
  ~FaultyFolder() {
    plat::set_fault_seam(nullptr);
    plat::set_trace_seam(nullptr);
  }

 private:
  bool exporting_ = false;
};

// A disk of 16 KiB that holds 4 KiB of other files: the new file gets its first 12,288 bytes.
plat::FileFault small_disk(int fn, int64_t offset) {
  if (fn == 0 || offset < 0) return {};
  return {plat::ERR_DISK_FULL, static_cast<size_t>(std::max<int64_t>(0, 12288 - offset))};
}

// A disk that fills up under the export, a last flush or a close that fails, a folder that
// refuses the rename: the earlier export of the same name stays as it was and nothing of the new
// one is left beside it. With the disk sound again the export replaces it.
TEST(ExportFile, AFailedExportKeepsTheEarlierFile) {
  ExportRun run;
  seed_varied();
  lists::ExportSelection all;
  for (uint8_t code = 0; code < 10; ++code) all.status[code] = true;
  all.to = "9999";
  const std::string folder = run.folder + "exports/";
  ASSERT_EQ(plat::make_dir(folder), 0);
  const std::string path = folder + "list.CSV";
  const std::string earlier = "earlier export\r\n";
  ASSERT_EQ(plat::write_whole_file(path, earlier), 0);
  struct Case {
    const char* what;
    std::function<plat::FileFault(int fn, int64_t offset)> fault;
    lists::ExportResult result;
  };
  const Case cases[] = {
      {"a small disk full under the lines", small_disk, lists::ExportResult::DiskFull},
      {"a disk full at the last flush",
       [](int fn, int64_t offset) {
         return fn != 0 && offset == plat::FAULT_AT_FLUSH ? plat::FileFault{plat::ERR_DISK_FULL, 0} : plat::FileFault{};
       },
       lists::ExportResult::DiskFull},
      {"an error at the close",
       [](int fn, int64_t offset) {
         return fn != 0 && offset == plat::FAULT_AT_CLOSE ? plat::FileFault{plat::ERR_DEVICE_IO, 0} : plat::FileFault{};
       },
       lists::ExportResult::CannotWrite},
      {"the rename refused",
       [](int fn, int64_t) { return fn == 0 ? plat::FileFault{plat::ERR_FILE_ACCESS, 0} : plat::FileFault{}; },
       lists::ExportResult::CannotWrite},
  };
  const int free_before = plat::free_file();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      FaultyFolder disk(folder, c.fault);
      EXPECT_EQ(lists::WRITE_EXPORT_FILE(path, all), c.result);
    }
    EXPECT_EQ(file_at(path), earlier);
    EXPECT_EQ(testsupport::folder_entries(folder), std::vector<std::string>{"list.CSV"});
    EXPECT_EQ(plat::free_file(), free_before);
  }
  ASSERT_EQ(lists::WRITE_EXPORT_FILE(path, all), lists::ExportResult::Written);
  const std::string csv = file_at(path);
  EXPECT_EQ(csv, reference_export(all).csv);
  EXPECT_GT(csv.size(), 65536u);  // the lines met the small disk before the last flush
  EXPECT_EQ(testsupport::folder_entries(folder), std::vector<std::string>{"list.CSV"});
}

// An accountant's whole path through the dialog.
TEST(ExportDialog, AccountantExportsChoosesDatesAndFindsTheFileRemembered) {
  ExportRun run;
  seed_fixture();
  accountant_logs_in(run);
  const std::string path = run.folder + "report.CSV";
  run.env.answer_file_dialogs({run.folder + "report"});
  std::vector<CALENDAR_REQUEST> asked;
  calendar_answering(run, "2026/12/01", asked);

  run.menu("ExportShin")
      .then([&] {
        EXPECT_NE(app::state().PX40X01_HWND, 0);
        EXPECT_EQ(VMR_GETWINDOWTEXT(0), u8("申請書エクスポート"));
        EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), TODAY);
        EXPECT_EQ(VMR_GETWINDOWTEXT(TO), TODAY);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "");
      })
      .click(CHOOSER)
      .then([&] {
        ASSERT_EQ(run.env.file_dialogs.size(), 1u);
        const plat::FileDialogRequest& d = run.env.file_dialogs[0];
        EXPECT_TRUE(d.save);
        EXPECT_TRUE(d.overwrite_prompt);
        EXPECT_EQ(d.title, u8("申請書エクスポート"));
        EXPECT_EQ(d.filter, u8("CSVﾌｧｲﾙ(*.CSV)|*.CSV"));
        EXPECT_EQ(d.initial_dir, "");
        EXPECT_EQ(d.initial_name, "");
        EXPECT_EQ(app::state().EXPORT_PATH, path);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
      })
      .click(9)   // 申請書完了分: state 3
      .click(11)  // 精算書（未清算）: state 5
      .click(FROM_CALENDAR)
      .then([&] {
        ASSERT_EQ(asked.size(), 1u);
        const CALENDAR_REQUEST& r = asked[0];
        EXPECT_EQ(r.kind, CALENDAR_KIND_ERA);
        EXPECT_EQ(r.title, plat::pad_bytes(u8("申請日"), CALENDAR_TITLE_LEN));
        EXPECT_EQ(r.date, TODAY);  // the field's date is offered
        // Centred on the main window: its left + width \ 2 - 140, its top + height \ 2 - 130.
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(run.env.window_rect(x, y, w, h));
        EXPECT_EQ(r.x, x + w / 2 - 140);
        EXPECT_EQ(r.y, y + h / 2 - 130);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), "2026/12/01");
        run.screenshot("export_dialog");
      })
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(file_at(path), expected_fixture_csv());
        ASSERT_EQ(run.env.documents_opened.size(), 1u);
        EXPECT_EQ(run.env.documents_opened[0], (std::pair<std::string, bool>{path, true}));
        // The dialog stays with its settings.
        EXPECT_NE(app::state().PX40X01_HWND, 0);
        EXPECT_EQ(VMR_GETCHECK(9), 1);
        EXPECT_EQ(VMR_GETCHECK(11), 1);
        EXPECT_EQ(VMR_GETCHECK(5), 0);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), "2026/12/01");
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
        EXPECT_TRUE(run.env.boxes.empty());
      })
      .answers({plat::ANSWER_YES})
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_TRUE(run.box_shown("ダイアログを閉じます。よろしいですか"));
        EXPECT_EQ(run.env.boxes.back().buttons, plat::Buttons::YesNo);
        EXPECT_EQ(run.env.boxes.back().icon, plat::Icon::Question);
        EXPECT_EQ(app::state().PX40X01_HWND, 0);
        EXPECT_EQ(VMR_GETHWND(), 1);
      })
      .menu("ExportShin")
      .then([&] {
        // Opened again: the remembered file is named, the rest starts afresh.
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
        EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), TODAY);
        EXPECT_EQ(VMR_GETCHECK(9), 0);
      })
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(file_at(path), heading_only());  // nothing ticked
        EXPECT_EQ(run.env.documents_opened.size(), 2u);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// Each check box selects its own register state; 6, 7 and 8 are never selected.
TEST(ExportDialog, EachCheckBoxSelectsItsState) {
  ExportRun run;
  std::vector<std::string> entries, forms;
  for (int status : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    const std::string number = "0000000" + std::to_string(status);
    entries.push_back(entry(number, "PX40T02", static_cast<uint8_t>(status)).encode());
    forms.push_back(form(number, "1", TODAY).encode());
  }
  scenario::seed(app::SHINSEITRAN, entries);
  scenario::seed(app::KINSHINSEITRAN, forms);
  const std::string path = run.folder + "states.CSV";
  run.env.answer_file_dialogs({path});
  struct Case {
    int box;
    const char* number;
  };
  const Case cases[] = {{5, "00000000"}, {6, "00000002"}, {7, "00000001"}, {8, "00000004"},
                        {9, "00000003"}, {10, "00000009"}, {11, "00000005"}};
  accountant_logs_in(run);
  run.menu("ExportShin").click(CHOOSER);
  for (const Case& c : cases) {
    run.click(c.box).click(EXPORT).click(c.box).then([&, c] {
      const std::string csv = file_at(path);
      const size_t first = csv.find("\r\n") + 2;
      EXPECT_EQ(csv.substr(first, 10), std::string("\"") + c.number + "\"") << c.box;
      EXPECT_EQ(csv.find("\r\n", first), csv.size() - 2) << c.box;  // one form only
    });
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

// The chosen name as the export path and the name shown: ".CSV" added unless the name ends
// in it in any case; the name after the last "/", a "\" in it (also the second byte 5Ch of a
// character) a character of the name, as in any Linux file name.
TEST(ExportDialog, FileNaming) {
  ExportRun run;
  struct Case {
    std::string chosen, path, shown;
  };
  const std::string so = u8("ソ");  // 83 5C
  const std::string hyou = u8("表");  // 95 5C
  const std::vector<Case> cases = {
      {"/data/report", "/data/report.CSV", "report.CSV"},
      {"/data/report.csv", "/data/report.csv", "report.csv"},
      {"/data/report.Csv", "/data/report.Csv", "report.Csv"},
      {"/data/report.txt", "/data/report.txt.CSV", "report.txt.CSV"},
      {"/data/" + hyou + "/report", "/data/" + hyou + "/report.CSV", "report.CSV"},
      {"/data/a\\b", "/data/a\\b.CSV", "a\\b.CSV"},
      {"/data/" + hyou + "\\" + so + "ft", "/data/" + hyou + "\\" + so + "ft.CSV", hyou + "\\" + so + "ft.CSV"},
      {"/data/" + so, "/data/" + so + ".CSV", so + ".CSV"},
      {"csv", "csv.CSV", "csv.CSV"},
  };
  for (const Case& c : cases) run.env.answer_file_dialogs({c.chosen});
  accountant_logs_in(run);
  run.menu("ExportShin");
  for (const Case& c : cases) {
    run.click(CHOOSER).then([&, c] {
      EXPECT_EQ(app::state().EXPORT_PATH, c.path) << plat::to_utf8(c.chosen);
      EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), c.shown) << plat::to_utf8(c.chosen);
    });
  }
  run.then([&] {
       // The next dialog starts from the last path: its folder and its name.
       run.env.answer_file_dialogs({std::nullopt});
     })
      .click(CHOOSER)
      .then([&] {
        const plat::FileDialogRequest& d = run.env.file_dialogs.back();
        EXPECT_EQ(d.initial_dir, "");
        EXPECT_EQ(d.initial_name, "csv.CSV");
        const plat::FileDialogRequest& before = run.env.file_dialogs[run.env.file_dialogs.size() - 3];
        EXPECT_EQ(before.initial_dir, "/data/");
        EXPECT_EQ(before.initial_name, hyou + "\\" + so + "ft.CSV");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// Bad input and failures in the dialog, one after the other in one session.
TEST(ExportDialog, BadInputAndFailures) {
  ExportRun run;
  seed_fixture();
  const std::string path = run.folder + "report.CSV";
  const std::string unwritable = run.folder + "missing/report.CSV";
  run.env.answer_file_dialogs({path, std::nullopt, run.folder + "missing/report", path});
  const auto boxes = [&] { return run.env.boxes.size(); };
  size_t seen = 0;
  accountant_logs_in(run);
  run.menu("ExportShin")
      .click(EXPORT)
      .then([&] {
        // No file chosen in this run of the program: the message, and no file.
        ASSERT_EQ(boxes(), 1u);
        EXPECT_TRUE(run.box_shown("ファイル名を設定してください"));
        EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
        EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
        EXPECT_TRUE(run.env.documents_opened.empty());
        EXPECT_FALSE(plat::file_exists(path));
      })
      .click(CHOOSER)
      .click(CHOOSER)  // cancelled: path and name stay
      .then([&] {
        EXPECT_EQ(app::state().EXPORT_PATH, path);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
        EXPECT_EQ(run.env.file_dialogs.back().initial_dir, run.folder);
        EXPECT_EQ(run.env.file_dialogs.back().initial_name, "report.CSV");
      })
      .click(9)
      // The "to" date emptied by the user: only the heading.
      .click(TO);
  type(run, std::string(10, '\x7F') + "\r");
  run.then([&] { EXPECT_EQ(VMR_GETWINDOWTEXT(TO), std::string(10, ' ')); })
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(file_at(path), heading_only());
        EXPECT_EQ(run.env.documents_opened.size(), 1u);
        EXPECT_EQ(boxes(), 1u);
        seen = boxes();
      })
      // An unwritable target: told with its path, nothing opened.
      .click(CHOOSER)
      .click(EXPORT)
      .then([&] {
        ASSERT_EQ(boxes(), seen + 1);
        EXPECT_EQ(run.env.boxes.back().text, u8("エクスポートファイルを書き込めませんでした。\r"
                                                "保存先と書き込みの権限を確かめてください。\r") + unwritable);
        EXPECT_EQ(run.env.documents_opened.size(), 1u);
        // No program takes the file: the user is told where it is.
        run.env.document_opener = false;
      })
      .click(CHOOSER)
      .click(EXPORT)
      .then([&] {
        ASSERT_EQ(boxes(), seen + 2);
        EXPECT_EQ(run.env.boxes.back().text,
                  u8("エクスポートしたファイルを開くプログラムが見つかりませんでした。\r"
                     "ファイルは次の場所に書き出してあります。\r") + path);
        EXPECT_EQ(run.env.boxes.back().icon, plat::Icon::Information);
        EXPECT_EQ(run.env.documents_opened.size(), 2u);
        // A register that cannot be read: told, the file left as it was.
        ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40T00.IDX"), 0);
        ASSERT_EQ(plat::write_whole_file(path, "kept"), 0);
      })
      .click(EXPORT)
      .then([&] {
        ASSERT_EQ(boxes(), seen + 3);
        EXPECT_EQ(run.env.boxes.back().text, u8("申請書を読み込めなかったため、エクスポートを中止しました。\r"
                                                "しばらくしてからもう一度やり直してください。"));
        EXPECT_EQ(file_at(path), "kept");
        EXPECT_EQ(run.env.documents_opened.size(), 2u);
        // Asked for while open: the message, the dialog unchanged.
        lists::PX40X01_CREATE();
        EXPECT_TRUE(run.box_shown("Varnelは既に起動しています"));
        EXPECT_EQ(VMR_GETCHECK(9), 1);
      })
      // The close question answered No: the dialog stays with its settings.
      .then([&] { run.env.answer_boxes({plat::ANSWER_NO}); })
      .click(vmrgui::CLOSE_BOX_ID)
      .then([&] {
        EXPECT_NE(app::state().PX40X01_HWND, 0);
        EXPECT_EQ(VMR_GETCHECK(9), 1);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A name chosen in the dialog that the system cannot hold (its own or a folder's) is refused in
// a box over the dialog, which stays open: it never becomes the export path, a cancel after it
// leaves what was there (nothing on the first choice, so エクスポート asks for a file), and the
// name chosen after it is the one shown and written.
TEST(ExportDialog, ANameTheSystemCannotHoldIsRefusedAndTheDialogStays) {
  ExportRun run;
  seed_fixture();
  const std::string system_folder = plat::os_path(run.folder);
  run.env.answer_file_dialogs_utf8({system_folder + "한국.csv", std::nullopt, system_folder + "report",
                                    system_folder + "한국/b.csv", system_folder + "〜.csv", std::nullopt,
                                    system_folder + "한.csv", system_folder + "ok"});
  const auto refused = [&](size_t i, const char* first_line) {
    ASSERT_LT(i, run.env.boxes.size());
    const plat::BoxShown& b = run.env.boxes[i];
    EXPECT_EQ(b.text.substr(0, b.text.find('\r')), u8(first_line));
    EXPECT_EQ(b.caption, u8("申請書エクスポート"));
    EXPECT_EQ(b.icon, plat::Icon::Stop);
  };
  const char* const name_refused = "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。";
  accountant_logs_in(run);
  run.menu("ExportShin")
      .click(CHOOSER)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        refused(0, name_refused);
        EXPECT_TRUE(app::state().EXPORT_PATH.empty());
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "");
      })
      .click(EXPORT)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 2u);
        EXPECT_TRUE(run.box_shown("ファイル名を設定してください"));
        EXPECT_TRUE(run.env.documents_opened.empty());
      })
      .click(CHOOSER)
      .click(CHOOSER)  // refused twice, then cancelled: the earlier file stays chosen
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 4u);
        refused(2, "フォルダ名に、このシステムで扱えない文字があるため、この場所は使えません。");
        refused(3, name_refused);
        EXPECT_EQ(app::state().EXPORT_PATH, run.folder + "report.CSV");
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
      })
      .click(CHOOSER)
      .click(9)
      .click(11)
      .click(EXPORT)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 5u);
        refused(4, name_refused);
        EXPECT_EQ(run.env.file_dialogs.size(), 4u);  // one dialog per click, however often refused
        EXPECT_EQ(app::state().EXPORT_PATH, run.folder + "ok.CSV");
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "ok.CSV");
        lists::ExportSelection today;
        today.status[app::KANRYOU] = today.status[app::SEISANMACHI] = true;
        today.from = today.to = TODAY;
        EXPECT_EQ(file_at(run.folder + "ok.CSV"), reference_export(today).csv);
        EXPECT_FALSE(plat::file_exists(run.folder + "report.CSV"));
        ASSERT_EQ(run.env.documents_opened.size(), 1u);
        EXPECT_EQ(run.env.documents_opened[0].first, system_folder + "ok.CSV");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The export goes to the very file chosen: a "\" in its name is a character of the name, with
// or without a folder of the name before it, and the name shown and the document opened are that
// file's. A full disk is told as such, and so is the earlier file of that name, kept as it was;
// with room again the export replaces it.
TEST(ExportDialog, TheChosenFileIsWrittenAndAFullDiskIsTold) {
  ExportRun run;
  seed_fixture();
  ASSERT_EQ(plat::make_dir(run.folder + "a"), 0);
  const std::string hyou = u8("表");  // 95 5C
  const std::string first = run.folder + "a\\b.CSV", second = run.folder + hyou + "\\c.CSV";
  run.env.answer_file_dialogs({run.folder + "a\\b", run.folder + hyou + "\\c"});
  // The programs' own paths cannot name such a file: the test reads it through a link.
  const auto written = [&](const std::string& path, const char* link) {
    const std::string os = plat::os_path(run.folder + link);
    if (!testsupport::path_exists(os)) {
      EXPECT_TRUE(testsupport::make_link(plat::os_path(path, plat::PathKind::Chosen), os));
    }
    return file_at(run.folder + link);
  };
  // Completed requests and settlements awaiting it, dated today.
  lists::ExportSelection today;
  today.status[app::KANRYOU] = today.status[app::SEISANMACHI] = true;
  today.from = today.to = TODAY;
  std::string today_csv;
  std::unique_ptr<FaultyFolder> disk;
  accountant_logs_in(run);
  run.then([&] { today_csv = reference_export(today).csv; })
      .menu("ExportShin")
      .click(CHOOSER)
      .click(9)
      .click(11)
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "a\\b.CSV");
        EXPECT_EQ(app::state().EXPORT_PATH, first);
        EXPECT_EQ(written(first, "first.CSV"), today_csv);
        EXPECT_TRUE(testsupport::folder_entries(plat::os_path(run.folder + "a")).empty());
        ASSERT_EQ(run.env.documents_opened.size(), 1u);
        EXPECT_EQ(run.env.documents_opened[0].first, plat::os_path(run.folder) + "a\\b.CSV");
        EXPECT_TRUE(run.env.boxes.empty());
      })
      .click(CHOOSER)
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), hyou + "\\c.CSV");
        EXPECT_EQ(written(second, "second.CSV"), today_csv);
        ASSERT_EQ(run.env.documents_opened.size(), 2u);
        EXPECT_EQ(run.env.documents_opened[1].first, plat::os_path(run.folder) + "表\\c.CSV");
        EXPECT_TRUE(run.env.boxes.empty());
        // The disk fills up.
        disk = std::make_unique<FaultyFolder>(plat::os_path(run.folder), small_disk);
      })
      .click(EXPORT)
      .then([&] {
        disk.reset();
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_EQ(run.env.boxes[0].text, u8("保存先のディスクの空き容量が足りないため、エクスポートファイルを書き込めませんでした。\r"
                                            "空き容量を確保してから、もう一度やり直してください。\r") +
                                             second + u8("\r同じ名前の以前のファイルは、元のまま残っています。"));
        EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
        EXPECT_EQ(written(second, "second.CSV"), today_csv);
        EXPECT_EQ(run.env.documents_opened.size(), 2u);
      })
      .click(10)  // 申請書却下分: nothing more is exported, but the file is written anew
      .click(9)
      .click(11)
      .click(EXPORT)
      .then([&] {
        EXPECT_EQ(written(second, "second.CSV"), heading_only());
        EXPECT_EQ(run.env.documents_opened.size(), 3u);
        EXPECT_EQ(run.env.boxes.size(), 1u);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// A calendar cancelled leaves the field as it is; a field without a valid date offers the
// calendar no starting date, and the date chosen replaces the text. Without a window position
// the calendar is centred on a zero rectangle.
TEST(ExportDialog, CalendarCancelledOrWithoutDate) {
  ExportRun run;
  std::vector<CALENDAR_REQUEST> asked;
  calendar_answering(run, std::nullopt, asked);
  // A display server that keeps window positions to itself: centred on a zero rectangle.
  run.env.positions_known = false;
  accountant_logs_in(run);
  run.menu("ExportShin")
      .click(FROM_CALENDAR)
      .then([&] {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].date, TODAY);
        EXPECT_EQ(asked[0].x, -140);
        EXPECT_EQ(asked[0].y, -130);
        EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), TODAY);
        calendar_answering(run, "2027/01/31", asked);
      })
      .click(TO);
  type(run, "2026/13/01");  // a full field ends its input by itself
  run.then([&] { EXPECT_EQ(VMR_GETWINDOWTEXT(TO), "2026/13/01"); })
      .click(17)
      .then([&] {
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].date, std::string(CALENDAR_DATE_LEN, '\0'));
        EXPECT_EQ(VMR_GETWINDOWTEXT(TO), "2027/01/31");
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
}

// An export file whose disk fails, or for which no descriptor is left, is told with the path and
// the error's number, not as a matter of the place's permissions; an earlier file stays as it was.
TEST(ExportDialog, AFailingExportFileIsToldWithItsError) {
  struct Case {
    const char* name;
    plat::SystemCall::Kind kind;
    int error;
    const char* number;
  };
  const Case cases[] = {
      {"a write fails", plat::SystemCall::Kind::Write, EIO, "57"},
      {"the flush fails", plat::SystemCall::Kind::Flush, EIO, "57"},
      {"no descriptor is left", plat::SystemCall::Kind::Open, EMFILE, "67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRun run;
    seed_fixture();
    const std::string folder = run.folder + "exports/";
    ASSERT_EQ(plat::make_dir(folder), 0);
    const std::string path = folder + "report.CSV";
    ASSERT_EQ(plat::write_whole_file(path, "earlier\r\n"), 0);
    run.env.answer_file_dialogs({path});
    bool failed = false;
    accountant_logs_in(run);
    run.menu("ExportShin")
        .click(CHOOSER)
        .then([&] {
          plat::set_system_fault_seam([&](const plat::SystemCall& call) {
            if (failed || call.kind != c.kind || call.path.find("/exports/") == std::string_view::npos)
              return plat::SystemFault{};
            failed = true;
            return plat::SystemFault{c.error, false};
          });
        })
        .click(EXPORT)
        .then([&] {
          plat::set_system_fault_seam(nullptr);
          EXPECT_TRUE(failed);
          ASSERT_EQ(run.env.boxes.size(), 1u);
          EXPECT_EQ(run.env.boxes[0].text,
                    u8("エクスポートファイルの読み書きでエラーが発生したため、書き込めませんでした。\r") + path +
                        u8("\rエラー番号: ") + c.number + u8("\r同じ名前の以前のファイルは、元のまま残っています。"));
          EXPECT_EQ(file_at(path), "earlier\r\n");
          EXPECT_TRUE(run.env.documents_opened.empty());
        })
        .end();
    EXPECT_EQ(run.start(), 0);
  }
}

}  // namespace
