// The catalogue of a database: which tables it holds, where their files lie, which of them a
// writer holds, and the database password.
//
// The catalogue file's blocks: layout.h.
//
// Every process keeps the catalogue open shared. Registration of a table takes a short lock
// on CATALOGUE_LOCK_OFFSET (beside the platform's share lock), so two processes never take the
// same free block. An in-use flag is written only by the process that holds the table's data
// file without sharing (its writer, or the repair of an ended writer's batch), so its byte
// needs no lock of its own.
//
// In a file server's folder each desktop's client keeps copies of the catalogue's blocks and of
// the names of the tables' files, which other desktops' changes do not reach: a look-up of a
// table (QDB_OPEN_RECORD) reads the blocks as the server has them, and the names of the table's
// files as the server has them whenever its entry is new to this desktop. The in-use flag is
// read afresh wherever it decides something (table.cpp).
#include <algorithm>

#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace detail {
constexpr int64_t CATALOGUE_LOCK_OFFSET = INT64_C(0x7FFFFFFE00000000);
int lock_catalogue(int fn) { return plat::lock_range(fn, CATALOGUE_LOCK_OFFSET, 1, true); }
void unlock_catalogue(int fn) { plat::unlock_range(fn, CATALOGUE_LOCK_OFFSET, 1); }
}  // namespace detail

std::string CatalogueHeader::encode() const {
  std::string b(CATALOGUE_BLOCK_LENGTH, '\0');
  put_u8(b, CATALOGUE_FIRST_INDEX.at, first_index);
  put_u8(b, CATALOGUE_SECOND_INDEX.at, second_index);
  put_text(b, CATALOGUE_PASSWORD.at, stored_password, CATALOGUE_PASSWORD.width, ' ');
  return b;
}

CatalogueHeader CatalogueHeader::decode(std::string_view b) {
  CatalogueHeader h;
  h.first_index = get_u8(b, CATALOGUE_FIRST_INDEX.at);
  h.second_index = get_u8(b, CATALOGUE_SECOND_INDEX.at);
  h.stored_password = std::string(b.substr(CATALOGUE_PASSWORD.at, CATALOGUE_PASSWORD.width));
  return h;
}

std::string CatalogueEntry::encode() const {
  std::string b(CATALOGUE_BLOCK_LENGTH, '\0');
  put_text(b, ENTRY_TABLE_NAME.at, table_name, ENTRY_TABLE_NAME.width, ' ');
  put_text(b, ENTRY_DATA_PATH.at, data_path, ENTRY_DATA_PATH.width, ' ');
  put_u8(b, ENTRY_IN_USE.at, in_use);
  return b;
}

CatalogueEntry CatalogueEntry::decode(std::string_view b) {
  CatalogueEntry e;
  e.table_name = std::string(b.substr(ENTRY_TABLE_NAME.at, ENTRY_TABLE_NAME.width));
  e.data_path = std::string(b.substr(ENTRY_DATA_PATH.at, ENTRY_DATA_PATH.width));
  e.in_use = get_u8(b, ENTRY_IN_USE.at);
  return e;
}

