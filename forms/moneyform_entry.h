// The parts every entry form shares, built with the money forms and kept apart from them so
// that any entry screen (the overtime request too) can stand on them: the hand-over from a
// list, closing and finishing, the approvers of a department, the decision words, and the two
// guards around a save (today's date and the calendar button are every family's: app/dates.h):
//
//   - the register entry as it is now: a form opened from a list may be changed or deleted
//     only while its register entry still belongs to the login user and still has a status
//     that allows it (the list decided on the row as it was at its last fill);
//   - the form as the screen loaded it: a change or delete writes only while the form and its
//     register entry are still stored as 確定 read them. A change writes the whole screen over
//     the form, so another desktop's save or an approver's decision made meanwhile (a rejection
//     keeps the status open to a change) would otherwise be lost unseen, its user told it was
//     saved: the later save does not win, it is refused as the approval screens refuse theirs;
//   - the form and its register entry together, as one piece of work of app/work.h: alone
//     under the hold of the form's number, and whole after a failed write, a kill or a power
//     cut, so no form exists without its entry (a form without entry is in no list) and no
//     entry points at a changed form.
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
#include "app/schema.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/work.h"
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
// SYONINTANTOUMASTER_REC: Records when they are stored, None when none are (a form then goes
// without an approval route), Failed when the approvers master cannot be read, which is told
// (app/unreadable.h: the table named unless the database library named the failure; caption
// `caption`).
app::ReadOutcome APPROVERS_OF(std::string_view busyo, std::string_view caption);

// What 確定 fills in for a new form: the approvers of the login user's department into their
// code and name labels (left as they are when none are stored; the decision words too), the
// login user as the applicant, and today's date into date_field; true. false, nothing filled,
// when the approvers cannot be read (told by APPROVERS_OF): a form saved without the approvers
// its department has would never reach them, so the screen stays in key entry.
bool FILL_NEW_ENTRY(const PeopleRows& people, int16_t date_field, std::string_view caption);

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
// then in `entry`, in its stored bytes (else `entry` is left as it was).
EntryNow REGISTER_ENTRY_NOW(std::string_view number, std::string_view screen_id,
                            std::span<const uint8_t> statuses, std::string& entry);

// The message of a MovedOn or Unreadable entry (caption: the form's name; OK, stop icon).
void TELL_ENTRY_NOW(EntryNow now, std::string_view caption);

// The register entry of `number` as stored now, for a screen that loads the form: its bytes, ""
// when none is stored, nullopt when the register cannot be read.
std::optional<std::string> ENTRY_AS_STORED(std::string_view number);

// --- a save or delete: the form and its register entry as one piece of work (app/work.h)

// What a save or delete ended in; the user was told all but Done.
enum class SaveEnd {
  Done,    // the form record and its register entry written
  Stay,    // nothing written; the screen stays as it is, with what was typed
  Finish,  // nothing written: the entry moved on since the list showed it, or the form or its
           // entry changed since the screen loaded them; the screen finishes as after a save
           // (opened from a list: the list refills)
};

struct EntrySave {
  const app::TableDef* table = nullptr;  // the form's table
  app::WriteOp op = app::WriteOp::Insert;
  std::string number;                    // the form's number
  std::string form;                      // the form record as the screen fills it
  std::string_view screen_id;            // the register id of the form
  std::span<const uint8_t> statuses;     // change, delete: the statuses the entry may have
  // Change, delete: the form and its register entry as the screen loaded them, in stored bytes
  // (the entry nullopt when the register could not be read then: the form alone is compared).
  std::string loaded_form;
  std::optional<std::string> loaded_entry;
  // Insert, update: the register entry the save writes, built once the entry as stored was
  // read (the approvers from the screen, the acted flags 0).
  std::function<std::optional<std::string>()> entry;
  std::string_view caption;              // the form's name
  // The screen's remembered try on this form (app/work.h, EarlierTry; nullptr: none is kept):
  // settled first, and where this try's outcome is not told, this try in its place.
  std::optional<app::EarlierTry>* earlier = nullptr;
};

// The save after its question, under the hold of the number: the register entry and the form as
// stored now (a change or delete acts only while the entry is this screen's and the login user's
// with one of `statuses`, as REGISTER_ENTRY_NOW tells, and the form and the entry are still
// stored as loaded; an insert only while neither is stored under the number), then the form
// record and the register entry, whole: a failed write takes the other back. Told afterwards,
// once the hold is released: another desktop holding the form, an entry that moved on (Finish)
// or cannot be read, a form or entry changed since the load, byte for byte as stored
// (FORM_CHANGED, Finish); a form that cannot be read (app/unreadable.h, Stay); a form write that
// failed in the masters' words (tell_insert_failed, tell_write_failed) where its record went or
// came meanwhile, a register write that failed with the form write taken back, or not yet taken
// back; a DataBase folder that could not be reached in one box saying whether anything was saved
// (app/lostfolder.h, Stay). A form write the disk refused, taken back, is FORM_WRITE_FAILED, and a
// piece of work that could not be taken back says whether the next start puts it back
// (app::tell_left).
// A change or delete whose remembered try (`earlier`, of this number) is found saved under the
// hold, before the checks, saves nothing and says so (app::tell_earlier_try_done): Done, as the
// screen goes on as after the save that try was. Once the hold was taken the remembered try is
// settled and forgotten; a try whose outcome is not told is remembered in its place.
SaveEnd SAVE_ENTRY(const EntrySave& s);

// What the next try of a new form makes of the screen's remembered try (`earlier`).
enum class EarlierNew {
  SaveAsNew,  // none remembered, or it was put back: the form is saved as new, under a new number
  Saved,      // it is stored: nothing more is saved; told, with its number
  Stay,       // told: its hold was not taken or its records could not be read; still remembered
};

// F12 of a new form settles the screen's remembered try before a new number is drawn: under the
// hold of its number (which finishes the slot it left: kept or put back) its records are read.
// Saved (its number in `number`) or SaveAsNew, and it is forgotten; Stay as the hold is told
// (app::tell_hold), a folder that cannot be reached in one box (app/lostfolder.h), a table that
// cannot be read as a form's (FORM_UNREADABLE where a box named the file, else the table named).
// Caption `caption`.
EarlierNew SETTLE_EARLIER_NEW(std::optional<app::EarlierTry>& earlier, std::string& number, std::string_view caption);

}  // namespace forms
