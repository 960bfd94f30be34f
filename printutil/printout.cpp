// The page output PRINTOUT: replays the page records of the loaded document on the preview's
// page bitmap (mode 1), on the printer (mode 0) or on a fixed page bitmap stretched over each
// printer page (mode 2, print at the virtual resolution).
//
// Records come from the private copy of the last document read (state().DOCUMENT), never from
// "QPRSTBUF.TMP" itself: a load that failed half-way, or another copy of the program that
// rewrote the file, cannot mix records of two documents into one page.
//
// Coordinates: texts in tenths of a cell of the text grid, graphics in virtual pixels, both
// from the top left of the area inside the margins. Conversions to device pixels round to the
// nearest with halves to even; the preview's bitmap sizes and scroll range round halves away
// from zero.
#include "printutil/printout.h"

#include <QFontMetricsF>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "printutil/preview.h"
#include "printutil/texts.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr {

namespace {

// Error numbers of the failure box.
constexpr int ERR_REFUSED = 5;         // a value the drawing or printing services refuse
constexpr int ERR_OVERFLOW = 6;        // a size or position beyond 32 bits
constexpr int ERR_DIVISION = 11;       // a page of 0 mm, a base character height of 0
constexpr int ERR_BAD_BITMAP = 481;    // not a readable BMP
constexpr int ERR_PRINTER = 482;       // no such printer, or it refused the job

constexpr int64_t MAX_BITMAP_BYTES = INT64_C(64) << 20;
constexpr size_t MAX_FACE_BYTES = 31;
constexpr size_t MAX_BITMAP_PATH_BYTES = 128;
constexpr size_t MAX_DOCUMENT_NAME_BYTES = 31;

// The output stops: the failure box follows.
struct OutputFailure {
  int error;
};
// A missing bitmap file ends the output after its own box, like the end of the document.
struct OutputEnded {};

// Character height of each size step as a multiple of the base (step 5); the fractions are
// single-precision constants.
constexpr std::array<float, 18> STEP_FACTORS = {0.0f, 1.0f / 3.0f, 0.4f, 0.5f, 2.0f / 3.0f,
                                                1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f,
                                                4.5f, 5.0f, 5.5f, 6.0f, 6.6f, 7.0f};

int32_t to_i32(double v) {
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) throw OutputFailure{ERR_OVERFLOW};
  return static_cast<int32_t>(v);
}
// Nearest whole number, halves to even.
int32_t round_even(double v) { return to_i32(std::nearbyint(v)); }
// Nearest whole number, halves away from zero.
int32_t round_away(double v) { return to_i32(std::round(v)); }

QString qt_text(std::string_view cp932) { return QString::fromStdString(plat::to_utf8(cp932)); }

PrinterDialog& printer_dialog_override() {
  static PrinterDialog fn;
  return fn;
}

// The PDF file that every print goes to, when VMRPR_PDF names one.
std::optional<std::string> pdf_output() {
  const char* v = std::getenv("VMRPR_PDF");
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool qt_printer_dialog(QPrinter& printer, bool setup_only, std::array<int16_t, 5>& pages) {
  if (pdf_output()) return true;
  QWidget* owner = state().FORM2 != nullptr ? state().FORM2 : state().NOTICE_WINDOW;
  if (setup_only) {
    QPageSetupDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
  }
  QPrintDialog dialog(&printer, owner);
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  dialog.setMinMax(pages[0], pages[1]);
  printer.setFromTo(pages[2], pages[3]);
  printer.setCopyCount(pages[4]);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    pages[2] = static_cast<int16_t>(printer.fromPage());
    pages[3] = static_cast<int16_t>(printer.toPage());
  }
  pages[4] = static_cast<int16_t>(std::max(1, printer.copyCount()));
  return true;
}

