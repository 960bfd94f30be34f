// Short locks of the callers over a table, between processes: a caller that reads a record,
// works out a new value and writes it back (the form counter) holds the table's short lock
// from the read to the write, so two copies of the program on one database never both read
// the old value.
//
// The lock is a byte of the open catalogue file: TABLE_LOCK_OFFSET + the table's catalogue
// block. It lies beside the platform's share lock and the catalogue's own short lock, and the
// library's operations never take it, so a caller may select and apply while holding it.
#include "platform/env.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {
constexpr int64_t TABLE_LOCK_OFFSET = INT64_C(0x7FFFFFFD00000000);
}  // namespace

int16_t QDB_TABLE_LOCK(const std::string& table_name, int wait_steps) {
  QdbState& S = qdb_state();
  if (QDB_OPEN_RECORD(table_name) == 0) return 0;
  const int64_t at = TABLE_LOCK_OFFSET + S.CATALOGUE_BLOCK;
  // The wait is measured by the clock: looks that a busy machine makes slow do not stretch it.
  const int64_t from = plat::env().ticks();
  for (;;) {
    if (plat::lock_range(S.CATALOGUE_FILENO, at, 1, false) == 0) return -1;
    if (plat::env().ticks() - from >= wait_steps) return 0;
    plat::env().sleep10(1);
  }
}

void QDB_TABLE_UNLOCK(const std::string& table_name) {
  QdbState& S = qdb_state();
  if (QDB_OPEN_RECORD(table_name) == 0) return;
  plat::unlock_range(S.CATALOGUE_FILENO, TABLE_LOCK_OFFSET + S.CATALOGUE_BLOCK, 1);
}

}  // namespace vmrdb
