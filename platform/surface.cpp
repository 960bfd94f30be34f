// The 16-colour drawing surface and its rasteriser. Everything here works on palette indices;
// only text goes through Qt (a glyph is rendered once per character and height into a mask,
// then stamped into the buffer), so the frames of the screen library come out the same on
// every machine.
#include "platform/surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace plat {

const std::array<Rgb, 16> DEFAULT_PALETTE = {{
    {0, 0, 0},       {128, 128, 128}, {0, 0, 128},   {0, 0, 255},
    {128, 0, 0},     {255, 0, 0},     {128, 0, 128}, {255, 0, 255},
    {0, 128, 0},     {0, 255, 0},     {0, 128, 128}, {0, 255, 255},
    {128, 128, 0},   {255, 255, 0},   {192, 192, 192}, {255, 255, 255},
}};

namespace {

constexpr double PI = 3.14159265358979323846;

uint8_t checked_colour(int colour) {
  if (colour < 0 || colour > 15) raise_error(5, "Surface");
  return static_cast<uint8_t>(colour);
}

// Fractional centres and radii: the nearest pixel, halves away from zero, as the screen
// library's coordinates are rounded. A value past SURFACE_REACH (far beyond any drawing area) is
// run-time error 6, so the circle arithmetic below never overflows.
constexpr int SURFACE_REACH = 1 << 20;

int pixel_of(double v) {
  const int r = checked_round_half_away(v, "Surface");
  if (r > SURFACE_REACH || r < -SURFACE_REACH) raise_error(ERR_OVERFLOW, "Surface");
  return r;
}

Rect normalised(int x1, int y1, int x2, int y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Rect intersect(Rect a, Rect b) {
  return Rect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The pixel offsets of a circle of radius r (midpoint algorithm), as the widest offset per row:
// half_width[dy + r] is the largest |dx| on the circle in row dy. Arcs and discs of one radius
// are built from the same points, so a disc never peeks out of its own outline.
std::vector<std::pair<int, int>> circle_points(int r) {
  std::vector<std::pair<int, int>> pts;
  if (r < 0) return pts;
  if (r == 0) {
    pts.emplace_back(0, 0);
    return pts;
  }
  int x = r, y = 0, d = 1 - r;
  while (x >= y) {
    const int ox[8] = {x, y, -y, -x, -x, -y, y, x};
    const int oy[8] = {y, x, x, y, -y, -x, -x, -y};
    for (int i = 0; i < 8; ++i) pts.emplace_back(ox[i], oy[i]);
    ++y;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      --x;
      d += 2 * (y - x) + 1;
    }
  }
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  return pts;
}

std::vector<int> circle_half_widths(int r) {
  std::vector<int> hw(static_cast<size_t>(2 * r + 1), -1);
  for (auto [dx, dy] : circle_points(r)) {
    int& w = hw[static_cast<size_t>(dy + r)];
    w = std::max(w, std::abs(dx));
  }
  return hw;
}

// The angle of an offset as a fraction of a turn, clockwise from 3 o'clock on the screen.
double turn_of(int dx, int dy) {
  double t = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / (2 * PI);
  if (t < 0) t += 1;
  return t;
}

// Whether angle t (0 <= t < 1) lies on the way from `from` through increasing angles to `to`.
struct TurnRange {
  double from, to;
  bool full;
  TurnRange(double a, double b) {
    from = a - std::floor(a);
    double span = b - a;
    full = span >= 1.0 || span <= -1.0;
    if (span < 0) span += std::ceil(-span);
    to = from + span;
  }
  bool contains(double t) const {
    constexpr double eps = 1e-9;
    if (full) return true;
    return (t >= from - eps && t <= to + eps) || (t + 1 >= from - eps && t + 1 <= to + eps);
  }
};

// --- text: glyph masks rendered through Qt

struct GlyphKey {
  std::string family;
  int height;
  uint16_t code;
  bool operator<(const GlyphKey& o) const {
    return std::tie(family, height, code) < std::tie(o.family, o.height, o.code);
  }
};

struct Glyph {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;  // 1 where the character has ink
  // Row by row, bit x set where ink[x] is 1; empty for glyphs wider than 64 pixels.
  std::vector<uint64_t> rows;
};

QFont screen_font(const std::string& family, int height) {
  QFont f(QString::fromStdString(family));
  f.setPixelSize(std::max(1, height));
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  return f;
}

const Glyph& glyph_for(const std::string& family, int height, uint16_t code, int cells) {
  static std::map<GlyphKey, Glyph> cache;
  GlyphKey key{family, height, code};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Glyph g;
  g.width = cells * (height / 2);
  g.height = height;
  g.ink.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
  std::string bytes;
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  QString text = QString::fromStdString(to_utf8(bytes));
  const bool drawable = !text.isEmpty() && !text.contains(QChar(0xFFFD));
  if (g.width > 0 && drawable && qGuiApp != nullptr) {
    QImage img(g.width, g.height, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      QFont f = screen_font(family, height);
      p.setFont(f);
      p.setPen(Qt::black);
      // drawText places the baseline.
      p.drawText(0, QFontMetrics(f).ascent(), text);
    }
    for (int y = 0; y < g.height; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < g.width; ++x)
        if (qGray(row[x]) < 128) g.ink[static_cast<size_t>(y) * g.width + x] = 1;
    }
  }
  if (g.width <= 64) {
    g.rows.assign(static_cast<size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.ink[static_cast<size_t>(y) * g.width + x]) g.rows[static_cast<size_t>(y)] |= uint64_t{1} << x;
  }
  return cache.emplace(std::move(key), std::move(g)).first->second;
}

}  // namespace

