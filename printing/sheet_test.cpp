// The settlement sheet: the file of a known settlement byte for byte, the paper settings, the
// heading's place, every number whole in its columns, and every way it can fail without harm: a settlement that
// cannot be read, no print utility, one that will not start, a sheet that cannot be written.
#include "printing/sheet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"

namespace {

using scenario::Program;

std::string u8(const char* utf8) { return plat::from_utf8(utf8); }

// --- an encoder of our own for the expected bytes, written from the file format's tables
std::string I(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string S(const std::string& text) { return I(static_cast<int>(text.size())) + text; }
std::string op(int code, std::initializer_list<int> ints = {}) {
  std::string out = I(code);
  for (int v : ints) out += I(v);
  return out;
}
std::string byte_op(int code, int b) { return I(code) + static_cast<char>(b); }
std::string text_at(int col, int row, const std::string& text) {
  return op(0x22, {col, row}) + I(0x23) + S(text);
}
const std::string HEADER("\x00\x1B" "QPRV10\x01\x01", 10);

std::string paper(int size, int type, int rows, int down) {
  return op(0x13, {size}) + op(0x14, {type}) + op(0x15, {81, rows}) + op(0x16, {648, down});
}
const std::string A4_LANDSCAPE = paper(2, 1, 27, 432);

// A settlement as the entry screens write it.
app::KinShinseiTranRecord settlement(const std::string& number) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = number;
  k.SYAINNUMBER = "00000007";
  k.SYAINNAME = u8("山田太郎");
  k.DENPYOTYPE = "3";
  k.SHINSEIDATE = "2026/12/10";
  k.MOKUTEKI = {u8("大阪出張の精算"), ""};
  k.TEKIYOU = {u8("新幹線"), u8("宿泊"), u8("返金"), "", ""};
  k.TANKA = {1500, 1234567, -300, 0, 0};
  k.SURYOU = {2, 1, 9999, 0, 0};
  k.KINGAKU = {3000, 1234567, -300, 0, 0};
  k.GOUKEIKINGAKU = 1237267;
  return k;
}

std::string sheet_file() {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, bytes));
  return bytes;
}

// The first step of the script: the login, through the login dialog, of the applicant of the
// settlements, for whom the settlement menu is on; with `accounting` the employee also holds
// accounting authority.
void applicant_logs_in(Program& run, bool accounting) {
  app::SyainMasterRecord e = scenario::employee("00000007", "山田", "太郎", "01", "yamada", "pw");
  e.KEIRIKENGEN = accounting ? 1 : 0;
  scenario::seed(app::SYAINMASTER, {e.encode()});
  run.settings(u8("[APPLICATION]\r\n精算書機能=1\r\n"));
  run.login("yamada", "pw");
}

// The paper commands of a sheet: what stands between the printer port and the margins.
std::string paper_commands(const std::string& file) {
  const size_t port = file.find(op(0x12, {99}));
  const size_t margins = file.find(op(0x17, {10, 10, 10, 10}));
  if (port == std::string::npos || margins == std::string::npos) return "?";
  return file.substr(port + 4, margins - port - 4);
}