// The page geometry, cell scales and font heights for a device of dev_w x dev_h pixels on a
// page of PAGE_WIDTH_MM x PAGE_HEIGHT_MM; gives the virtual-pixel scales.
void set_geometry(int32_t dev_w, int32_t dev_h, double& vsx, double& vsy) {
  VmrprState& st = state();
  if (!(st.PAGE_WIDTH_MM > 0) || !(st.PAGE_HEIGHT_MM > 0)) throw OutputFailure{ERR_DIVISION};
  const double kx = dev_w / static_cast<double>(st.PAGE_WIDTH_MM);
  const double ky = dev_h / static_cast<double>(st.PAGE_HEIGHT_MM);
  st.PRINTABLE_WIDTH = round_even(dev_w - (double(st.MARGIN_LEFT) + st.MARGIN_RIGHT) * kx);
  st.PRINTABLE_HEIGHT = round_even(dev_h - (double(st.MARGIN_TOP) + st.MARGIN_BOTTOM) * ky);
  st.MARGIN_OFFSET_X = round_even(kx * st.MARGIN_LEFT);
  st.MARGIN_OFFSET_Y = round_even(ky * st.MARGIN_TOP);
  if (st.GRID_COLUMNS != 0) st.CELL_SCALE_X = double(st.PRINTABLE_WIDTH) / st.GRID_COLUMNS;
  if (st.GRID_ROWS != 0) st.CELL_SCALE_Y = double(st.PRINTABLE_HEIGHT) / st.GRID_ROWS;
  const double base =
      st.CELL_SCALE_Y < 2 * st.CELL_SCALE_X ? st.CELL_SCALE_Y : 2 * st.CELL_SCALE_X;
  for (size_t s = 1; s < STEP_FACTORS.size(); ++s)
    st.FONT_STEP_TABLE[s] = base * static_cast<double>(STEP_FACTORS[s]);
  vsx = st.VIRTUAL_PIXELS_X != 0 ? double(st.PRINTABLE_WIDTH) / st.VIRTUAL_PIXELS_X : 0;
  vsy = st.VIRTUAL_PIXELS_Y != 0 ? double(st.PRINTABLE_HEIGHT) / st.VIRTUAL_PIXELS_Y : 0;
}

bool in_set(std::string_view ch, const std::string& set) {
  for (size_t i = 0; i + 1 < set.size(); i += 2)
    if (set.compare(i, 2, ch) == 0) return true;
  return false;
}
const std::string& TURNED() {
  static const std::string s = plat::from_utf8("＜＞（）《》「」『』｛｝：ー");
  return s;
}
const std::string& CORNER() {
  static const std::string s = plat::from_utf8("。、");
  return s;
}

// The characters of a CP932 text: two bytes for a lead byte with its trail, else one.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = plat::is_lead_byte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// One output's drawing on one target: what was last applied, and the target's own font, pen
// and brush (given again to every new painter, since Qt drops them at a new printer page).
class Drawer {
 public:
  Drawer(double vsx, double vsy) : vsx_(vsx), vsy_(vsy) {
    font_.setFamily(QString::fromStdString(plat::font_family_for(plat::to_utf8(text::MINCHO()))));
    font_.setPointSize(12);
    font_.setStyleStrategy(QFont::PreferAntialias);
  }

  void attach(QPainter* p) {
    p_ = p;
    p_->setFont(font_);
    p_->setBackgroundMode(Qt::TransparentMode);
    p_->setRenderHint(QPainter::Antialiasing, false);
    p_->setRenderHint(QPainter::TextAntialiasing, true);
    // Bitmaps of a document go to a PDF file as they are, never JPEG-compressed.
    p_->setRenderHint(QPainter::LosslessImageRendering, true);
  }

  void draw(const PAGE_RECORD& r);

 private:
  QPointF text_point(double x1_tenths, double y1_tenths) const {
    const VmrprState& st = state();
    return {x1_tenths * st.CELL_SCALE_X / 10 + st.MARGIN_OFFSET_X,
            y1_tenths * st.CELL_SCALE_Y / 10 + st.MARGIN_OFFSET_Y};
  }
  int32_t gx(double v) const { return round_even(v * vsx_ + state().MARGIN_OFFSET_X); }
  int32_t gy(double v) const { return round_even(v * vsy_ + state().MARGIN_OFFSET_Y); }

