// A table's files: creating them, opening them for reading or for writing under the in-use
// flag of the catalogue, closing them.
//
// The bytes of the index, data and transaction files: layout.h.
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

std::string IndexHeader::encode() const {
  std::string r(INDEX_RECORD_LENGTH, '\0');
  put_text(r, HEADER_TABLE_NAME.at, table_name, HEADER_TABLE_NAME.width, '\0');
  put_text(r, HEADER_PATH.at, path, HEADER_PATH.width, '\0');
  put_i32(r, HEADER_KEY_COUNT.at, key_count);
  put_i32(r, HEADER_NEXT_FREE_NODE.at, next_free_node);
  put_i16(r, HEADER_RECORD_LENGTH.at, record_length);
  put_u8(r, HEADER_SCRAMBLE_FLAG.at, scramble_flag);
  put_text(r, HEADER_PASSWORD_COPY.at, password_copy, HEADER_PASSWORD_COPY.width, '\0');
  put_text(r, HEADER_UNUSED.at, unused, HEADER_UNUSED.width, '\0');
  return r;
}

IndexHeader IndexHeader::decode(std::string_view r) {
  IndexHeader h;
  h.table_name = std::string(r.substr(HEADER_TABLE_NAME.at, HEADER_TABLE_NAME.width));
  h.path = std::string(r.substr(HEADER_PATH.at, HEADER_PATH.width));
  h.key_count = get_i32(r, HEADER_KEY_COUNT.at);
  h.next_free_node = get_i32(r, HEADER_NEXT_FREE_NODE.at);
  h.record_length = get_i16(r, HEADER_RECORD_LENGTH.at);
  h.scramble_flag = get_u8(r, HEADER_SCRAMBLE_FLAG.at);
  h.password_copy = std::string(r.substr(HEADER_PASSWORD_COPY.at, HEADER_PASSWORD_COPY.width));
  h.unused = std::string(r.substr(HEADER_UNUSED.at, HEADER_UNUSED.width));
  return h;
}

void KeyDefinition::set_name(int slot, std::string_view n) {
  for (size_t i = 0; i < field_names[slot].size(); ++i) field_names[slot][i] = i < n.size() ? n[i] : ' ';
}

std::string KeyDefinition::encode() const {
  std::string r(INDEX_RECORD_LENGTH, '\0');
  for (int s = 0; s < KEY_SLOTS; ++s) {
    put_text(r, KEYDEF_FIELD_NAME.of(s), std::string_view(field_names[s].data(), field_names[s].size()),
             KEYDEF_FIELD_NAME.width, '\0');
    put_i16(r, KEYDEF_KEY_POSITION.of(s), key_positions[s]);
    put_i16(r, KEYDEF_LENGTH.of(s), lengths[s]);
    put_i16(r, KEYDEF_RECORD_POSITION.of(s), record_positions[s]);
  }
  put_i32(r, KEYDEF_ROOT_NODE.at, root_node);
  put_i16(r, KEYDEF_UNIQUE_FLAG.at, unique_flag);
  put_text(r, KEYDEF_UNUSED.at, std::string_view(unused.data(), unused.size()), KEYDEF_UNUSED.width, '\0');
  return r;
}

KeyDefinition KeyDefinition::decode(std::string_view r) {
  KeyDefinition k;
  for (int s = 0; s < KEY_SLOTS; ++s) {
    std::memcpy(k.field_names[s].data(), r.data() + KEYDEF_FIELD_NAME.of(s), KEYDEF_FIELD_NAME.width);
    k.key_positions[s] = get_i16(r, KEYDEF_KEY_POSITION.of(s));
    k.lengths[s] = get_i16(r, KEYDEF_LENGTH.of(s));
    k.record_positions[s] = get_i16(r, KEYDEF_RECORD_POSITION.of(s));
  }
  k.root_node = get_i32(r, KEYDEF_ROOT_NODE.at);
  k.unique_flag = get_i16(r, KEYDEF_UNIQUE_FLAG.at);
  std::memcpy(k.unused.data(), r.data() + KEYDEF_UNUSED.at, KEYDEF_UNUSED.width);
  return k;
}

