// A piece of work on a request (a form saved, changed or deleted with its register entry; a
// decision; a confirmation; a settlement of the advance) is alone and whole.
//
// Alone: its checks and its writes run under one hold of the request's number that every
// desktop respects, a lock in the work file of the DataBase folder (below), so that two
// desktops acting on one request act one after the other, and the second one's checks read
// what the first one stored. A desktop that finds the number held waits for it (five seconds by
// the platform's clock, as the database waits for a held table) and then gives up: the screen
// tells the user, and nothing is written.
//
// Whole: before its first write, a piece of work puts a record of itself into a slot of the
// work file and flushes it to the disk: the number, and of every record it will write the bytes
// stored before and the bytes it will leave. It writes the records in the slot's order (the
// form, then the register entry), each batch on the disk before the next begins (the database
// flushes a batch's records before its end). Its last write clears the slot (no flush). Whoever
// holds the number next, on any desktop, first looks for a slot about that number that was not
// cleared (its writer was killed, lost its power or failed to write and to take back), and
// reads each of its records as stored now: as it was before, as the work leaves it, torn
// between the two (below), or none of these.
//
// Cut: a kill or a power cut during record k leaves the records before k as the work leaves them,
// those after k as they were before, and record k as the one, the other or torn. What puts records
// back (the writer taking back its failed work, the finishing of a slot left) keeps that shape: it
// goes last first and stops at the first record it cannot put back, so that it too leaves such a
// state. So: when every record is as the work leaves it, the work was done and stays. When the
// first record that is not as the work leaves it is as before or torn, and every record after it
// as before, the work was cut there: every record not as before is put back, last first. Otherwise
// no cut of this work left the tables so (a record none of the three, or one as the work leaves it
// after one that is not, which the work wrote later): later work on the number moved them on,
// which can only have run once this slot was finished, so the work was done and the tables stay as
// they are. A copy of the DataBase folder whose work file was taken before its tables shows it: a
// later change that put a field of the form back leaves it looking torn, beside a register entry
// as this work left it. A record whose bytes before and after are the same (a change that leaves
// the register entry as it was) tells nothing of the order, and counts as either. The slot is
// cleared. Each start of the program does the same for every slot it finds, under the holds. So
// after a kill or a power cut a piece of work is done or not done, never half; putting it back is
// right, as its user was never told it was saved.
// Why the clearing needs no flush: a slot whose clearing a power cut lost lists the bytes the
// work left, which the tables hold (each batch flushed them before the clearing), so it is kept;
// and the next piece of work on that number flushes the work file before its own first write,
// which makes the clearing durable before anything else is written to those records.
//
// Torn: the database writes a record whole at its place in the data file, scrambled byte by
// byte by position, and an update rewrites it in place; a power cut keeps each 512-byte sector
// of the file as it was or as written. So a record an update tore is, piece by piece between
// the sector boundaries of the data file at the record's place, the one image or the other. An
// insert or a delete leaves no torn record (the database lists a record once it is whole, and
// takes it out of its keys before it zeroes it): it is there whole or gone.
//
// A slot is checked before anything is written from it: each of its records must lie in a table
// a piece of work writes (the register, the form tables) and be keyed by the slot's number. A
// slot that fails, or that this program cannot read (format, record count, table, what is
// stored, length), was not written by a piece of work of this program: nothing is written from
// it, no other slot about its number is finished either, and it stays; the start and every piece
// of work on the number tell it with the file, the number and what mends it (work.cpp:
// left_slot_lines).
//
// The work file ".\DataBase\PX40.WRK" is made at the start when missing. It is 256 slots of
// 4096 bytes (slot s at s x 4096; the file ends after the last slot ever written) and lock
// ranges far past its bytes:
//
//   slot, from its first byte
//   | offset | length | content                                                            |
//   |      0 |      8 | "VARNELWK": a slot under way; anything else (zero bytes): clear    |
//   |      8 |      4 | CRC-32 (little-endian) of bytes 12 to 4095: a torn slot is clear   |
//   |     12 |      2 | format, 1                                                          |
//   |     14 |      2 | number of records n (1 or 2)                                       |
//   |     16 |      8 | the request number (SHINSEINUMBER)                                 |
//   |     24 |      . | n records, each: table (1 byte, its place in app::TABLES, 0-6),    |
//   |        |        | what is stored (1 byte: 1 before, 2 after, 3 both), the record     |
//   |        |        | length L (2 bytes, little-endian), the bytes before (L, zero bytes |
//   |        |        | when none was stored), the bytes after (L, zero bytes for none)    |
//   |   rest |        | zero bytes                                                         |
//
//   locks (open-file-description write locks through each desktop's one open of the file)
//   | 0x7FFFFFFE00000000 + number  | the hold of a request: its 8 digits as a number (other  |
//   |                              | texts at 100,000,000 + a hash of their bytes)           |
//   | 0x7FFFFFFD00000000 + s       | slot s belongs to a desktop, from its first piece of    |
//   |                              | work to its end                                          |
//   | 0x7FFFFFFC00000000           | the start's hold, while a start makes the database      |
//   |                              | (app/schema.cpp); no piece of work takes it              |
//
// Bytes 0 to 23 of a slot are the same in every format: a slot of a format this program does not
// know still names its number.
//
// The order, for one piece of work: hold; put back what is left about the number; the checks;
// the slot written and flushed; the records in order (a failed write takes the earlier ones
// back, last first, from the slot's bytes before); the slot cleared; hold released. A slot
// under way is changed only by a holder of its number, so a desktop leaves a slot it could not
// clear and takes another for its next piece of work.
//
// Why a hold per request and not per table: desktops acting on different requests never wait
// for each other, and all of one request's records are keyed by its number (unique across
// kinds). The hold is an open-file-description lock, so it reaches every desktop of the folder,
// through a file server too. The number of a new form is drawn before the hold, under the
// counter's own short lock (app/register.h). A held number is looked at again every 10 ms, as
// the database waits for a held table. A screen takes the hold after its question and lets it go
// before any box of its own, so only the database's boxes can come up while it is held. Readers
// (the lists, a screen's load) take no hold: they may see a piece of work between its writes,
// and every action reads again under the hold what it decides on.
//
// Why a record of before and after, not a journal of the batches: the tables keep their format,
// the database keeps each record whole, and the slot only has to say which of two whole states
// to keep; a record a power cut tore while the database rewrote it in place is put back too. The
// slot holds records in plain while the piece runs (the tables are scrambled); clearing writes
// zero bytes over it. The cost is one flush more per piece of work, the slot's.
//
// A write that fails: what the piece wrote is taken back from the slot's bytes before, and the
// screen says in its own words that nothing was saved. A write the library was never asked to
// apply (its transaction file could not be made or written whole), or that stopped before its
// first write to the table (the table could not be opened, damage met, its record not found,
// the folder lost before it wrote; write_records' `wrote` tells both), left its table
// alone; one that issued a write may have left its record either way, even where that write
// failed (a client of the file server that died with the call in flight), so the record is read
// again and taken back with the others. When the taking back fails too (the disk still full or
// failing, the folder lost), the slot stays, and what the next piece of work on the form or the
// next start keeps is known only where the failed write left its record as it was and that record
// or one after it is not as the work leaves it: then the work is put back, and the user is told
// so; otherwise that it is not known whether the work was saved (tell_left). A write that failed
// because its record was no longer there as read (a program that takes no hold) is told as a
// request that moved on or changed.
//
// The try told so (End::Left: tell_left, or tell_lost_folder's "put back later" and "not known")
// is remembered by its screen, in the screen's state in the application's state (EarlierTry):
// its number and its records before and after, until the screen leaves that form. The user
// tries again on the same form, as the box asks, and that next try settles the remembered one
// first, under the hold of its number, whose taking finishes the slot it left (kept or put back):
//   - a new form, before its number is drawn: found saved (every record stored: as the try left
//     it, or moved on by later work on its number), nothing more is saved, the user is told so
//     with its number (tell_earlier_try_done), and the screen goes on as after a save that ended;
//     found put back, it is forgotten and the form saved as new, under a new number (the one drawn
//     for the try stays used up, as any number drawn for a failed save);
//   - a change, deletion, decision, confirmation or settlement, on the same number: under its own
//     hold, before the checks that would refuse it as changed or moved on (the try's own writes
//     being that change), every record stored as the try leaves it is told so, nothing more saved;
//     otherwise it goes on as any try.
// Without it, a new form tried again was stored twice (the first try, kept by the hold of its
// number or the next start, and the retry under a new number), and the retry of a change was
// refused as if another user had changed the form; the user never learnt that the first try had
// gone through. A try that saved nothing but could not clear its slot (the disk still full or
// failing after its taking back, or after a failed write of the slot itself) is remembered too
// (WorkResult::slot_left): the next try of a new form then clears that slot under the hold of its
// number, instead of leaving it to the next start. The words name a request's number: a new form
// is saved under a number the user has not seen in a list yet. A try that ended Done is not
// remembered, even where its clearing failed: its screen leaves the form, and the slot lists what
// the tables hold, which the next holder of the number keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/schema.h"

