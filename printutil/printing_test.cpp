#include <QPrinter>
#include <cstdlib>
#include <QProcess>
#include <QProcessEnvironment>

#include "printutil/preview.h"
#include "printutil/print_fixture.h"
#include "printutil/vmrpr.h"
#include "tests/testsupport.h"

namespace vmrpr::testing {
namespace {

class Printing : public VmrprTest {
 protected:
  void TearDown() override {
    set_printer_dialog({});
    VmrprTest::TearDown();
  }
  // Three pages that say which they are.
  void three_pages(int16_t port, int16_t paper = 2, int16_t type = 0) {
    write_doc("P3.QPR", [] {
      for (const char* text : {"PAGE-ONE", "PAGE-TWO", "PAGE-THREE"}) {
        QPRPAGESTART();
        QPRSETFONTSIZE(5);
        QPRLOCATE(5, 5);
        QPRPUTSTR(text);
        QPRPAGEEND();
      }
    }, port, paper, type);
    ASSERT_TRUE(load("P3.QPR"));
  }
  void print(int16_t mode = 0) {
    first = 0;
    last = state().LAST_PAGE;
    PRINTOUT(mode, first, last);
  }
  int16_t first = 0, last = 0;
};

// The print dialog answered with pages 2 to 3 and 2 copies: the program prints the copies
// itself, page by page, and the printer is asked for one copy only.
TEST_F(Printing, PrintDialogRangeAndCopiesPageByPage) {
  PdfOutput pdf("OUT.PDF");
  three_pages(99);
  set_printer_dialog([&](QPrinter& printer, bool setup_only, std::array<int16_t, 5>& pages) {
    EXPECT_FALSE(setup_only);
    EXPECT_EQ(pages, (std::array<int16_t, 5>{1, 3, 1, 3, 1}));
    pages[2] = 2;
    pages[3] = 3;
    pages[4] = 2;
    printer.setCopyCount(2);  // what the dialog leaves in the printer
    return true;
  });
  print();
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(state().LAST_PAGE, 2);
  ASSERT_EQ(pdf_pages("OUT.PDF"), 4);
  const char* expected[] = {"PAGE-TWO", "PAGE-TWO", "PAGE-THREE", "PAGE-THREE"};
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(pdf_page_text("OUT.PDF", i + 1).find(expected[i]), std::string::npos) << i;
}

TEST_F(Printing, CancelledDialogsPrintNothing) {
  PdfOutput pdf("OUT.PDF");
  for (int16_t port : {98, 99}) {
    three_pages(port);
    set_printer_dialog([](QPrinter&, bool, std::array<int16_t, 5>&) { return false; });
    print();
    EXPECT_FALSE(plat::file_exists("OUT.PDF")) << port;
    EXPECT_TRUE(env.boxes.empty()) << port;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
  }
}

TEST_F(Printing, RefusedPortsAndPaperTypes) {
  struct Case {
    int16_t port, type;
  };
  for (Case c : {Case{10, 0}, Case{97, 0}, Case{0, 2}}) {
    PdfOutput pdf("OUT.PDF");
    env.boxes.clear();
    three_pages(c.port, 2, c.type);
    print();
    ASSERT_EQ(env.boxes.size(), 1u) << c.port << " " << c.type;
    EXPECT_EQ(env.boxes[0].caption, u8("ドキュメント印刷"));
    EXPECT_FALSE(plat::file_exists("OUT.PDF"));
  }
}

// A printer port 1 to 9 names its printer in VMRGUI.INI (key LPTn); without that key, or with
// a printer the system does not know, the output fails with its box.
TEST_F(Printing, ParallelPortsNeedTheirPrinterInTheSettings) {
  ASSERT_EQ(plat::write_whole_file("VMRGUI.INI", "[VMRPR]\r\nLPT2 = no-such-printer\r\n"), 0);
  EXPECT_EQ(VMRGUI_INI_VALUE("VMRPR", "lpt2"), "no-such-printer");
  EXPECT_EQ(VMRGUI_INI_VALUE("VMRPR", "LPT3"), "");
  for (int16_t port : {2, 3}) {
    env.boxes.clear();
    three_pages(port);
    print();
    ASSERT_EQ(env.boxes.size(), 1u) << port;
    EXPECT_EQ(env.boxes[0].caption, u8("ドキュメント印刷"));
  }
}

// A failure on the second page ends the job: the first page is in a complete PDF file.
TEST_F(Printing, FailureEndsTheJob) {
  PdfOutput pdf("OUT.PDF");
  write_doc("F.QPR", [] {
    QPRPAGESTART();
    QPRSETFONTSIZE(5);
    QPRPUTSTR("FIRST");
    QPRPAGEEND();
    QPRPAGESTART();
    QPRSETFONTSIZE(18);
    QPRPUTSTR("SECOND");
    QPRPAGEEND();
  });
  ASSERT_TRUE(load("F.QPR"));
  print();
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(pdf_pages("OUT.PDF"), 2);
  EXPECT_NE(pdf_page_text("OUT.PDF", 1).find("FIRST"), std::string::npos);
}

TEST_F(Printing, VirtualResolutionPrintsTheCanvasOnEachPage) {
  PdfOutput pdf("OUT.PDF");
  three_pages(0, 2, 1);
  print(2);
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(pdf_pages("OUT.PDF"), 3);
  const QSizeF size = pdf_page_size("OUT.PDF");
  EXPECT_GT(size.width(), size.height());
}

// A page printed at the virtual resolution goes into the PDF file as a picture without lossy
// compression: the picture read back from the file is the page bitmap, pixel for pixel.
TEST_F(Printing, VirtualResolutionPagesGoIntoThePdfLossless) {
  PdfOutput pdf("OUT.PDF");
  write_doc("V.QPR", [] {
    for (uint8_t red : {200, 60}) {
      QPRPAGESTART();
      QPRSETLINESTYLE(2);
      QPRSETRGBCOLOR(red, 30, 60);
      QPRLINE(100, 100, 500, 300);
      QPRSETRGBCOLOR(20, 120, 220);
      QPRLINE(300, 200, 900, 700);
      QPRSETRGBCOLOR(0, 0, 0);
      QPRSETFONTSIZE(9);
      QPRLOCATE(10, 60);
      QPRPUTSTR(u8("精算書 1,234円"));
      QPRPAGEEND();
    }
  });
  ASSERT_TRUE(load("V.QPR"));
  print(2);
  EXPECT_TRUE(env.boxes.empty());
  const std::string list = run_capture("pdfimages -list OUT.PDF 2>/dev/null");
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
  ASSERT_EQ(std::system("pdfimages -png OUT.PDF PAGE >/dev/null 2>&1"), 0);
  for (int16_t n : {0, 1}) {
    const QImage in_pdf =
        QImage(QString::fromStdString("PAGE-00" + std::to_string(n) + ".png"))
            .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = render(n);
    ASSERT_EQ(in_pdf.size(), drawn.size()) << n;
    EXPECT_TRUE(in_pdf == drawn) << n;
  }
}

// A face name that says Mincho or Gothic prints in that face, proportional or not as the name
// says; only a name that says neither falls to the Gothic face.
TEST_F(Printing, FaceNamesPrintInTheirFaces) {
  struct Case {
    const char* name;
    const char* face;  // as the PDF file names its font
  };
  const Case cases[] = {
      {"ＭＳ Ｐ明朝", "IPAPMincho"}, {"ＭＳ 明朝", "IPAMincho"},
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"Nonesuch", "IPAGothic"},
  };
  for (const Case& c : cases) {
    PdfOutput pdf("FACE.PDF");
    write_doc("FACE.QPR", page([&c] {
                QPRSETFONTNAME(u8(c.name));
                QPRSETFONTSIZE(7);
                QPRLOCATE(10, 10);
                QPRPUTSTR(u8("精算書"));
              }));
    ASSERT_TRUE(load("FACE.QPR"));
    print();
    const std::string fonts = run_capture("pdffonts FACE.PDF 2>/dev/null");
    EXPECT_NE(fonts.find(std::string("\n") + c.face + " "), std::string::npos)
        << c.name << "\n" << fonts;
  }
  EXPECT_TRUE(env.boxes.empty());
}

// The program's PRINT ends with 0 after a failed print too.
TEST_F(Printing, PrintCommandEndsWithZeroAfterAFailure) {
  PdfOutput pdf("OUT.PDF");
  write_doc("F.QPR", page([] {
              QPRSETFONTSIZE(18);
              QPRPUTSTR("x");
            }));
  EXPECT_EQ(VMRPR_START("PRINT F.QPR"), 0);
  MAINFORM_CLOSE();
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].caption, u8("ドキュメント印刷"));
  EXPECT_EQ(pdf_pages("OUT.PDF"), 1);
}

