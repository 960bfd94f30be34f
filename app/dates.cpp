// The shared dates (contracts in dates.h).
#include "app/dates.h"

#include <cstdio>

#include "platform/env.h"
#include "vmrcal/vmrcal.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app {

std::string TODAY_TEXT() {
  const plat::LocalTime now = plat::env().now();
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", now.year, now.month, now.day);
  return text;
}

void PICK_DATE(int16_t date_field, std::string_view title) {
  CALENDAR_REQUEST request;  // all zero bytes
  // Where the display server keeps window positions to itself the rectangle stays zero.
  CALENDAR_WINDOW window;
  int x = 0, y = 0, w = 0, h = 0;
  if (plat::env().window_rect(x, y, w, h)) window = {x, y, w, h};
  QCLND_SETCENTERPOSITION(request, window);
  QCLND_SETTITLENAME(request, title);
  (void)QCLND_SETDATE(request, VMR_GETWINDOWTEXT(date_field));  // an invalid text offers no date
  if (calendar_succeeded(QCLND_DIALOG(request, window, CALENDAR_KIND_ERA)))
    VMR_SETWINDOWTEXT(date_field, request.date.substr(0, CALENDAR_DATE_LEN));
}

}  // namespace app
