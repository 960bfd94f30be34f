// The Qt side of a form's picture, for the desktop platform only.
#pragma once

#include <QImage>

#include "platform/formcanvas.h"

namespace plat {

const QImage& form_qimage(const FormImage& image);

}  // namespace plat
