#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <filesystem>
#include <set>

#include <QImage>
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace plat {
namespace {

// Pixels of colour c as (x, y) pairs.
std::set<std::pair<int, int>> pixels_of(const Surface& s, int c) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) == c) out.emplace(x, y);
  return out;
}

std::set<std::pair<int, int>> box_set(int x1, int y1, int x2, int y2) {
  std::set<std::pair<int, int>> out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.emplace(x, y);
  return out;
}

TEST(Surface, FillBoxChangesExactlyItsPixelsWhateverTheCornerOrder) {
  struct Case { int x1, y1, x2, y2; } cases[] = {{3, 4, 10, 8}, {10, 8, 3, 4}, {10, 4, 3, 8}, {5, 2, 5, 9}};
  for (auto c : cases) {
    Surface s(32, 16);
    s.fill_box(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(pixels_of(s, 9), box_set(std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                                       std::max(c.y1, c.y2)));
  }
}

TEST(Surface, DrawingIsClippedToTheBufferAndTheClipRectangle) {
  Surface s(20, 10);
  s.fill_box(-5, -5, 100, 100, 3);
  EXPECT_EQ(pixels_of(s, 3).size(), 200u);
  s.set_clip(Rect{4, 2, 6, 3});
  s.fill_box(0, 0, 19, 9, 5);
  s.line(0, 2, 19, 2, 5);
  s.disc(5, 2, 6, 5);
  EXPECT_EQ(pixels_of(s, 5), box_set(4, 2, 6, 3));
  s.clear_clip();
  s.set_pixel(0, 0, 5);
  EXPECT_EQ(s.pixel(0, 0), 5);
}

TEST(Surface, OutlineAndLineDrawBothEnds) {
  Surface s(20, 20);
  s.outline_box(2, 3, 6, 7, 4);
  auto want = box_set(2, 3, 6, 7);
  for (auto p : box_set(3, 4, 5, 6)) want.erase(p);
  EXPECT_EQ(pixels_of(s, 4), want);

  // A diagonal line: both end points, one pixel per column, same pixels either direction.
  Surface a(20, 20), b(20, 20);
  a.line(1, 2, 15, 9, 7);
  b.line(15, 9, 1, 2, 7);
  EXPECT_EQ(a.pixels(), b.pixels());
  EXPECT_EQ(a.pixel(1, 2), 7);
  EXPECT_EQ(a.pixel(15, 9), 7);
  EXPECT_EQ(pixels_of(a, 7).size(), 15u);
}

TEST(Surface, XorBoxTwiceRestoresTheBufferExactly) {
  Surface s(40, 30);
  for (int i = 0; i < 40 * 30; ++i) s.set_pixel(i % 40, i / 40, (i * 7) % 16);
  const auto before = s.pixels();
  struct Case { int x1, y1, x2, y2; bool filled; } cases[] = {
      {2, 3, 20, 15, true}, {2, 3, 20, 15, false}, {5, 5, 5, 12, false}, {3, 9, 30, 9, false},
      {-4, -4, 30, 20, false}, {7, 7, 7, 7, false}};
  for (auto c : cases) {
    s.xor_box(c.x1, c.y1, c.x2, c.y2, 15, c.filled);
    EXPECT_NE(s.pixels(), before);
    s.xor_box(c.x1, c.y1, c.x2, c.y2, 15, c.filled);
    EXPECT_EQ(s.pixels(), before);
  }
  // The outline form touches only the frame.
  Surface z(10, 10);
  z.xor_box(1, 1, 8, 8, 6, false);
  EXPECT_EQ(z.pixel(4, 4), 0);
  EXPECT_EQ(z.pixel(1, 4), 6);
  EXPECT_EQ(z.pixel(8, 8), 6);
}

TEST(Surface, ColourOutsideThePaletteIsRuntimeError5) {
  Surface s(10, 10);
  auto expect_error5 = [](auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 5);
      EXPECT_EQ(e.place, "Surface");
    }
  };
  expect_error5([&] { s.fill_box(0, 0, 1, 1, 16); });
  expect_error5([&] { s.line(0, 0, 1, 1, -1); });
  expect_error5([&] { s.text(0, 0, "A", 16); });
  expect_error5([&] { s.set_palette(16, 0, 0, 0); });
  expect_error5([&] { s.sector(5, 5, 3, 0, 0.25, 1, 99); });
}