namespace {

constexpr int WAIT_LIMIT = 5;

// One wait of the open: 1 second on the platform clock, looking again every 10 ms until
// `over` says the wait is over. Another desktop that keeps the table busy frees it only for
// moments between its batches (on a file server a batch takes some tenths of a second), and a
// look once a second would find it held every time. Measured by the clock, not by the looks: on a
// busy machine each look takes longer than its 10 ms, and a hundred of them would stretch the
// five seconds before the lock question to many more.
void wait_one_second(const std::function<bool()>& over) {
  const int64_t from = plat::env().ticks();
  do {
    plat::env().sleep10(1);
    if (over()) return;
  } while (plat::env().ticks() - from < 100);
}

bool fits_path_field(const std::string& path) {
  if (path.size() <= PATH_FIELD_LENGTH) return true;
  show_path_too_long(path);
  return false;
}

// What the library kept of the table opened before goes (the pager's pages and held writes, the
// check's positionings); what outlives an open (descents, entries met) is noted from now on
// under the table of INDEX_PATH.
void forget_open_table() {
  QdbState& S = qdb_state();
  forget_pages();
  S.positionings.clear();
  S.table_id = std::hash<std::string>()(S.INDEX_PATH);
}

// Closes the open table's files (a failed close has nobody left to tell: what had to reach
// the disk was flushed before) and forgets them.
void close_table_files() {
  QdbState& S = qdb_state();
  for (int16_t* fn : {&S.INDEX_FILENO, &S.DATA_FILENO, &S.TRAN_FILENO}) {
    if (*fn >= 1) plat::close_file(*fn);
    *fn = 0;
  }
  S.LOCK_HELD = false;
  S.FLAG_SET = false;
  S.TABLE_WRITTEN = false;
  S.KEY_FILE_READY = false;
  S.VERIFIED_OPEN = false;
  forget_open_table();
}

// Every key's root a node of the index file (of `records` records), no two keys one root: the
// key definitions hold them, and without them no tree can be read or rebuilt.
bool roots_sound(int64_t records) {
  const int keys = qdb_state().HEADER_BUFFER.key_count;
  for (int k = 1; k <= keys; ++k) {
    const int32_t root = key_definition(k).root_node;
    if (root < FIRST_NODE || root > records) return false;
    for (int j = 1; j < k; ++j)
      if (key_definition(j).root_node == root) return false;
  }
  return true;
}

bool damage_told(const plat::FileStamp& index, const plat::FileStamp& data) {
  const QdbState& S = qdb_state();
  return S.told.table == S.table_id && S.told.index == index && S.told.data == data &&
         plat::env().ticks() - S.told.tick < TOLD_TICKS;
}
void note_damage_told(const plat::FileStamp& index, const plat::FileStamp& data) {
  QdbState& S = qdb_state();
  S.told = {S.table_id, index, data, plat::env().ticks()};
}

// An index file that holds no record: the table cannot be read, and what it held comes back
// only with the DataBase folder. Told with the file once for what one piece of work asks, as
// damage is; the open's result stays 1, as for a missing index. (A missing file is left to the
// caller's words: the application makes every missing index at its start, or stops there.)
int16_t empty_index(const std::string& file) {
  forget_sound();
  close_table_files();
  const plat::FileStamp none;
  if (!damage_told(none, none)) show_file_box(texts().index_empty, file + "\r" + texts().restore_backup);
  note_damage_told(none, none);
  return 1;
}

// Refuses the table being opened: its files are closed first, then the box names the file
// (and, for files that are not the table's, says what brings the table back).
int16_t refuse(const std::string& words, const std::string& file, bool restore = false) {
  forget_sound();  // whatever puts the files right again is looked at whole
  close_table_files();
  show_file_box(words, restore ? file + "\r" + texts().restore_backup : file);
  return QDB_REFUSED;
}

// One open of a table under way: its files, and what its steps share: the waits spent on
// file-access conflicts and on a held table (five at most), whether the user said to go on
// over a held table, and whether the rebuild the user asked for over damage was made. `work`:
// the open of a selection, a batch or the library's own short reads, which check the table as
// they reach it (verify.cpp); the other opens look at a table whole whenever its files changed.
struct Opening {
  std::string data_path, idx, dat, trn;
  bool lock = false, work = false;
  int counter = 0;
  bool asked = false, rebuilt = false;
};

// Runs `step`, a call on the file at `path`, again through a wait while it meets a file-access
// conflict and fewer than five waits were spent; raises the run-time error it ends with. A
// conflict that outlasted the waits ends the program, as the open's waits always did; any other
// failure is the file's, noted with it (check_path), for the work to give up and tell.
void retry(Opening& o, const std::function<int()>& step, const std::string& path, const char* place) {
  int err = step();
  while (err == plat::ERR_FILE_ACCESS && o.counter < WAIT_LIMIT) {
    wait_one_second([&] { return (err = step()) != plat::ERR_FILE_ACCESS; });
    ++o.counter;
  }
  if (err == plat::ERR_FILE_ACCESS) plat::raise_error(err, place);
  check_path(err, path, place);
}

// Opens a file of the table in a free file number (`fn`) as `open_random` does, past a name this
// client kept of a file the server no longer has: a client of a file server keeps what a name
// gave for a while (GlusterFS's entry time-out: 30 seconds on a client mounted so), and after
// another desktop's repair replaced the index, or a later start made the table's files anew, the
// open through the kept name reaches the old file, and the open or its lock answers "stale".
// That is no other desktop's hold of the file (waited out as one, five seconds of opens ended the
// program with error 75): the name is looked up as the server has it and the file opened again
// (plat::open_past_stale_name), for plat::STALE_NAME_TICKS at most; a name still stale then is the
// file's failure, told with it.
int open_by_server_name(const std::string& path, int record_length, plat::Share share, bool create, int& fn) {
  return plat::open_past_stale_name(path, [&] {
    fn = plat::free_file();
    return plat::open_random(fn, path, record_length, share, create, plat::Links::Refuse);
  });
}

// Opens the index or data file `path` in a free file number (`fn`), through the waits above. A
// missing file and one that is not a regular file come back as their errors, for the caller to
// tell.
int open_table_file(Opening& o, const std::string& path, int record_length, plat::Share share, int& fn) {
  int err = 0;
  retry(o, [&] {
    err = open_by_server_name(path, record_length, share, false, fn);
    return err == plat::ERR_FILE_NOT_FOUND || err == plat::ERR_NOT_REGULAR_FILE ? 0 : err;
  }, path, "QDB_OPEN");
  return err;
}

// Opens the index file as open_table_file does. A missing index is told at once. On a file
// server "not there" may also be this client's answer for an index that another desktop's repair
// has just replaced: while the old index is still open anywhere (the repairing desktop keeps it
// open until the repair has ended, a desktop waiting for the table keeps it too, and the server
// learns of a close only after it) GlusterFS answers the open of its kept name, or the lock,
// "not there". Taken for a missing index, a batch or a selection failed with no word. So there
// the name is looked up as the server has it (plat::look_at_name): where the server has no such
// name the index is missing, at once; only while it has the name and this client's open still
// fails is the index opened again, every 10 ms, for plat::STALE_NAME_TICKS at most. (Waiting without
// asking the server cost seconds at every open of a table whose index was really gone.) On a
// local disk the open asked the disk itself: "not there" is the answer.
int open_index_file(Opening& o, int& fn) {
  int err = open_table_file(o, o.idx, INDEX_RECORD_LENGTH, plat::Share::Shared, fn);
  if (err != plat::ERR_FILE_NOT_FOUND || !qdb_state().TABLE_ON_SERVER) return err;
  const int64_t from = plat::env().ticks();
  while (err == plat::ERR_FILE_NOT_FOUND && server_has_name(o.idx) &&
         plat::env().ticks() - from < plat::STALE_NAME_TICKS) {
    plat::env().sleep10(1);
    err = open_table_file(o, o.idx, INDEX_RECORD_LENGTH, plat::Share::Shared, fn);
  }
  return err;
}

// Step 1 of an open. A set flag: a live writer holds the table (wait for it, five seconds at
// most, then ask), or the writer ended in the middle of a batch and left it for repair, which
// the first opener that finds the table free makes at once. The open's result when it ends here.
std::optional<int16_t> wait_for_flag(Opening& o) {
  QdbState& S = qdb_state();
  while (S.ENTRY_BUFFER.in_use == 1) {
    const Probe probe = repair_if_free(o.data_path);
    if (probe == Probe::Failed) return QDB_REFUSED;
    if (probe != Probe::Held || o.asked) break;  // after Yes the held files end the open
    if (o.counter >= WAIT_LIMIT) {
      static const std::string question = plat::from_utf8(
          "データベースがロックされています。強制実行するとデータが保証されません。強制実行しますか？");
      int answer = plat::msgbox(question, plat::Buttons::YesNo, plat::Icon::Question, "VmrDB");
      if (answer != plat::ANSWER_YES) end_program_now();
      o.asked = true;  // Yes: repaired as soon as the table is free, which is tried again now
      continue;
    }
    wait_one_second([&] {
      retry(o, [&] { return fetch_entry(S.ENTRY_BUFFER); }, S.CATALOGUE_PATH, "QDB_OPEN");
      return S.ENTRY_BUFFER.in_use != 1;
    });
    ++o.counter;
  }
  return std::nullopt;
}

// Step 2: opens the index file, checks its header against the catalogue, and opens the data
// and transaction files (held when the open locks). The open's result when it ends here.
std::optional<int16_t> open_files(Opening& o) {
  QdbState& S = qdb_state();
  // A missing index file is told by its open (one system call less than asking first).
  int fn = 0;
  int err = open_index_file(o, fn);
  if (err == plat::ERR_FILE_NOT_FOUND) return 1;
  if (err == plat::ERR_NOT_REGULAR_FILE) return refuse(texts().not_a_file, o.idx);
  S.INDEX_FILENO = static_cast<int16_t>(fn);
  if (read_index_head(false) <= 0) return empty_index(o.idx);
  if (S.HEADER_BUFFER.password_copy != S.CATALOGUE_HEADER_BUFFER.stored_password) {
    close_table_files();
    // The index of another database (its header holds a copy of a password, as any catalogue
    // stores one) is told as a wrong password; bytes that are no password at all are a damaged
    // header, which no password mends.
    if (!another_catalogues(S.HEADER_BUFFER.password_copy)) end_on_damaged_header(texts().header_broken, o.idx);
    show_wrong_password(false);
    end_program_now();
  }
  // What the data file is opened with must be sound before it is opened.
  if (auto r = refusal_of(S.HEADER_BUFFER, -1, -1)) {
    if (r->header) {
      close_table_files();
      end_on_damaged_header(r->words, o.idx);
    }
    return refuse(r->words, o.idx, true);
  }
  open_hook();
  const plat::Share share = o.lock ? plat::Share::Exclusive : plat::Share::Shared;
  const int reclen = S.HEADER_BUFFER.record_length;
  err = open_table_file(o, o.dat, reclen, share, fn);
  if (err == plat::ERR_FILE_NOT_FOUND) {
    close_table_files();
    return 2;
  }
  if (err == plat::ERR_NOT_REGULAR_FILE) return refuse(texts().not_a_file, o.dat);
  S.DATA_FILENO = static_cast<int16_t>(fn);
  retry(o, [&] {
    err = open_by_server_name(o.trn, reclen, share, true, fn);
    return err == plat::ERR_NOT_REGULAR_FILE ? 0 : err;
  }, o.trn, "QDB_OPEN");
  if (err == plat::ERR_NOT_REGULAR_FILE) return refuse(texts().not_a_file, o.trn);
  S.TRAN_FILENO = static_cast<int16_t>(fn);
  return std::nullopt;
}

// Step 3, once the data file is held. Until then another writer may have finished a batch
// (whether this open had to wait for it or not), or a repair may have put a new index file in
// the place of the one opened: what was read of the index before is stale, and a stale next
// free node would hand out that writer's nodes again. Read now, it stays true until the close,
// as no other writer can hold the table meanwhile. (An index taken away meanwhile is no
// replacement: the open goes on with the file it has, as it did before.) On a file server the
// data file too is read afresh now: this client's copy of it may be of before another client's
// last batch. The open's result when it ends here.
std::optional<int16_t> take_index_anew(Opening& o) {
  QdbState& S = qdb_state();
  forget_open_table();
  if (S.TABLE_ON_SERVER) check_file(plat::refresh_file(S.DATA_FILENO), S.DATA_FILENO, "QDB_OPEN");
  //
  // A file server's client may show the old index under the name for a moment after
  // another desktop's repair put the new one in place (and same_file then agrees), but the
  // server tells that the old one has lost its name: it is opened again until the name gives
  // a file that has it, plat::STALE_NAME_TICKS at most, each time after a look at the name as the
  // server has it (plat::look_at_name): a client that keeps names (GlusterFS's entry-timeout)
  // would give the old file for as long as it keeps the name, and the open could not even lock
  // it (the server no longer knows it), which ended the program. A name that still gives a file
  // without one after the wait is the index's failure, told with it.
  //
  // On a local disk the name is looked up in the machine's one copy of the folder: a name
  // that gives this file proves it has not lost its name.
  auto replaced = [&] {
    plat::NameOf name = plat::NameOf::Missing;
    check_file(plat::name_of(S.INDEX_FILENO, o.idx, name), S.INDEX_FILENO, "QDB_OPEN");
    if (name != plat::NameOf::ThisFile || !S.TABLE_ON_SERVER) return name == plat::NameOf::Another;
    bool removed = false;
    check_file(plat::file_removed(S.INDEX_FILENO, removed), S.INDEX_FILENO, "QDB_OPEN");
    return removed;
  };
  // The clock is read only once a look has found the name replaced: a table opened outside any
  // program (a test's seeding, a tool) has no platform Env, and the common path needs none.
  int64_t from = 0;
  for (int look = 0; replaced(); ++look) {
    if (look == 0) from = plat::env().ticks();
    if (look > 0 && plat::env().ticks() - from >= plat::STALE_NAME_TICKS)
      check_file(plat::ERR_STALE_NAME, S.INDEX_FILENO, "QDB_OPEN");
    if (look > 0) plat::env().sleep10(1);
    plat::close_file(S.INDEX_FILENO);
    S.INDEX_FILENO = 0;
    if (S.TABLE_ON_SERVER) {
      plat::NameLook seen;
      check_path(plat::look_at_name(o.idx, plat::Links::Refuse, seen), o.idx, "QDB_OPEN");
    }
    int fn = 0;
    const int err = open_index_file(o, fn);
    if (err == plat::ERR_FILE_NOT_FOUND) {
      close_table_files();
      return 1;
    }
    if (err == plat::ERR_NOT_REGULAR_FILE) return refuse(texts().not_a_file, o.idx);
    S.INDEX_FILENO = static_cast<int16_t>(fn);
  }
  return std::nullopt;
}

// Step 4: reads the held table's header and flag again and looks at its files (their lengths
// against the header, and their structure as verify.cpp decides: whole, as the work reaches
// it, or not at all). The open's
// result, or nullopt when the table is opened again from step 1 (a writer that ended left the
// flag set, or the user had the index rebuilt).
std::optional<int16_t> check_held_table(Opening& o) {
  QdbState& S = qdb_state();
  // Its length now is its length until the close: no other writer holds the table meanwhile.
  plat::FileStamp index_stamp, data_stamp;
  const int64_t index_length = read_index_head(true, &index_stamp);
  // The flag read again now that the table is held: a writer that ended after the look
  // above left it set, and its batch is repaired before anything is read or written here.
  reread_entry();
  if (S.ENTRY_BUFFER.in_use == 1) {
    close_table_files();
    return std::nullopt;
  }
  const bool look = !files_taken_as_sound();
  if (look) {
    check_file(plat::file_stamp(S.DATA_FILENO, data_stamp), S.DATA_FILENO, "QDB_OPEN");
    // An empty index (nothing to view) has no stamp from the view.
    if (index_stamp.size < 0) check_file(plat::file_stamp(S.INDEX_FILENO, index_stamp), S.INDEX_FILENO, "QDB_OPEN");
  } else {
    check_file(plat::file_length(S.DATA_FILENO, data_stamp.size), S.DATA_FILENO, "QDB_OPEN");
  }
  const int64_t data_length = data_stamp.size;
  S.data_length = data_length;
  if (auto r = refusal_of(S.HEADER_BUFFER, index_length, data_length)) {
    if (r->header) {
      close_table_files();
      end_on_damaged_header(r->words, o.idx);
    }
    return refuse(r->words, r->data_file ? o.dat : o.idx, true);
  }
  // The structure: looked at whole, or checked as the work reaches it, or neither (verify.cpp).
  const Look what = look ? look_needed(index_stamp, data_stamp, index_length, o.work) : Look::None;
  if (what == Look::AsReached) {
    note_sound(index_stamp, data_stamp, false);
    check_as_reached(true);
  }
  if (what == Look::Whole) {
    ++S.whole_looks;
    if (!roots_sound(index_length / INDEX_RECORD_LENGTH)) {
      close_table_files();
      end_on_damaged_header(texts().index_damaged, o.idx);
    }
    const std::optional<Damage> damage = check_table(index_length, data_length);
    if (damage) {
      forget_sound();  // until a look finds the table sound again
      close_table_files();
      if (!damage_told(index_stamp, data_stamp) && damage->repairable && !o.rebuilt) {
        if (ask_yes(damage->words + "\r" + damage->what + "\r" + damage->file + "\r" + texts().ask_rebuild)) {
          o.rebuilt = true;
          if (repair_if_free(o.data_path, true) != Probe::Repaired) return QDB_REFUSED;
          return std::nullopt;  // opened again: the rebuilt table is looked at before it is used
        }
      } else if (!damage_told(index_stamp, data_stamp)) {
        show_stop_box(damage->words + "\r" + damage->what + "\r" + damage->file + "\r" + texts().restore_backup);
      }
      note_damage_told(index_stamp, data_stamp);
      return QDB_REFUSED;
    }
    note_sound(index_stamp, data_stamp, true, index_head());
  }
  S.KEY_FILE_READY = true;
  S.LOCK_HELD = o.lock;
  S.VERIFIED_OPEN = true;
  begin_writes_at(S.HEADER_BUFFER.next_free_node);
  S.DATA_UNFLUSHED = S.INDEX_UNFLUSHED = false;
  return 0;
}

// Opens the table of data_path (QDB_OPEN, QDB_LOCK_OPEN) in the steps above, from step 1 again
// while step 4 asks for it.
int16_t open_table(const std::string& data_path, bool lock, bool work) {
  QdbState& S = qdb_state();
  S.LOCK_HELD = false;
  S.FLAG_SET = false;
  S.TABLE_WRITTEN = false;
  forget_open_table();
  S.TABLE_ON_SERVER = on_server(data_path);
  Opening o;
  o.data_path = data_path;
  o.lock = lock;
  o.work = work;
  o.idx = data_path + ".IDX";
  o.dat = data_path + ".DAT";
  o.trn = transaction_path(data_path);
  if (!fits_path_field(o.idx) || !fits_path_field(o.dat) || !fits_path_field(o.trn)) return 1;
  S.INDEX_PATH = pad(o.idx, PATH_FIELD_LENGTH);
  S.DATA_PATH = pad(o.dat, PATH_FIELD_LENGTH);
  S.TRAN_PATH = pad(o.trn, PATH_FIELD_LENGTH);
  for (;;) {
    if (auto r = wait_for_flag(o)) return *r;
    if (auto r = open_files(o)) return *r;
    if (auto r = take_index_anew(o)) return *r;
    if (auto r = check_held_table(o)) return *r;
  }
}

}  // namespace