  void set_up_font(const PAGE_RECORD& r);
  void set_draw_style(int16_t style);
  void set_fill_style(int16_t style);
  QPen pen() const {
    QPen pen(colour_, pen_width_, pen_style_);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
  }
  // Text with the top left corner of its first cell at `at`; rotated a quarter turn
  // clockwise about that corner when `turned`.
  void put_text(QPointF at, const QString& s, bool turned = false);
  // Advance of one character, in tenths of a cell, for the applied size step.
  double advance() const;
  void text_record(const PAGE_RECORD& r);
  void line_record(const PAGE_RECORD& r);
  void circle_record(const PAGE_RECORD& r);
  void bitmap_record(const PAGE_RECORD& r);
  void put_bitmap(const std::string& file, int32_t x, int32_t y, int32_t& w, int32_t& h, int mode);

  QPainter* p_ = nullptr;
  double vsx_, vsy_;
  QFont font_;
  int char_height_ = 0;  // set with the first size step
  QColor colour_{Qt::black};
  Qt::PenStyle pen_style_ = Qt::SolidLine;
  int pen_width_ = 0;
  Qt::BrushStyle brush_style_ = Qt::SolidPattern;
  std::string applied_name_;
  int applied_step_ = -1, applied_style_ = -1;
  int applied_draw_style_ = -1, applied_draw_width_ = -1, applied_fill_style_ = -1;
};

std::string text_bytes(const PAGE_RECORD& r) {
  int n = std::clamp<int>(r.TEXT_LENGTH, 0, TEXT_BYTES);
  return std::string(r.TEXT.data(), static_cast<size_t>(n));
}

void Drawer::set_up_font(const PAGE_RECORD& r) {
  const VmrprState& st = state();
  const std::string name = plat::trim(std::string_view(r.FONT_NAME.data(), FONT_NAME_BYTES));
  if (!name.empty() && name != applied_name_) {
    if (name.size() > MAX_FACE_BYTES) throw OutputFailure{ERR_REFUSED};
    font_.setFamily(QString::fromStdString(plat::font_family_for(plat::to_utf8(name))));
    applied_name_ = name;
  }
  const int step = r.FONT_SIZE_STEP;
  if (step < 0 || step > 17) throw OutputFailure{ERR_REFUSED};
  if (step != 0 && step != applied_step_) {
    char_height_ = to_i32(std::floor(st.FONT_STEP_TABLE[static_cast<size_t>(step)]));
    // Qt takes the pixel size as the em height: the characters without internal leading.
    font_.setPixelSize(std::max(1, char_height_));
    applied_step_ = step;
  }
  if (r.FONT_STYLE != applied_style_) {
    font_.setBold((r.FONT_STYLE & 1) != 0);
    font_.setItalic((r.FONT_STYLE & 2) != 0);
    font_.setStrikeOut((r.FONT_STYLE & 4) != 0);
    font_.setUnderline((r.FONT_STYLE & 8) != 0);
    applied_style_ = r.FONT_STYLE;
  }
  p_->setFont(font_);
  colour_ = QColor(std::clamp<int>(r.COLOR_RED, 0, 255), std::clamp<int>(r.COLOR_GREEN, 0, 255),
                   std::clamp<int>(r.COLOR_BLUE, 0, 255));
  p_->setPen(QPen(colour_));
}

void Drawer::put_text(QPointF at, const QString& s, bool turned) {
  const double ascent = QFontMetricsF(p_->font(), p_->device()).ascent();
  if (!turned) {
    p_->drawText(QPointF(at.x(), at.y() + ascent), s);
    return;
  }
  p_->save();
  p_->translate(at);
  p_->rotate(90);
  p_->drawText(QPointF(0, ascent), s);
  p_->restore();
}

double Drawer::advance() const {
  const VmrprState& st = state();
  // No size step applied yet, or a base height of 0: no advance can be computed.
  if (applied_step_ < 1 || !(st.FONT_STEP_TABLE[5] != 0)) throw OutputFailure{ERR_DIVISION};
  return 10 * st.FONT_STEP_TABLE[static_cast<size_t>(applied_step_)] / st.FONT_STEP_TABLE[5];
}

