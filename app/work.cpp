// Pieces of work on a request: the hold, the work file and the putting back (the protocol and
// the file's format at the top of work.h).
#include "app/work.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/lostfolder.h"
#include "app/texts.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace app {

namespace {

// The slots and the lock ranges of the work file (work.h).
constexpr int64_t SLOT_BYTES = 4096;
constexpr int SLOTS = 256;
constexpr int64_t HOLD_LOCK_AT = INT64_C(0x7FFFFFFE00000000);
constexpr int64_t SLOT_LOCK_AT = INT64_C(0x7FFFFFFD00000000);
constexpr int64_t OTHER_NUMBERS_AT = 100000000;
const std::string MAGIC = "VARNELWK";
constexpr size_t CRC_AT = 8, FORMAT_AT = 12, COUNT_AT = 14, NUMBER_AT = 16, RECORDS_AT = 24;
constexpr int16_t FORMAT = 1;
constexpr uint8_t STORED_BEFORE = 1, STORED_AFTER = 2;
constexpr size_t NUMBER_WIDTH = 8;
constexpr size_t MAX_CHANGES = 2;
// How long a piece of work waits for a number another desktop holds, by the platform's clock (10
// ms steps): five seconds, as long as the database waits for a held table. Counting looks instead
// would stretch the wait with every look a busy machine makes slow.
constexpr int64_t HOLD_WAIT_TICKS = 500;
// What a power cut keeps of a write into a file: whole sectors of 512 bytes of the file, each as
// it was before the write or after it.
constexpr int64_t SECTOR_BYTES = 512;

// The tables a piece of work writes: the register and the two form tables, each of which keys
// its records by the request number first (key 1 begins with SHINSEINUMBER). The masters and
// the counter are never written from a slot.
const std::array<const TableDef*, 3> WORK_TABLES = {&SHINSEITRAN, &ZANGYOUSHINSEITRAN, &KINSHINSEITRAN};

// A slot holds two records of the longest table, each before and after.
constexpr int16_t longest_record() {
  int16_t n = 0;
  for (int16_t len : {ControlMasterRecord::LENGTH, BusyoMasterRecord::LENGTH, SyainMasterRecord::LENGTH,
                      SyoninTantouMasterRecord::LENGTH, ShinseiTranRecord::LENGTH, ZangyouShinseiTranRecord::LENGTH,
                      KinShinseiTranRecord::LENGTH})
    n = std::max(n, len);
  return n;
}
static_assert(RECORDS_AT + MAX_CHANGES * (4 + 2 * static_cast<size_t>(longest_record())) <= SLOT_BYTES);

std::function<void(testing::WorkStep, int)> g_hook;

void hook(testing::WorkStep step, int n = 0) {
  // A copy: the hook may set another one (or none) while it runs.
  if (const auto h = g_hook) h(step, n);
}

// CRC-32 (the polynomial of zip and PNG), bit by bit: a slot is 4 KB, once per piece of work.
uint32_t crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    c ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// Where the hold of a number lies: an 8-digit number at its value, any other text beyond them.
int64_t hold_offset(std::string_view number) {
  if (number.size() == NUMBER_WIDTH && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t n = 0;
    for (char c : number) n = n * 10 + (c - '0');
    return HOLD_LOCK_AT + n;
  }
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : number) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return HOLD_LOCK_AT + OTHER_NUMBERS_AT + (h & 0x7FFFFFFFu);
}

int table_index(const TableDef* t) {
  for (size_t i = 0; i < TABLES.size(); ++i)
    if (TABLES[i] == t) return static_cast<int>(i);
  return -1;
}

// --- the work file

// The work file's number, opened (made when missing) at the first use in this run; 0 with the
// error in `error` when it cannot be.
int work_file(int& error) {
  AppState& st = state();
  if (st.WORK_FILENO != 0 && plat::is_open(st.WORK_FILENO)) return st.WORK_FILENO;
  st.WORK_FILENO = 0;
  st.WORK_SLOT = -1;
  const int fn = open_work_file(true, error);
  if (fn != 0) st.WORK_FILENO = static_cast<int16_t>(fn);
  return fn;
}

