/*
 * Writes a drawing surface as a PNG file, each pixel's colour looked up through the surface
 * palette.
 */
#include "platform/png.h"

#include <QImage>

#include "platform/files.h"

namespace plat {

bool save_surface_png(const Surface& s, const std::string& path) {
  // At least 1 x 1, so an empty surface still gives a file.
  QImage img(std::max(1, s.width()), std::max(1, s.height()), QImage::Format_RGB32);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const Rgb c = s.palette(s.pixel(x, y));
      img.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  return img.save(QString::fromStdString(os_path(path)), "PNG");
}

}  // namespace plat
