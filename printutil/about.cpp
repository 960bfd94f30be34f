// The about box FORM3: a red gradient with two pairs of rules, the utility's title lines, its
// copyright notice and the terms on which it may be passed on; one button closes it.
#include "printutil/about.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "platform/cp932.h"
#include "platform/surface.h"

namespace vmrpr {

namespace {

constexpr int FACE_W = 480, FACE_H = 320;
// The client area of a dialog frame of 480 x 320 with its title bar.
constexpr int CLIENT_W = 474, CLIENT_H = 292;

QFont face_font(const char* name_utf8, int points) {
  QFont f(QString::fromStdString(plat::font_family_for(name_utf8)));
  f.setPointSize(points);
  return f;
}

// Text with its top-left corner at (x, y).
void text_at(QPainter& p, int x, int y, const QString& s) {
  p.drawText(QPointF(x, y + QFontMetricsF(p.font(), p.device()).ascent()), s);
}

class AboutBox : public QDialog {
 public:
  explicit AboutBox(QWidget* owner) : QDialog(owner), face_(FACE_W, FACE_H, QImage::Format_RGB32) {
    setObjectName("FORM3");
    setWindowTitle(QString::fromUtf8("著作権表示"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(CLIENT_W, CLIENT_H);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desk = screen->geometry();
      move(desk.x() + (desk.width() - FACE_W) / 2, desk.y() + (desk.height() - FACE_H) / 2);
    }
    auto* button = new QPushButton(QString::fromUtf8("確認"), this);
    button->setObjectName("BUTTON4");
    button->setFont(face_font("ＭＳ Ｐゴシック", 9));
    button->setGeometry(376, 264, 80, 24);
    connect(button, &QPushButton::clicked, this, [this] { done(0); });  // BUTTON4_ON
    FORM3_START();
  }

  const QImage& face() const { return face_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, face_);
  }

 private:
  // Draws the face once; painting shows it again whenever the box is uncovered.
  void FORM3_START() {
    face_.fill(Qt::white);
    QPainter p(&face_);
    double c = 255;
    for (int y = FACE_H; y >= 0; --y) {
      p.setPen(QColor(static_cast<int>(std::round(c)), 0, 0));
      p.drawLine(0, y, FACE_W, y);
      c -= 0.5;
    }
    const struct {
      int y, red;
    } rules[] = {{56, 96}, {57, 160}, {112, 128}, {113, 192}};
    for (auto r : rules) {
      p.setPen(QColor(r.red, 0, 0));
      p.drawLine(0, r.y, FACE_W, r.y);
    }
    p.setFont(face_font("ＭＳ 明朝", 24));
    p.setPen(QColor(192, 192, 192));
    text_at(p, 18, 16, QString::fromUtf8("ユーザアプリ・プリンタ制御補助ソフト"));
    p.setFont(face_font("ＭＳ 明朝", 32));
    const QString title = QString::fromUtf8("VMRPR ﾌﾟﾘﾝﾄ･ﾕｰﾃｨﾘﾃｨ V1.0");
    p.setPen(Qt::black);
    text_at(p, 34, 74, title);
    p.setPen(Qt::white);
    text_at(p, 32, 72, title);
    p.setFont(face_font("ＭＳ 明朝", 14));
    text_at(p, 16, 128, QString::fromUtf8(COPYRIGHT_NOTICE_UTF8));
    const int ys[] = {160, 176, 192};
    for (int i = 0; i < 3; ++i) text_at(p, 16, ys[i], QString::fromUtf8(TERMS_UTF8[i]));
  }

  QImage face_;
};

}  // namespace

int FORM3_SHOW(QWidget* owner) {
  AboutBox box(owner);
  box.setModal(true);
  box.exec();
  return 0;
}

QImage FORM3_FACE() { return AboutBox(nullptr).face(); }

}  // namespace vmrpr
