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
// The button can be used only while no employee holds master authority (SYAINMST_GUESTCHECK).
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
// refused with "Varnelは既に起動しています". Called once, at the end of the start: a DataBase
// folder that cannot be reached, met by SYAINMST_GUESTCHECK, ends the start as every other read
// of the start does (app/lostfolder.h), before the dialog is built.
void PX40LIN_CREATE();
// Handles the event at the head of the queue for the dialog's level.
void PX40LIN_MAIN();

// -1 (the button "ゲスト・ログイン" protected) when at least one employee holds master
// authority, or when the employee master cannot be read whole and sound (a table the database
// library finds damaged is not read at all); 0 when it was read and no employee holds master
// authority, so that the first departments and employees can be entered, on the first start or
// any later one. The built-in administrator still opens master maintenance.
int16_t SYAINMST_GUESTCHECK();

}  // namespace app
