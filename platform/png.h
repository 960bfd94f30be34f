// Pictures of the drawing surface as PNG files, for a person to look at (test screenshots).
#pragma once

#include <string>

#include "platform/surface.h"

namespace plat {

// The whole surface through its palette; false when the file cannot be written.
bool save_surface_png(const Surface& s, const std::string& path);

}  // namespace plat