void Drawer::text_record(const PAGE_RECORD& r) {
  const VmrprState& st = state();
  set_up_font(r);
  const std::string text = text_bytes(r);
  if (r.OPCODE == 0x23) {
    put_text(text_point(r.X1, r.Y1), qt_text(text));
    return;
  }
  if (r.OPCODE == 0x25) {
    double c = r.X1;
    const double y = text_point(0, r.Y1).y();
    for (std::string_view ch : characters(text)) {
      put_text(QPointF(c * st.CELL_SCALE_X / 10 + st.MARGIN_OFFSET_X, y), qt_text(ch));
      c += static_cast<double>(ch.size()) * advance();
    }
    return;
  }
  // Vertical text, top to bottom.
  const double x = text_point(r.X1, 0).x();
  const double h = char_height_;
  double row = r.Y1;
  for (std::string_view ch : characters(text)) {
    const double y = row * st.CELL_SCALE_Y / 10 + st.MARGIN_OFFSET_Y;
    if (ch.size() == 2 && in_set(ch, TURNED()))
      put_text(QPointF(x + h, y), qt_text(ch), true);
    else if (ch.size() == 2 && in_set(ch, CORNER()))
      put_text(QPointF(x + h / 2, y - h / 2), qt_text(ch));
    else
      put_text(QPointF(x, y), qt_text(ch));
    row += advance();
  }
}

void Drawer::set_draw_style(int16_t style) {
  if (style == applied_draw_style_) return;
  static constexpr Qt::PenStyle STYLES[] = {Qt::SolidLine,      Qt::DashLine,  Qt::DotLine,
                                            Qt::DashDotLine,    Qt::DashDotDotLine,
                                            Qt::NoPen,          Qt::SolidLine};
  if (style < 0 || style > 6) throw OutputFailure{ERR_REFUSED};
  pen_style_ = STYLES[style];
  applied_draw_style_ = style;
}

void Drawer::set_fill_style(int16_t style) {
  if (style == applied_fill_style_) return;
  static constexpr Qt::BrushStyle STYLES[] = {Qt::SolidPattern,   Qt::NoBrush,
                                              Qt::HorPattern,     Qt::VerPattern,
                                              Qt::FDiagPattern,   Qt::BDiagPattern,
                                              Qt::CrossPattern,   Qt::DiagCrossPattern};
  if (style < 0 || style > 7) throw OutputFailure{ERR_REFUSED};
  brush_style_ = STYLES[style];
  applied_fill_style_ = style;
}