// The sheet of a known settlement, command by command as the layout gives it; numbers that
// fit their columns stand right-aligned in them.
TEST(SettlementSheet, KnownSettlementByteForByte) {
  Program run;
  scenario::seed(app::KINSHINSEITRAN, {settlement("00000012").encode()});
  applicant_logs_in(run, false);
  std::vector<std::vector<std::string>> seen;
  run.fake_vmrpr([&](const std::vector<std::string>& args) {
    seen.push_back(args);
    // Started from the working folder, the utility finds the finished sheet there.
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(printing::SHEET_FILE, bytes));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), I(0xFE));
    return 0;
  });

  const std::string title = u8("出張旅費精算書");
  // As a settlement screen calls it at the end of a save, while the program runs.
  run.then([&] {
       EXPECT_TRUE(run.env.menu_enabled("SeisanMenu"));
       EXPECT_EQ(printing::PRINTSEISANPATER("00000012", title), 0);
     })
      .end();
  EXPECT_EQ(run.start(), 0);

  std::string expected = HEADER + I(0x11) + S(title) + op(0x12, {99}) + A4_LANDSCAPE +
                         op(0x17, {10, 10, 10, 10}) + I(0x2A) + S(u8("ＭＳ 明朝")) + byte_op(0x29, 5) +
                         op(0x21) + byte_op(0x29, 7) + text_at(26, 0, title) + byte_op(0x29, 5);
  const auto pad = [](const char* utf8, size_t n) { return plat::pad_bytes(u8(utf8), n); };
  expected += text_at(2, 4, u8("精算番号")) + text_at(12, 4, "00000012") +
              text_at(22, 4, u8("申請日")) + text_at(30, 4, "2026/12/10") +
              text_at(42, 4, u8("申請者名")) + text_at(52, 4, pad("山田太郎", 20)) +
              text_at(2, 6, u8("申請目的")) + text_at(12, 6, pad("大阪出張の精算", 60)) +
              text_at(12, 7, std::string(60, ' ')) + text_at(2, 9, u8("申請内容")) +
              text_at(12, 9, u8("　　　　　　適　　　　　　用　　　　　　")) +
              text_at(55, 9, u8(" 単　価")) + text_at(65, 9, u8("数量")) +
              text_at(72, 9, u8(" 金　額"));
  struct Line {
    const char* tekiyou;
    const char *tanka, *suryou, *kingaku;
  };
  const Line lines[] = {
      {"新幹線", "    1,500", "   2", "    3,000"},
      {"宿泊", "1,234,567", "   1", "1,234,567"},  // seven digits fill the column exactly
      {"返金", "     -300", "9999", "     -300"},
      {"", "        0", "   0", "        0"},     // empty lines are written too
      {"", "        0", "   0", "        0"},
  };
  int row = 11;
  for (const Line& l : lines) {
    expected += text_at(12, row, pad(l.tekiyou, 40)) + text_at(54, row, l.tanka) +
                text_at(65, row, l.suryou) + text_at(71, row, l.kingaku);
    row += 2;
  }
  expected += text_at(71, 21, "1,237,267");
  const int heavy1[][4] = {{8, 56, 576, 56}, {8, 328, 648, 328}, {576, 88, 648, 88}, {560, 360, 648, 360}};
  const int thin1[][4] = {{8, 88, 648, 88},    {8, 136, 648, 136},  {88, 168, 648, 168},
                          {88, 171, 648, 171}, {88, 200, 648, 200}, {88, 232, 648, 232},
                          {88, 264, 648, 264}, {88, 296, 648, 296}};
  const int heavy2[][4] = {{8, 56, 8, 328}, {576, 56, 576, 88}, {560, 328, 560, 360}, {648, 88, 648, 360}};
  const int thin2[][4] = {{88, 56, 88, 328},   {168, 56, 168, 88},  {232, 56, 232, 88},
                          {328, 56, 328, 88},  {408, 56, 408, 88},  {424, 136, 424, 328},
                          {512, 136, 512, 328}, {560, 136, 560, 328}};
  const auto rules = [&](int width, const auto& list) {
    expected += byte_op(0x3A, width);
    for (const auto& l : list) expected += op(0x31, {l[0], l[1], l[2], l[3]});
  };
  rules(3, heavy1);
  rules(0, thin1);
  rules(3, heavy2);
  rules(0, thin2);
  expected += op(0x2E) + op(0xFE);

  EXPECT_EQ(sheet_file(), expected);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"PREVIEW", "PX40P01.qpr"}));
  EXPECT_EQ(run.env.started.at(0).at(0), run.program_folder() + "VMRPR");
  EXPECT_TRUE(run.env.boxes.empty());
  // The printed settlement is left in the shared buffer.
  EXPECT_EQ(app::state().KINSHINSEITRAN_REC.encode(), settlement("00000012").encode());
}

