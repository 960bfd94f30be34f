// The login dialog PX40LIN: the first screen after start-up. It identifies the user, stores the
// login state every later screen reads, and decides which of the five authority menus can be
// used until the program ends (there is no logout and no second login). Three ways in:
//
//   way in                              申請書  精算書              ﾏｽﾀｰﾒﾝﾃ  承認     経理     person
//   employee (SYAINMASTER login)        yes     精算書機能 = "1"    MASTER   SYONIN   KEIRI    the employee
//   built-in guest (word as both)       yes     no                  no       no       no       chosen in SYAINSELECT
//   built-in administrator              yes     yes                 yes      yes      yes      chosen in SYAINSELECT
//   button "ゲスト・ログイン"           no      no                  yes      no       no       none
//
// The button can be used only on a database this start made new (SYAINMST_GUESTCHECK).
//
// (MASTER, SYONIN, KEIRI: the employee's authority byte is not 0; 精算書機能 is the key of
// section APPLICATION of VMRGUI.INI, read at each employee login.) The built-in logins are the
// settings GUEST_LOGIN_WORD, ADMIN_LOGIN_NAME and ADMIN_LOGIN_PASSWORD, read at each attempt.
// Cancelling the dialog, after a question, ends the program; so does cancelling the person
// choice after a built-in login.
#pragma once

#include <cstdint>

namespace app {

// Builds the dialog over the main window, greys the five authority menus, protects the guest
// button unless SYAINMST_GUESTCHECK allows it, and shows the main window. A second copy is
// refused with "Varnelは既に起動しています".
void PX40LIN_CREATE();
// Handles the event at the head of the queue for the dialog's level.
void PX40LIN_MAIN();

// 0 when the button "ゲスト・ログイン" may be used: a database this very start made whole
// (every table new, DATABASE_CREATED_WHOLE), whose employee master and register read without
// failure and hold nothing, so that the first departments and employees can be entered. -1
// (protected) otherwise: the database was there before this start (a table made anew beside
// others, or one that reads as empty, may have lost its records), an employee is stored, a form
// is registered, or a read failed. The built-in administrator still opens master maintenance.
int16_t SYAINMST_GUESTCHECK();

}  // namespace app
