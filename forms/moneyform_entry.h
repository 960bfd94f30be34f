// The parts every entry form shares, built with the money forms and kept apart from them so
// that any entry screen (the overtime request too) can stand on them: the hand-over from a
// list, closing and finishing, the approvers of a department, the decision words, and the two
// guards around a save (today's date and the calendar button are every family's: app/dates.h):
//
//   - the register entry as it is now: a form opened from a list may be changed or deleted
//     only while its register entry still belongs to the login user and still has a status
//     that allows it (the list decided on the row as it was at its last fill);
//   - the form and its register entry together: the form record is written first; when the
//     register write after it fails, the form write is taken back, so no form exists without
//     its entry (a form without entry is in no list) and no entry points at a changed form.
//
// An entry screen is "opened from a list" while SELECTED_REQUEST_NUMBER is not empty: the list
// puts the row's number there before it calls the screen's _CREATE, and the screen empties it
// when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/dbio.h"
#include "app/maint.h"
#include "app/records.h"
#include "forms/form_layout.h"

namespace forms {

// --- hand-over, closing, finishing

// True while the screen was opened from a list (SELECTED_REQUEST_NUMBER not empty).
bool OPENED_FROM_LIST();

// The load event's hand-over: when opened from a list, the number goes into number_field, 更新
// (VIEW_ONLY_FLAG 0) or 照会 (1) is switched on, confirm runs, and the dialog becomes modal
// (mode 2: neither the menu bar nor another dialog can be reached while it is open). Nothing
// happens otherwise.
void TAKE_HAND_OVER(int16_t number_field, const app::maint::ModeRadios& radios,
                    const std::function<void()>& confirm);

// SCREEN_CLOSE of an entry screen: the dialog closed (unless the library is closing it), the
// hand-over emptied (SELECTED_REQUEST_NUMBER "", VIEW_ONLY_FLAG 0), the handle word 0.
void CLOSE_ENTRY(int16_t& hwnd);

// The end of a completed save or delete: opened from a list, LIST_REFRESH_FLAG := 1 and the
// screen closes; otherwise back_to_key_entry runs (clear, state 1, 新規 on).
void FINISH_ENTRY(int16_t& hwnd, const std::function<void()>& back_to_key_entry);

// --- values

// The approvers of department `busyo` (cut to 2 bytes at a character), read into
// SYONINTANTOUMASTER_REC; nullopt when none are stored or the master cannot be read.
std::optional<app::SyoninTantouMasterRecord> APPROVERS_OF(std::string_view busyo);

// What 確定 fills in for a new form: the approvers of the login user's department into their
// code and name labels (left as they are when none are stored; the decision words too), the
// login user as the applicant, and today's date into date_field.
void FILL_NEW_ENTRY(const PeopleRows& people, int16_t date_field);

// Check 1 of an entry, at 確定: 新規 takes no number, every other mode needs one. -1 when it
// holds; else 0 after `no_number` or `number_given` (caption `caption`, OK, stop icon) with the
// focus on the number field.
int16_t CHECK_NUMBER(int16_t number_field, int16_t radio_new, const std::string& no_number,
                     const std::string& number_given, std::string_view caption);

// The word shown beside approver k for a decision byte: "未承認" (0), "承認済" (1), "却下" (9);
// nullopt for any other value (the label then keeps what it shows).
std::optional<std::string> DECISION_TEXT(uint8_t decision);

// --- the register entry as it is now

enum class EntryNow {
  Actable,     // there, this screen's, the login user's, in one of the allowed statuses
  MovedOn,     // gone, or no longer the user's to change (approved meanwhile ...)
  Unreadable,  // the register could not be read
};

// Reads the register entry of `number` again. Actable when its trimmed SHINSEIID is screen_id,
// its trimmed SYAINNUMBER is LOGIN_SYAINCODE and its status is one of `statuses`; the entry is
// then in SHINSEITRAN_REC, as the register procedures expect of a caller that changes it.
EntryNow REGISTER_ENTRY_NOW(std::string_view number, std::string_view screen_id,
                            std::span<const uint8_t> statuses);

// The message of a MovedOn or Unreadable entry (caption: the form's name; OK, stop icon).
void TELL_ENTRY_NOW(EntryNow now, std::string_view caption);

// --- the form and its register entry together

// Takes back the form write `op` of the record `written` in table t after its register write
// failed: a new record is deleted, a changed one rewritten as `before`, a deleted one inserted
// again as `before`. true when the table holds again what it held before the write; false also
// for a change or delete without `before` (empty).
bool UNDO_FORM_WRITE(const app::TableDef& t, app::WriteOp op, const std::string& written,
                     const std::string& before);

// The message after a failed register write (caption: the form's name; OK, stop icon): nothing
// was saved when the form write was undone; otherwise the form record may be left without its
// register entry, and the user is asked to check it.
void TELL_REGISTER_FAILED(bool undone, std::string_view caption);

}  // namespace forms