// The paper setting, upper-cased and made full-width, chooses the paper commands; an unknown
// value writes none.
TEST(SettlementSheet, PaperSettingChoosesThePaperCommands) {
  struct Case {
    const char* name;
    std::optional<std::string> ini;  // the settings file, nullopt for none at all
    std::string commands;
  };
  const auto key = [](const char* value_utf8) {
    return u8("[APPLICATION]\r\n精算書印刷=") + u8(value_utf8) + "\r\n";
  };
  const std::vector<Case> cases = {
      {"no settings file", std::nullopt, A4_LANDSCAPE},
      {"no key", u8("[APPLICATION]\r\nほか=1\r\n"), A4_LANDSCAPE},
      {"empty value", key(""), A4_LANDSCAPE},
      {"Ａ４横", key("Ａ４横"), A4_LANDSCAPE},
      {"a4横 half-width", key("a4横"), A4_LANDSCAPE},
      {"b5縦 half-width", key("b5縦"), paper(7, 0, 60, 960)},
      {"Ｂ５縦", key("Ｂ５縦"), paper(7, 0, 60, 960)},
      {"Ａ４縦", key("Ａ４縦"), paper(2, 0, 60, 960)},
      {"Ａ５横", key("Ａ５横"), paper(3, 1, 27, 432)},
      {"Ａ６横", key("Ａ６横"), paper(4, 1, 27, 432)},
      {"Ｂ５横", key("Ｂ５横"), paper(7, 1, 27, 432)},
      {"Ｂ６横", key("Ｂ６横"), paper(8, 1, 27, 432)},
      {"unknown", key("A3横"), ""},
      {"full-width lower case is not upper-cased", key("ａ４横"), ""},
  };
  for (const Case& c : cases) {
    Program run;
    if (c.ini) run.settings(*c.ini);
    scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
    run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
    printing::PRINTSEISANPATER("00000001", u8("交通費精算書"));
    EXPECT_EQ(paper_commands(sheet_file()), c.commands) << c.name;
  }
}

// The heading is centred on column 40 by its byte count.
TEST(SettlementSheet, HeadingIsCentredByItsBytes) {
  Program run;
  scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
  run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
  struct Heading {
    const char* title;
    int column;
  };
  for (const Heading& h : {Heading{"物品購入精算書", 26}, Heading{"消耗品購入精算書", 24}}) {
    printing::PRINTSEISANPATER("00000001", u8(h.title));
    EXPECT_NE(sheet_file().find(byte_op(0x29, 7) + text_at(h.column, 0, u8(h.title))),
              std::string::npos) << h.title;
  }
}