namespace detail {

std::string trimmed_name(std::string_view text) {
  std::string t(text);
  for (char& c : t)
    if (c == '\0') c = ' ';
  return trimmed(t);
}

std::optional<Refusal> refusal_of(const IndexHeader& h, int64_t index_length, int64_t data_length) {
  const QdbState& S = qdb_state();
  const Texts& t = texts();
  if (h.record_length < 1 || h.record_length > 2048) return Refusal{t.record_length, false, true};
  if (h.key_count < 0 || h.key_count > MAX_KEYS) return Refusal{t.key_count, false, true};
  const std::string name = trimmed_name(h.table_name);
  if (!name.empty() && name != trimmed_name(S.ENTRY_BUFFER.table_name)) return Refusal{t.other_table};
  if (index_length >= 0) {
    if (h.next_free_node < FIRST_NODE) return Refusal{t.index_damaged, false, true};
    // Nodes handed out that the file does not hold: it was cut (a writer ends a batch with
    // every node it counted written, and a repair writes the index whole).
    if (index_length % INDEX_RECORD_LENGTH != 0 || h.next_free_node - 1 > index_length / INDEX_RECORD_LENGTH)
      return Refusal{t.index_cut};
  }
  if (data_length >= 0 && data_length % h.record_length != 0) return Refusal{t.data_size, true};
  return std::nullopt;
}

bool another_catalogues(const std::string& password_copy) {
  // A catalogue stores the password padded with blanks to 254 bytes and scrambled twice (with
  // indices 1 to 7): unscrambled with its own pair, a copy of it ends in blanks.
  std::string work;
  for (uint8_t first = 1; first <= 7; ++first)
    for (uint8_t second = 1; second <= 7; ++second) {
      work = password_copy;
      QDB_CONV_SEQ(work, second);
      QDB_CONV_SEQ(work, first);
      if (work.size() >= 64 && work.find_first_not_of(' ', work.size() - 64) == std::string::npos) return true;
    }
  return false;
}

void end_on_damaged_header(const std::string& words, const std::string& file) {
  const Texts& t = texts();
  show_stop_box(t.header_broken + "\r" + (words == t.header_broken ? std::string() : words + "\r") + file + "\r" +
                t.restore_backup);
  plat::end_program(1);
}

void write_flag(uint8_t flag) {
  QdbState& S = qdb_state();
  write_hook();
  check_file(plat::put_bytes(S.CATALOGUE_FILENO,
                             static_cast<int64_t>(S.CATALOGUE_BLOCK - 1) * CATALOGUE_BLOCK_LENGTH + ENTRY_IN_USE.at,
                             std::string(1, static_cast<char>(flag))),
             S.CATALOGUE_FILENO, "QDB_OPEN");
  S.ENTRY_BUFFER.in_use = flag;
}

void reread_entry() {
  QdbState& S = qdb_state();
  check_file(fetch_entry(S.ENTRY_BUFFER), S.CATALOGUE_FILENO, "QDB");
}

void set_flag_before_writing() {
  QdbState& S = qdb_state();
  if (!S.LOCK_HELD || S.FLAG_SET || S.CATALOGUE_FILENO <= 0) return;
  // Counted as set from the try on: a write that failed may have reached the file all the same.
  S.FLAG_SET = true;
  write_flag(1);
  check_file(plat::flush_file(S.CATALOGUE_FILENO, true), S.CATALOGUE_FILENO, "QDB");
}

void abandon_table(int error) {
  QdbState& S = qdb_state();
  // Nothing of the table written: the flag (if the batch got as far as setting it) is cleared,
  // as a close would. Written: it stays, and the next open repairs.
  if (S.LOCK_HELD && S.FLAG_SET && !S.TABLE_WRITTEN) {
    try {
      write_flag(0);
      if (S.CATALOGUE_ON_SERVER) (void)plat::flush_file(S.CATALOGUE_FILENO, true);  // as in release_table
    } catch (const plat::RuntimeError&) {
      // Left set: the next open finds the table free and repairs it, which changes nothing.
    }
  }
  const int failed = S.failed_error != 0 ? S.failed_error : error;
  // A work writes nothing before it has set the flag (a batch's writes are held until its end)
  // but the cut of a new batch's transaction file: what failed before that was a read of the
  // table, its catalogue or its transaction file. Not a full disk, which fails only what takes
  // room: there, before the flag, the making of a batch's transaction file that was not there (a
  // disk that has no room for a new file refuses it).
  note_abandoned(failed, failed != plat::ERR_DISK_FULL && !S.FLAG_SET && !S.TRAN_CUT);
  S.TRAN_CUT = false;
  const std::string file = S.failed_file;
  const bool written = S.TABLE_WRITTEN;
  close_table_files();
  // A folder that cannot be reached is told (or kept) with or without the file it met.
  if (!file.empty() || failed == plat::ERR_DEVICE_UNAVAILABLE)
    show_failed_file(failed, file, written);
  else if (S.pending_boxes.empty())
    show_internal_error(failed, 0, 0);
  show_pending_boxes();
  S.failed_error = 0;
  S.failed_file.clear();
}

void forget_abandoned() { qdb_state().abandoned = {}; }

void note_abandoned(int error, bool reading) { qdb_state().abandoned = {error, reading}; }

BatchStop last_abandoned() {
  const QdbState::Abandoned& noted = qdb_state().abandoned;
  BatchStop stop;
  stop.error = noted.error;
  stop.reading = noted.error != 0 && noted.reading;
  return stop;
}

std::string transaction_path(std::string_view data_path) {
  // The base name lies behind the last separator, "\" as stored or "/".
  size_t cut = data_path.find_last_of("\\/");
  std::string_view base = cut == std::string_view::npos ? data_path : data_path.substr(cut + 1);
  return plat::temp_folder() + std::string(base) + ".TRN";
}

std::string transaction_records() {
  QdbState& S = qdb_state();
  const size_t reclen = static_cast<size_t>(std::max<int16_t>(S.HEADER_BUFFER.record_length, 1));
  int64_t count = 0;
  check_file(plat::record_count(S.TRAN_FILENO, count), S.TRAN_FILENO, "QDB");
  std::string all;
  if (count <= 0) return all;
  check_file(plat::get_bytes(S.TRAN_FILENO, 0, static_cast<size_t>(count) * reclen, all), S.TRAN_FILENO, "QDB");
  all.resize(static_cast<size_t>(count) * reclen, '\0');
  return all;
}

void empty_transaction_file() {
  // Cutting the open file to nothing leaves the same empty file as deleting and creating it
  // anew, without the two trips through the folder.
  QdbState& S = qdb_state();
  if (S.TRAN_FILENO > 0 && plat::truncate_file(S.TRAN_FILENO, 0) == 0) return;
  if (S.TRAN_FILENO > 0) plat::close_file(S.TRAN_FILENO);
  S.TRAN_FILENO = 0;
  std::string path = trimmed(S.TRAN_PATH);
  if (plat::file_exists(path)) check_path(plat::delete_file(path), path, "QDB");
  int fn = plat::free_file();
  check_path(plat::open_random(fn, path, S.HEADER_BUFFER.record_length, plat::Share::Shared, true, plat::Links::Refuse),
             path, "QDB");
  S.TRAN_FILENO = static_cast<int16_t>(fn);
}

}  // namespace detail