// Centres and radii that no pixel can have (not finite, or far past any drawing area) are
// run-time error 6 before anything is drawn; large ones that still are pixels just clip.
TEST(Surface, FractionalPlacesWithoutAPixelAreRuntimeError6) {
  Surface s(10, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::function<void()> calls[] = {
      [&] { s.disc(5, 5, 1e10, 1); },
      [&] { s.disc(nan, 5, 3, 1); },
      [&] { s.arc(5, -3e9, 3, 0, 1, 1); },
      [&] { s.sector(5, 5, std::numeric_limits<double>::infinity(), 0, 0.25, 1, 1); },
      [&] { s.arc(5, 5, (1 << 20) + 1, 0, 1, 1); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 6);
      EXPECT_EQ(e.place, "Surface");
    }
  }
  EXPECT_EQ(std::count(s.pixels().begin(), s.pixels().end(), 0), 100);
  s.disc(5, 5, 4000, 3);  // covers the whole buffer
  EXPECT_EQ(std::count(s.pixels().begin(), s.pixels().end(), 3), 100);
}

TEST(Surface, PaletteStartsAtTheDefaultAndChangesBumpTheGeneration) {
  Surface s;
  EXPECT_EQ(s.palette(14), (Rgb{192, 192, 192}));
  EXPECT_EQ(s.palette(2), (Rgb{0, 0, 128}));
  const auto g = s.palette_generation();
  s.set_palette(11, 10, 20, 300);
  EXPECT_EQ(s.palette(11), (Rgb{10, 20, 255}));
  EXPECT_NE(s.palette_generation(), g);
}

// Every pixel of an arc lies within half a pixel of the circle, the four quarters make the
// whole circle, and a disc of the same radius covers it.
TEST(Surface, ArcsQuartersAndDiscsAgree) {
  for (int r : {3, 4, 7, 12}) {
    Surface whole(40, 40), quarters(40, 40), disc(40, 40);
    whole.arc(20, 20, r, 0, 1, 1);
    for (double a : {0.0, 0.25, 0.5, 0.75}) quarters.arc(20, 20, r, a, a + 0.25, 1);
    EXPECT_EQ(whole.pixels(), quarters.pixels()) << r;
    for (auto [x, y] : pixels_of(whole, 1)) {
      const double d = std::hypot(x - 20, y - 20);
      EXPECT_LT(std::abs(d - r), 0.75) << r << " " << x << "," << y;
    }
    disc.disc(20, 20, r, 2);
    for (auto p : pixels_of(whole, 1)) EXPECT_EQ(disc.pixel(p.first, p.second), 2);
    EXPECT_EQ(disc.pixel(20 + r + 1, 20), 0);
  }
  // A quarter from 12 to 3 o'clock lies in the upper right only.
  Surface q(40, 40);
  q.arc(20, 20, 7, 0.75, 1, 3);
  for (auto [x, y] : pixels_of(q, 3)) {
    EXPECT_GE(x, 20);
    EXPECT_LE(y, 20);
  }
  EXPECT_EQ(q.pixel(27, 20), 3);
  EXPECT_EQ(q.pixel(20, 13), 3);
  // From 0.875 to 0.375 wraps through 3 o'clock, the lower right half.
  Surface w(40, 40);
  w.arc(20, 20, 7, 0.875, 0.375, 3);
  EXPECT_EQ(w.pixel(27, 20), 3);
  EXPECT_EQ(w.pixel(20, 27), 3);
  EXPECT_EQ(w.pixel(13, 20), 0);
  EXPECT_EQ(w.pixel(20, 13), 0);
  // Half pixels round away from zero.
  Surface h(40, 40);
  h.disc(10.5, 10.5, 0, 4);
  EXPECT_EQ(pixels_of(h, 4), box_set(11, 11, 11, 11));
}