void Drawer::line_record(const PAGE_RECORD& r) {
  const int32_t x1 = gx(r.X1), y1 = gy(r.Y1), x2 = gx(r.X2), y2 = gy(r.Y2);
  colour_ = QColor(std::clamp<int>(r.COLOR_RED, 0, 255), std::clamp<int>(r.COLOR_GREEN, 0, 255),
                   std::clamp<int>(r.COLOR_BLUE, 0, 255));
  set_draw_style(r.DRAW_STYLE);
  if (r.DRAW_WIDTH != applied_draw_width_) {
    if (r.DRAW_WIDTH < 0) throw OutputFailure{ERR_REFUSED};
    pen_width_ = r.DRAW_WIDTH;
    applied_draw_width_ = r.DRAW_WIDTH;
  }
  // Both corner pixels lie inside the box: with a one-pixel pen Qt's outline covers x1..x2.
  // Corners near both ends of the 32-bit range give a box too large for it.
  const QRect box(QPoint(std::min(x1, x2), std::min(y1, y2)),
                  QSize(to_i32(std::abs(double(x2) - x1)), to_i32(std::abs(double(y2) - y1))));
  switch (r.LINE_STYLE & 3) {
    case 0:
      p_->setPen(pen());
      p_->drawLine(x1, y1, x2, y2);
      break;
    case 1:
      p_->setPen(pen());
      p_->setBrush(Qt::NoBrush);
      p_->drawRect(box);
      break;
    case 2:
      set_fill_style(r.FILL_STYLE);
      p_->setPen(QPen(colour_, pen_width_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p_->setBrush(QBrush(colour_, brush_style_));
      p_->drawRect(box);
      break;
    default:
      break;
  }
}

void Drawer::circle_record(const PAGE_RECORD& r) {
  const int32_t cx = gx(r.X1), cy = gy(r.Y1);
  const int32_t radius = round_even(r.X2 * vsx_);
  const int32_t aspect = round_even(r.Y2 / 100.0);
  colour_ = QColor(std::clamp<int>(r.COLOR_RED, 0, 255), std::clamp<int>(r.COLOR_GREEN, 0, 255),
                   std::clamp<int>(r.COLOR_BLUE, 0, 255));
  set_draw_style(r.DRAW_STYLE);
  const int style = r.LINE_STYLE & 3;
  if (style == 3) return;
  if (radius < 0 || aspect < 0) throw OutputFailure{ERR_REFUSED};
  const double ry = double(radius) * aspect;
  const QRectF box(double(cx) - radius, double(cy) - ry, 2.0 * radius, 2 * ry);
  const int start = r.CIRCLE_ARG5, end = r.CIRCLE_ARG6;
  auto checked_angle = [](int a) {
    if (a < 0 || a > 360) throw OutputFailure{ERR_REFUSED};
    return a == 360 ? 0 : a;
  };
  p_->setPen(pen());
  if (style == 2) {
    set_fill_style(r.FILL_STYLE);
    p_->setBrush(QBrush(colour_, brush_style_));
    if (start <= 0 && end >= 360) {
      p_->drawEllipse(box);
      return;
    }
    const int a = checked_angle(start), b = checked_angle(end);
    int span = b - a;
    if (span <= 0) span += 360;
    p_->drawPie(box, a * 16, span * 16);
    return;
  }
  const int a = checked_angle(start), b = checked_angle(end);
  p_->setBrush(Qt::NoBrush);
  if (a == b) {
    p_->drawEllipse(box);
    return;
  }
  int span = b - a;
  if (span < 0) span += 360;
  p_->drawArc(box, a * 16, span * 16);
}

void Drawer::put_bitmap(const std::string& file, int32_t x, int32_t y, int32_t& w, int32_t& h,
                        int mode) {
  if (file.size() > MAX_BITMAP_PATH_BYTES) throw OutputFailure{ERR_REFUSED};
  std::string bytes;
  // Only a regular file of a sane size is read: a device or a pipe named in a document must
  // not stall or exhaust the output.
  if (!plat::read_whole_file(file, bytes, MAX_BITMAP_BYTES)) throw OutputFailure{ERR_BAD_BITMAP};
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "BMP"))
    throw OutputFailure{ERR_BAD_BITMAP};
  if (mode == 1) {
    const double k = w / 100.0;
    w = round_even(image.width() * k * vsx_);
    h = round_even(image.height() * k * vsy_);
  }
  to_i32(double(x) + w);  // the far corner too must lie within 32 bits
  to_i32(double(y) + h);
  p_->drawImage(QRect(x, y, w, h), image);
}

void Drawer::bitmap_record(const PAGE_RECORD& r) {
  const std::string file = text_bytes(r);
  if (!plat::file_exists(file)) {
    plat::msgbox(plat::from_utf8("ビットマップファイル描画に対するファイルが見つかりません"),
                 plat::Buttons::Ok, plat::Icon::Stop, r.OPCODE == 0x34 ? "SH=34h" : "SH=35h");
    throw OutputEnded{};
  }
  const VmrprState& st = state();
  const int32_t x = gx(r.X1), y = gy(r.Y1);
  if (r.OPCODE == 0x34) {
    int32_t w = r.X2, h = 0;
    put_bitmap(file, x, y, w, h, 1);
    return;
  }
  int32_t w = round_even(r.X2 * vsx_ + st.MARGIN_OFFSET_X - x);
  int32_t h = round_even(r.Y2 * vsy_ + st.MARGIN_OFFSET_Y - y);
  put_bitmap(file, x, y, w, h, 2);
}