// The bytes of every slot as the file holds them now (other desktops' writes included; a client
// of a file server drops its own copy first, as the database does once it holds a table);
// nullopt, with the file layer's error in `error`, when they cannot be read, and when the kind of
// their folder cannot be looked at (read from a client's copy, they might be another desktop's
// slots as they were).
std::optional<std::string> read_slots(int fn, int& error) {
  plat::FolderCache cache = plat::FolderCache::Client;
  if ((error = plat::folder_cache(WORK_FILE_PATH, cache)) != 0) return std::nullopt;
  if (cache == plat::FolderCache::Client && (error = plat::refresh_file(fn)) != 0) return std::nullopt;
  plat::FileStamp stamp;
  if ((error = plat::file_stamp(fn, stamp)) != 0) return std::nullopt;
  std::string bytes;
  if ((error = plat::get_bytes(fn, 0, static_cast<size_t>(std::min<int64_t>(stamp.size, SLOTS * SLOT_BYTES)), bytes)) != 0)
    return std::nullopt;
  return bytes;
}

std::string_view slot_of(std::string_view all, int s) {
  const size_t at = static_cast<size_t>(s) * SLOT_BYTES;
  if (at >= all.size()) return {};
  return all.substr(at, std::min<size_t>(SLOT_BYTES, all.size() - at));
}

// What a slot under way says.
struct Slot {
  std::string number;
  std::vector<RecordChange> changes;
  bool readable = true;  // false: a format, record count, table, what is stored or length unknown here
};

// Why a slot under way about a number stays in the work file, the tables untouched: this program
// cannot read it, or what it lists is no piece of work on that number (a record keyed by another
// number, or of a table no piece of work writes). This program writes neither, so nothing it
// could do with such a slot is known to be right (writing it back could rewrite another request
// or an employee), and waiting changes nothing: the slot stays until the work file is mended, and
// every piece of work on the number is refused meanwhile with the words that say how.
// The slot left is noted in the application state (WORK_LEFT_NUMBER, WORK_LEFT_UNREADABLE) for
// the words that tell it (left_slot_lines).

// The slot's record, or nullopt for a clear (or torn) slot.
std::optional<Slot> decode_slot(std::string_view b) {
  if (b.size() != SLOT_BYTES || b.substr(0, MAGIC.size()) != MAGIC) return std::nullopt;
  if (static_cast<uint32_t>(plat::get_i32(b, CRC_AT)) != crc32(b.substr(FORMAT_AT))) return std::nullopt;
  Slot s;
  s.number = std::string(b.substr(NUMBER_AT, NUMBER_WIDTH));
  const int16_t count = plat::get_i16(b, COUNT_AT);
  if (plat::get_i16(b, FORMAT_AT) != FORMAT || count < 1 || count > static_cast<int16_t>(MAX_CHANGES)) {
    s.readable = false;
    return s;
  }
  size_t at = RECORDS_AT;
  for (int16_t i = 0; i < count; ++i) {
    const int table = plat::get_u8(b, at);
    const uint8_t stored = plat::get_u8(b, at + 1);
    const int16_t length = plat::get_i16(b, at + 2);
    if (table >= static_cast<int>(TABLES.size()) || stored < STORED_BEFORE || stored > (STORED_BEFORE | STORED_AFTER) ||
        length != TABLES[static_cast<size_t>(table)]->record_length || at + 4 + 2 * static_cast<size_t>(length) > b.size()) {
      s.readable = false;
      return s;
    }
    RecordChange c;
    c.table = TABLES[static_cast<size_t>(table)];
    if (stored & STORED_BEFORE) c.before = std::string(b.substr(at + 4, static_cast<size_t>(length)));
    if (stored & STORED_AFTER) c.after = std::string(b.substr(at + 4 + static_cast<size_t>(length), static_cast<size_t>(length)));
    s.changes.push_back(std::move(c));
    at += 4 + 2 * static_cast<size_t>(length);
  }
  return s;
}