std::string font_family_for(std::string_view name_utf8) {
  // Blanks (half- and full-width) do not tell faces apart: names are compared without them.
  std::string key;
  for (size_t i = 0; i < name_utf8.size(); ++i) {
    if (name_utf8[i] == ' ') continue;
    if (name_utf8.substr(i, 3) == "\xE3\x80\x80") {
      i += 2;
      continue;
    }
    key.push_back(name_utf8[i]);
  }
  // The one table of faces. A name that says Mincho or Gothic gets the matching face, the
  // proportional one when a P (full- or half-width) stands right before the word ("ＭＳ Ｐ明朝",
  // "MS PGothic"); FixedSys is the screen's Gothic; any other name falls to the Gothic face.
  struct Face {
    const char* word;
    const char* fixed;
    const char* proportional;
  };
  static const Face faces[] = {
      {"明朝", "IPAMincho", "IPAPMincho"},
      {"Mincho", "IPAMincho", "IPAPMincho"},
      {"ゴシック", "IPAGothic", "IPAPGothic"},
      {"Gothic", "IPAGothic", "IPAPGothic"},
      {"FixedSys", "IPAGothic", "IPAGothic"},
  };
  std::string folded = key;  // Latin words in any letter case
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Face& f : faces) {
    std::string word = f.word;
    for (char& c : word)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const size_t at = folded.find(word);
    if (at == std::string::npos) continue;
    const std::string_view before = std::string_view(folded).substr(0, at);
    const bool proportional = before.ends_with("p") || before.ends_with("\xEF\xBC\xB0") ||
                              before.ends_with("\xEF\xBD\x90");  // Ｐ ｐ
    return proportional ? f.proportional : f.fixed;
  }
  return "IPAGothic";
}

Surface::Surface(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0),
      palette_(DEFAULT_PALETTE) {
  font_name_ = from_utf8("ＭＳ ゴシック");
}

void Surface::resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  std::vector<uint8_t> next(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels_.begin() + static_cast<ptrdiff_t>(y) * width_, w,
                next.begin() + static_cast<ptrdiff_t>(y) * width);
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  dirty_ = Rect{};
  touch(0, 0, width_ - 1, height_ - 1);
}

uint8_t Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Surface::set_palette(int index, int r, int g, int b) {
  checked_colour(index);
  auto c = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  palette_[static_cast<size_t>(index)] = Rgb{c(r), c(g), c(b)};
  ++palette_gen_;
}

Rgb Surface::palette(int index) const {
  if (index < 0 || index > 15) raise_error(5, "Surface");
  return palette_[static_cast<size_t>(index)];
}

void Surface::set_clip(Rect r) {
  clip_ = normalised(r.x1, r.y1, r.x2, r.y2);
  has_clip_ = true;
}

void Surface::clear_clip() { has_clip_ = false; }

Rect Surface::clip() const {
  Rect all{0, 0, width_ - 1, height_ - 1};
  return has_clip_ ? intersect(all, clip_) : all;
}

void Surface::touch(int x1, int y1, int x2, int y2) {
  if (x2 < x1 || y2 < y1) return;
  if (dirty_.empty()) {
    dirty_ = Rect{x1, y1, x2, y2};
    return;
  }
  dirty_ = Rect{std::min(dirty_.x1, x1), std::min(dirty_.y1, y1), std::max(dirty_.x2, x2),
                std::max(dirty_.y2, y2)};
}

void Surface::plot(int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (has_clip_ && (x < clip_.x1 || x > clip_.x2 || y < clip_.y1 || y > clip_.y2)) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = c;
  touch(x, y, x, y);
}

Rect Surface::take_dirty() {
  Rect d = dirty_;
  dirty_ = Rect{};
  return d;
}