void Drawer::draw(const PAGE_RECORD& r) {
  switch (r.OPCODE) {
    case 0x23:
    case 0x24:
    case 0x25:
      text_record(r);
      break;
    case 0x31:
      line_record(r);
      break;
    case 0x32:
      circle_record(r);
      break;
    case 0x34:
    case 0x35:
      bitmap_record(r);
      break;
    default:
      break;
  }
}

// First and last record of a page of the loaded document; 0, 0 for a page it never closed.
std::array<int32_t, 2> bounds(int page) {
  const auto& b = state().DOCUMENT.page_bounds;
  if (page < 0 || static_cast<size_t>(page) >= b.size()) return {0, 0};
  return b[static_cast<size_t>(page)];
}

PAGE_RECORD record_at(int32_t n) {
  const auto& recs = state().DOCUMENT.records;
  if (n < 1 || static_cast<size_t>(n) > recs.size()) return PAGE_RECORD{};
  return recs[static_cast<size_t>(n - 1)];
}

// The page loop over first..last with `copies` of each page. `page_done` is called after each
// complete page except the last; it starts the next target page. Returns the record reached.
template <typename PageDone>
void page_loop(Drawer& drawer, int16_t first, int16_t last, int copies, int32_t& place,
               PageDone page_done) {
  VmrprState& st = state();
  int page = first;
  int32_t record = bounds(page)[0];
  int copy = 1;
  int32_t page_start = record;
  for (;;) {
    const auto b = bounds(page);
    if (b[0] == 0) return;
    if (b[1] < record) {
      if (copy >= copies) {
        copy = 1;
        ++page;
        if (page > last) return;
        page_start = record;
      } else {
        ++copy;
        record = page_start;
      }
      if (!page_done()) return;
      continue;
    }
    place = record;
    st.CURRENT_RECORD = record_at(record);
    drawer.draw(st.CURRENT_RECORD);
    ++record;
  }
}

// The target of a printing mode: the printer with its paper and orientation, after the
// dialogs of ports 98 and 99. Nothing when a dialog was cancelled.
std::unique_ptr<QPrinter> choose_printer(int16_t& first, int16_t& last) {
  VmrprState& st = state();
  const int16_t pages = static_cast<int16_t>(st.DOCUMENT.last_page + 1);
  st.PRINT_DIALOG_PAGES = {1, pages, 1, pages, 1};
  std::optional<QPageSize::PageSizeId> paper;
  switch (st.PAPER_SIZE_CODE) {
    case 1: paper = QPageSize::A3; break;
    case 2: paper = QPageSize::A4; break;
    case 3: paper = QPageSize::A5; break;
    case 4: paper = QPageSize::A6; break;
    case 6: paper = QPageSize::JisB4; break;
    case 7: paper = QPageSize::JisB5; break;
    case 8: paper = QPageSize::JisB6; break;
    default: break;
  }
  std::optional<QPageLayout::Orientation> orientation;
  switch (st.PAPER_TYPE) {
    case -1: break;
    case 0: orientation = QPageLayout::Portrait; break;
    case 1: orientation = QPageLayout::Landscape; break;
    default: throw OutputFailure{ERR_REFUSED};
  }
  const int port = st.PRINTER_PORT;
  if (!(port == 0 || (port >= 1 && port <= 9) || port == 98 || port == 99))
    throw OutputFailure{ERR_PRINTER};

  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (auto pdf = pdf_output()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromLocal8Bit(pdf->c_str()));
    // A PDF page has no unprintable edge: the whole sheet is the device.
    printer->setFullPage(true);
  } else {
    QPrinterInfo info;
    if (port >= 1 && port <= 9) {
      const std::string name = VMRGUI_INI_VALUE("VMRPR", "LPT" + std::to_string(port));
      if (!name.empty()) info = QPrinterInfo::printerInfo(qt_text(name));
    } else {
      info = QPrinterInfo::defaultPrinter();
    }
    if (info.isNull()) throw OutputFailure{ERR_PRINTER};
    printer->setPrinterName(info.printerName());
  }
  if (paper) printer->setPageSize(QPageSize(*paper));
  if (orientation) printer->setPageOrientation(*orientation);

  if (port == 98 || port == 99) {
    PrinterDialog& dialog = printer_dialog_override();
    const bool ok = dialog ? dialog(*printer, port == 98, st.PRINT_DIALOG_PAGES)
                           : qt_printer_dialog(*printer, port == 98, st.PRINT_DIALOG_PAGES);
    if (!ok) return nullptr;
    // The program prints its copies itself, page by page: the printer must not repeat them.
    printer->setCopyCount(1);
    first = static_cast<int16_t>(st.PRINT_DIALOG_PAGES[2] - 1);
    last = static_cast<int16_t>(st.PRINT_DIALOG_PAGES[3] - 1);
  }
  return printer;
}