std::string encode_slot(const std::string& number, std::span<const RecordChange> changes) {
  std::string b(SLOT_BYTES, '\0');
  b.replace(0, MAGIC.size(), MAGIC);
  plat::put_i16(b, FORMAT_AT, FORMAT);
  plat::put_i16(b, COUNT_AT, static_cast<int16_t>(changes.size()));
  b.replace(NUMBER_AT, NUMBER_WIDTH, number);
  size_t at = RECORDS_AT;
  for (const RecordChange& c : changes) {
    const size_t length = static_cast<size_t>(c.table->record_length);
    plat::put_u8(b, at, static_cast<uint8_t>(table_index(c.table)));
    plat::put_u8(b, at + 1, static_cast<uint8_t>((c.before.empty() ? 0 : STORED_BEFORE) | (c.after.empty() ? 0 : STORED_AFTER)));
    plat::put_i16(b, at + 2, static_cast<int16_t>(length));
    b.replace(at + 4, c.before.size(), c.before);
    b.replace(at + 4 + length, c.after.size(), c.after);
    at += 4 + 2 * length;
  }
  plat::put_i32(b, CRC_AT, static_cast<int32_t>(crc32(std::string_view(b).substr(FORMAT_AT))));
  return b;
}

// Does each record of the slot lie in a table a piece of work writes, and is each of its bytes
// before and after keyed by the slot's number? Only then is it a piece of work on that number.
bool about_its_request(const Slot& slot) {
  for (const RecordChange& c : slot.changes) {
    if (std::find(WORK_TABLES.begin(), WORK_TABLES.end(), c.table) == WORK_TABLES.end()) return false;
    const KeyPart& number = c.table->keys.front().front();
    for (const std::string* image : {&c.before, &c.after})
      if (!image->empty() &&
          image->compare(static_cast<size_t>(number.record_position - 1), static_cast<size_t>(number.length),
                         slot.number) != 0)
        return false;
  }
  return true;
}

// Clears slot s: zero bytes over the whole of it, so that the records it listed do not stay in
// the shared folder. No flush (work.h says why none is needed). The file layer's error, 0 when
// cleared.
int clear_slot(int fn, int s) {
  return plat::put_bytes(fn, s * SLOT_BYTES, std::string(SLOT_BYTES, '\0'));
}

// --- putting back

// The records stored under the key 1 of `record` in table t (`places`: as read_records).
ReadResult read_key1_of(const TableDef& t, std::string_view record, std::vector<int64_t>* places = nullptr) {
  std::vector<KeyValue> key;
  for (const KeyPart& p : t.keys.front())
    key.push_back({p.field, std::string(record.substr(static_cast<size_t>(p.record_position - 1), static_cast<size_t>(p.length)))});
  return read_records(t, 1, key, places);
}

// A record as the table stores it now: its bytes ("" when none is stored) and where they lie in
// the table's data file (-1 for none).
struct Stored {
  std::string bytes;
  int64_t at = -1;
};

// The record of one change as stored now, and where the read that found it says it lies;
// nullopt when the table cannot be read (`error`: the read's, ReadResult) or does not tell where
// the record lies.
std::optional<Stored> stored_now(const RecordChange& c, int& error) {
  std::vector<int64_t> places;
  ReadResult r = read_key1_of(*c.table, c.before.empty() ? c.after : c.before, &places);
  if (r.outcome == ReadOutcome::Failed) {
    error = r.error;
    return std::nullopt;
  }
  if (r.outcome == ReadOutcome::None) return Stored{};
  if (places.empty() || places.front() < 0) return std::nullopt;
  return Stored{std::move(r.records.front()), places.front()};
}

// Is `now`, stored at `at` in the data file, what a rewrite in place from `before` to `after`
// can leave when a power cut tears it: each piece of it, cut where a sector of the data file
// begins, the same piece of the one or of the other? The data file stores a record whole at its
// place, scrambled byte by byte by position (QDB_LAST_SELECT_PLACE), so a piece of the plain
// record is the same piece of the stored bytes, and the same scramble index serves before and
// after (an update keeps the record's place and index).
bool torn_between(std::string_view now, std::string_view before, std::string_view after, int64_t at) {
  if (now.size() != before.size() || now.size() != after.size()) return false;
  for (size_t from = 0; from < now.size();) {
    const int64_t in_sector = (at + static_cast<int64_t>(from)) % SECTOR_BYTES;
    const size_t length = std::min(now.size() - from, static_cast<size_t>(SECTOR_BYTES - in_sector));
    const std::string_view piece = now.substr(from, length);
    if (piece != before.substr(from, length) && piece != after.substr(from, length)) return false;
    from += length;
  }
  return true;
}

