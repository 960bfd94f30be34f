// Documents for the page-output tests, written with the print-sequence writer, and ways of
// looking at what was drawn or printed.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdio>
#include <functional>
#include <string>

#include "printing/vmrprseq/vmrprseq.h"
#include "printutil/printout.h"
#include "printutil/seqreader.h"
#include "printutil/test_fixture.h"

namespace vmrpr::testing {

// A document of 100 x 100 cells and 1000 x 1400 virtual pixels without margins: on a page
// bitmap of 1000 x 1400 a cell is 10 x 14 pixels, the base character height 14 pixels and a
// virtual pixel one device pixel. `body` writes the pages.
inline void write_doc(const std::string& file, const std::function<void()>& body,
                      int16_t port = 0, int16_t paper = 2, int16_t type = 0) {
  QPROPENSEQUENCE(file, "TEST", port, paper, type);
  QPRSETWIDTHPAPERSIZE(100, 100);
  QPRSETVIRTIALPIXELS(1000, 1400);
  QPRSETMERGINE(0, 0, 0, 0);
  body();
  QPRENDDOCUMENT();
}

// One page holding what `body` writes.
inline std::function<void()> page(const std::function<void()>& body) {
  return [body] {
    QPRPAGESTART();
    body();
    QPRPAGEEND();
  };
}

inline bool load(std::string file) { return QPRGETOPENPRINTER(file) == -1; }

// Page `n` of the loaded document on the 1000 x 1400 page bitmap of a 220 x 310 mm page.
inline QImage render(int16_t n = 0, bool* ok = nullptr) {
  QImage img(1000, 1400, QImage::Format_RGB32);
  bool r = DRAW_PAGE_BITMAP(img, 220, 310, n);
  if (ok != nullptr) *ok = r;
  return img;
}

inline bool is_white(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// The bounding box of the pixels that are not white inside `area` (empty when none).
inline QRect ink(const QImage& img, const QRect& area) {
  QRect box;
  const QRect a = area.intersected(img.rect());
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x)
      if (!is_white(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// The standard output of a shell command.
inline std::string run_capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The text of page `n` (from 1) of a PDF file, as UTF-8.
inline std::string pdf_page_text(const std::string& pdf, int n) {
  return run_capture("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" +
                     pdf + "' - 2>/dev/null");
}

// The page count of a PDF file (0 when it cannot be read).
inline int pdf_pages(const std::string& pdf) {
  const std::string info = run_capture("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The size of the first page of a PDF file in points.
inline QSizeF pdf_page_size(const std::string& pdf) {
  const std::string info = run_capture("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Page size:");
  if (at == std::string::npos) return {};
  double w = 0, h = 0;
  std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h);
  return {w, h};
}

}  // namespace vmrpr::testing