namespace {

bool free_entry(const CatalogueEntry& e) {
  const size_t n = ENTRY_TABLE_NAME.width;
  return e.table_name == std::string(n, ' ') || e.table_name == std::string(n, '*');
}

// Opens the catalogue file as fn (never through a link), past a name this machine's client of a
// file server kept of a catalogue the server no longer has (plat::open_past_stale_name): another
// desktop's start may have put a catalogue in its place. The open's error.
int open_catalogue_file(int fn, const std::string& path, bool create) {
  return plat::open_past_stale_name(path, [&] {
    return plat::open_random(fn, path, CATALOGUE_BLOCK_LENGTH, plat::Share::Shared, create, plat::Links::Refuse);
  });
}

// Opens the catalogue file (never through a link); false when it is not a regular file, which
// a box has then named.
bool open_catalogue(int fn, const std::string& path, bool create, const char* place) {
  const int err = open_catalogue_file(fn, path, create);
  if (err == plat::ERR_NOT_REGULAR_FILE) {
    show_file_box(texts().not_a_file, path);
    return false;
  }
  check_path(err, path, place);
  return true;
}

// The names of the current table's files, on a file server, as the server has them: this
// client may keep names of files another desktop has removed since and made anew (a later start
// making a table the catalogue no longer listed), and an open by such a name reaches the old
// file, which the server no longer knows, or none, for as long as the client keeps the name.
// Looked at (plat::look_at_name), the names the table's open takes next are the server's. Each
// table's names are looked at once for its entry: at its first look-up since the catalogue was
// opened, and again when it is found in another block or with another data path (its entry made
// anew), or after it was not found. Raises the error of a look that fails, with the file.
void look_at_table_names(const std::string& table_name) {
  QdbState& S = qdb_state();
  const std::string data_path = trimmed(S.ENTRY_BUFFER.data_path);
  if (!on_server(data_path)) return;
  auto& looked = S.names_looked;
  const auto it = std::find_if(looked.begin(), looked.end(), [&](const auto& l) { return l.table == table_name; });
  if (it != looked.end() && it->block == S.CATALOGUE_BLOCK && it->data_path == data_path) return;
  for (const char* ext : {".IDX", ".DAT"}) {
    const std::string file = data_path + ext;
    plat::NameLook seen;
    check_path(plat::look_at_name(file, plat::Links::Refuse, seen), file, "QDB");
  }
  if (it != looked.end())
    *it = {table_name, S.CATALOGUE_BLOCK, data_path};
  else
    looked.push_back({table_name, S.CATALOGUE_BLOCK, data_path});
}

}  // namespace

// Creates (or, but NewOnly, writes over) a catalogue with 500 free entries and the password; -1,
// or 0 when the path names something else than a regular file (a box names it).
int16_t QDB_CREATE_DATABASE(const std::string& path, const std::string& password, Making how) {
  QdbState& S = qdb_state();
  int fn = plat::free_file();
  if (how == Making::NewOnly)
    check_path(plat::open_random_new(fn, path, CATALOGUE_BLOCK_LENGTH), path, "QDB_CREATE_DATABASE");
  else if (!open_catalogue(fn, path, true, "QDB_CREATE_DATABASE"))
    return 0;
  plat::FileGuard guard(fn);
  S.ENTRY_BUFFER = CatalogueEntry();
  std::string all(static_cast<size_t>(CATALOGUE_BLOCK_LENGTH) * CATALOGUE_BLOCKS, '\0');
  const std::string free_block = S.ENTRY_BUFFER.encode();
  for (int b = 0; b < CATALOGUE_BLOCKS; ++b)
    all.replace(static_cast<size_t>(b) * CATALOGUE_BLOCK_LENGTH, CATALOGUE_BLOCK_LENGTH, free_block);
  std::string stored = pad(password, CATALOGUE_PASSWORD.width);
  CatalogueHeader h;
  h.first_index = QDB_MAKE_SEQ(stored);
  h.second_index = QDB_MAKE_SEQ(stored);
  h.stored_password = stored;
  S.CATALOGUE_HEADER_BUFFER = h;
  all.replace(0, CATALOGUE_BLOCK_LENGTH, h.encode());
  // One write of the whole file: a longer old file keeps no stale tail beyond block 501.
  write_hook();
  check_path(plat::truncate_file(fn, 0), path, "QDB_CREATE_DATABASE");
  check_path(plat::put_bytes(fn, 0, all), path, "QDB_CREATE_DATABASE");
  check_path(plat::flush_file(fn, true), path, "QDB_CREATE_DATABASE");
  check_path(plat::flush_folder_of(path), path, "QDB_CREATE_DATABASE");
  return -1;
}