// A later load that fails, or closes fewer pages, and another copy of the program rewriting
// the page record file: none of them mixes records into what is shown or printed.
TEST_F(Printing, OutputReadsOnlyTheLastDocumentRead) {
  write_doc("A.QPR", [] {
    for (int16_t y : {100, 200}) {
      QPRPAGESTART();
      QPRSETRGBCOLOR(0, 0, 0);
      QPRLINE(100, y, 900, y);
      QPRLINE(100, y + 10, 900, y + 10);
      QPRPAGEEND();
    }
  });
  ASSERT_TRUE(load("A.QPR"));
  const QImage a0 = render(0), a1 = render(1);
  ASSERT_EQ(ink(a0, a0.rect()), QRect(100, 100, 801, 11));

  ASSERT_EQ(plat::write_whole_file(temp(PAGE_RECORD_FILE), std::string(354 * 8, '\x31')), 0);
  EXPECT_EQ(render(0), a0);

  // One whole record, then the file ends inside the next command: the load fails.
  write_doc("B.QPR", page([] { QPRLINE(500, 500, 600, 600); QPRLINE(1, 2, 3, 4); }));
  std::string b = read("B.QPR");
  ASSERT_EQ(plat::write_whole_file("B.QPR", b.substr(0, b.size() - 7)), 0);
  env.boxes.clear();
  EXPECT_FALSE(load("B.QPR"));
  EXPECT_EQ(render(0), a0);
  EXPECT_EQ(render(1), a1);

  // One page after two: the second page is gone, not taken from the first document.
  write_doc("C.QPR", page([] { QPRLINE(100, 700, 900, 700); }));
  ASSERT_TRUE(load("C.QPR"));
  EXPECT_EQ(ink(render(0), QRect(0, 0, 1000, 1400)), QRect(100, 700, 801, 1));
  EXPECT_TRUE(ink(render(1), QRect(0, 0, 1000, 1400)).isEmpty());

  // No page at all: an empty page.
  write_doc("D.QPR", [] {});
  ASSERT_TRUE(load("D.QPR"));
  EXPECT_TRUE(ink(render(0), QRect(0, 0, 1000, 1400)).isEmpty());
}