// Writes the record of one change back as it was before the work, from `now` (as stored);
// `error`: the error of a file that failed it (WriteStop).
bool write_before(const RecordChange& c, const std::string& now, int& error) {
  WriteStop stop;
  const bool written = c.before.empty() ? write_records(*c.table, WriteOp::Delete, {now}, &stop)
                       : now.empty()    ? write_records(*c.table, WriteOp::Insert, {c.before}, &stop)
                                        : write_records(*c.table, WriteOp::Update, {c.before}, &stop);
  if (!written) error = stop.error;
  return written;
}

// What the stored bytes of one record of a slot left can be: as before the work, as the work
// leaves it, torn between the two (only an update can be: the database lists an added record
// once it is whole on the disk, and takes a record out of its keys before it zeroes it). More
// than one where the images agree (a record the work leaves as it was is both before and after,
// and tells nothing of the order); none: moved on.
struct Could {
  bool before = false, after = false, torn = false;
};

// What the record of change c, stored now as `now`, can be.
Could could_be(const RecordChange& c, const Stored& now) {
  const bool rewritten = !c.before.empty() && !c.after.empty() && !now.bytes.empty();
  return {now.bytes == c.before, now.bytes == c.after,
          rewritten && torn_between(now.bytes, c.before, c.after, now.at)};
}

// The end of a piece of work that stopped unseen (its writer was killed, lost its power or left
// its slot), under the hold of its number, by the order of its writes (work.h): its records
// were written in the slot's order, so a cut left those before one record as the work leaves
// them, that one as before, torn or as after, and those after it as before. Kept when every
// record is as the work leaves it. Put back when the first record not so is as before or torn
// and every one after it as before: every record not as before, last first, stopping at the
// first that fails (which leaves a state of the same kind). Kept otherwise: only later work on
// the number, which ran once this slot was finished, can have left a record none of these, or
// one as the work leaves it after one that is not (a restored copy whose work file is older than
// its tables shows both). Nothing is done while one cannot be read (it may tell that the work
// was done). True when nothing is left to do; else `error`: the error of a file that failed a read
// or a write of it (0: none did).
bool finish_left_work(std::span<const RecordChange> changes, int& error) {
  std::vector<Stored> stored;
  std::vector<Could> could;
  for (const RecordChange& c : changes) {
    std::optional<Stored> s = stored_now(c, error);
    if (!s) return false;
    could.push_back(could_be(c, *s));
    stored.push_back(std::move(*s));
  }
  const auto cut = std::find_if(could.begin(), could.end(), [](const Could& w) { return !w.after; });
  if (cut == could.end()) return true;
  const bool cut_there = (cut->before || cut->torn) &&
                         std::all_of(cut + 1, could.end(), [](const Could& w) { return w.before; });
  if (!cut_there) return true;
  for (size_t i = changes.size(); i-- > 0;)
    if (!could[i].before && !write_before(changes[i], stored[i].bytes, error)) return false;
  return true;
}

// Takes back the writer's own piece of work after one of its writes failed (never done; it still
// holds the number): the records that may have been written by it are put back, last first,
// up to the first that cannot be read or put back (what is left then is what a cut of the work's
// writes leaves, work.h, for the next hold of the number). One stored as the work leaves it, or
// (a write cut short) neither as it was nor as the work leaves it, is its own; a record that is
// gone while the work kept one, or one under the key of a record the work added that is not the
// work's, was written by someone else and stays. True when nothing is left to take back.
bool take_back(std::span<const RecordChange> changes) {
  int error = 0;  // what failed the taking back is not told again: its file's box named it
  for (size_t i = changes.size(); i-- > 0;) {
    const RecordChange& c = changes[i];
    const std::optional<Stored> now = stored_now(c, error);
    if (!now) return false;
    if (now->bytes == c.before) continue;
    const bool ours = now->bytes == c.after || (!now->bytes.empty() && !c.before.empty());
    if (ours && !write_before(c, now->bytes, error)) return false;
  }
  return true;
}

// What the hold found of the slots about its number.
enum class SlotsAbout {
  Finished,  // every one finished and cleared (or none)
  NotNow,    // a table or the work file could not be read or written: a later hold may finish them
  Left,      // one stays (noted in the application state): nothing was written from any of them
};

