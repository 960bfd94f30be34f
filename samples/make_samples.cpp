// Writes the sample print sequences of samples/ with the project's own writer:
//   make_samples <folder>   writes <folder>/settlement.qpr
// settlement.qpr is one settlement sheet of made-up data (A4 landscape, a grid of 81 x 27
// cells and 648 x 432 virtual pixels, 10 mm margins): the heading, the settlement's number,
// date, applicant and purpose, five detail lines with unit price, quantity and amount, the
// total and the ruled lines of the sheet. Printing from its preview shows the print dialog.
#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "printing/vmrprseq/vmrprseq.h"

namespace {

std::string J(const char* utf8) { return plat::from_utf8(utf8); }

// Digits grouped by thousands with commas, right-aligned in `width` characters.
std::string amount(int value, int width, bool commas = true) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (commas && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return std::string(static_cast<size_t>(width) - std::min(out.size(), size_t(width)), ' ') + out;
}

void put(int16_t column, int16_t row, const std::string& text) {
  QPRLOCATE(column, row);
  QPRPUTSTR(text);
}

struct Line {
  const char* text;
  int unit_price, quantity;
};

void write_settlement(const std::string& file) {
  const std::string title = J("交通費精算書");
  QPRCREATEHEADER(file);
  QPRSETDOCUMENTNAME(title);
  QPRSETPRINTERPORT(99);
  QPRSETPAPERSIZE(2);
  QPRSETPAPERTYPE(1);
  QPRSETWIDTHPAPERSIZE(81, 27);
  QPRSETVIRTIALPIXELS(648, 432);
  QPRSETMERGINE(10, 10, 10, 10);
  QPRSETFONTNAME(J("ＭＳ 明朝"));
  QPRSETFONTSIZE(5);
  QPRPAGESTART();

  QPRSETFONTSIZE(7);
  put(static_cast<int16_t>((80 - 2 * static_cast<int>(title.size())) / 2), 0, title);
  QPRSETFONTSIZE(5);
  put(2, 4, J("精算番号"));
  put(12, 4, "00012345");
  put(22, 4, J("申請日"));
  put(30, 4, "2026/12/14");
  put(42, 4, J("申請者名"));
  put(52, 4, J("山田　太郎"));
  put(2, 6, J("申請目的"));
  put(12, 6, J("本社での打合せのための往復"));
  put(2, 9, J("申請内容"));
  put(12, 9, J("　　　　　　適　　　　　　用　　　　　　"));
  put(55, 9, J(" 単　価"));
  put(65, 9, J("数量"));
  put(72, 9, J(" 金　額"));
  const Line lines[] = {
      {"新宿→東京　ＪＲ線", 220, 2},
      {"東京→品川　ＪＲ線", 170, 2},
      {"品川→羽田空港　私鉄", 300, 1},
      {"タクシー　羽田空港→事務所", 4850, 1},
      {"", 0, 0},
  };
  int total = 0;
  int16_t row = 11;
  for (const Line& l : lines) {
    const int sum = l.unit_price * l.quantity;
    total += sum;
    put(12, row, J(l.text));
    put(54, row, amount(l.unit_price, 9));
    put(65, row, amount(l.quantity, 4, false));
    put(71, row, amount(sum, 9));
    row = static_cast<int16_t>(row + 2);
  }
  put(71, 21, amount(total, 9));

  // The ruled lines in virtual pixels: heavy ones frame the sheet and the total, thin ones part
  // the cells; y 168 and 171 make the double rule under the column headings.
  struct Rule {
    int16_t x1, y1, x2, y2;
  };
  auto rules = [](uint8_t width, std::initializer_list<Rule> list) {
    QPRSETDRAWWIDTH(width);
    for (const Rule& r : list) QPRLINE(r.x1, r.y1, r.x2, r.y2);
  };
  rules(3, {{8, 56, 576, 56}, {8, 328, 648, 328}, {576, 88, 648, 88}, {560, 360, 648, 360}});
  rules(0, {{8, 88, 648, 88}, {8, 136, 648, 136}, {88, 168, 648, 168}, {88, 171, 648, 171},
            {88, 200, 648, 200}, {88, 232, 648, 232}, {88, 264, 648, 264}, {88, 296, 648, 296}});
  rules(3, {{8, 56, 8, 328}, {576, 56, 576, 88}, {560, 328, 560, 360}, {648, 88, 648, 360}});
  rules(0, {{88, 56, 88, 328}, {168, 56, 168, 88}, {232, 56, 232, 88}, {328, 56, 328, 88},
            {408, 56, 408, 88}, {424, 136, 424, 328}, {512, 136, 512, 328},
            {560, 136, 560, 328}});

  QPRPAGEEND();
  QPRENDDOCUMENT();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <folder>\n");
    return 2;
  }
  const std::string folder = plat::from_utf8(argv[1]);
  return plat::run_program([&folder] {
    write_settlement(folder + "/settlement.qpr");
    return 0;
  });
}