// Registers a table in the first free entry; -1, or 0 for an empty catalogue, no free entry or
// a path that names something else than a regular file (a box names it).
int16_t QDB_INSERT_DATABASE(const std::string& path, const std::string& table_name,
                            const std::string& data_path) {
  QdbState& S = qdb_state();
  int fn = plat::free_file();
  if (!open_catalogue(fn, path, true, "QDB_INSERT_DATABASE")) return 0;
  plat::FileGuard guard(fn);
  int64_t blocks = 0;
  check_path(plat::record_count(fn, blocks), path, "QDB_INSERT_DATABASE");
  if (blocks <= 0) return 0;
  check_path(lock_catalogue(fn), path, "QDB_INSERT_DATABASE");
  struct Unlock {
    int fn;
    ~Unlock() { unlock_catalogue(fn); }
  } unlock{fn};
  // On a file server, what this client kept of the file may be of before another desktop's
  // registration: read under the lock afresh.
  if (on_server(path)) check_path(plat::refresh_file(fn), path, "QDB_INSERT_DATABASE");
  std::string all;
  check_path(plat::get_bytes(fn, 0, static_cast<size_t>(CATALOGUE_BLOCK_LENGTH) * CATALOGUE_BLOCKS, all), path,
             "QDB_INSERT_DATABASE");
  all.resize(static_cast<size_t>(CATALOGUE_BLOCK_LENGTH) * CATALOGUE_BLOCKS, '\0');
  for (int block = 2; block <= CATALOGUE_BLOCKS; ++block) {
    S.ENTRY_BUFFER = CatalogueEntry::decode(
        std::string_view(all).substr(static_cast<size_t>(block - 1) * CATALOGUE_BLOCK_LENGTH,
                                     CATALOGUE_BLOCK_LENGTH));
    if (!free_entry(S.ENTRY_BUFFER)) continue;
    S.ENTRY_BUFFER.table_name = pad(table_name, ENTRY_TABLE_NAME.width);
    S.ENTRY_BUFFER.data_path = pad(data_path, ENTRY_DATA_PATH.width);
    S.ENTRY_BUFFER.in_use = 0;
    put_rec(fn, block, S.ENTRY_BUFFER.encode());
    check_path(plat::flush_file(fn, true), path, "QDB_INSERT_DATABASE");
    return -1;
  }
  return 0;
}

// Opens the catalogue for the rest of the program, in place of one opened before; -1, 0 when
// missing, empty, not a regular file, not a catalogue or not read (a box names the last three, a
// folder that cannot be reached as the library tells it); a wrong password ends the program.
int16_t QDB_OPEN_DATABASE(const std::string& path, const std::string& password) {
  QdbState& S = qdb_state();
  if (S.CATALOGUE_FILENO != 0) {
    plat::close_file(S.CATALOGUE_FILENO);
    S.CATALOGUE_FILENO = 0;
  }
  S.names_looked.clear();
  int fn = plat::free_file();
  // Missing: nothing to open (the open tells it, not a look that may fail for another reason).
  // A folder, a pipe or a link in its place is named in a box.
  const int opened = open_catalogue_file(fn, path, false);
  if (opened == plat::ERR_FILE_NOT_FOUND) return 0;
  if (opened == plat::ERR_NOT_REGULAR_FILE) {
    show_file_box(texts().not_a_file, path);
    return 0;
  }
  // A look or a read that fails is told with the file, as at every later read of the catalogue:
  // the caller stops over a catalogue it could not open, and nothing was written.
  const auto failed = [&](int error) {
    if (opened == 0) plat::close_file(fn);
    show_failed_file(error, path);
    return int16_t{0};
  };
  if (opened != 0) return failed(opened);
  // On a file server, what this client kept of the file may be of before another desktop's
  // registration: its length and blocks are read afresh. (Whether it lies on one is looked at
  // here, and told as any look.)
  bool server = false;
  try {
    server = on_server(path);
  } catch (const plat::RuntimeError& e) {
    return failed(e.number);
  }
  if (server)
    if (const int e = plat::refresh_file(fn)) return failed(e);
  int64_t length = 0;
  if (const int e = plat::file_length(fn, length)) return failed(e);
  if (length == 0) {
    plat::close_file(fn);
    return 0;
  }
  std::string block;
  if (const int e = plat::get_record(fn, 1, block)) return failed(e);
  const CatalogueHeader head = CatalogueHeader::decode(block);
  // A file of another size, or scramble indices no catalogue holds, is no catalogue: telling it
  // as a wrong password would send the user after the wrong fault.
  auto index_ok = [](uint8_t i) { return i >= 1 && i <= 7; };
  if (length != static_cast<int64_t>(CATALOGUE_BLOCK_LENGTH) * CATALOGUE_BLOCKS || !index_ok(head.first_index) ||
      !index_ok(head.second_index)) {
    plat::close_file(fn);
    show_file_box(texts().catalogue_damaged, path);
    return 0;
  }
  S.CATALOGUE_FILENO = static_cast<int16_t>(fn);
  S.CATALOGUE_PATH = path;
  S.CATALOGUE_ON_SERVER = server;
  S.CATALOGUE_HEADER_BUFFER = head;
  std::string work = S.CATALOGUE_HEADER_BUFFER.stored_password;
  QDB_CONV_SEQ(work, S.CATALOGUE_HEADER_BUFFER.second_index);
  QDB_CONV_SEQ(work, S.CATALOGUE_HEADER_BUFFER.first_index);
  if (trimmed(work) != trimmed(password)) {
    show_wrong_password(true);
    end_program_now();
  }
  return -1;
}