// Every slot under way about the number held (`number`) finished and cleared. A slot that cannot
// be read, or is no piece of work on the number, leaves them all as they are: which of them came
// first is not known. `error`: the file layer's error of a work file that could not be read or
// written; `table_error`: of a file that failed a read or a write of a table the work left
// (NotNow).
SlotsAbout finish_slots_about(int fn, const std::string& number, int& error, int& table_error) {
  const std::optional<std::string> all = read_slots(fn, error);
  if (!all) return SlotsAbout::NotNow;
  std::vector<std::pair<int, Slot>> about;
  for (int s = 0; static_cast<size_t>(s) * SLOT_BYTES < all->size(); ++s) {
    std::optional<Slot> slot = decode_slot(slot_of(*all, s));
    if (!slot || slot->number != number) continue;
    if (!slot->readable || !about_its_request(*slot)) {
      state().WORK_LEFT_NUMBER = number;
      state().WORK_LEFT_UNREADABLE = !slot->readable;
      return SlotsAbout::Left;
    }
    about.emplace_back(s, std::move(*slot));
  }
  for (const auto& [s, slot] : about) {
    if (!finish_left_work(slot.changes, table_error)) return SlotsAbout::NotNow;
    // Its error tells a folder lost at the clearing, the last write of the finishing, from a
    // disk that refused it.
    if ((error = clear_slot(fn, s)) != 0) return SlotsAbout::NotNow;
  }
  return SlotsAbout::Finished;
}

// This desktop's slot: the one it has, else the first clear one it can take (locked for the
// rest of the run); -1 when none (`error`: the file layer's error of a work file that could not
// be read or looked at, `unread` then set, or of a slot's lock that failed).
int own_slot(int fn, int& error, bool& unread) {
  AppState& st = state();
  if (st.WORK_SLOT >= 0) return st.WORK_SLOT;
  const std::optional<std::string> all = read_slots(fn, error);
  if (!all) {
    unread = true;
    return -1;
  }
  for (int s = 0; s < SLOTS; ++s) {
    if (decode_slot(slot_of(*all, s))) continue;  // under way: its number's next holder clears it
    // Another desktop's slot is passed over; a lock that cannot be taken at all (a folder lost)
    // is the work file's failure, not a slot held.
    if (const int locked = plat::lock_range(fn, SLOT_LOCK_AT + s, 1, false); locked == plat::ERR_FILE_ACCESS) {
      continue;
    } else if (locked != 0) {
      error = locked;
      return -1;
    }
    st.WORK_SLOT = s;
    return s;
  }
  return -1;
}

// Gives up this desktop's slot, which stays under way for the next holder of its number.
void leave_slot(int fn) {
  AppState& st = state();
  if (st.WORK_SLOT < 0) return;
  plat::unlock_range(fn, SLOT_LOCK_AT + st.WORK_SLOT, 1);
  st.WORK_SLOT = -1;
}

}  // namespace

int open_work_file(bool make, int& error) {
  const int fn = plat::free_file();
  if (fn == 0) {
    error = plat::ERR_TOO_MANY_FILES;
    return 0;
  }
  const bool made = make && !plat::name_taken(WORK_FILE_PATH);
  // A name this machine's client of a file server kept of a work file the server no longer has
  // (one removed and made again by another desktop) is looked up again, never taken for a hold.
  error = plat::open_past_stale_name(WORK_FILE_PATH, [&] {
    return plat::open_binary(fn, WORK_FILE_PATH, plat::Share::Shared, make, plat::Links::Refuse);
  });
  if (error != 0) return 0;
  // A new name reaches the disk with its folder: before any slot in it is counted on.
  if (made && (error = plat::flush_folder_of(WORK_FILE_PATH)) != 0) {
    plat::close_file(fn);
    return 0;
  }
  return fn;
}

int take_work_lock(int fn, int64_t at, int64_t ticks, const std::function<void(int look)>& each_look) {
  const int64_t asked = plat::env().ticks();
  for (int look = 1;; ++look) {
    const int locked = plat::lock_range(fn, at, 1, false);
    // Only another desktop's hold is waited for: a lock the file server cannot take now is not
    // taken by waiting, and the user would be told of a desktop that is not there.
    if (locked != plat::ERR_FILE_ACCESS || plat::env().ticks() - asked >= ticks) return locked;
    each_look(look);
    plat::env().sleep10(1);
  }
}

