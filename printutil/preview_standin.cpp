// Minimal forms of the preview window and the page output, in force until their modules
// land: no window opens, nothing is drawn or printed, and the program ends at once.
#include "printutil/preview.h"

namespace vmrpr {

void PRINTOUT(int16_t, int16_t&, int16_t&) {}
void FORM2_OPEN() {}
void FORM2_SHOW_LOADED_DOCUMENT() {}
int VMRPR_EVENT_LOOP() { return 0; }

}  // namespace vmrpr
