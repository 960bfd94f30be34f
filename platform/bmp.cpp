// The screen's bitmap files: saving a rectangle of the surface and putting one back.
//
// Written: an uncompressed 8-bit indexed BMP with the surface's 16 palette entries, so a
// rectangle saved here comes back with exactly its palette indices. Read: those files, any
// other uncompressed 1-, 4- or 8-bit indexed bitmap (a palette of at most 16 entries keeps its
// indices, a larger one is matched by colour), and everything else Qt can decode (matched to
// the nearest palette colour). All numbers are little-endian.
//
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | 2    | "BM"                                                         |
// | 2      | 4    | file size in bytes                                           |
// | 6      | 4    | reserved, 0                                                  |
// | 10     | 4    | offset of the pixel rows (118 as written)                    |
// | 14     | 4    | info header size (40)                                        |
// | 18     | 4    | width in pixels (signed)                                     |
// | 22     | 4    | height in pixels (signed; positive: rows stored bottom-up)  |
// | 26     | 2    | planes, 1                                                    |
// | 28     | 2    | bits per pixel (8 as written)                                |
// | 30     | 4    | compression, 0 = none                                        |
// | 34     | 4    | size of the pixel rows in bytes                              |
// | 38     | 8    | pixels per metre x and y (2835 = 72 dpi)                     |
// | 46     | 4    | palette entries used (16 as written; 0 = 2^bits)             |
// | 50     | 4    | important palette entries (16)                               |
// | 54     | 4*n  | palette: blue, green, red, 0 per entry                       |
// | 118    | ...  | rows, each padded to a multiple of 4 bytes                   |
#include <algorithm>
#include <cstring>
#include <limits>

#include <QByteArray>
#include <QImage>

#include "platform/files.h"
#include "platform/surface.h"

namespace plat {

namespace {

void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
uint16_t get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

constexpr int64_t MAX_PIXELS = int64_t{1} << 26;  // far beyond any screen

int nearest(const std::array<Rgb, 16>& pal, int r, int g, int b) {
  int best = 0;
  int64_t best_d = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 16; ++i) {
    const int64_t dr = pal[i].r - r, dg = pal[i].g - g, db = pal[i].b - b;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

bool Surface::save_bmp(std::string_view path, Rect r) const {
  if (r.empty()) return false;
  const int64_t w = r.width(), h = r.height();
  if (w * h > MAX_PIXELS) return false;
  const uint32_t stride = static_cast<uint32_t>((w + 3) & ~int64_t{3});
  const uint32_t data_size = stride * static_cast<uint32_t>(h);
  const uint32_t offset = 14 + 40 + 16 * 4;
  std::string out;
  out.reserve(offset + data_size);
  out += "BM";
  put32(out, offset + data_size);
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(w));
  put32(out, static_cast<uint32_t>(h));
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);
  put32(out, data_size);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 16);
  put32(out, 16);
  for (const Rgb& c : palette_) {
    out.push_back(static_cast<char>(c.b));
    out.push_back(static_cast<char>(c.g));
    out.push_back(static_cast<char>(c.r));
    out.push_back(0);
  }
  for (int y = r.y2; y >= r.y1; --y) {
    for (int x = r.x1; x <= r.x2; ++x) out.push_back(static_cast<char>(pixel(x, y)));
    out.append(stride - static_cast<uint32_t>(w), '\0');
  }
  return write_whole_file(path, out) == 0;
}

bool Surface::load_bmp(std::string_view path, int x, int y) {
  std::string in;
  if (!read_whole_file(path, in, int64_t{1} << 28)) return false;
  if (in.size() < 26 || in[0] != 'B' || in[1] != 'M') return false;
  const uint32_t offset = get32(in, 10);
  const uint32_t hsize = get32(in, 14);
  if (hsize >= 40 && in.size() >= 14 + static_cast<size_t>(hsize)) {
    const int32_t w = static_cast<int32_t>(get32(in, 18));
    const int32_t h_signed = static_cast<int32_t>(get32(in, 22));
    const int bits = get16(in, 28);
    const uint32_t compression = get32(in, 30);
    if ((bits == 1 || bits == 4 || bits == 8) && compression == 0) {
      if (w <= 0 || h_signed == 0 || h_signed == std::numeric_limits<int32_t>::min()) return false;
      const int64_t h = std::abs(static_cast<int64_t>(h_signed));
      if (int64_t{w} * h > MAX_PIXELS) return false;
      uint32_t colours = get32(in, 46);
      if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
      const size_t pal_at = 14 + hsize;
      if (in.size() < pal_at + 4 * size_t{colours}) return false;
      // A palette of 16 entries or fewer is ours (or a 16-colour picture): its indices stand.
      // A larger one is some other picture: each entry takes the nearest colour of ours.
      std::vector<uint8_t> map(colours);
      for (uint32_t i = 0; i < colours; ++i) {
        const size_t e = pal_at + 4 * i;
        map[i] = colours <= 16 ? static_cast<uint8_t>(i)
                               : static_cast<uint8_t>(nearest(palette_, static_cast<uint8_t>(in[e + 2]),
                                                              static_cast<uint8_t>(in[e + 1]),
                                                              static_cast<uint8_t>(in[e])));
      }
      const size_t stride = static_cast<size_t>(((int64_t{w} * bits + 31) / 32) * 4);
      if (offset > in.size() || in.size() - offset < stride * static_cast<size_t>(h)) return false;
      for (int64_t row = 0; row < h; ++row) {
        const int64_t dy = h_signed > 0 ? h - 1 - row : row;
        const size_t at = offset + stride * static_cast<size_t>(row);
        for (int32_t col = 0; col < w; ++col) {
          const size_t bit = static_cast<size_t>(col) * bits;
          const uint8_t byte = static_cast<uint8_t>(in[at + bit / 8]);
          const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          if (index >= colours) continue;
          const int64_t px = int64_t{x} + col, py = int64_t{y} + dy;
          if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
          plot(static_cast<int>(px), static_cast<int>(py), map[index]);
        }
      }
      return true;
    }
  }
  QImage img;
  if (!img.loadFromData(QByteArray(in.data(), static_cast<qsizetype>(in.size())), "BMP")) return false;
  img = img.convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < img.height(); ++row) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(row));
    for (int col = 0; col < img.width(); ++col) {
      const int64_t px = int64_t{x} + col, py = int64_t{y} + row;
      if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
      plot(static_cast<int>(px), static_cast<int>(py),
           static_cast<uint8_t>(nearest(palette_, qRed(line[col]), qGreen(line[col]), qBlue(line[col]))));
    }
  }
  return true;
}

}  // namespace plat