void Surface::fill_box(int x1, int y1, int x2, int y2, int colour) {
  const uint8_t c = checked_colour(colour);
  Rect r = intersect(normalised(x1, y1, x2, y2), clip());
  if (r.empty()) return;
  for (int y = r.y1; y <= r.y2; ++y)
    std::fill_n(pixels_.begin() + static_cast<ptrdiff_t>(y) * width_ + r.x1, r.width(), c);
  touch(r.x1, r.y1, r.x2, r.y2);
}

void Surface::outline_box(int x1, int y1, int x2, int y2, int colour) {
  checked_colour(colour);
  Rect r = normalised(x1, y1, x2, y2);
  fill_box(r.x1, r.y1, r.x2, r.y1, colour);
  fill_box(r.x1, r.y2, r.x2, r.y2, colour);
  fill_box(r.x1, r.y1, r.x1, r.y2, colour);
  fill_box(r.x2, r.y1, r.x2, r.y2, colour);
}

void Surface::line(int x1, int y1, int x2, int y2, int colour) {
  const uint8_t c = checked_colour(colour);
  // Bresenham, both end points drawn; the same pixels whichever end is given first.
  if (x2 < x1 || (x2 == x1 && y2 < y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = -std::abs(static_cast<int64_t>(y2) - y1);
  const int sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    plot(x, y, c);
    if (x == x2 && y == y2) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ++x;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Surface::set_pixel(int x, int y, int colour) { plot(x, y, checked_colour(colour)); }

void Surface::arc(double cx, double cy, double r, double from, double to, int colour) {
  const uint8_t c = checked_colour(colour);
  const int x0 = pixel_of(cx), y0 = pixel_of(cy), ri = pixel_of(r);
  if (ri < 0) return;
  TurnRange range(from, to);
  for (auto [dx, dy] : circle_points(ri))
    if ((dx == 0 && dy == 0) || range.contains(turn_of(dx, dy))) plot(x0 + dx, y0 + dy, c);
}

void Surface::sector(double cx, double cy, double r, double from, double to, int fill,
                     int outline) {
  const uint8_t f = checked_colour(fill);
  checked_colour(outline);
  const int x0 = pixel_of(cx), y0 = pixel_of(cy), ri = pixel_of(r);
  if (ri < 0) return;
  TurnRange range(from, to);
  std::vector<int> hw = circle_half_widths(ri);
  for (int dy = -ri; dy <= ri; ++dy) {
    const int w = hw[static_cast<size_t>(dy + ri)];
    for (int dx = -w; dx <= w; ++dx)
      if ((dx == 0 && dy == 0) || range.contains(turn_of(dx, dy))) plot(x0 + dx, y0 + dy, f);
  }
  arc(cx, cy, r, from, to, outline);
  if (range.full) return;
  for (double a : {from, to}) {
    const int ex = x0 + pixel_of(ri * std::cos(2 * PI * a));
    const int ey = y0 + pixel_of(ri * std::sin(2 * PI * a));
    line(x0, y0, ex, ey, outline);
  }
}

void Surface::disc(double cx, double cy, double r, int colour) {
  checked_colour(colour);
  const int x0 = pixel_of(cx), y0 = pixel_of(cy), ri = pixel_of(r);
  if (ri < 0) return;
  std::vector<int> hw = circle_half_widths(ri);
  for (int dy = -ri; dy <= ri; ++dy) {
    const int w = hw[static_cast<size_t>(dy + ri)];
    if (w >= 0) fill_box(x0 - w, y0 + dy, x0 + w, y0 + dy, colour);
  }
}

void Surface::rounded_box(int x1, int y1, int x2, int y2, int radius, int fill, int outline) {
  checked_colour(fill);
  checked_colour(outline);
  Rect b = normalised(x1, y1, x2, y2);
  const int r = std::clamp(radius, 0, std::min(b.width(), b.height()) / 2);
  if (r == 0) {
    fill_box(b.x1, b.y1, b.x2, b.y2, fill);
    outline_box(b.x1, b.y1, b.x2, b.y2, outline);
    return;
  }
  sector(b.x1 + r, b.y1 + r, r, 0.5, 0.75, fill, outline);
  sector(b.x2 - r, b.y1 + r, r, 0.75, 1.0, fill, outline);
  sector(b.x1 + r, b.y2 - r, r, 0.25, 0.5, fill, outline);
  sector(b.x2 - r, b.y2 - r, r, 0.0, 0.25, fill, outline);
  fill_box(b.x1 + r, b.y1, b.x2 - r, b.y2, fill);
  fill_box(b.x1, b.y1 + r, b.x2, b.y2 - r, fill);
  line(b.x1 + r, b.y1, b.x2 - r, b.y1, outline);
  line(b.x1, b.y1 + r, b.x1, b.y2 - r, outline);
  line(b.x1 + r, b.y2, b.x2 - r, b.y2, outline);
  line(b.x2, b.y1 + r, b.x2, b.y2 - r, outline);
}

void Surface::xor_box(int x1, int y1, int x2, int y2, int colour, bool filled) {
  const uint8_t c = checked_colour(colour);
  const Rect b = normalised(x1, y1, x2, y2);
  const Rect r = intersect(b, clip());
  if (r.empty()) return;
  for (int y = r.y1; y <= r.y2; ++y) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
    const bool edge_row = y == b.y1 || y == b.y2;
    for (int x = r.x1; x <= r.x2; ++x) {
      // Each pixel of the frame exactly once, so a second call restores it.
      if (filled || edge_row || x == b.x1 || x == b.x2) row[x] ^= c;
    }
  }
  touch(r.x1, r.y1, r.x2, r.y2);
}

void Surface::set_font(std::string_view name_cp932, int char_height) {
  if (name_cp932 != font_name_) {
    font_name_ = std::string(name_cp932);
    font_family_.clear();  // looked up again at the next text
  }
  font_height_ = std::max(2, char_height);
}

void Surface::text(int x, int y, std::string_view cp932, int colour) {
  const uint8_t c = checked_colour(colour);
  const int cell = font_height_ / 2;
  // The family of the font's name, looked up once per name: a screen draws in one font.
  if (font_family_.empty()) font_family_ = font_family_for(to_utf8(font_name_));
  const std::string& family = font_family_;
  // Where a pixel may go: the surface, within the clip when one is set.
  Rect area{0, 0, width_ - 1, height_ - 1};
  if (has_clip_) area = intersect(area, clip_);
  // The one-byte glyphs of this call, looked up once each.
  std::array<const Glyph*, 256> single{};
  size_t i = 0;
  int pen = x;
  while (i < cp932.size()) {
    const uint8_t b = static_cast<uint8_t>(cp932[i]);
    uint16_t code = b;
    int cells = 1;
    if (is_lead_byte(b)) {
      cells = 2;
      if (i + 1 >= cp932.size()) break;  // a lone lead byte: its two cells stay empty
      code = static_cast<uint16_t>((b << 8) | static_cast<uint8_t>(cp932[i + 1]));
      i += 2;
    } else {
      i += 1;
    }
    if (code > 0x20) {
      const Glyph* g = code < 256 ? single[code] : nullptr;
      if (!g) {
        g = &glyph_for(family, font_height_, code, cells);
        if (code < 256) single[code] = g;
      }
      // The ink within the area, plotted straight into the pixels; the dirty rectangle grows
      // by what was plotted, as pixel by pixel.
      const int gx0 = std::max(0, area.x1 - pen), gx1 = std::min(g->width - 1, area.x2 - pen);
      const int gy0 = std::max(0, area.y1 - y), gy1 = std::min(g->height - 1, area.y2 - y);
      Rect inked;
      auto ink_at = [&](int gx, int gy) {
        pixels_[static_cast<size_t>(y + gy) * width_ + static_cast<size_t>(pen + gx)] = c;
        if (inked.empty()) {
          inked = Rect{pen + gx, y + gy, pen + gx, y + gy};
        } else {
          inked.x1 = std::min(inked.x1, pen + gx);
          inked.x2 = std::max(inked.x2, pen + gx);
          inked.y2 = y + gy;
        }
      };
      if (gx0 <= gx1 && !g->rows.empty()) {
        // The columns gx0..gx1 of each row as a mask, its set bits taken one by one.
        const uint64_t window = (gx1 - gx0 == 63 ? ~uint64_t{0} : ((uint64_t{1} << (gx1 - gx0 + 1)) - 1)) << gx0;
        for (int gy = gy0; gy <= gy1; ++gy)
          for (uint64_t bits = g->rows[static_cast<size_t>(gy)] & window; bits != 0; bits &= bits - 1)
            ink_at(std::countr_zero(bits), gy);
      } else {
        for (int gy = gy0; gy <= gy1; ++gy)
          for (int gx = gx0; gx <= gx1; ++gx)
            if (g->ink[static_cast<size_t>(gy) * g->width + gx]) ink_at(gx, gy);
      }
      touch(inked.x1, inked.y1, inked.x2, inked.y2);
    }
    pen += cells * cell;
  }
}

// The family a QFont for the screen font really resolves to (tests check the CJK face is there).
std::string resolved_font_family(std::string_view name_utf8, int height) {
  return QFontInfo(screen_font(font_family_for(name_utf8), height)).family().toStdString();
}

}  // namespace plat
