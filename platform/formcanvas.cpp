// A form's picture on a QImage. Fonts are sized in pixels from points at 96 dpi, so a form
// looks the same on every screen and in the offscreen tests.
#include "platform/formcanvas.h"
#include "platform/formcanvas_qt.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/surface.h"

namespace plat {

struct FormImage::Impl {
  QImage image;
};

int points_to_pixels(int points) { return (points * 96 + 36) / 72; }

FormImage::FormImage(int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  impl_->image.fill(Qt::black);
}

FormImage::~FormImage() = default;

int FormImage::width() const { return impl_->image.width(); }
int FormImage::height() const { return impl_->image.height(); }

void FormImage::line(int x1, int y1, int x2, int y2, Rgb c) {
  QPainter p(&impl_->image);
  p.setPen(QPen(QColor(c.r, c.g, c.b), 1));
  p.drawLine(x1, y1, x2, y2);
}

void FormImage::text(int x, int y, std::string_view font_cp932, int points, Rgb c,
                     std::string_view text_cp932) {
  QFont f(QString::fromStdString(font_family_for(to_utf8(font_cp932))));
  f.setPixelSize(points_to_pixels(points));
  // Plain pixels, as the forms were drawn: a letter and its shadow do not blur into each other.
  f.setStyleStrategy(QFont::NoAntialias);
  QPainter p(&impl_->image);
  p.setFont(f);
  p.setPen(QColor(c.r, c.g, c.b));
  // drawText places the baseline: the top-left corner is one ascent above it.
  p.drawText(x, y + p.fontMetrics().ascent(), QString::fromStdString(to_utf8(text_cp932)));
}

Rgb FormImage::pixel(int x, int y) const {
  if (!impl_->image.valid(x, y)) return Rgb{};
  const QRgb v = impl_->image.pixel(x, y);
  return Rgb{static_cast<uint8_t>(qRed(v)), static_cast<uint8_t>(qGreen(v)), static_cast<uint8_t>(qBlue(v))};
}

const QImage& form_qimage(const FormImage& image) { return image.impl().image; }

bool FormImage::save_png(const std::string& path) const {
  return impl_->image.save(QString::fromStdString(os_path(path)), "PNG");
}

}  // namespace plat