namespace app {

inline constexpr const char* WORK_FILE_PATH = ".\\DataBase\\PX40.WRK";

// Why no hold was taken.
enum class HoldOutcome {
  Held,
  Busy,       // another desktop held the number through the whole wait
  NotPutBack, // a piece of work left unfinished on the number could not be put back now (a
              // table it wrote could not be read or written; the error of a file that failed
              // it: RequestHold::error): a later try may, once that file serves
  SlotLeft,   // a slot about the number that this program cannot read, or that lists what no
              // piece of work on the number writes: it stays until the work file is mended
  Unreachable,  // the DataBase folder could not be reached (plat::ERR_DEVICE_UNAVAILABLE)
  WorkFileFailed,  // the work file could not be opened, locked, read, looked at or written
                   // (its error: RequestHold::error): a later try may
};

// The hold of one request number, taken when made (`wait`: while another desktop holds it, for
// five seconds at most; else not at all), released when it goes. Nothing is told.
class RequestHold {
 public:
  explicit RequestHold(std::string_view number, bool wait = true);
  ~RequestHold();
  RequestHold(const RequestHold&) = delete;
  RequestHold& operator=(const RequestHold&) = delete;

  HoldOutcome outcome() const { return outcome_; }
  bool held() const { return outcome_ == HoldOutcome::Held; }
  // WorkFileFailed: the file layer's error of the work file; NotPutBack: of a file that failed a
  // read or a write of a table the work left (0: none did, the table itself could not be read).
  int error() const { return error_; }
  // The number held, as the register keys it (8 bytes).
  const std::string& number() const { return number_; }

