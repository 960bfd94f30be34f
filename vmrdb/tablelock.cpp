// Short locks of the callers over a table, between processes: a caller that reads a record,
// works out a new value and writes it back (the form counter) holds the table's short lock
// from the read to the write, so two copies of the program on one database never both read
// the old value.
//
// The lock is a byte of the open catalogue file: TABLE_LOCK_OFFSET + the table's catalogue
// block. It lies beside the platform's share lock and the catalogue's own short lock, and the
// library's operations never take it, so a caller may select and apply while holding it.
//
// Only another holder of the byte (a refused lock, error 75) is waited for. A lock that fails
// otherwise (a read error of the catalogue's disk, EIO; a file server that cannot be reached, 68)
// fails it at once as a failed file fails a selection (qdb.h): told with the catalogue and the
// error, not waited out as another process's hold and then taken for one. Nothing is raised out
// of an unlock, which callers make on their way out (a destructor, while another error is being
// handled, would end the program). An unlock gives back the byte the lock took, as the lock
// noted it: a look-up of the table there, which a read of the catalogue that fails would stop,
// left the lock with this program's open of the catalogue to its end, and every other desktop's
// draw of a number waited for it and gave up.
#include <algorithm>

#include "platform/env.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {
constexpr int64_t TABLE_LOCK_OFFSET = INT64_C(0x7FFFFFFD00000000);
}  // namespace

int16_t QDB_TABLE_LOCK(const std::string& table_name, int wait_steps) {
  return unless_file_failed(int16_t{0}, [&]() -> int16_t {
    QdbState& S = qdb_state();
    if (QDB_OPEN_RECORD(table_name) == 0) return 0;
    const int64_t at = TABLE_LOCK_OFFSET + S.CATALOGUE_BLOCK;
    // The wait is measured by the clock: looks that a busy machine makes slow do not stretch it.
    const int64_t from = plat::env().ticks();
    for (;;) {
      const int locked = plat::lock_range(S.CATALOGUE_FILENO, at, 1, false);
      if (locked == 0) {
        S.short_locks.emplace_back(table_name, at);
        return -1;
      }
      if (locked != plat::ERR_FILE_ACCESS) check_path(locked, S.CATALOGUE_PATH, "QDB_TABLE_LOCK");
      if (plat::env().ticks() - from >= wait_steps) return 0;
      plat::env().sleep10(1);
    }
  });
}

void QDB_TABLE_UNLOCK(const std::string& table_name) {
  unless_file_failed(0, [&] {
    QdbState& S = qdb_state();
    const auto held = std::find_if(S.short_locks.begin(), S.short_locks.end(),
                                   [&](const auto& lock) { return lock.first == table_name; });
    if (held == S.short_locks.end()) return 0;
    const int64_t at = held->second;
    S.short_locks.erase(held);
    // A client of the file server that died gives the lock back with it: told, as at the lock.
    const int unlocked = plat::unlock_range(S.CATALOGUE_FILENO, at, 1);
    if (unlocked == plat::ERR_DEVICE_UNAVAILABLE) check_path(unlocked, S.CATALOGUE_PATH, "QDB_TABLE_UNLOCK");
    return 0;
  });
}

}  // namespace vmrdb
