// A DataBase folder that cannot be reached during a piece of work on a request (work.h): its
// file server, or this machine's client of it, gone (plat::ERR_DEVICE_UNAVAILABLE). Every read
// and write of the folder fails from then on, so the piece of work stops; what its user needs to
// hear is that the folder cannot be reached, and whether anything was saved, in one box. The
// database would tell the lost folder in a box of its own at each read or write that met it,
// knowing nothing of what the work had saved: while a piece of work runs, its maker keeps the
// loss from the database (FolderLostKept) and tells it afterwards (tell_lost_folder).
//
// What the piece of work left, from its result and from what the database met:
//   - nothing saved: the folder was lost before anything reached the tables (the hold's look
//     at the work file, the checks, the work file's record), or what reached them was taken
//     back;
//   - put back later: a write failed before it began and an earlier one could not be taken
//     back: the slot stays, and the next holder of the number or the next start puts the work
//     back, as the record of the failed write is not as the work leaves it (put_back_later);
//   - not known: a write had begun when the folder was lost, or the failed write and those
//     after it leave their records as they were (a register entry a change writes unchanged),
//     and nothing could be taken back: the next holder keeps the work where every record is as
//     the work leaves it, else puts it back.
// A write had begun when the library had begun writing its table (QDB_FOLDER_LOST: Written), or
// when it was asked to apply a batch that issued a write to its table before it failed
// (WorkResult::began, from write_records' `wrote`): a call that failed after a record's write was
// issued may have saved it (a client that died with the call in flight: platform/files.cpp,
// above errno_to_error). Once met, the folder stays lost: every call after the one in flight fails, so
// the taking back fails too.
//
// Outside a piece of work: a read that the lost folder stopped (a list's, a login's) and a
// number's draw (nothing saved) are told in their one box in place of the reader's own, and the
// start stops in one box of its own wherever it meets the loss (the looks at the folder, the
// sharing check, CREATEDATABASE, the work file's recovery, the login dialog's read of the
// employee master).
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "app/work.h"

namespace app {

// For its life, a folder that cannot be reached is kept from the database's boxes for its
// maker; what was met is reset when it is made. One made while another lives is part of that
// one: what the outer met so far stays, the inner's loss is the outer's too, and the keeping
// goes on until the outer ends (a read or a draw inside a piece of work tells nothing the piece
// would not).
class FolderLostKept {
 public:
  FolderLostKept();
  ~FolderLostKept();
  FolderLostKept(const FolderLostKept&) = delete;
  FolderLostKept& operator=(const FolderLostKept&) = delete;
};

// The one box of a lost folder for a piece of work that did not end Done, while a FolderLostKept
// lives, saying what it left, as above (`held`: what its hold came to; `work`: its result and
// `changes` its records; as made, and none, when write_work did not run; caption `caption`, OK,
// stop icon): true when told, false (nothing shown) when the folder was reached throughout and
// the caller tells what stopped the work.
bool tell_lost_folder(HoldOutcome held, const WorkResult& work, std::span<const RecordChange> changes,
                      std::string_view caption);

// The one box of a read that failed, while a FolderLostKept lives (caption `caption`, OK, stop
// icon): true when told, false (nothing shown) when the read met no lost folder and the caller
// tells its own failure.
bool tell_read_lost(std::string_view caption);

// The start's steps on the DataBase folder, with its loss kept from the database's boxes: a
// folder that cannot be reached, met anywhere in them (run-time error 68 included), ends the
// start as stop_on_lost_folder does.
void unless_folder_lost_at_start(const std::function<void()>& steps);
// Ends the start (code 1) after the one box that says the DataBase folder cannot be reached.
[[noreturn]] void stop_on_lost_folder();
// Ends the start so when the DataBase folder's file server cannot be reached now: for the
// start's refusals, which a lost client would give for the wrong reason (a folder that cannot be
// written or shared, files missing).
void stop_if_folder_lost();

}  // namespace app
