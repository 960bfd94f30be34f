// The drawing surface of the main window: a 16-colour indexed pixel buffer that is the single
// truth of what is on screen, its palette, and our own rasteriser. Both the desktop and the
// scripted platform use it; the desktop one only shows it.
//
// Coordinates are pixels, origin top left, x right, y down. Rectangles name both corners,
// both included, in any order. Every drawing call is clipped to the buffer and to the clip
// rectangle. A colour outside 0 to 15 is run-time error 5 (place "Surface").
//
// Angles of arcs, sectors are fractions of a full turn, clockwise on the screen from 3 o'clock
// (0.25 = 6 o'clock, 0.5 = 9, 0.75 = 12); an arc from a to b runs through the increasing
// angles between them. Fractional centres and radii are rounded to whole pixels half away from
// zero; one that is not finite or lies beyond 2^20 pixels is run-time error 6 ("Surface").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // both edges included; x2 < x1 is empty
  bool empty() const { return x2 < x1 || y2 < y1; }
  int width() const { return empty() ? 0 : x2 - x1 + 1; }
  int height() const { return empty() ? 0 : y2 - y1 + 1; }
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The default palette of a new window (entries 0 to 15).
extern const std::array<Rgb, 16> DEFAULT_PALETTE;

class Surface {
 public:
  Surface(int width = 640, int height = 384);

  int width() const { return width_; }
  int height() const { return height_; }
  // Resizes the buffer; what lies in both sizes is kept, new pixels are colour 0.
  void resize(int width, int height);

  uint8_t pixel(int x, int y) const;  // 0 outside the buffer
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  void set_palette(int index, int r, int g, int b);
  Rgb palette(int index) const;
  const std::array<Rgb, 16>& palette_table() const { return palette_; }

  void set_clip(Rect r);
  void clear_clip();
  Rect clip() const;

  void fill_box(int x1, int y1, int x2, int y2, int colour);
  void outline_box(int x1, int y1, int x2, int y2, int colour);
  void line(int x1, int y1, int x2, int y2, int colour);  // both end points drawn
  void set_pixel(int x, int y, int colour);
  void arc(double cx, double cy, double r, double from, double to, int colour);
  // The region between the arc and the two radii to its ends, filled, then outlined.
  void sector(double cx, double cy, double r, double from, double to, int fill, int outline);
  void disc(double cx, double cy, double r, int colour);
  // A box with rounded corners of the given radius, filled and outlined.
  void rounded_box(int x1, int y1, int x2, int y2, int radius, int fill, int outline);
  // Exclusive-or with colour index `colour` (index ^ colour): drawing twice restores.
  void xor_box(int x1, int y1, int x2, int y2, int colour, bool filled);

  // The screen font: face name as the screens give it (CP932, mapped to an installed face,
  // see font_family_for) and the character height in pixels. A half-width character is
  // height / 2 pixels wide, a full-width one height pixels.
  void set_font(std::string_view name_cp932, int char_height);
  int font_height() const { return font_height_; }
  const std::string& font_name() const { return font_name_; }
  // Draws CP932 text with its top-left corner at (x, y) in a palette colour, without a
  // background: one cell (height / 2 pixels) per half-width character, two per full-width.
  // A lone lead byte at the end takes two cells and draws nothing.
  void text(int x, int y, std::string_view cp932, int colour);
  // Text with a passing look that leaves no trace in the buffer's lasting content is the
  // overlay's business (see Env); this is lasting drawing.

  // Saves a rectangle as an 8-bit indexed BMP with this palette / puts a BMP file back with
  // its top-left at (x, y). An indexed BMP written here restores the buffer exactly; other
  // BMPs are matched to the nearest palette colour. false on any file error.
  [[nodiscard]] bool save_bmp(std::string_view path, Rect r) const;
  [[nodiscard]] bool load_bmp(std::string_view path, int x, int y);

  // The area changed since the last call (the desktop view repaints it).
  Rect take_dirty();
  // Bumped by every change of the palette (the view repaints everything).
  uint32_t palette_generation() const { return palette_gen_; }

 private:
  void touch(int x1, int y1, int x2, int y2);
  void plot(int x, int y, uint8_t c);
  int width_, height_;
  std::vector<uint8_t> pixels_;
  std::array<Rgb, 16> palette_;
  Rect clip_;
  bool has_clip_ = false;
  Rect dirty_;
  uint32_t palette_gen_ = 0;
  std::string font_name_;
  std::string font_family_;  // of font_name_ (font_family_for); empty until a text needs it
  int font_height_ = 16;
};

// The installed font family that stands for a system font name ("ＭＳ ゴシック",
// "ＭＳ 明朝", "ＭＳ Ｐ明朝", "FixedSys"...); given as UTF-8. A name that says Mincho (明朝)
// or Gothic (ゴシック) gets that face, proportional when a P precedes the word; a name that
// says neither gives the Gothic face.
std::string font_family_for(std::string_view name_utf8);

// The family that the font of font_family_for(name_utf8) at that pixel height really resolves
// to on this machine: a missing face falls back silently, so tests compare this to the table.
std::string resolved_font_family(std::string_view name_utf8, int height);

}  // namespace plat