// Every number a line can hold stands whole in its own columns. One that fits stands there
// right-aligned as the layout gives it; a wider one is printed smaller, character by character
// (PutStrMatrix), at the largest size step whose characters fit the columns (step 4: 2/3 of a
// cell each, step 3: 1/2), its right edge where the columns end and its foot on the row's foot:
// it touches neither its neighbours nor the rules around its cell.
TEST(SettlementSheet, EveryNumberStandsWholeInItsColumns) {
  Program run;
  run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
  // A number as printed: `text` in its columns (step 0), or at size step `step` from (dx, dy)
  // tenths of a cell right of and below its first column's top left corner.
  struct Placed {
    std::string text;
    int step = 0, dx = 0, dy = 0;
    std::string at(int column, int row) const {
      if (step == 0) return text_at(column, row, text);
      return byte_op(0x29, step) + op(0x27, {column * 10 + dx, row * 10 + dy}) + I(0x25) + S(text) + byte_op(0x29, 5);
    }
  };
  struct Case {
    const char* what;
    int32_t amount;    // KINGAKU1 (columns 71-79 of row 11), TANKA2 (54-62 of row 13), the total (71-79 of row 21)
    Placed amount_placed;
    int16_t quantity;  // SURYOU1 (columns 65-68 of row 11)
    Placed quantity_placed;
  };
  const Case cases[] = {
      {"zero", 0, {"        0"}, 0, {"   0"}},
      {"seven digits fill the columns", 9999999, {"9,999,999"}, 9999, {"9999"}},
      {"the least that fits", -999999, {" -999,999"}, -999, {"-999"}},
      {"one character too wide", -1000000, {"-1,000,000", 4, 23, 3}, -1000, {"-1000", 4, 6, 3}},
      {"eight digits", 10000000, {"10,000,000", 4, 23, 3}, 12345, {"12345", 4, 6, 3}},
      {"9,999,999 x 214", 2139999786, {"2,139,999,786", 4, 3, 3}, 214, {" 214"}},
      {"the largest", INT32_MAX, {"2,147,483,647", 4, 3, 3}, INT16_MAX, {"32767", 4, 6, 3}},
      {"the smallest", INT32_MIN, {"-2,147,483,648", 3, 20, 5}, INT16_MIN, {"-32768", 4, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::KinShinseiTranRecord k = settlement("00000001");
    k.KINGAKU[0] = c.amount;
    k.SURYOU[0] = c.quantity;
    k.TANKA[1] = c.amount;
    k.GOUKEIKINGAKU = c.amount;
    scenario::seed(app::KINSHINSEITRAN, {k.encode()});
    printing::PRINTSEISANPATER("00000001", u8("仮払い精算書"));
    const std::string file = sheet_file();
    const auto description = [](const char* utf8, int row) { return text_at(12, row, plat::pad_bytes(u8(utf8), 40)); };
    // The lines' commands one after the other: description, unit price, quantity, amount.
    EXPECT_NE(file.find(description("新幹線", 11) + text_at(54, 11, "    1,500") + c.quantity_placed.at(65, 11) +
                        c.amount_placed.at(71, 11) + description("宿泊", 13) + c.amount_placed.at(54, 13) +
                        text_at(65, 13, "   1") + text_at(71, 13, "1,234,567")),
              std::string::npos);
    // The total, then the rules.
    EXPECT_NE(file.find(text_at(71, 19, "        0") + c.amount_placed.at(71, 21) + byte_op(0x3A, 3)),
              std::string::npos);
    EXPECT_TRUE(run.env.boxes.empty());
  }
}

// The form is read by number over every kind "0" to "Z": the lowest kind in that range, never
// a record of another number, never one whose kind lies outside the range.
TEST(SettlementSheet, ReadsTheFirstKindOfItsNumber) {
  Program run;
  app::KinShinseiTranRecord blank_kind = settlement("00000005"), first = settlement("00000005"),
                            second = settlement("00000005"), other = settlement("00000006");
  blank_kind.DENPYOTYPE = " ";
  blank_kind.SYAINNAME = "blank kind";
  first.DENPYOTYPE = "1";
  first.SYAINNAME = "kind one";
  second.DENPYOTYPE = "6";
  other.SYAINNAME = "other number";
  scenario::seed(app::KINSHINSEITRAN,
                 {blank_kind.encode(), second.encode(), first.encode(), other.encode()});
  run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
  printing::PRINTSEISANPATER("00000005", u8("物品購入精算書"));
  EXPECT_NE(sheet_file().find(text_at(52, 4, plat::pad_bytes("kind one", 20))), std::string::npos);
  EXPECT_EQ(app::state().KINSHINSEITRAN_REC.DENPYOTYPE, "1");
}

// A settlement that cannot be read is told; no sheet is written over the last one, nothing is
// started, and the shared buffer keeps what the caller left in it.
TEST(SettlementSheet, UnreadableSettlementPrintsNothing) {
  Program run;
  scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
  run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });
  ASSERT_EQ(plat::write_whole_file(printing::SHEET_FILE, "last sheet"), 0);
  app::KinShinseiTranRecord callers = settlement("00000099");
  app::state().KINSHINSEITRAN_REC = callers;

  EXPECT_EQ(printing::PRINTSEISANPATER("00000099", u8("物品購入精算書")), 0);

  ASSERT_EQ(run.env.boxes.size(), 1u);
  EXPECT_EQ(run.env.boxes[0].text, u8("精算書を読み込めなかったため、精算書印刷を行いません。\r申請番号: 00000099"));
  EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
  EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(sheet_file(), "last sheet");
  EXPECT_TRUE(run.env.started.empty());
  EXPECT_EQ(app::state().KINSHINSEITRAN_REC.encode(), callers.encode());
}

// VMRPR is taken from Bin/ beside the running program, else from beside it; a program of that
// name in the working folder is never started. Missing, or failing to start, is told.
TEST(SettlementSheet, FindsThePrintUtilityBesideTheProgramOnly) {
  struct Case {
    const char* name;
    bool in_bin, beside, in_working_folder, starts;
    const char* started;  // the path started under the program folder, "" for none
    const char* message;  // UTF-8, nullptr for none
  };
  const char* missing = "印刷プログラム VMRPR が見つかりません。\r精算書は作業フォルダの PX40P01.qpr に書き出してあります。";
  const char* failed = "印刷プログラム VMRPR を起動できませんでした。\r精算書は作業フォルダの PX40P01.qpr に書き出してあります。";
  const Case cases[] = {
      {"both: Bin first", true, true, false, true, "Bin/VMRPR", nullptr},
      {"beside only", false, true, false, true, "VMRPR", nullptr},
      {"working folder only", false, false, true, true, "", missing},
      {"none", false, false, false, true, "", missing},
      {"does not start", false, true, false, false, "VMRPR", failed},
  };
  for (const Case& c : cases) {
    Program run;
    scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
    const std::string folder = run.program_folder();
    ASSERT_EQ(plat::make_dir(folder + "Bin"), 0);
    const auto place = [&](const std::string& path) {
      ASSERT_EQ(plat::write_whole_file(path, ""), 0);
      if (c.starts) run.env.fake_program(path, [](const std::vector<std::string>&) { return 0; });
    };
    if (c.in_bin) place(folder + "Bin/VMRPR");
    if (c.beside) place(folder + "VMRPR");
    if (c.in_working_folder) place(run.folder + "VMRPR");

    printing::PRINTSEISANPATER("00000001", u8("物品購入精算書"));

    if (*c.started) {
      ASSERT_EQ(run.env.started.size(), 1u) << c.name;
      EXPECT_EQ(run.env.started[0][0], folder + c.started) << c.name;
    } else {
      EXPECT_TRUE(run.env.started.empty()) << c.name;
    }
    if (c.message) {
      ASSERT_EQ(run.env.boxes.size(), 1u) << c.name;
      EXPECT_EQ(run.env.boxes[0].text, u8(c.message)) << c.name;
    } else {
      EXPECT_TRUE(run.env.boxes.empty()) << c.name;
    }
    EXPECT_EQ(sheet_file().substr(0, 10), HEADER) << c.name;  // the sheet is written either way
  }
}