// Writes a new index file (header and sixteen empty key definitions) and an empty data file
// for a registered table, in place of what is there (NewOnly: only where nothing is); -1, or 0
// when the table is not registered (or a file in the way is not a regular one: a box names it).
int16_t QDB_CREATE_HEAD(const std::string& table_name, IndexHeader& header, Making how) {
  QdbState& S = qdb_state();
  S.bound_keys.clear();  // a table made anew may define its keys otherwise
  if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
  std::string base = trimmed(S.ENTRY_BUFFER.data_path);
  std::string idx = base + ".IDX";
  std::string dat = base + ".DAT";
  if (!fits_path_field(idx) || !fits_path_field(dat)) return 0;
  S.INDEX_PATH = pad(idx, PATH_FIELD_LENGTH);
  S.DATA_PATH = pad(dat, PATH_FIELD_LENGTH);
  forget_sound();  // the table made anew is looked at whole
  // Made over, whatever is there goes first (a link is removed, never followed); made new only,
  // the makes below refuse a name that is taken.
  if (how == Making::Over)
    for (const std::string& path : {idx, dat}) {
      const int err = plat::delete_file(path);
      if (err == plat::ERR_FILE_ACCESS && plat::dir_exists(path)) {
        show_file_box(texts().not_a_file, path);
        return 0;
      }
      if (err != 0 && err != plat::ERR_FILE_NOT_FOUND) check_path(err, path, "QDB_CREATE_HEAD");
    }
  const auto make = [how](int fn, const std::string& path, int reclen) {
    return how == Making::NewOnly
               ? plat::open_random_new(fn, path, reclen)
               : plat::open_random(fn, path, reclen, plat::Share::Shared, true, plat::Links::Refuse);
  };
  int fn = plat::free_file();
  check_path(make(fn, idx, INDEX_RECORD_LENGTH), idx, "QDB_CREATE_HEAD");
  {
    plat::FileGuard guard(fn);
    header.password_copy = S.CATALOGUE_HEADER_BUFFER.stored_password;
    header.next_free_node = FIRST_NODE;
    S.EMPTY_BUFFER.assign(INDEX_RECORD_LENGTH, '\0');
    std::string all = header.encode();
    for (int k = 1; k <= MAX_KEYS; ++k) all += S.EMPTY_BUFFER;
    write_hook();
    check_path(plat::put_bytes(fn, 0, all), idx, "QDB_CREATE_HEAD");
    check_path(plat::flush_file(fn, true), idx, "QDB_CREATE_HEAD");
  }
  S.KEY_FILE_READY = true;
  fn = plat::free_file();
  check_path(make(fn, dat, header.record_length > 0 ? header.record_length : 1), dat, "QDB_CREATE_HEAD");
  plat::close_file(fn);
  check_path(plat::flush_folder_of(idx), idx, "QDB_CREATE_HEAD");
  return -1;
}

