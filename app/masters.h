// The three master-maintenance screens, each a maintenance screen of the template (app/maint.h)
// on one table, opened from the menu ﾏｽﾀｰﾒﾝﾃ and registered in SCREEN_TABLE:
//
//   screen   title                    table               key field          F1 search
//   PX40M01  部署マスタ               BUSYOMASTER         department code    departments
//   PX40M02  社員マスタ               SYAINMASTER         employee code      employees
//   PX40M03  部署別承認担当者マスタ   SYONINTANTOUMASTER  department code    departments
//
// Each is modeless: other screens can be opened over it from the menu bar. A second copy is
// refused with "Varnelは既に起動しています" (the main loop refuses a second menu request before
// that, with the screen's own "...は既に開いています").
#pragma once

namespace app {

void PX40M01_CREATE();
void PX40M01_MAIN();
void PX40M02_CREATE();
void PX40M02_MAIN();
void PX40M03_CREATE();
void PX40M03_MAIN();

}  // namespace app
