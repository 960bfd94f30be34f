// The application-wide state that every screen shares: who is logged in, what the menu asks
// the main loop to open, what a list hands to the form screen it opens, one handle word per
// screen, and the shared record buffer of each table. It all starts empty (or 0) and lives until
// the program ends; one thread uses it, so nothing locks it.
//
// Every screen family keeps its state here too (the last part of the struct), so that one reset
// starts a run afresh: nothing of a screen lives in a variable of its own module.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dbio.h"
#include "app/formkinds.h"
#include "app/records.h"
#include "app/work.h"

namespace app {

// A money form as a screen loaded it: the record, and the bytes it was read from. A later piece
// of work compares what is stored then with those bytes, never with the record encoded again:
// encoding need not give them back (it cuts a lone lead byte at the end of a text field, which
// another program or a repair may have stored), and such a form would read as changed for ever.
struct LoadedForm {
  KinShinseiTranRecord record;
  std::string stored;
};

// The state of one instance of a money-form screen (entry, approval, confirmation, settlement of
// the advance).
struct MoneyScreenState {
  std::string FORM_KIND_CODE;  // set at each load event
  // The form as the screen loaded it (the entry at 確定, the others at their load event): what
  // the approval, confirmation and settlement start from, and what a change, delete or action
  // must still find stored. Empty while the screen shows no stored form.
  std::optional<LoadedForm> LOADED;
  // The entry screens: the register entry of LOADED, in its stored bytes, read right after it
  // ("" when none was stored); empty while no form is loaded or when the register could not be
  // read. A change or delete must still find it stored so.
  std::optional<std::string> LOADED_ENTRY;
  int64_t ADVANCE_AMOUNT = 0;  // the advance settlement: minus the loaded total (0 without a form)
  // The screen's try on the form it shows whose outcome its user was not told (app/work.h,
  // EarlierTry): settled by its next try on that form, forgotten when the screen leaves the form.
  std::optional<EarlierTry> EARLIER_TRY;
};

// A master screen's saves of one record whose end was not known (a file failed after the batch
// had begun writing: maint::WRITE_NOT_KNOWN), kept while the screen stays on that record, so that
// a later try that finds one of them stored as it wrote it (or, for a delete, the record gone)
// says that it had finished, where it would refuse the record as another user's
// (maint::write_master_record). Forgotten when the screen leaves the record (確定 of another key,
// the screen closed) or a save of it ends.
struct UnknownSaves {
  std::optional<WriteOp> op;         // their operation; none while none is kept
  std::string key;                   // the key-1 value of their record
  std::vector<std::string> records;  // what each wrote, as written
};

// What the running modal picker hands back (one runs at a time: its dialog is modal).
struct PickerState {
  int16_t RESULT = 0;
  std::string BUSYO_CODE, BUSYO_NAME;            // the department search's decision
  std::string SYAIN_CODE, SYAIN_SEI, SYAIN_MEI;  // the employee search's decision
};

struct AppState {
  // --- login: filled by the login or the login-person selection; empty after a guest login
  std::string LOGIN_SYAINCODE;  // trimmed SYAINCODE
  std::string LOGIN_SYAINNAME;  // trimmed SYAINSEI directly followed by trimmed SYAINMEI
  std::string LOGIN_BUSYOCODE;

  // --- hand-over
  std::string OPEN_REQUEST;             // screen id the menu asks for; empty = nothing asked
  std::string SELECTED_REQUEST_NUMBER;  // a list row's SHINSEINUMBER handed to the screen it opens
  int16_t VIEW_ONLY_FLAG = 0;           // 1 = that screen may only show the request
  int16_t LIST_REFRESH_FLAG = 0;        // 1 = a screen wrote what a list shows
  // File number of the open transaction file of the register while a list or the export reads
  // its selection; 0 otherwise. Set and cleared by the record helpers (app/dbio.h).
  int16_t SHINSEITRN_FILENO = 0;
  // The work file of the pieces of work on requests (app/work.h), open from its first use to the
  // end of the run (0 before), and this desktop's slot in it (-1 while it has none).
  int16_t WORK_FILENO = 0;
  int WORK_SLOT = -1;
  // The slot the latest hold was refused over (HoldOutcome::SlotLeft, told by tell_hold): its
  // request number, and whether this program cannot read it (else it is no piece of work on
  // that number).
  std::string WORK_LEFT_NUMBER;
  bool WORK_LEFT_UNREADABLE = false;
  // How many FolderLostKept live (app/lostfolder.h): one made inside another is part of it.
  int FOLDER_LOST_KEEPERS = 0;
  // The boxes the record helpers put before the user themselves (app/dbio.h: a transaction file
  // that could not be read or written), counted as the database counts its own (ReadWatch).
  int64_t RECORD_BOXES_TOLD = 0;