// The page bitmap of the preview for a picture of w x h pixels (its page size is set too).
QImage preview_page_bitmap(int w, int h) {
  VmrprState& st = state();
  const bool high = st.PREV_HIGH_WRITE_CHECKED;
  w = std::max(1, w);
  h = std::max(1, h);
  QImage bitmap;
  if (st.PAPER_TYPE == 1) {
    bitmap = high ? QImage(1400, 1000, QImage::Format_RGB32) : QImage(w, h, QImage::Format_RGB32);
    st.PAGE_WIDTH_MM = 220;
    st.PAGE_HEIGHT_MM = 154;
    preview_set_scroll(false, 0);
    return bitmap;
  }
  if (w > h || !high)
    bitmap = QImage(w, round_away(1.4 * w), QImage::Format_RGB32);
  else
    bitmap = QImage(1000, 1400, QImage::Format_RGB32);
  st.PAGE_WIDTH_MM = 220;
  st.PAGE_HEIGHT_MM = 310;
  if (w > h)
    preview_set_scroll(true, round_away((bitmap.height() - h) / 8.0));
  else
    preview_set_scroll(false, 0);
  return bitmap;
}

// Draws the pages first..last (one page only in the bitmap modes without a printer) on a
// bitmap target. Used by the preview and by the drawing of one page for tests.
void output_on_bitmap(QImage& bitmap, int16_t page, int32_t& place) {
  double vsx = 0, vsy = 0;
  set_geometry(bitmap.width(), bitmap.height(), vsx, vsy);
  bitmap.fill(Qt::white);
  QPainter painter(&bitmap);
  Drawer drawer(vsx, vsy);
  drawer.attach(&painter);
  page_loop(drawer, page, page, 1, place, [] { return false; });
}

}  // namespace

void set_printer_dialog(PrinterDialog dialog) { printer_dialog_override() = std::move(dialog); }

void tell_output_failure(int error, int32_t place) {
  plat::msgbox(plat::from_utf8("ドキュメントの印刷に失敗しました。") + " " +
                   std::to_string(error) + " " + std::to_string(place),
               plat::Buttons::Ok, plat::Icon::Stop, plat::from_utf8("ドキュメント印刷"));
}

bool DRAW_PAGE_BITMAP(QImage& bitmap, float page_w_mm, float page_h_mm, int16_t page) {
  VmrprState& st = state();
  st.PAGE_WIDTH_MM = page_w_mm;
  st.PAGE_HEIGHT_MM = page_h_mm;
  int32_t place = 0;
  try {
    output_on_bitmap(bitmap, page, place);
    return true;
  } catch (const OutputEnded&) {
    return false;
  } catch (const OutputFailure& f) {
    tell_output_failure(f.error, place);
    return false;
  }
}