TEST(Surface, SectorIsFilledInsideItsQuarterAndOutlined) {
  Surface s(30, 30);
  s.sector(10, 10, 4, 0.5, 0.75, 9, 1);  // upper left quarter
  EXPECT_EQ(s.pixel(8, 8), 9);
  EXPECT_EQ(s.pixel(6, 10), 1);   // 9 o'clock end of the arc
  EXPECT_EQ(s.pixel(10, 6), 1);   // 12 o'clock
  EXPECT_EQ(s.pixel(8, 10), 1);   // radius to 9 o'clock
  EXPECT_EQ(s.pixel(12, 12), 0);  // other quarters untouched
  EXPECT_EQ(s.pixel(12, 8), 0);
  for (auto [x, y] : pixels_of(s, 9)) {
    EXPECT_LE(x, 10);
    EXPECT_LE(y, 10);
  }
}

TEST(Surface, RoundedBoxKeepsItsCornersFree) {
  Surface s(40, 30);
  s.rounded_box(2, 2, 30, 20, 4, 14, 0);
  EXPECT_EQ(s.pixel(2, 2), 0);  // colour 0 is the empty buffer: check the fill instead
  EXPECT_EQ(s.pixel(15, 10), 14);
  Surface t(40, 30);
  t.fill_box(0, 0, 39, 29, 5);
  t.rounded_box(2, 2, 30, 20, 4, 14, 0);
  EXPECT_EQ(t.pixel(2, 2), 5);    // corner outside the arc
  EXPECT_EQ(t.pixel(15, 2), 0);   // top edge
  EXPECT_EQ(t.pixel(2, 10), 0);   // left edge
  EXPECT_EQ(t.pixel(30, 20 - 4), 0);
  EXPECT_EQ(t.pixel(31, 10), 5);
}

TEST(Surface, DirtyRectangleCoversTheChanges) {
  Surface s(50, 50);
  s.take_dirty();
  EXPECT_TRUE(s.take_dirty().empty());
  s.fill_box(3, 4, 5, 6, 1);
  s.set_pixel(20, 30, 2);
  Rect d = s.take_dirty();
  EXPECT_EQ(d.x1, 3);
  EXPECT_EQ(d.y1, 4);
  EXPECT_EQ(d.x2, 20);
  EXPECT_EQ(d.y2, 30);
  EXPECT_TRUE(s.take_dirty().empty());
  s.fill_box(60, 60, 70, 70, 1);  // entirely outside
  EXPECT_TRUE(s.take_dirty().empty());
}

TEST(Surface, ResizeKeepsTheCommonPart) {
  Surface s(10, 10);
  s.fill_box(0, 0, 9, 9, 7);
  s.resize(12, 5);
  EXPECT_EQ(s.pixel(9, 4), 7);
  EXPECT_EQ(s.pixel(10, 4), 0);
  s.resize(4, 8);
  EXPECT_EQ(s.pixel(3, 4), 7);
  EXPECT_EQ(s.pixel(3, 5), 0);
}

class SurfaceFiles : public ::testing::Test {
 protected:
  std::string dir = (std::filesystem::current_path() / "surface_files").string();
  void SetUp() override { std::filesystem::create_directories(dir); }
};

