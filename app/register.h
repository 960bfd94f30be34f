// Control values (CONTROLMASTER) and the request register (SHINSEITRAN), the procedures every
// entry, approval, confirmation and settlement screen shares.
//
// The one control value the application keeps is "SHINSEINO": the form number last issued, 8
// decimal digits with leading zeros, shared by every kind of request and settlement, so form
// numbers are unique across kinds. DRAW_REQUEST_NUMBER takes the next one.
//
// A register entry is made by REGISTER_ENTRY from the entry its caller passes: the six
// arguments replace its first six fields, its approver codes and acted flags go in as given;
// texts are cut at a character to their fields (8, 8, 20, 8 and 30 bytes). An entry form passes
// the approvers it shows with acted flags 0; an approval, confirmation or settlement passes the
// entry as it read it under the hold of the number, changed by its action. Each writes the
// result in a piece of work (app/work.h).
//
// The shared buffer SHINSEITRAN_REC (app/appstate.h) is still used where a contract names it:
//   - SHINSEITRN_INSERT, SHINSEITRN_UPDATE and SHINSEITRN_DELETE take six arguments and the
//     rest of the entry, its approver codes and acted flags, from the buffer as the caller
//     filled it, and leave the entry written there: that is their interface. The screens do
//     not call them; writers outside a piece of work do (the tests' stand-in screens).
//   - The export leaves the last entry it read there (WRITE_EXPORT_FILE, lists/export.h).
// No screen takes an entry from the buffer: each reads its own, and the lists read the register
// in place and leave the buffer as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/dbio.h"
#include "app/records.h"

namespace app {

struct ControlValue {
  ReadOutcome outcome = ReadOutcome::Failed;  // Records: stored; None: not stored; Failed: unreadable
  std::string value;                          // trimmed of half- and full-width blanks
  int error = 0;                              // Failed: as ReadResult's
};

// The value stored under the name (cut at 32 bytes), read into CONTROLMASTER_REC.
[[nodiscard]] ControlValue CONTROLMASTER_READ(const std::string& name);
// Stores the value (cut at 256 bytes) under the name: rewrites the record when the name is
// stored, inserts one when it is not. -1 when stored, 0 when the table could not be read or
// written (nothing is stored then).
[[nodiscard]] int16_t CONTROLMASTER_WRITE(const std::string& name, const std::string& value);

// The next form number: "SHINSEINO" read, one added, written back, all under the counter's
// short lock against other copies of the program, so no number is issued twice; a number the
// register already holds is never given. nullopt (after a box saying so) when the counter cannot
// be read, locked, understood or written, when it is missing or unreadable while the register
// holds forms, or when the next number is registered already (the box then says the counter
// looks damaged), or when it gave its last number, 99999999 (the box says the numbers are used
// up): the caller then stops its save, nothing written. Unreadable is the table itself; a read or
// write that a file failed at any step (told with the file) says only to try again, or, where a
// full disk failed it, to make room first. A DataBase folder that cannot be reached meanwhile is
// told in its one box instead, as nothing saved (app/lostfolder.h).
[[nodiscard]] std::optional<std::string> DRAW_REQUEST_NUMBER();

// The register entry of `number` (padded or cut to 8 bytes at a character) as stored now: the
// one lookup of an entry by its number, for every screen and piece of work.
struct StoredEntry {
  ReadOutcome outcome = ReadOutcome::Failed;  // Records: stored; None: no entry has the number;
                                              // Failed: the register cannot be read
  std::string bytes;                          // Records: the entry (the first, were there two)
  int error = 0;                              // Failed: as ReadResult's
};
[[nodiscard]] StoredEntry SHINSEITRN_READ(std::string_view number);

// The bytes of `entry` with the six arguments in its first six fields, its approver codes and
// acted flags as given; nullopt for a status that is no byte. A piece of work (app/work.h)
// writes it as one of its records.
[[nodiscard]] std::optional<std::string> REGISTER_ENTRY(ShinseiTranRecord entry, const std::string& number,
                                                        const std::string& syain_code, const std::string& syain_name,
                                                        const std::string& screen_id, const std::string& title,
                                                        int16_t status);

// SHINSEITRAN_REC made into the entry as REGISTER_ENTRY makes it (the buffer keeps it), then
// added / written over the entry with that number / that entry removed (a delete needs only the
// number). -1 when the entry was added / rewritten / removed, 0 when the register could not be
// written, (insert) the number is registered already or the register cannot be read to tell,
// (update, delete) no entry has that number, or the status is no byte; then it is unchanged.
[[nodiscard]] int16_t SHINSEITRN_INSERT(const std::string& number, const std::string& syain_code,
                                        const std::string& syain_name, const std::string& screen_id,
                                        const std::string& title, int16_t status);
[[nodiscard]] int16_t SHINSEITRN_UPDATE(const std::string& number, const std::string& syain_code,
                                        const std::string& syain_name, const std::string& screen_id,
                                        const std::string& title, int16_t status);
[[nodiscard]] int16_t SHINSEITRN_DELETE(const std::string& number, const std::string& syain_code,
                                        const std::string& syain_name, const std::string& screen_id,
                                        const std::string& title, int16_t status);

}  // namespace app