// Puts the open catalogue in place under `path` (NewOnly: only where no file is there) and names
// it so; -1, 0 when none is open.
int16_t QDB_PLACE_DATABASE(const std::string& path, Making how) {
  QdbState& S = qdb_state();
  if (S.CATALOGUE_FILENO == 0) return 0;
  // The open file stays the catalogue under its new name. Its blocks are on the disk before the
  // name is, so that the name never stands for less than they hold.
  check_path(plat::flush_file(S.CATALOGUE_FILENO, true), S.CATALOGUE_PATH, "QDB_PLACE_DATABASE");
  write_hook();
  check_path(how == Making::NewOnly ? plat::place_file(S.CATALOGUE_PATH, path) : plat::replace_file(S.CATALOGUE_PATH, path),
             path, "QDB_PLACE_DATABASE");
  S.CATALOGUE_PATH = path;
  S.CATALOGUE_ON_SERVER = on_server(path);
  return -1;
}

// Makes the named table current; -1 found, 0 not found or no catalogue open. Raises the error
// of a read of the catalogue, or a look at the table's files, that fails.
float QDB_OPEN_RECORD(const std::string& table_name) {
  QdbState& S = qdb_state();
  const std::string name = pad(table_name, ENTRY_TABLE_NAME.width);
  if (S.CATALOGUE_FILENO == 0) return 0;
  // On a file server, what this client kept of the catalogue may be of before another desktop
  // listed a table (a later start making one while this desktop runs) or a tool took an entry
  // out: the blocks are read as the server has them. Kept, a table listed since stayed unknown
  // to the desktop until its restart, and an entry taken out still gave its table, whose open
  // then found the entry gone and told the table's index as another table's.
  if (S.CATALOGUE_ON_SERVER) check_path(plat::refresh_file(S.CATALOGUE_FILENO), S.CATALOGUE_PATH, "QDB");
  // Blocks are read eight (a page) at a time; only the block that matches (or, when none does, the
  // last one, which a block-by-block search leaves in ENTRY_BUFFER) is decoded. The file ends
  // where a read comes back short (no system call to ask for its length first).
  constexpr size_t CHUNK = 8;
  std::string chunk, last;
  for (int64_t first = 2; first <= CATALOGUE_BLOCKS; first += CHUNK) {
    const size_t n = std::min<size_t>(CHUNK, static_cast<size_t>(CATALOGUE_BLOCKS - first + 1));
    check_path(
        plat::get_bytes(S.CATALOGUE_FILENO, (first - 1) * CATALOGUE_BLOCK_LENGTH, n * CATALOGUE_BLOCK_LENGTH, chunk),
        S.CATALOGUE_PATH, "QDB");
    // A partial last block counts as a block, read as zero bytes where the file ends.
    const size_t got = (chunk.size() + CATALOGUE_BLOCK_LENGTH - 1) / CATALOGUE_BLOCK_LENGTH;
    chunk.resize(got * CATALOGUE_BLOCK_LENGTH, '\0');
    for (size_t b = 0; b < got; ++b) {
      const std::string_view block = std::string_view(chunk).substr(b * CATALOGUE_BLOCK_LENGTH, CATALOGUE_BLOCK_LENGTH);
      if (block.substr(ENTRY_TABLE_NAME.at, ENTRY_TABLE_NAME.width) != name) continue;
      S.ENTRY_BUFFER = CatalogueEntry::decode(block);
      S.CATALOGUE_BLOCK = static_cast<int16_t>(first + static_cast<int64_t>(b));
      look_at_table_names(name);
      return -1;
    }
    if (got > 0) last.assign(chunk, (got - 1) * CATALOGUE_BLOCK_LENGTH, CATALOGUE_BLOCK_LENGTH);
    if (got < n) break;
  }
  if (!last.empty()) S.ENTRY_BUFFER = CatalogueEntry::decode(last);
  std::erase_if(S.names_looked, [&](const auto& l) { return l.table == name; });
  return 0;
}

}  // namespace vmrdb
