#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "printutil/about.h"
#include "printutil/print_fixture.h"
#include "printutil/vmrpr.h"
#include "tests/testsupport.h"

namespace vmrpr::testing {
namespace {

class Preview : public VmrprTest {
 protected:
  void TearDown() override {
    MAINFORM_CLOSE();
    VmrprTest::TearDown();
  }
  template <typename T>
  static T* control(const char* name) {
    return state().FORM2->findChild<T*>(name);
  }
  static QPushButton* button(const char* name) { return control<QPushButton>(name); }
  static QWidget* picture() { return control<QWidget>("PICTURE1"); }
  static QScrollBar* bar() { return control<QScrollBar>("VSCROLL1"); }
  static QAction* item(const char* name) { return control<QAction>(name); }
  // The buttons previous, next and print: enabled or not.
  static std::array<bool, 3> buttons() {
    return {button("BUTTON1")->isEnabled(), button("BUTTON2")->isEnabled(),
            button("BUTTON3")->isEnabled()};
  }
  static void wheel(QWidget* target, int delta) {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
  }
  // Sizes the window; gives the picture height of the layout (outer height - 152).
  static int window_size(int w, int h) {
    state().FORM2->showNormal();
    state().FORM2->resize(w, h);
    QCoreApplication::processEvents();
    return state().FORM2->frameGeometry().height() - 152;
  }
  static QSize view(int h, double ratio) { return QSize(static_cast<int>(std::round(h * ratio)), h); }
  // Three portrait pages with a mark each at a different height.
  void three_pages() {
    write_doc("P3.QPR", [] {
      for (int16_t row : {5, 40, 80}) {
        QPRPAGESTART();
        QPRSETFONTNAME(u8("ＭＳ 明朝"));
        QPRSETFONTSIZE(9);
        QPRLOCATE(10, row);
        QPRPUTSTR(u8("精算書"));
        QPRSETLINESTYLE(1);
        QPRLINE(50, 50, 950, 1350);
        QPRPAGEEND();
      }
    });
  }
};

TEST_F(Preview, EmptyWindowWithoutADocument) {
  env.at(1, [] {
    EXPECT_EQ(state().FORM2->windowTitle(),
              QString::fromUtf8("ＶＭＲＰＲ：プリントユーティリティ（フリーソフト）"));
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(bar()->isEnabled());
    for (const char* name : {"RenameSave", "SaveBMPFile", "PrintDocMenu"})
      EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char* name : {"V600dpi", "PrevHighWrite", "TraceSeq"})
      EXPECT_FALSE(item(name)->isChecked()) << name;
    // The landscape view, and a click on the picture does nothing without a document.
    const int h = window_size(1000, 760);
    EXPECT_EQ(picture()->size(), view(h, 1.4));
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_EQ(picture()->size(), view(h, 1.4));
    // The page bitmap is large enough for the zoomed view of any screen.
    EXPECT_GE(state().PREVIEW_BITMAP.height(), std::round(1.96 * h));
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START(""), 0);
  EXPECT_EQ(state().FORM2, nullptr);
}

TEST_F(Preview, PagingZoomWheelAndSaving) {
  three_pages();
  const std::string document = read("P3.QPR");
  env.at(1, [&] {
    const int h = window_size(1000, 760);
    const QSize fit = view(h, 0.71), zoom = view(h, 1.4);
    // The fit view of a portrait page.
    EXPECT_EQ(picture()->size(), fit);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
    EXPECT_FALSE(bar()->isEnabled());
    for (const char* name : {"RenameSave", "SaveBMPFile", "PrintDocMenu"})
      EXPECT_TRUE(item(name)->isEnabled()) << name;

    button("BUTTON2")->click();
    EXPECT_EQ(state().CURRENT_PAGE, 1);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, true, true}));
    button("BUTTON2")->click();
    EXPECT_EQ(state().CURRENT_PAGE, 2);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, true}));
    const QImage last = state().PREVIEW_BITMAP.copy(QRect(QPoint(0, 0), fit));
    button("BUTTON1")->click();
    button("BUTTON1")->click();
    EXPECT_EQ(state().CURRENT_PAGE, 0);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
    EXPECT_NE(state().PREVIEW_BITMAP.copy(QRect(QPoint(0, 0), fit)), last);

    // The wheel does nothing in the fit view.
    wheel(picture(), -120);
    EXPECT_EQ(bar()->value(), 0);
    // Zoomed view: 1.4 x 608 wide, the page 1.4 times as high, scrolled by the bar.
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_EQ(picture()->size(), zoom);
    EXPECT_TRUE(bar()->isEnabled());
    EXPECT_EQ(bar()->maximum(),
              static_cast<int>(std::round((std::round(1.4 * zoom.width()) - h) / 8)));
    wheel(picture(), -120);
    EXPECT_EQ(bar()->value(), 6);
    wheel(state().FORM2, 65536 - 120);
    EXPECT_EQ(bar()->value(), 12);
    wheel(picture(), 120 * 10);
    EXPECT_EQ(bar()->value(), 0);
    QDir().mkpath(QString::fromStdString(testsupport::screenshot_dir()));
    state().FORM2->grab().save(
        QString::fromStdString(testsupport::screenshot_dir() + "/vmrpr_preview_zoomed.png"));
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_EQ(picture()->size(), fit);
    EXPECT_FALSE(bar()->isEnabled());
    state().FORM2->grab().save(
        QString::fromStdString(testsupport::screenshot_dir() + "/vmrpr_preview.png"));

    // Save as BMP: ".bmp" is added; on an existing file No asks again, Yes replaces it.
    env.answer_file_dialogs({"PAGE", "PAGE", "PAGE.bmp", "PAGE.bmp", "X.Bmp"});
    env.answer_boxes({plat::ANSWER_NO, plat::ANSWER_YES, plat::ANSWER_CANCEL});
    item("SaveBMPFile")->trigger();
    QImage saved("PAGE.bmp");
    EXPECT_EQ(saved.size(), fit);
    EXPECT_EQ(saved.pixelColor(fit.width() / 2, fit.height() / 2),
              state().PREVIEW_BITMAP.pixelColor(fit.width() / 2, fit.height() / 2));
    EXPECT_TRUE(env.boxes.empty());
    ASSERT_EQ(plat::write_whole_file("PAGE.bmp", "old"), 0);
    item("SaveBMPFile")->trigger();
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(env.boxes[0].caption, u8("ビットマップファイル保存"));
    EXPECT_EQ(env.boxes[0].text, u8("指定のファイルは既に存在しています。上書き保存しますか"));
    EXPECT_EQ(env.boxes[0].buttons, plat::Buttons::YesNoCancel);
    EXPECT_EQ(env.file_dialogs.size(), 3u);
    EXPECT_FALSE(env.file_dialogs[1].overwrite_prompt);
    EXPECT_EQ(QImage("PAGE.bmp").size(), fit);
    // Cancel leaves the file as it is.
    ASSERT_EQ(plat::write_whole_file("PAGE.bmp", "old"), 0);
    item("SaveBMPFile")->trigger();
    EXPECT_EQ(read("PAGE.bmp"), "old");
    item("SaveBMPFile")->trigger();  // an extension in any case is kept
    EXPECT_TRUE(plat::file_exists("X.Bmp"));

    // Save under another name; onto the open document itself it stays intact.
    env.answer_file_dialogs({"COPY.QPR", "./P3.QPR"});
    item("RenameSave")->trigger();
    EXPECT_EQ(read("COPY.QPR"), document);
    item("RenameSave")->trigger();
    EXPECT_EQ(read("P3.QPR"), document);
    EXPECT_TRUE(env.file_dialogs.back().overwrite_prompt);

    // A resize in the zoomed view returns to the fit view.
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_EQ(picture()->size(), zoom);
    const int h2 = window_size(900, 700);
    EXPECT_EQ(picture()->size(), view(h2, 0.71));
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW P3.QPR"), 0);
}

