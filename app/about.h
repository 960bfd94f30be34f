// The about box FORM2 (著作権表示), opened by the menu item Copyright (COPYRIGHT_ON, declared
// with the other item procedures in app/mainform.h).
#pragma once

#include "platform/env.h"

namespace app {

// Paints the form: the gradient, four rules, the title with its shadow and the fixed line.
void FORM2_START(plat::FormCanvas& form);
// The button 確認: the form closes (true).
bool BUTTON1_ON();

}  // namespace app
