/*
 * Masks every byte but the half-width blank, keeping the text's length.
 */
#include "vmrgui/input/password.h"

std::string VMR_MAKEPASSWORD(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c != ' ') c = '*';
  return out;
}
