// Stand-ins for the control creators and property procedures until the controls land: each
// does nothing, so a level without controls redraws exactly and one with controls redraws its
// frame only. This file is replaced as a whole by the controls' own modules.
#include "vmrgui/controls.h"

void VMR_CREATE_FIELD(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void VMR_CREATE_LABEL(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, std::string_view) {}
void VMR_CREATE_EXTLABEL(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t,
                         std::string_view) {}
void VMR_CREATE_CHECKBOX(int16_t, int16_t&, int16_t&, int16_t&, int16_t, int16_t,
                         std::string_view) {}
void VMR_CREATE_RADIO(int16_t, int16_t&, int16_t&, int16_t&, int16_t, int16_t, std::string_view,
                      int16_t) {}
void VMR_CREATE_GROUP(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t,
                      std::string_view) {}
void VMR_CREATE_BUTTON(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t,
                       std::string_view) {}
void VMR_CREATE_HSCROLL(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t) {}
void VMR_CREATE_LISTBOX(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t) {}
void VMR_CREATE_COMBO(int16_t, int16_t&, int16_t&, int16_t, int16_t, int16_t, int16_t, int16_t) {}

void VMR_SETWINDOWTEXT(int16_t, std::string_view) {}
void VMR_SETPROTECT(int16_t, int16_t) {}
void VMR_SETCHECK(int16_t, int16_t) {}
void VMR_SETSCROLLRANGE(int16_t, int16_t, int16_t) {}
void VMR_SETSCROLLPOS(int16_t, int16_t) {}
void VMR_DISP_LISTBOX(int16_t) {}
void VMR_SETCURSEL(int16_t, int16_t) {}
