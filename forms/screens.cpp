#include "forms/screens.h"

#include "app/formkinds.h"
#include "app/screens.h"
#include "forms/moneyform.h"
#include "forms/overtime.h"

namespace forms {

// Each entry screen registers here as it is built.
void register_screens() {
  app::register_screen(app::OVERTIME_KIND().request.id, PX40T01_CREATE, PX40T01_MAIN);
  register_money_forms();
}

}  // namespace forms
