#include <QPainter>
#include <filesystem>
#include <sys/stat.h>

#include "printutil/preview.h"
#include "printutil/print_fixture.h"
#include "printutil/texts.h"
#include "tests/testsupport.h"

namespace vmrpr::testing {
namespace {

class PageOutput : public VmrprTest {
 protected:
  // Exactly one failure box of the page output.
  void expect_failure_box(const std::string& what) {
    ASSERT_EQ(env.boxes.size(), 1u) << what;
    EXPECT_EQ(env.boxes[0].caption, u8("ドキュメント印刷")) << what;
    EXPECT_EQ(env.boxes[0].text.rfind(u8("ドキュメントの印刷に失敗しました。 "), 0), 0u)
        << what << ": " << plat::to_utf8(env.boxes[0].text);
    EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop);
  }
};

TEST_F(PageOutput, GeometryTable) {
  struct Case {
    int dev_w, dev_h;
    float mm_w, mm_h;
    int32_t left, right, top, bottom, columns, rows;
    int32_t printable_w, printable_h, offset_x, offset_y;
    double cell_x, cell_y, base;
  };
  const Case cases[] = {
      // 10 mm side margins on the fixed portrait canvas: kx = 1000 / 220.
      {1000, 1400, 220, 310, 10, 10, 0, 0, 100, 100, 909, 1400, 45, 0, 9.09, 14, 14},
      // Top and bottom margins: ky = 1400 / 310; 1264.516 rounds to 1265.
      {1000, 1400, 220, 310, 0, 0, 10, 20, 100, 100, 1000, 1265, 0, 45, 10, 12.65, 12.65},
      // 81 x 27 cells on 1296 x 918 pixels: rows tall, so the base is two columns.
      {1296, 918, 220, 154, 0, 0, 0, 0, 81, 27, 1296, 918, 0, 0, 16, 34, 32},
      // The same with 60 rows: the base is one row.
      {1296, 918, 220, 154, 0, 0, 0, 0, 81, 60, 1296, 918, 0, 0, 16, 15.3, 15.3},
      // No grid: the scales of the call before stay.
      {500, 700, 220, 310, 0, 0, 0, 0, 0, 0, 500, 700, 0, 0, 16, 15.3, 15.3},
  };
  for (const Case& c : cases) {
    VmrprState& st = state();
    st.MARGIN_LEFT = c.left;
    st.MARGIN_RIGHT = c.right;
    st.MARGIN_TOP = c.top;
    st.MARGIN_BOTTOM = c.bottom;
    st.GRID_COLUMNS = c.columns;
    st.GRID_ROWS = c.rows;
    QImage img(c.dev_w, c.dev_h, QImage::Format_RGB32);
    ASSERT_TRUE(DRAW_PAGE_BITMAP(img, c.mm_w, c.mm_h, 0));
    EXPECT_EQ(st.PRINTABLE_WIDTH, c.printable_w) << c.dev_w;
    EXPECT_EQ(st.PRINTABLE_HEIGHT, c.printable_h) << c.dev_w;
    EXPECT_EQ(st.MARGIN_OFFSET_X, c.offset_x) << c.dev_w;
    EXPECT_EQ(st.MARGIN_OFFSET_Y, c.offset_y) << c.dev_w;
    EXPECT_NEAR(st.CELL_SCALE_X, c.cell_x, 1e-9) << c.dev_w;
    EXPECT_NEAR(st.CELL_SCALE_Y, c.cell_y, 1e-9) << c.dev_w;
    EXPECT_NEAR(st.FONT_STEP_TABLE[5], c.base, 1e-9) << c.dev_w;
  }
  EXPECT_TRUE(env.boxes.empty());
}

TEST_F(PageOutput, FontHeightsOfTheSeventeenSteps) {
  state().GRID_COLUMNS = 81;
  state().GRID_ROWS = 27;
  QImage img(1296, 918, QImage::Format_RGB32);
  ASSERT_TRUE(DRAW_PAGE_BITMAP(img, 220, 154, 0));
  // Base 32; the fractions are single-precision constants, and step 16 is 6.6 times.
  const double expected[18] = {0,    32 * 0.3333333432674408, 32 * 0.4000000059604645, 16,
                               32 * 0.6666666865348816, 32, 48, 64, 80, 96, 112, 128, 144,
                               160, 176, 192, 32 * 6.599999904632568, 224};
  for (int s = 1; s <= 17; ++s) EXPECT_DOUBLE_EQ(state().FONT_STEP_TABLE[s], expected[s]) << s;
  EXPECT_EQ(static_cast<int>(state().FONT_STEP_TABLE[16]), 211);  // not 6.5 x 32 = 208
}

// Text in its three forms, 14 pixels to the row and 10 to the column (print_fixture.h).
TEST_F(PageOutput, TextInItsThreeForms) {
  write_doc("T.QPR", page([] {
              QPRSETFONTNAME(u8("ＭＳ ゴシック"));
              QPRSETFONTSIZE(9);  // 42 pixels
              QPRLOCATE(10, 10);  // (100, 140)
              QPRPUTSTR(u8("漢字"));
              QPRSETFONTSIZE(5);  // 14 pixels, one column per byte
              QPRLOCATE(0, 30);   // y 420
              QPRPUTSTRMATRIX(u8("Ａb1"));
              QPRSETFONTSIZE(7);  // 28 pixels, two columns per byte
              QPRLOCATE(0, 40);   // y 560
              QPRPUTSTRMATRIX(u8("Ａb1"));
              QPRLOCATE(50, 10);  // (500, 140); rows 28 pixels apart at step 7
              QPRPUTSTRRATE(u8("「本」。"));
            }));
  ASSERT_TRUE(load("T.QPR"));
  bool ok = false;
  QImage img = render(0, &ok);
  ASSERT_TRUE(ok);
  img.save(QString::fromStdString(testsupport::screenshot_dir() + "/vmrpr_text_forms.png"));

  // Horizontal text: its cells start at the top-left corner (100, 140), 42 pixels high.
  QRect h = ink(img, {0, 100, 400, 120});
  ASSERT_FALSE(h.isEmpty());
  EXPECT_GE(h.left(), 100);
  EXPECT_LE(h.left(), 108);
  EXPECT_GE(h.top(), 140);
  EXPECT_LE(h.top(), 148);
  EXPECT_LE(h.bottom(), 140 + 42);
  EXPECT_LE(h.right(), 100 + 2 * 42);

  // Matrix text: Ａ at column 0, b at column 2, 1 at column 3; at step 7 columns 0, 4, 6.
  struct Slot {
    int y, from, to;
  };
  for (Slot s : {Slot{420, 0, 20}, Slot{420, 20, 30}, Slot{420, 30, 40}, Slot{560, 0, 40},
                 Slot{560, 40, 60}, Slot{560, 60, 80}}) {
    QRect cell = ink(img, {s.from, s.y, s.to - s.from, 30});
    EXPECT_FALSE(cell.isEmpty()) << s.y << " " << s.from;
  }
  EXPECT_TRUE(ink(img, {41, 415, 200, 20}).isEmpty());
  EXPECT_TRUE(ink(img, {81, 555, 200, 40}).isEmpty());

  // Vertical text, h = 28: 「 turned into its cell (500..528, 140..168), 本 upright one
  // row down, 」 turned two rows down, 。 half a character right of and above its cell.
  EXPECT_TRUE(ink(img, {470, 100, 29, 160}).isEmpty());
  const QRect first = ink(img, {499, 136, 40, 32});
  const QRect hon = ink(img, {499, 168, 40, 28});
  const QRect close = ink(img, {499, 196, 40, 14});
  const QRect maru = ink(img, {499, 210, 60, 30});
  for (const QRect& r : {first, hon, close, maru}) EXPECT_FALSE(r.isEmpty());
  EXPECT_LE(first.right(), 528);
  // An opening bracket stands in the right half of its cell: turned, it lies in the lower
  // half; upright it would reach the top.
  EXPECT_GE(first.top(), 140 + 10);
  EXPECT_GE(maru.left(), 514);
  EXPECT_GE(maru.top(), 210);
  EXPECT_TRUE(env.boxes.empty());
}

TEST_F(PageOutput, LinesBoxesCirclesAndBitmaps) {
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save("RED.BMP", "BMP"));
  // A name in CP932 reaches the file system as UTF-8.
  ASSERT_TRUE(red.save(QString::fromUtf8("赤.bmp"), "BMP"));
  write_doc("G.QPR", page([] {
              QPRSETRGBCOLOR(0, 0, 0);
              QPRSETLINESTYLE(0);
              QPRLINE(100, 100, 300, 100);
              QPRSETLINESTYLE(1);
              QPRSETRGBCOLOR(0, 0, 255);
              QPRLINE(500, 200, 400, 100);  // corners in either order
              QPRSETLINESTYLE(2);
              QPRSETFILLSTYLE(0);
              QPRSETRGBCOLOR(255, 0, 0);
              QPRLINE(600, 100, 700, 200);
              QPRSETLINESTYLE(1);
              QPRSETRGBCOLOR(0, 128, 0);
              QPRCIRCLE(300, 600, 100, 100, 0, 0);  // a whole circle
              QPRSETRGBCOLOR(0, 0, 0);
              QPRCIRCLE(700, 600, 100, 100, 90, 180);  // the upper left quarter
              QPRSETLINESTYLE(2);
              QPRSETRGBCOLOR(0, 0, 255);
              QPRCIRCLE(300, 900, 50, 200, 0, 360);  // filled, twice as high as wide
              QPRSETLINESTYLE(3);
              QPRLINE(0, 1300, 999, 1300);  // nothing
              QPRDRAWBITMAP(600, 1000, 50, "RED.BMP");
              QPRSTRETCHBITMAP(700, 1000, 740, 1020, u8("赤.bmp"));
            }));
  ASSERT_TRUE(load("G.QPR"));
  bool ok = false;
  QImage img = render(0, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(env.boxes.empty());
  img.save(QString::fromStdString(testsupport::screenshot_dir() + "/vmrpr_graphics.png"));
  auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
  const QColor white(255, 255, 255), black(0, 0, 0), blue(0, 0, 255), redc(255, 0, 0);

  // The line with both end points.
  EXPECT_EQ(at(100, 100), black);
  EXPECT_EQ(at(300, 100), black);
  EXPECT_EQ(at(99, 100), white);
  EXPECT_EQ(at(301, 100), white);
  // The box outline holds both corner pixels and leaves its inside white.
  EXPECT_EQ(at(400, 100), blue);
  EXPECT_EQ(at(500, 200), blue);
  EXPECT_EQ(at(501, 200), white);
  EXPECT_EQ(at(450, 150), white);
  // The filled box.
  EXPECT_EQ(at(650, 150), redc);
  EXPECT_EQ(at(700, 200), redc);
  EXPECT_EQ(at(701, 201), white);
  // The circle of radius 100 round (300, 600), its centre untouched.
  for (QPoint p : {QPoint(400, 600), QPoint(200, 600), QPoint(300, 500), QPoint(300, 700)})
    EXPECT_FALSE(ink(img, QRect(p - QPoint(1, 1), QSize(3, 3))).isEmpty()) << p.x() << "," << p.y();
  EXPECT_EQ(at(300, 600), white);
  // The arc from 90 to 180 degrees: through 135, not through 45 or 270.
  EXPECT_FALSE(ink(img, {700 - 72, 600 - 72, 4, 4}).isEmpty());
  EXPECT_TRUE(ink(img, {700 + 68, 600 - 72, 5, 5}).isEmpty());
  EXPECT_TRUE(ink(img, {698, 697, 5, 5}).isEmpty());
  // The filled ellipse: 50 wide each side, 100 high each side.
  EXPECT_EQ(at(300, 900), blue);
  EXPECT_EQ(at(300, 990), blue);
  EXPECT_EQ(at(345, 900), blue);
  EXPECT_EQ(at(360, 900), white);
  EXPECT_EQ(at(300, 1010), white);
  // Line style 3 draws nothing.
  EXPECT_TRUE(ink(img, {0, 1295, 1000, 10}).isEmpty());
  // 50 percent of 20 x 10 bitmap pixels at one device pixel each; the stretched one 40 x 20.
  EXPECT_EQ(ink(img, {590, 990, 80, 40}), QRect(600, 1000, 10, 5));
  EXPECT_EQ(ink(img, {690, 990, 80, 40}), QRect(700, 1000, 40, 20));
}

TEST_F(PageOutput, ZeroVirtualSizeCollapsesGraphicsToTheOrigin) {
  write_doc("Z.QPR", [] {
    QPRSETVIRTIALPIXELS(0, 0);
    QPRSETMERGINE(10, 0, 10, 0);
    QPRPAGESTART();
    QPRLINE(100, 100, 900, 900);
    QPRPAGEEND();
  });
  ASSERT_TRUE(load("Z.QPR"));
  QImage img = render();
  EXPECT_EQ(ink(img, img.rect()), QRect(45, 45, 1, 1));
}

TEST_F(PageOutput, RefusedValuesFailTheOutputWithTheBox) {
  struct Case {
    const char* what;
    std::function<void()> body;
  };
  const std::vector<Case> cases = {
      {"size step 18", [] { QPRSETFONTSIZE(18); QPRPUTSTR("x"); }},
      {"matrix text before any size step", [] { QPRPUTSTRMATRIX("ab"); }},
      {"vertical text before any size step", [] { QPRPUTSTRRATE("ab"); }},
      {"draw style 7", [] { QPRSETDRAWSTYLE(7); QPRLINE(0, 0, 1, 1); }},
      {"fill style 8", [] { QPRSETLINESTYLE(2); QPRSETFILLSTYLE(8); QPRLINE(0, 0, 1, 1); }},
      {"arc to 400 degrees", [] { QPRCIRCLE(100, 100, 10, 100, 0, 400); }},
      {"a face name of 32 bytes",
       [] { QPRSETFONTNAME(std::string(32, 'F')); QPRSETFONTSIZE(5); QPRPUTSTR("x"); }},
      {"a bitmap that is no BMP", [] { QPRDRAWBITMAP(0, 0, 100, "T.QPR"); }},
  };
  for (const Case& c : cases) {
    env.boxes.clear();
    write_doc("T.QPR", page(c.body));
    ASSERT_TRUE(load("T.QPR")) << c.what;
    bool ok = true;
    render(0, &ok);
    EXPECT_FALSE(ok) << c.what;
    expect_failure_box(c.what);
  }
}

// Negative margins of a hostile document make a virtual pixel some 60,000 device pixels wide,
// so corners lie near both ends of the 32-bit range. A box or bitmap reaching past it fails the
// output with the overflow box; a circle's frame is computed wide and drawn. Nothing overflows.
TEST_F(PageOutput, ShapesAcrossTheWholeDeviceRange) {
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save("RED.BMP", "BMP"));
  auto word = [](int v) { return B({(v >> 8) & 0xFF, v & 0xFF}); };
  const std::string low = word(-32767), high = word(32767);
  struct Case {
    const char* what;
    std::string shape;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"box outline", B({0, 0x38, 1, 0, 0x31}) + low + low + high + high, true},
      {"filled box", B({0, 0x38, 2, 0, 0x31}) + high + high + low + low, true},
      {"circle", B({0, 0x38, 1, 0, 0x32}) + low + low + high + word(100) + word(0) + word(0),
       false},
      {"filled circle",
       B({0, 0x38, 2, 0, 0x32}) + high + high + high + word(100) + word(0) + word(360), false},
      {"bitmap", B({0, 0x34}) + high + high + high + B({0, 7}) + "RED.BMP", true},
  };
  const std::string setup = B({0, 0x15, 0, 100, 0, 100, 0, 0x16, 0, 1, 0, 1, 0, 0x17}) +
                            word(-6500) + word(-6500) + word(-6400) + word(-6400) +
                            B({0, 0x28, 0, 0, 0});
  for (const Case& c : cases) {
    std::string path = file("W.QPR", seq(setup + B({0, 0x21}) + c.shape + B({0, 0x2E})));
    ASSERT_EQ(QPRGETOPENPRINTER(path), -1) << c.what;
    env.boxes.clear();
    bool ok = false;
    render(0, &ok);
    EXPECT_EQ(ok, !c.fails) << c.what;
    if (!c.fails) {
      EXPECT_TRUE(env.boxes.empty()) << c.what;
      continue;
    }
    expect_failure_box(c.what);
    EXPECT_EQ(env.boxes[0].text.rfind(u8("ドキュメントの印刷に失敗しました。 6 "), 0), 0u) << c.what;
  }
}