TEST_F(SurfaceFiles, BmpRoundTripRestoresIndicesExactly) {
  Surface s(37, 21);  // odd width: rows are padded
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) s.set_pixel(x, y, (x + 3 * y) % 16);
  // Two entries with one colour: only the indices can tell them apart.
  s.set_palette(12, 0, 0, 0);
  const std::string path = dir + "/level.bmp";
  ASSERT_TRUE(s.save_bmp(path, Rect{2, 3, 30, 18}));

  Surface t(37, 21);
  ASSERT_TRUE(t.load_bmp(path, 2, 3));
  for (int y = 3; y <= 18; ++y)
    for (int x = 2; x <= 30; ++x) ASSERT_EQ(t.pixel(x, y), s.pixel(x, y)) << x << "," << y;
  EXPECT_EQ(t.pixel(1, 3), 0);
  EXPECT_EQ(t.pixel(31, 18), 0);

  // Qt reads the file as the same picture.
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 29);
  EXPECT_EQ(img.height(), 16);
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 255, 255));  // (2, 3) holds index 11
}

TEST_F(SurfaceFiles, OtherBitmapsTakeTheNearestPaletteColour) {
  QImage img(3, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(250, 5, 5));     // red 5
  img.setPixel(1, 0, qRgb(190, 190, 200)); // grey 14
  img.setPixel(2, 0, qRgb(0, 0, 120));     // navy 2
  const std::string path = dir + "/photo.bmp";
  ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
  Surface s(10, 10);
  ASSERT_TRUE(s.load_bmp(path, 4, 5));
  EXPECT_EQ(s.pixel(4, 5), 5);
  EXPECT_EQ(s.pixel(5, 5), 14);
  EXPECT_EQ(s.pixel(6, 5), 2);
}

TEST_F(SurfaceFiles, BrokenOrMissingFilesAreRefused) {
  Surface s(10, 10);
  EXPECT_FALSE(s.load_bmp(dir + "/missing.bmp", 0, 0));
  ASSERT_TRUE(s.save_bmp(dir + "/cut.bmp", Rect{0, 0, 9, 9}));
  std::string bytes;
  ASSERT_TRUE(read_whole_file(dir + "/cut.bmp", bytes));
  ASSERT_EQ(write_whole_file(dir + "/cut.bmp", bytes.substr(0, bytes.size() - 20)), 0);
  EXPECT_FALSE(s.load_bmp(dir + "/cut.bmp", 0, 0));
  ASSERT_EQ(write_whole_file(dir + "/junk.bmp", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), 0);
  EXPECT_FALSE(s.load_bmp(dir + "/junk.bmp", 0, 0));
  EXPECT_FALSE(s.save_bmp(dir + "/empty.bmp", Rect{}));
}