 private:
  std::string number_;
  int64_t lock_at_ = 0;
  HoldOutcome outcome_ = HoldOutcome::NotPutBack;
  int error_ = 0;
};

// One record a piece of work writes: its table, its bytes as stored when the checks read them
// under the hold (empty: none stored) and as the work leaves them (empty: removed). An insert
// has no bytes before, a delete none after.
struct RecordChange {
  const TableDef* table = nullptr;
  std::string before;
  std::string after;
};

struct WorkResult {
  enum class End {
    Done,        // every record written
    NotWritten,  // nothing written: the work file could not be written (error, below)
    TakenBack,   // the write of record `failed` failed; what was written is taken back (the
                 // slot may stay, listing records that are as before: its next holder clears it)
    Left,        // the write of record `failed` failed, and taking back failed too: the slot
                 // stays, and the next hold of the number or the next start puts it back
  };
  End end = End::NotWritten;
  size_t failed = 0;
  // TakenBack, Left: the failed write may have reached its record (the library was asked to
  // apply it and issued a write to the table: write_records' `wrote`).
  bool began = false;
  // The record `failed` was no longer stored as the checks read it (gone, or another one
  // under its key): someone who does not hold the number wrote it meanwhile.
  bool moved_on = false;
  // NotWritten: the file layer's error of the work file. TakenBack, Left: of the file that failed
  // the write of record `failed` (WriteStop: 0 where none did).
  int error = 0;
  // That file failed a read: NotWritten: the call read or looked at the work file (its slots, its
  // length, the kind of its folder) rather than opened, locked or wrote it; TakenBack, Left: the
  // write stopped at a read of its table (WriteStop::reading).
  bool unread = false;
  // The slot stays under way in the work file (Left; or its clearing failed): the next holder of
  // the number, or the next start, finishes it.
  bool slot_left = false;
};

// The record stored under the key 1 of `record` in table t: its bytes, "" when none is stored,
// nullopt when the table cannot be read.
[[nodiscard]] std::optional<std::string> stored_record(const TableDef& t, std::string_view record);

// Writes the records of the piece of work, in their order, under `hold` (which must be held):
// the slot, then each record, then the slot cleared. Nothing is told.
[[nodiscard]] WorkResult write_work(const RequestHold& hold, std::span<const RecordChange> changes);

// The message of a hold not taken (Busy, NotPutBack; SlotLeft names the file, the number of the
// latest hold refused so and what mends it; Unreachable says that nothing was saved;
// WorkFileFailed names the work file and `error`, the hold's) or of a work file that could not be
// written, or read or looked at before the write (NotWritten, told as what failed): caption
// `caption`, OK, stop icon. Where a full disk stops it (`error`, the result's error), the box says
// so and that room must be made before the user tries again: waiting does not mend it.
void tell_hold(HoldOutcome outcome, int error, std::string_view caption);
void tell_not_written(const WorkResult& result, std::string_view caption);

// Of a piece of work left (End::Left): will the next holder of its number put it back? Yes where
// the failed write did not begin and its record or one after it is not as the work leaves it (so
// not every record can be); otherwise it keeps the work where every record is as the work leaves
// it, which nobody can tell now.
bool put_back_later(const WorkResult& result, std::span<const RecordChange> changes);
// The message of a piece of work left by a failed write (End::Left): the screen's words
// `put_back` (nothing saved, put back by the next holder of the number) where put_back_later,
// else that it is not known whether it was saved. Caption `caption`, OK, stop icon.
void tell_left(const WorkResult& result, std::span<const RecordChange> changes, const std::string& put_back,
               std::string_view caption);

// A try of a piece of work that its screen remembers for the next try on the same form (above):
// the number it held and its records.
struct EarlierTry {
  std::string number;
  std::vector<RecordChange> changes;
};

// The try to remember of a piece of work on `number` (a hold's number) that wrote `changes` and
// ended as `result`: the try where its slot stays under way (WorkResult::slot_left), which its
// user was told is settled later or not known (End::Left) or, where the clearing alone failed,
// has nothing saved; else none.
[[nodiscard]] std::optional<EarlierTry> try_to_remember(std::string_view number, const WorkResult& result,
                                                        std::span<const RecordChange> changes);

// How an earlier try is stored now, read under the hold of its number (which finished any slot it
// left).
enum class EarlierTryNow {
  Saved,     // every record as the try leaves it (a record it made: stored, whatever later work on
             // the number made of it)
  NotSaved,  // else: put back, or (a change) moved on by later work
  Unread,    // a table could not be read (EarlierTryRead::table)
};
struct EarlierTryRead {
  EarlierTryNow now = EarlierTryNow::NotSaved;
  const TableDef* table = nullptr;  // Unread: the table that could not be read
};
// Reads the records of `earlier` as stored now. Nothing is told. Call under the hold of its number.
[[nodiscard]] EarlierTryRead read_earlier_try(const EarlierTry& earlier);

// The box of an earlier try found saved: that it had been saved and that nothing was saved now,
// then its number (trimmed). Caption `caption`, OK, stop icon.
void tell_earlier_try_done(std::string_view number, std::string_view caption);

// The work file opened anew (Shared, never through a link; made when missing where `make`, its
// folder then flushed so that the new name is on the disk before anything in it is counted on):
// its file number, or 0 with the file layer's error in `error`. Each open is one holder of locks
// in it, whose close lets them go.
[[nodiscard]] int open_work_file(bool make, int& error);
// Takes the lock byte `at` of the work file open as fn, waiting while another desktop holds it
// for `ticks` of the platform's clock at most (0: not at all), looked at every 10 ms, `each_look`
// called with each look that waits (from 1): 0 taken; plat::ERR_FILE_ACCESS held by another
// through the whole wait; else the lock's own error (a file server that cannot take it now),
// which waiting would not mend.
[[nodiscard]] int take_work_lock(int fn, int64_t at, int64_t ticks, const std::function<void(int look)>& each_look);

// The start's look at the work file, after CREATEDATABASE: the file made when missing, then every
// slot under way whose number no desktop holds now put back or kept as above, silently; a slot
// left (as SlotLeft) is told, once per number, with the file, the number and what mends it. A work
// file that cannot be opened, made, read or held in ends the start-up after one box naming it and
// its error (a full disk in the start's words for it); a DataBase folder that cannot be reached
// ends it in its own box (app/lostfolder.h).
void RECOVER_UNFINISHED_WORK();

namespace testing {
// Where a piece of work stands, for tests that stop a desktop at each step: about to take the
// hold; a look while another desktop holds it (n: the look, from 1); held, what was left put
// back (the checks follow); before write n of write_work (0: the slot, 1 to n: the records,
// n + 1: the clearing); released.
enum class WorkStep { Hold, HoldWait, Held, Write, Released };
void set_work_hook(std::function<void(WorkStep step, int n)> hook);
}  // namespace testing

}  // namespace app