std::optional<std::string> stored_record(const TableDef& t, std::string_view record) {
  ReadResult r = read_key1_of(t, record);
  if (r.outcome == ReadOutcome::Failed) return std::nullopt;
  if (r.outcome == ReadOutcome::None) return std::string();
  return std::move(r.records.front());
}

RequestHold::RequestHold(std::string_view number, bool wait) : number_(key_text(number, NUMBER_WIDTH)) {
  hook(testing::WorkStep::Hold);
  int error = 0;
  const int fn = work_file(error);
  // The work file's own failure: a folder that cannot be reached is told as such (the screen says
  // whether anything was saved), any other with the file and its error, as one a later try may
  // get past. Only a table that a piece of work left could not be put back from is NotPutBack.
  const auto failed = [this](int e) {
    outcome_ = e == plat::ERR_DEVICE_UNAVAILABLE ? HoldOutcome::Unreachable : HoldOutcome::WorkFileFailed;
    error_ = e;
  };
  if (fn == 0) {  // nothing can be put back, nor written whole
    failed(error);
    return;
  }
  lock_at_ = hold_offset(number_);
  const int locked =
      take_work_lock(fn, lock_at_, wait ? HOLD_WAIT_TICKS : 0, [](int look) { hook(testing::WorkStep::HoldWait, look); });
  if (locked != 0) {
    lock_at_ = 0;
    if (locked == plat::ERR_FILE_ACCESS) outcome_ = HoldOutcome::Busy;
    else failed(locked);
    return;
  }
  error = 0;
  int table_error = 0;
  if (const SlotsAbout found = finish_slots_about(fn, number_, error, table_error); found != SlotsAbout::Finished) {
    // No error of the work file: a table of the work left could not be read or written.
    if (error != 0) {
      failed(error);
    } else {
      outcome_ = HoldOutcome::NotPutBack;
      error_ = table_error;
    }
    if (found == SlotsAbout::Left) outcome_ = HoldOutcome::SlotLeft;
    plat::unlock_range(fn, lock_at_, 1);
    lock_at_ = 0;
    return;
  }
  outcome_ = HoldOutcome::Held;
  hook(testing::WorkStep::Held);
}

RequestHold::~RequestHold() {
  if (lock_at_ == 0) return;
  plat::unlock_range(state().WORK_FILENO, lock_at_, 1);
  hook(testing::WorkStep::Released);
}

WorkResult write_work(const RequestHold& hold, std::span<const RecordChange> changes) {
  WorkResult r;
  if (!hold.held() || changes.empty() || changes.size() > MAX_CHANGES) {
    r.error = plat::ERR_BAD_FILE_MODE;
    return r;
  }
  const int fn = work_file(r.error);
  const int s = fn == 0 ? -1 : own_slot(fn, r.error, r.unread);
  if (s < 0) {
    if (r.error == 0) r.error = plat::ERR_FILE_ACCESS;
    return r;
  }
  // The slot left under way for the number's next holder or the next start to finish, as the
  // result says.
  const auto leave = [&] {
    leave_slot(fn);
    r.slot_left = true;
  };
  hook(testing::WorkStep::Write, 0);
  r.error = plat::put_bytes(fn, s * SLOT_BYTES, encode_slot(hold.number(), changes));
  if (r.error == 0) r.error = plat::flush_file(fn, true);
  if (r.error != 0) {
    // Nothing reached the tables; the slot may hold the record or a part of it.
    if (clear_slot(fn, s) != 0) leave();
    return r;
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    hook(testing::WorkStep::Write, static_cast<int>(i + 1));
    const RecordChange& c = changes[i];
    WriteStop stop;
    const bool written = c.before.empty()  ? write_records(*c.table, WriteOp::Insert, {c.after}, &stop)
                         : c.after.empty() ? write_records(*c.table, WriteOp::Delete, {c.before}, &stop)
                                           : write_records(*c.table, WriteOp::Update, {c.after}, &stop);
    if (written) continue;
    r.failed = i;
    // A batch the library was never asked to apply left its table as it was, and so did one
    // that stopped before its first write (its table could not be opened, damage met, a lookup
    // that failed, a folder lost before it wrote): write_records tells that apart. One that had
    // issued a write may have left its record either way, and is taken back with the others.
    r.began = stop.wrote;
    r.error = stop.error;
    r.unread = stop.reading;
    int unread_error = 0;  // a read that fails here was named in its box
    const std::optional<Stored> now = stored_now(c, unread_error);
    r.moved_on = now && now->bytes != c.before && now->bytes != c.after;
    const std::span<const RecordChange> begun = changes.first(r.began ? i + 1 : i);
    if (!take_back(begun)) {
      r.end = WorkResult::End::Left;
      leave();
      return r;
    }
    r.end = WorkResult::End::TakenBack;
    // A slot that cannot be cleared (the disk still full or failing) lists records that are all
    // as they were before the work: its next holder finds them so, writes nothing and clears it.
    if (clear_slot(fn, s) != 0) leave();
    return r;
  }
  hook(testing::WorkStep::Write, static_cast<int>(changes.size() + 1));
  // Done all the same: the slot lists what the tables hold, and its next holder keeps it.
  if (clear_slot(fn, s) != 0) leave();
  r.end = WorkResult::End::Done;
  return r;
}