// Stores a key definition with a new empty root node; -1, or 0 without a set-up index file.
int16_t QDB_CREATE_KEY(int16_t key_number, KeyDefinition& keydef) {
  QdbState& S = qdb_state();
  std::string idx = trimmed(S.INDEX_PATH);
  if (idx.empty() || !S.KEY_FILE_READY) return 0;
  if (key_number < 1 || key_number > MAX_KEYS) return 0;
  int fn = plat::free_file();
  check_path(plat::open_random(fn, idx, INDEX_RECORD_LENGTH, plat::Share::Shared, false, plat::Links::Refuse), idx,
             "QDB_CREATE_KEY");
  plat::FileGuard guard(fn);
  forget_open_table();  // a definition read before this one is stale now
  S.HEADER_BUFFER = IndexHeader::decode(get_rec(fn, 1));
  keydef.root_node = S.HEADER_BUFFER.next_free_node;
  put_rec(fn, key_number + 1, keydef.encode());
  S.EMPTY_BUFFER.assign(INDEX_RECORD_LENGTH, '\0');
  put_rec(fn, keydef.root_node, S.EMPTY_BUFFER);
  S.HEADER_BUFFER.next_free_node += 1;
  put_rec(fn, 1, S.HEADER_BUFFER.encode());
  check_path(plat::flush_file(fn, true), idx, "QDB_CREATE_KEY");
  return -1;
}