// The two divisions of the output: both end it with the box, neither crashes.
TEST_F(PageOutput, DivisionsByZeroFailTheOutput) {
  // No text grid at all: the cell scales are 0, so is the base height; step 5 is applied
  // but a character advance cannot be computed.
  write_doc("D.QPR", page([] {
              QPRSETFONTSIZE(5);
              QPRPUTSTRMATRIX("ab");
            }));
  ASSERT_TRUE(load("D.QPR"));
  state().GRID_COLUMNS = state().GRID_ROWS = 0;
  state().CELL_SCALE_X = state().CELL_SCALE_Y = 0;
  bool ok = true;
  render(0, &ok);
  EXPECT_FALSE(ok);
  expect_failure_box("base height 0");

  env.boxes.clear();
  QImage img(100, 100, QImage::Format_RGB32);
  EXPECT_FALSE(DRAW_PAGE_BITMAP(img, 0, 310, 0));
  expect_failure_box("page of 0 mm");
}

// A bitmap is read only from a regular file of a sane size: a pipe counts as missing (it would
// stall the output), a huge file fails the output instead of being read.
TEST_F(PageOutput, BitmapsOnlyFromRegularFilesOfASaneSize) {
  ASSERT_EQ(mkfifo("PIPE.BMP", 0600), 0);
  ASSERT_EQ(plat::write_whole_file("BIG.BMP", "BM"), 0);
  std::filesystem::resize_file("BIG.BMP", INT64_C(65) << 20);  // sparse: nothing is written
  struct Case {
    const char* file;
    bool stretch;
    const char* caption;  // of the missing-file box; empty: the failure box
  };
  const Case cases[] = {
      {"NONE.BMP", false, "SH=34h"},
      {"NONE.BMP", true, "SH=35h"},
      {"PIPE.BMP", false, "SH=34h"},
      {"BIG.BMP", false, ""},
  };
  for (const Case& c : cases) {
    env.boxes.clear();
    write_doc("B.QPR", page([&] {
                QPRSETRGBCOLOR(0, 0, 0);
                QPRLINE(10, 10, 20, 10);
                if (c.stretch)
                  QPRSTRETCHBITMAP(100, 100, 200, 200, c.file);
                else
                  QPRDRAWBITMAP(100, 100, 100, c.file);
                QPRLINE(500, 500, 600, 500);  // never reached
              }));
    ASSERT_TRUE(load("B.QPR"));
    bool ok = true;
    QImage img = render(0, &ok);
    EXPECT_FALSE(ok) << c.file;
    if (*c.caption != 0) {
      ASSERT_EQ(env.boxes.size(), 1u) << c.file;
      EXPECT_EQ(env.boxes[0].caption, c.caption);
      EXPECT_EQ(env.boxes[0].text, u8("ビットマップファイル描画に対するファイルが見つかりません"));
    } else {
      expect_failure_box(c.file);
    }
    // What was drawn before stays; nothing after the bitmap is drawn.
    EXPECT_FALSE(ink(img, {10, 10, 11, 1}).isEmpty()) << c.file;
    EXPECT_TRUE(ink(img, {500, 500, 101, 1}).isEmpty()) << c.file;
  }
}

}  // namespace
}  // namespace vmrpr::testing
