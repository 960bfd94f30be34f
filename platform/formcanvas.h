// The picture of a native form (see FormDef in env.h): a true-colour image that the form's
// painter draws on, shared by the desktop (which shows it) and the scripted platform (which
// keeps it for the tests).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace plat {

class FormImage : public FormCanvas {
 public:
  FormImage(int width, int height);
  ~FormImage() override;
  int width() const override;
  int height() const override;
  void line(int x1, int y1, int x2, int y2, Rgb colour) override;
  void text(int x, int y, std::string_view font_cp932, int points, Rgb colour,
            std::string_view text_cp932) override;
  Rgb pixel(int x, int y) const;  // black outside the picture
  bool save_png(const std::string& path) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Pixel size of a font size in points on the 96-dpi screen the forms were laid out for.
int points_to_pixels(int points);

}  // namespace plat