TEST_F(Preview, FailedOpenKeepsThePageAndPrintingFromTheWindow) {
  three_pages();
  file("BAD.QPR", "not a sequence");
  env.at(1, [&] {
    EXPECT_FALSE(state().NOTICE_WINDOW->isVisible());  // nothing prints yet
    window_size(1000, 760);
    button("BUTTON2")->click();
    env.answer_file_dialogs({"BAD.QPR"});
    item("OpenFile")->trigger();
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(env.boxes[1].text, u8("ファイルの読込に失敗しました"));
    EXPECT_EQ(env.boxes[1].caption, u8("ファイルを開く"));
    EXPECT_EQ(state().CURRENT_PAGE, 1);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(env.file_dialogs[0].title, u8("ファイルを開く"));

    PdfOutput pdf("WINDOW.PDF");
    env.boxes.clear();
    button("BUTTON3")->click();
    EXPECT_TRUE(env.boxes.empty());
    EXPECT_EQ(pdf_pages("WINDOW.PDF"), 3);
    EXPECT_FALSE(state().NOTICE_WINDOW->isVisible());
    EXPECT_EQ(state().CURRENT_PAGE, 1);

    // Virtual-resolution printing is the check of V600dpi.
    item("V600dpi")->trigger();
    EXPECT_TRUE(item("V600dpi")->isChecked());
    EXPECT_EQ(state().VIRTUAL_DPI_PRINT, -1);
    item("V600dpi")->trigger();
    EXPECT_EQ(state().VIRTUAL_DPI_PRINT, 0);
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW P3.QPR"), 0);
}

// A later open that fails after closing one page leaves the three-page document on show:
// paging and printing still reach all of its pages.
TEST_F(Preview, FailedOpenAfterClosedPagesKeepsPagingAndPrintingTheShownDocument) {
  three_pages();
  write_doc("ONE.QPR", page([] { QPRLINE(1, 2, 3, 4); }));
  const std::string one = read("ONE.QPR");
  file("CUT.QPR", one.substr(0, one.size() - 2) + B({0, 0x22, 0}));  // cut inside a command
  env.at(1, [&] {
    window_size(1000, 760);
    env.answer_file_dialogs({"CUT.QPR"});
    item("OpenFile")->trigger();
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(env.boxes[1].text, u8("ファイルの読込に失敗しました"));
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
    button("BUTTON2")->click();
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, true, true}));
    button("BUTTON2")->click();
    EXPECT_EQ(state().CURRENT_PAGE, 2);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, true}));

    PdfOutput pdf("SHOWN.PDF");
    env.boxes.clear();
    button("BUTTON3")->click();
    EXPECT_TRUE(env.boxes.empty());
    EXPECT_EQ(pdf_pages("SHOWN.PDF"), 3);
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW P3.QPR"), 0);
}

