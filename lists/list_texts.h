// The texts of the list screens, in one table converted from the UTF-8 of the sources to CP932
// once, at first use. Texts the lists share with the frame (the caption "Varnel", the refusal of
// a second copy) are the frame's own (app/texts.h); the buttons' captions and the close box's
// question are those of every dialog (app::maint::captions). The titles and label captions of the eight
// lists stand in their instance table (listdefs.cpp).
#pragma once

#include <array>
#include <string>

#include "app/texts.h"

namespace lists {

struct ListTexts {
  app::TryAgainText REGISTER_UNREADABLE;  // the register could not be read: the list stays empty
  std::string HEADING;               // control 6: the names of the number, id and title columns
  // The status text of each SHINSEISTATUS code: a blank and the status word; empty for a code
  // that no list shows.
  std::array<std::string, 10> STATUS_TEXT;
};

const ListTexts& texts();

}  // namespace lists