void PRINTOUT(int16_t mode, int16_t& first_page, int16_t& last_page) {
  VmrprState& st = state();
  int32_t place = 0;
  if (mode == 1) {
    int w = 0, h = 0;
    preview_picture_size(w, h);
    try {
      QImage bitmap = preview_page_bitmap(w, h);
      try {
        output_on_bitmap(bitmap, first_page, place);
      } catch (const OutputEnded&) {
      }
      if (st.PREVIEW_BITMAP.isNull()) return;
      QPainter into(&st.PREVIEW_BITMAP);
      // The fixed canvas of font-size-first drawing is shrunk into the picture; a page drawn
      // at the picture's own width is copied as it is.
      const bool fixed_canvas = st.PREV_HIGH_WRITE_CHECKED && (st.PAPER_TYPE == 1 || h >= w);
      if (fixed_canvas) {
        into.setRenderHint(QPainter::SmoothPixmapTransform, true);
        into.drawImage(QRect(0, 0, w, h), bitmap);
      } else {
        into.drawImage(QPoint(0, 0), bitmap);
      }
    } catch (const OutputFailure& f) {
      // No part of the page is shown, neither what was drawn nor the page shown before. The
      // preview draws again at every resize and page turn: the box comes once per document.
      if (!st.PREVIEW_BITMAP.isNull()) st.PREVIEW_BITMAP.fill(Qt::white);
      if (!st.DOCUMENT.preview_failure_told) {
        st.DOCUMENT.preview_failure_told = true;
        tell_output_failure(f.error, place);
      }
    }
    return;
  }

  std::unique_ptr<QPrinter> printer;
  QPainter on_printer;
  QPainter on_bitmap;
  QImage bitmap;
  try {
    if (mode != 0 && mode != 2) throw OutputFailure{ERR_REFUSED};
    printer = choose_printer(first_page, last_page);
    if (!printer) return;  // the dialog was cancelled: nothing printed, nothing shown
    int32_t dev_w = 0, dev_h = 0;
    if (mode == 0) {
      st.PAGE_WIDTH_MM = static_cast<float>(printer->widthMM());
      st.PAGE_HEIGHT_MM = static_cast<float>(printer->heightMM());
      dev_w = printer->width();
      dev_h = printer->height();
    } else {
      const bool landscape = st.PAPER_TYPE == 1;
      bitmap = landscape ? QImage(1400, 1000, QImage::Format_RGB32)
                         : QImage(1000, 1400, QImage::Format_RGB32);
      bitmap.fill(Qt::white);
      st.PAGE_WIDTH_MM = 220;
      st.PAGE_HEIGHT_MM = landscape ? 154 : 310;
      dev_w = bitmap.width();
      dev_h = bitmap.height();
    }
    double vsx = 0, vsy = 0;
    set_geometry(dev_w, dev_h, vsx, vsy);
    if (st.DOCUMENT_NAME.size() > MAX_DOCUMENT_NAME_BYTES) throw OutputFailure{ERR_REFUSED};
    printer->setDocName(qt_text(st.DOCUMENT_NAME));
    if (!on_printer.begin(printer.get())) throw OutputFailure{ERR_PRINTER};
    // The page bitmap of the virtual resolution goes to a PDF file without lossy compression.
    on_printer.setRenderHint(QPainter::LosslessImageRendering, true);
    Drawer drawer(vsx, vsy);
    if (mode == 2) {
      on_bitmap.begin(&bitmap);
      drawer.attach(&on_bitmap);
    } else {
      drawer.attach(&on_printer);
    }
    const int copies = std::max<int>(1, st.PRINT_DIALOG_PAGES[4]);
    // Stamps the virtual-resolution page onto the printer page and whitens the bitmap.
    auto stamp = [&] {
      on_bitmap.end();
      on_printer.drawImage(QRect(0, 0, printer->width(), printer->height()), bitmap);
      bitmap.fill(Qt::white);
    };
    try {
      page_loop(drawer, first_page, last_page, copies, place, [&] {
        if (mode == 2) stamp();
        if (!printer->newPage()) throw OutputFailure{ERR_PRINTER};
        if (mode == 2) {
          on_bitmap.begin(&bitmap);
          drawer.attach(&on_bitmap);
        } else {
          drawer.attach(&on_printer);  // Qt keeps no pen, brush or font over a new page
        }
        return true;
      });
      if (mode == 2) stamp();
    } catch (const OutputEnded&) {
    }
    if (on_bitmap.isActive()) on_bitmap.end();
    if (!on_printer.end()) throw OutputFailure{ERR_PRINTER};
  } catch (const OutputFailure& f) {
    if (on_bitmap.isActive()) on_bitmap.end();
    // The job is ended, not left open: what was printed before the failure comes out.
    if (on_printer.isActive()) on_printer.end();
    tell_output_failure(f.error, place);
  }
}

}  // namespace vmrpr