TEST(SurfaceText, FontNamesMapToInstalledFaces) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ　ゴシック", "IPAGothic"},
      {"ＭＳ 明朝", "IPAMincho"},       {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},    {"ＭＳＰ明朝", "IPAPMincho"},
      {"HGP明朝B", "IPAPMincho"},        {"游明朝", "IPAMincho"},
      {"MS PMincho", "IPAPMincho"},      {"ms mincho", "IPAMincho"},
      {"MS Gothic", "IPAGothic"},        {"FixedSys", "IPAGothic"},
      {"Nonesuch", "IPAGothic"},         {"", "IPAGothic"},
      {"Ｐ", "IPAGothic"},
  };
  for (const Case& c : cases) EXPECT_EQ(font_family_for(c.name), c.family) << c.name;
  // A missing face falls back without a word: the faces must really be there.
  for (const char* name : {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝"})
    EXPECT_EQ(resolved_font_family(name, 16), font_family_for(name)) << name;
}

// Ink of a cell range [x1, x2] x [y1, y2].
int ink(const Surface& s, int x1, int y1, int x2, int y2, int c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += s.pixel(x, y) == c;
  return n;
}

TEST(SurfaceText, CharactersInkTheirOwnCells) {
  Surface s(200, 40);
  s.set_font(from_utf8("ＭＳ ゴシック"), 16);
  // 日 (two cells: x 10..25), A (one cell: 26..33), ｱ half-width katakana (34..41), blank, 本.
  s.text(10, 5, from_utf8("日Aｱ 本"), 15);
  EXPECT_EQ(ink(s, 0, 0, 9, 39, 15), 0);        // nothing left of the text
  EXPECT_EQ(ink(s, 0, 0, 199, 4, 15), 0);       // nothing above it
  EXPECT_EQ(ink(s, 0, 21, 199, 39, 15), 0);     // nothing below its 16 rows
  EXPECT_GT(ink(s, 10, 5, 17, 20, 15), 0);      // 日 fills both its cells
  EXPECT_GT(ink(s, 18, 5, 25, 20, 15), 0);
  EXPECT_GT(ink(s, 26, 5, 33, 20, 15), 0);      // A
  EXPECT_GT(ink(s, 34, 5, 41, 20, 15), 0);      // ｱ
  EXPECT_EQ(ink(s, 42, 5, 49, 20, 15), 0);      // the blank
  EXPECT_GT(ink(s, 50, 5, 65, 20, 15), 0);      // 本 after it
  EXPECT_EQ(ink(s, 66, 0, 199, 39, 15), 0);
  // Only the ink changes: text has no background.
  EXPECT_EQ(ink(s, 0, 0, 199, 39, 0) + ink(s, 0, 0, 199, 39, 15), 200 * 40);
}

// Text cut by the surface's edges or the clip inks what the whole text inks there and nothing
// else, and the dirty rectangle is the box of the pixels it inked.
TEST(SurfaceText, TextCutByEdgesAndClipInksItsOwnPixelsThere) {
  const std::string text = from_utf8("日Aｱ 本W");
  constexpr int PAD = 100;  // the whole text is drawn this far inside a larger surface
  struct Case {
    const char* what;
    int x, y;
    std::optional<Rect> clip;
  };
  const Case cases[] = {
      {"left and top edges", -13, -7, std::nullopt},
      {"right and bottom edges", 170, 30, std::nullopt},
      {"a clip across characters", 3, 2, Rect{15, 8, 40, 15}},
      {"a clip and an edge", -4, 30, Rect{0, 33, 30, 39}},
      {"a clip off the text", 0, 0, Rect{120, 0, 150, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface cut(200, 40), whole(400, 240);
    for (Surface* s : {&cut, &whole}) s->set_font(from_utf8("ＭＳ ゴシック"), 16);
    if (c.clip) cut.set_clip(*c.clip);
    whole.text(c.x + PAD, c.y + PAD, text, 15);
    cut.take_dirty();
    cut.text(c.x, c.y, text, 15);
    const Rect area = c.clip ? *c.clip : Rect{0, 0, 199, 39};
    Rect inked;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const bool in = x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2;
        const int want = in && whole.pixel(x + PAD, y + PAD) == 15 ? 15 : 0;
        ASSERT_EQ(cut.pixel(x, y), want) << x << "," << y;
        if (want == 0) continue;
        inked = inked.empty() ? Rect{x, y, x, y}
                              : Rect{std::min(inked.x1, x), std::min(inked.y1, y), std::max(inked.x2, x), std::max(inked.y2, y)};
      }
    const Rect d = cut.take_dirty();
    EXPECT_EQ(std::tie(d.x1, d.y1, d.x2, d.y2), std::tie(inked.x1, inked.y1, inked.x2, inked.y2));
  }
}

TEST(SurfaceText, ALoneLeadByteTakesTwoEmptyCells) {
  Surface a(100, 20), b(100, 20);
  a.set_font(from_utf8("ＭＳ ゴシック"), 16);
  b.set_font(from_utf8("ＭＳ ゴシック"), 16);
  a.text(0, 0, std::string("A\x93"), 4);
  b.text(0, 0, "A", 4);
  EXPECT_EQ(a.pixels(), b.pixels());
}

}  // namespace
}  // namespace plat