  // --- handle words: the level of the screen's open dialog, 0 while it is closed
  int16_t PX40LIN_HWND = 0;
  int16_t PX40M01_HWND = 0, PX40M02_HWND = 0, PX40M03_HWND = 0;
  int16_t PX40T01_HWND = 0, PX40T02_HWND = 0, PX40T03_HWND = 0, PX40T04_HWND = 0,
          PX40T05_HWND = 0, PX40T06_HWND = 0;
  int16_t PX40T22_HWND = 0, PX40T23_HWND = 0, PX40T24_HWND = 0, PX40T25_HWND = 0,
          PX40T26_HWND = 0;
  int16_t PX40L01_HWND = 0, PX40L02_HWND = 0, PX40L03_HWND = 0, PX40L04_HWND = 0;
  int16_t PX40L11_HWND = 0, PX40L12_HWND = 0, PX40L13_HWND = 0, PX40L21_HWND = 0;
  int16_t PX40J01_HWND = 0, PX40J02_HWND = 0, PX40J03_HWND = 0, PX40J04_HWND = 0,
          PX40J05_HWND = 0, PX40J06_HWND = 0;
  int16_t PX40K02_HWND = 0, PX40K03_HWND = 0, PX40K04_HWND = 0, PX40K05_HWND = 0,
          PX40K06_HWND = 0;
  int16_t PX40E02_HWND = 0, PX40E03_HWND = 0, PX40E04_HWND = 0, PX40E05_HWND = 0,
          PX40E06_HWND = 0;
  int16_t PX40X01_HWND = 0;
  // The three modal pickers (login-person selection, department search, employee search):
  // tested only by each picker's own loop, never by the main loop.
  int16_t PX40S00_HWND = 0, PX40S01_HWND = 0, PX40S02_HWND = 0;

  // --- the shared record buffers, one whole record of each table
  ControlMasterRecord CONTROLMASTER_REC;
  BusyoMasterRecord BUSYOMASTER_REC;
  SyainMasterRecord SYAINMASTER_REC;
  SyoninTantouMasterRecord SYONINTANTOUMASTER_REC;
  ShinseiTranRecord SHINSEITRAN_REC;
  ZangyouShinseiTranRecord ZANGYOUSHINSEITRAN_REC;
  KinShinseiTranRecord KINSHINSEITRAN_REC;

  // --- the screen families' own state. A money kind's instances are at its position
  // (app/formkinds.h) in each array.
  std::array<MoneyScreenState, MONEY_KIND_COUNT> REQUEST_ENTRY;       // PX40T02 to PX40T06
  std::array<MoneyScreenState, MONEY_KIND_COUNT> SETTLEMENT_ENTRY;    // PX40T22 to PX40T26
  std::array<MoneyScreenState, MONEY_KIND_COUNT> APPROVAL;            // PX40J02 to PX40J06
  std::array<MoneyScreenState, MONEY_KIND_COUNT> CONFIRMATION;        // PX40K02 to PX40K06
  std::array<MoneyScreenState, MONEY_KIND_COUNT> ADVANCE_SETTLEMENT;  // PX40E02 to PX40E06
  // The overtime approval: the request as the screen read it at opening, in its stored bytes;
  // empty when it could not be read.
  std::string OVERTIME_READ;
  // The overtime entry: the request as 確定 loaded it, in its stored bytes (empty while the
  // screen shows no stored request), and its register entry as read with it (as LOADED_ENTRY).
  std::string OVERTIME_LOADED;
  std::optional<std::string> OVERTIME_LOADED_ENTRY;
  // The overtime entry's and the overtime approval's try whose outcome its user was not told (as
  // MoneyScreenState::EARLIER_TRY).
  std::optional<EarlierTry> OVERTIME_EARLIER_TRY;
  std::optional<EarlierTry> OVERTIME_APPROVAL_EARLIER_TRY;
  // The masters: a name whose lookup from the code beside it could not be read
  // (app/unreadable.h). The save looks it up again first and stops while it still cannot be
  // read, so no code is stored without the name it has.
  bool DEPARTMENT_NAME_UNREAD = false;          // 社員マスタ: the department's name
  std::array<bool, 3> APPROVER_NAMES_UNREAD{};  // 承認担当マスタ: each approver's name
  // The saves of each master whose end was not known (PX40M01, PX40M02, PX40M03).
  UnknownSaves PX40M01_UNKNOWN_SAVES, PX40M02_UNKNOWN_SAVES, PX40M03_UNKNOWN_SAVES;
  PickerState PICKER;
  std::string EXPORT_PATH;  // the export's file (CP932); empty until one is chosen
};

// The one state of the application.
AppState& state();
// Back to the state at program start, every screen family's included (tests run the program
// more than once in a process).
void reset_state();

}  // namespace app