namespace {

// The lines that tell a slot left in the work file: what it is, the file, the number, and what
// mends it. Only the slot's leaving the file mends it (waiting does not, and no record may be
// written from it), and the file may only go while no desktop has it open: a desktop keeps the
// file open from its start to its end and holds numbers in it, so a new file made beside a
// running desktop would let two desktops act on one request at once. A start finishes every
// slot it can read, those it meets after telling this one too, so the file moved once the
// desktops have ended takes with it no work a start could still finish. The request itself may
// hold what another program left half done: its user looks at it.
std::string left_slot_lines() {
  const FrameTexts& t = texts();
  const AppState& st = state();
  return (st.WORK_LEFT_UNREADABLE ? t.WORK_SLOT_UNREADABLE : t.WORK_SLOT_NOT_ITS_REQUEST) + "\r" +
         t.WORK_SLOT_FILE + WORK_FILE_PATH + "\r" + t.WORK_SLOT_NUMBER + plat::trim(st.WORK_LEFT_NUMBER) + "\r" +
         t.WORK_SLOT_MEND;
}

}  // namespace

void tell_hold(HoldOutcome outcome, int error, std::string_view caption) {
  const FrameTexts& t = texts();
  if (outcome == HoldOutcome::WorkFileFailed)
    plat::msgbox(t.WORK_FILE_FAILED + "\r" + WORK_FILE_PATH + "\r" +
                     (error == plat::ERR_DISK_FULL ? std::string() : error_lines(error) + "\r") + try_again_line(error),
                 plat::Buttons::Ok, plat::Icon::Stop, caption);
  if (outcome == HoldOutcome::Busy)
    plat::msgbox(try_again_text(t.WORK_BUSY), plat::Buttons::Ok, plat::Icon::Stop, caption);
  if (outcome == HoldOutcome::NotPutBack)
    plat::msgbox(t.WORK_NOT_PUT_BACK + "\r" + try_again_line(error), plat::Buttons::Ok, plat::Icon::Stop, caption);
  if (outcome == HoldOutcome::Unreachable)
    plat::msgbox(t.FOLDER_LOST_NOTHING_SAVED, plat::Buttons::Ok, plat::Icon::Stop, caption);
  if (outcome == HoldOutcome::SlotLeft)
    plat::msgbox(t.WORK_SLOT_REFUSED + "\r" + left_slot_lines(), plat::Buttons::Ok, plat::Icon::Stop, caption);
}

void tell_not_written(const WorkResult& result, std::string_view caption) {
  const FrameTexts& t = texts();
  plat::msgbox((result.unread ? t.WORK_NOT_READ : t.WORK_NOT_WRITTEN) + "\r" + WORK_FILE_PATH + "\r" +
                   (result.error == plat::ERR_DISK_FULL ? t.DISK_FULL_MAKE_ROOM : error_lines(result.error)),
               plat::Buttons::Ok, plat::Icon::Stop, caption);
}

bool put_back_later(const WorkResult& result, std::span<const RecordChange> changes) {
  if (result.began) return false;
  // The records from the failed write on are as they were: the next holder puts the work back
  // where one of them is not as the work leaves it (finish_left_work).
  for (size_t i = result.failed; i < changes.size(); ++i)
    if (changes[i].before != changes[i].after) return true;
  return false;
}