// A sheet file that cannot be replaced is told and the program goes on: no run-time error, no
// file left open, nothing started; later work runs as usual.
TEST(SettlementSheet, UnwritableSheetIsToldAndTheProgramGoesOn) {
  Program run;
  scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
  applicant_logs_in(run, true);  // the export below is in the accounting menu
  int vmrpr_runs = 0;
  run.fake_vmrpr([&](const std::vector<std::string>&) {
    ++vmrpr_runs;
    return 0;
  });
  run.then([&] {
       // Something that is no file stands where the sheet goes (the working folder as such
       // cannot be made read-only for a test that may run as root).
       ASSERT_EQ(plat::make_dir(run.folder + printing::SHEET_FILE), 0);
       const int free_before = plat::free_file();
       EXPECT_EQ(printing::PRINTSEISANPATER("00000001", u8("物品購入精算書")), 0);
       EXPECT_TRUE(run.box_shown("精算書の印刷ファイル PX40P01.qpr を書き込めなかったため、精算書印刷を行いません。\r"
                                 "作業フォルダの書き込みの権限と空き容量を確かめてください。"));
       EXPECT_EQ(plat::free_file(), free_before);
       EXPECT_EQ(vmrpr_runs, 0);
     })
      .menu("ExportShin")
      .then([&] { EXPECT_NE(app::state().PX40X01_HWND, 0); })  // the program still serves the user
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 1u);
}

// A sheet file whose disk fails or is full is told for what it is, the file named: the error's
// number, or the full disk; a refused place keeps the words of permissions and space.
TEST(SettlementSheet, AFailingSheetFileIsToldForWhatItIs) {
  struct Case {
    const char* name;
    int error;            // errno of the first write of the sheet file
    const char* second;   // the box's second line
  };
  const Case cases[] = {
      {"a read or write error", EIO, "ファイルの読み書きでエラーが発生しました。エラー番号: 57"},
      {"a full disk", ENOSPC, "作業フォルダのディスクの空き容量が足りません。"},
      {"no descriptor left", EMFILE, "ファイルの読み書きでエラーが発生しました。エラー番号: 67"},
      {"access refused", EACCES, "作業フォルダの書き込みの権限と空き容量を確かめてください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    scenario::seed(app::KINSHINSEITRAN, {settlement("00000001").encode()});
    int vmrpr_runs = 0;
    run.fake_vmrpr([&](const std::vector<std::string>&) {
      ++vmrpr_runs;
      return 0;
    });
    // EMFILE at the open, as the open is where no descriptor is left; the others at the first write.
    const plat::SystemCall::Kind kind =
        c.error == EMFILE ? plat::SystemCall::Kind::Open : plat::SystemCall::Kind::Write;
    bool failed = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (failed || call.kind != kind || call.path.find(printing::SHEET_FILE) == std::string_view::npos)
        return plat::SystemFault{};
      failed = true;
      return plat::SystemFault{c.error, false};
    });
    EXPECT_EQ(printing::PRINTSEISANPATER("00000001", u8("物品購入精算書")), 0);
    plat::set_system_fault_seam(nullptr);
    EXPECT_TRUE(failed);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    EXPECT_EQ(run.env.boxes[0].text,
              u8("精算書の印刷ファイル PX40P01.qpr を書き込めなかったため、精算書印刷を行いません。\r") + u8(c.second));
    EXPECT_EQ(vmrpr_runs, 0);
    EXPECT_FALSE(plat::file_exists(printing::SHEET_FILE));
  }
}

}  // namespace