// A document whose page cannot be drawn (a size step beyond 17): the failure box once for the
// document read, and a white page instead of the page shown before, whatever draws it again.
TEST_F(Preview, PageThatCannotBeDrawnIsToldOnceAndShownWhite) {
  three_pages();
  write_doc("BAD.QPR", [] {
    for (int i = 0; i < 2; ++i) {
      QPRPAGESTART();
      QPRSETFONTSIZE(18);
      QPRLOCATE(10, 10);
      QPRPUTSTR("x");
      QPRPAGEEND();
    }
  });
  // What the picture shows inside its border.
  auto picture_ink = [] {
    const QImage shown = picture()->grab().toImage();
    return ink(shown, shown.rect().adjusted(2, 2, -2, -2));
  };
  env.at(1, [&] {
    window_size(1000, 760);
    ASSERT_FALSE(picture_ink().isEmpty());
    env.answer_file_dialogs({"BAD.QPR", "BAD.QPR"});
    item("OpenFile")->trigger();
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].caption, u8("ドキュメント印刷"));
    EXPECT_TRUE(picture_ink().isEmpty());
    // A resize, the zoomed view and the next page draw again, silently.
    window_size(900, 700);
    QTest::mouseClick(picture(), Qt::LeftButton);
    button("BUTTON2")->click();
    EXPECT_EQ(state().CURRENT_PAGE, 1);
    EXPECT_EQ(env.boxes.size(), 1u);
    EXPECT_TRUE(picture_ink().isEmpty());
    // Reading the document again tells it again.
    item("OpenFile")->trigger();
    EXPECT_EQ(env.boxes.size(), 2u);
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW P3.QPR"), 0);
}

