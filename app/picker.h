// The modal list pickers: a dialog with a list of rows, "ESC:ｷｬﾝｾﾙ" and "F12:決定", opened by a
// call that runs its own event loop until the user decides on a row or cancels. While a picker
// runs, its caller and the main loop wait; clicks outside its dialog and the menu bar do nothing.
// Any screen may call them (the login, the masters).
//
//   picker        call                              title             rows (from key 1, in order)
//   PX40S00       SYAINSELECT()                     ログイン者名選択  every employee, 34 bytes
//   PX40S01       BUSYOKENSAKU(code, name)          部署検索          departments "01" to "99", 44 bytes
//   PX40S02       SYAINKENSAKU(code, sei, mei)      社員検索          every employee, 31 bytes
//
// Rows are the stored fields at their full width, each followed by one blank:
//   PX40S00: SYAINCODE (8) BUSYOCODE (2) SYAINSEI (10) SYAINMEI (10)
//   PX40S01: BUSYOCODE (2) BUSYONAME (40)
//   PX40S02: SYAINCODE (8) SYAINSEI (10) SYAINMEI (10)
//
// A picker decides only on a row that is there: when the table holds no row to list, or cannot
// be read, the list stays empty, "F12:決定" is protected and only cancelling ends the picker.
//
// On -1 the picker's dialog is closed and the caller's level is current again, so the caller
// can put the values into its controls at once. On 0 after the close box, the screen library
// closes the dialog when the caller's loop takes the next event; a caller does nothing on 0.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// The person a built-in login acts for. -1 when a row was decided on: LOGIN_SYAINCODE,
// LOGIN_SYAINNAME (family name directly followed by given name) and LOGIN_BUSYOCODE are then
// the row's values trimmed, as an employee login of that employee stores them. 0 when the user
// cancelled: the login state is unchanged.
int16_t SYAINSELECT();

// Department search. -1 when a department was decided on: code gets its BUSYOCODE (2 bytes) and
// name its BUSYONAME (40 bytes), as stored, blanks kept. 0 when the user cancelled: both
// arguments are left as they were.
int16_t BUSYOKENSAKU(std::string& code, std::string& name);

// Employee search. -1 when an employee was decided on: code gets SYAINCODE (8 bytes), family
// SYAINSEI (10) and given SYAINMEI (10), as stored, blanks kept. 0 when the user cancelled: the
// arguments are left as they were. The login state is never touched.
int16_t SYAINKENSAKU(std::string& code, std::string& family, std::string& given);

// The pickers' dialogs and their event handling; called only from the pickers' own loops.
void PX40S00_CREATE();
void PX40S00_MAIN();
void PX40S01_CREATE();
void PX40S01_MAIN();
void PX40S02_CREATE();
void PX40S02_MAIN();

}  // namespace app