void tell_left(const WorkResult& result, std::span<const RecordChange> changes, const std::string& put_back,
               std::string_view caption) {
  plat::msgbox(put_back_later(result, changes) ? put_back : texts().WORK_LEFT_NOT_KNOWN, plat::Buttons::Ok,
               plat::Icon::Stop, caption);
}

std::optional<EarlierTry> try_to_remember(std::string_view number, const WorkResult& result,
                                          std::span<const RecordChange> changes) {
  // A try that ended Done told its user it was saved, and its screen leaves the form: a slot it
  // could not clear lists what the tables hold, which the next holder of the number keeps.
  if (!result.slot_left || result.end == WorkResult::End::Done) return std::nullopt;
  return EarlierTry{key_text(number, NUMBER_WIDTH), {changes.begin(), changes.end()}};
}

EarlierTryRead read_earlier_try(const EarlierTry& earlier) {
  EarlierTryRead out;
  bool saved = true;
  for (const RecordChange& c : earlier.changes) {
    const std::optional<std::string> now = stored_record(*c.table, c.before.empty() ? c.after : c.before);
    if (!now) return {EarlierTryNow::Unread, c.table};
    // A record the try made was made under a number no one else had (a new form's): stored at
    // all, it is the try's, as later work on the number (a decision) left it.
    saved = saved && (*now == c.after || (c.before.empty() && !now->empty()));
  }
  out.now = saved ? EarlierTryNow::Saved : EarlierTryNow::NotSaved;
  return out;
}

void tell_earlier_try_done(std::string_view number, std::string_view caption) {
  const FrameTexts& t = texts();
  plat::msgbox(t.EARLIER_TRY_DONE + "\r" + t.EARLIER_TRY_NUMBER + plat::trim(number), plat::Buttons::Ok,
               plat::Icon::Stop, caption);
}

namespace {

// Ends the start-up over a work file that fails it (its open or making; `opened`: the read of its
// slots or the hold of a number in it), in one box: the lost folder's; a full disk's, which making
// room mends; else the file and its error. A start that went on without looking at the slots would
// leave work stopped half-way unseen until a piece of work on its number met it.
[[noreturn]] void stop_on_work_file(int error, bool opened) {
  if (error == plat::ERR_DEVICE_UNAVAILABLE) stop_on_lost_folder();
  const FrameTexts& t = texts();
  const std::string text =
      error == plat::ERR_DISK_FULL
          ? t.START_DISK_FULL + WORK_FILE_PATH + "\r" + t.START_DISK_FULL_HELP
          : (opened ? t.WORK_FILE_UNREADABLE : t.WORK_FILE_UNUSABLE) + WORK_FILE_PATH + "\r" + error_lines(error) + "\r" +
                t.DB_CANNOT_GO_ON;
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

}  // namespace

void RECOVER_UNFINISHED_WORK() {
  int error = 0;
  const int fn = work_file(error);
  if (fn == 0) stop_on_work_file(error, false);
  const std::optional<std::string> all = read_slots(fn, error);
  if (!all) stop_on_work_file(error, true);
  std::vector<std::string> told;
  for (int s = 0; static_cast<size_t>(s) * SLOT_BYTES < all->size(); ++s) {
    const std::optional<Slot> seen = decode_slot(slot_of(*all, s));
    if (!seen) continue;
    // A number held now is in a piece of work, whose hold finishes what it finds. A slot left is
    // told once per number (a second slot about it is left with the first).
    RequestHold hold(seen->number, false);
    if (hold.outcome() == HoldOutcome::Unreachable) stop_on_lost_folder();
    if (hold.outcome() == HoldOutcome::WorkFileFailed) stop_on_work_file(hold.error(), true);
    if (hold.outcome() == HoldOutcome::SlotLeft && std::find(told.begin(), told.end(), seen->number) == told.end()) {
      told.push_back(seen->number);
      plat::msgbox(left_slot_lines(), plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
    }
  }
}

namespace testing {
void set_work_hook(std::function<void(WorkStep, int)> hook) { g_hook = std::move(hook); }
}  // namespace testing

}  // namespace app