// A landscape page is saved as wide as the page image and 0.71 times as high, a half rounded
// away from zero like every size of the preview (0.71 x 150 = 106.5 gives 107).
TEST_F(Preview, LandscapePageSavedAsBitmap) {
  write_doc("L.QPR", page([] {
              QPRSETRGBCOLOR(0, 0, 0);
              QPRLINE(0, 0, 999, 0);
            }),
            0, 2, 1);
  env.at(1, [&] {
    window_size(1000, 760);
    for (int width : {150, 350, 400}) {
      state().PREVIEW_BITMAP = QImage(width, width * 3 / 2, QImage::Format_RGB32);
      state().PREVIEW_BITMAP.fill(Qt::white);
      env.answer_file_dialogs({"L" + std::to_string(width)});
      item("SaveBMPFile")->trigger();
      const QImage saved(QString::fromStdString("L" + std::to_string(width) + ".bmp"));
      EXPECT_EQ(saved.size(), QSize(width, static_cast<int>(std::round(0.71 * width)))) << width;
    }
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW L.QPR"), 0);
}

// A landscape page is shown whole left of the scroll bar at every window size, also where the
// window is wide for its height (as 1280 x 1024 maximised is): drawn smaller, not run under the
// scroll bar and past the window's edge.
TEST_F(Preview, ALandscapePageIsSeenWholeLeftOfTheScrollBarAtEveryWindowSize) {
  write_doc("L.QPR", page([] {
              QPRSETRGBCOLOR(0, 0, 0);
              QPRSETDRAWWIDTH(10);
              QPRLINE(995, 0, 995, 1399);  // along the page's right edge
            }),
            0, 2, 1);
  env.at(1, [&] {
    // After a layout where the page fits (which leaves the picture centred), sizes where it
    // does not: the one of the fault, and smaller ones that the test's screen holds.
    for (auto [w, h] : {std::pair{1000, 760}, std::pair{1280, 1024}, std::pair{700, 760}, std::pair{400, 500}}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      window_size(w, h);
      const QRect pic = picture()->geometry();
      EXPECT_LT(pic.right(), bar()->geometry().left());
      EXPECT_GE(pic.left(), 0);
      EXPECT_NEAR(static_cast<double>(pic.width()) / pic.height(), 1.4, 0.01);
      // The page is drawn for the picture's size (a window taller than the test's screen lies
      // beyond the page bitmap made for that screen): its right edge on the last columns.
      if (h > QGuiApplication::primaryScreen()->availableGeometry().height()) continue;
      const QImage shown = picture()->grab().toImage();
      int rightmost = -1;
      for (int x = 0; x < shown.width(); ++x)
        if (QColor(shown.pixel(x, shown.height() / 4)).value() < 128) rightmost = x;
      EXPECT_GE(rightmost, shown.width() - 8);
    }
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START("PREVIEW L.QPR"), 0);
}

TEST_F(Preview, AboutBox) {
  const QImage face = FORM3_FACE();
  EXPECT_EQ(QColor(face.pixel(5, 320 - 1)).red(), 255);   // y 319: c = 255 - 0.5
  EXPECT_EQ(QColor(face.pixel(470, 0)), QColor(95, 0, 0));
  EXPECT_EQ(QColor(face.pixel(470, 56)), QColor(96, 0, 0));
  EXPECT_EQ(QColor(face.pixel(470, 113)), QColor(192, 0, 0));
  face.save(QString::fromStdString(testsupport::screenshot_dir() + "/vmrpr_about.png"));
  env.at(1, [] {
    bool shown = false;
    when_shown("FORM3", [&shown](QWidget* box) {
      shown = true;
      EXPECT_EQ(QApplication::activeModalWidget(), box);
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8("著作権表示"));
      box->findChild<QPushButton*>("BUTTON4")->click();
    });
    control<QAction>("Copyright")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    state().FORM2->close();
  });
  EXPECT_EQ(VMRPR_START(""), 0);
}

}  // namespace
}  // namespace vmrpr::testing