// The program itself, as the main application starts it: VMRPR PRINT file, with every print
// going to the PDF file named by VMRPR_PDF.
TEST_F(Printing, ProgramPrintsToThePdfFileOnThePaperOfTheDocument) {
  struct Case {
    const char* file;
    int16_t paper, type;
    double w_pt, h_pt;  // the sheet as the PDF gives it
  };
  const Case cases[] = {
      {"A4L.QPR", 2, 1, 841.89, 595.28},  // A4 landscape
      {"B5P.QPR", 7, 0, 515.91, 728.50},  // JIS B5 portrait
  };
  for (const Case& c : cases) {
    write_doc(c.file, [] {
      QPRPAGESTART();
      QPRSETFONTNAME(u8("ＭＳ 明朝"));
      QPRSETFONTSIZE(7);
      QPRLOCATE(10, 10);
      QPRPUTSTR(u8("精算書"));
      QPRPAGEEND();
      QPRPAGESTART();
      QPRSETFONTSIZE(5);
      QPRLOCATE(10, 20);
      QPRPUTSTR(u8("合計金額　１２，３４５円"));
      QPRLOCATE(10, 30);
      QPRPUTSTRMATRIX(u8("仮払金"));
      QPRPAGEEND();
    }, 0, c.paper, c.type);
    const std::string pdf = std::string(c.file) + ".pdf";
    if (plat::file_exists(pdf)) {
      ASSERT_EQ(plat::delete_file(pdf), 0);
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VMRPR_PDF", QString::fromStdString(pdf));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(VMRPR_PROGRAM, {"PRINT", c.file});
    ASSERT_TRUE(program.waitForFinished(60000)) << c.file;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_EQ(pdf_pages(pdf), 2) << c.file;
    const QSizeF size = pdf_page_size(pdf);
    EXPECT_NEAR(size.width(), c.w_pt, 1.0) << c.file;
    EXPECT_NEAR(size.height(), c.h_pt, 1.0) << c.file;
    EXPECT_NE(pdf_page_text(pdf, 1).find("精算書"), std::string::npos) << c.file;
    const std::string second = pdf_page_text(pdf, 2);
    EXPECT_NE(second.find("合計金額"), std::string::npos) << second;
    for (const char* ch : {"仮", "払", "金"})  // one cell each: the extractor may part them
      EXPECT_NE(second.find(ch), std::string::npos) << second;
  }
}

// The sample shipped in samples/, as the README prints it: one A4 landscape sheet with its
// heading, details and total.
TEST_F(Printing, ShippedSamplePrintsItsSheet) {
  const std::string sample = testsupport::source_dir() + "/samples/settlement.qpr";
  if (plat::file_exists("SAMPLE.PDF")) {
    ASSERT_EQ(plat::delete_file("SAMPLE.PDF"), 0);
  }
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VMRPR_PDF", "SAMPLE.PDF");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(VMRPR_PROGRAM, {"PRINT", QString::fromStdString(sample)});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 0);
  ASSERT_EQ(pdf_pages("SAMPLE.PDF"), 1);
  const QSizeF size = pdf_page_size("SAMPLE.PDF");
  EXPECT_NEAR(size.width(), 841.89, 1.0);
  EXPECT_NEAR(size.height(), 595.28, 1.0);
  const std::string text = pdf_page_text("SAMPLE.PDF", 1);
  for (const char* part : {"交通費精算書", "精算番号", "00012345", "4,850", "5,930"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

}  // namespace
}  // namespace vmrpr::testing