// Opens the current table for reading: 0, 1 index file missing or holding no record (a box names
// the latter), 2 data file missing, QDB_REFUSED (a box named the file).
int16_t QDB_OPEN(const std::string& data_path) { return open_table(data_path, false, false); }

// Opens the current table for writing (data and transaction files not shared; the in-use flag
// is set at the first write): 0, 1 index file missing, 2 data file missing, QDB_REFUSED.
int16_t QDB_LOCK_OPEN(const std::string& data_path) { return open_table(data_path, true, false); }

namespace detail {

int16_t open_for_work(const std::string& data_path, bool lock) { return open_table(data_path, lock, true); }

void leave_on_damage() {
  QdbState& S = qdb_state();
  forget_sound();
  // Nothing of the work reached the files (a batch's writes are held until its end), so no
  // flag was set either.
  close_table_files();
  show_pending_boxes();
  S.failed_error = 0;
  S.failed_file.clear();
}

}  // namespace detail

namespace detail {

// Flushes what a batch wrote, clears the in-use flag it set and closes the table's files;
// raises the run-time error of a failed flush (the flag then stays set).
void release_table() {
  QdbState& S = qdb_state();
  // What a batch wrote is on the disk before the table is free again: once per batch, not per
  // write. With the flag flushed before the first write that makes three flushes a batch (four
  // for a batch that split a node: the nodes it handed out go to the disk before the nodes that
  // lead to them are rewritten; one or two more where a rewrite of a node goes in steps, see
  // pager.cpp); the cleared flag is not flushed: after a power cut it asks for a repair that
  // changes nothing.
  if (S.LOCK_HELD) commit_index_writes();
  if (S.LOCK_HELD && S.TABLE_WRITTEN) {
    flush_written_data();
    flush_written_index();
    // A finished batch keeps a sound table sound: its files as it leaves them are taken as
    // the open took them (looked at whole, or checked as reached).
    plat::FileStamp index, data;
    if (S.VERIFIED_OPEN && !own_batches_as_others() && plat::file_stamp(S.INDEX_FILENO, index) == 0 &&
        plat::file_stamp(S.DATA_FILENO, data) == 0)
      note_sound(index, data, std::nullopt);
  }
  if (S.LOCK_HELD && S.FLAG_SET && S.CATALOGUE_FILENO > 0) {
    write_flag(0);
    // A file server's client may keep the write for a while, and until the server has it the
    // other desktops take the table for one a writer left and repair it: it goes before the
    // table is free (a fourth flush, on a file server only). The batch is whole by now: a
    // flush that fails costs the others a repair that changes nothing, never the batch.
    if (S.CATALOGUE_ON_SERVER) (void)plat::flush_file(S.CATALOGUE_FILENO, true);
  }
  close_table_files();
  show_pending_boxes();
}

}  // namespace detail

// Flushes a batch's writes to the disk, clears the in-use flag this process set and closes
// the table's files; 0. A flush that fails leaves the flag for the next open to repair, with
// a box.
int16_t QDB_CLOSE() {
  try {
    release_table();
  } catch (const plat::RuntimeError& e) {
    abandon_table(e.number);
  }
  return 0;
}

}  // namespace vmrdb
