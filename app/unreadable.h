// A table that cannot be read is told, never taken for one that holds nothing.
//
// read_records and Selection answer Failed for a table that cannot be read, and "None" is a real
// answer (a department with no approvers, a code not stored): a screen that takes the one for
// the other goes on with nothing where something is stored, and may save it so (a request with
// no approval route, a second department under one code). So a screen that reads what it needs
// stops where it is when the read fails, and the user hears of it once: the database library
// names most failures in a box of its own (damage, a full or failing disk, a file server gone;
// its boxes are counted, QDB_BOXES_TOLD), the record helpers a transaction file they could not
// read back (counted with them), some not at all (a data or index file removed, a table missing
// from the catalogue). Those are told here, with the table and its files named and what the
// screen does now. What each screen does is decided where it reads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/dbio.h"
#include "app/schema.h"

namespace app {

// What the database library and the record helpers had told the user when a read began.
struct ReadWatch {
  int64_t boxes = 0;
};
ReadWatch watch_read();
// true when either has put a box before the user since the watch began.
bool told_since(const ReadWatch& w);

// Tells that table t could not be read: its name and files, then `then` (what the screen does
// now, from the screen family's texts); OK, stop icon, caption `caption`.
void tell_unreadable(const TableDef& t, std::string_view then, std::string_view caption);

// read_records; a failure the library did not tell is told as tell_unreadable tells it.
[[nodiscard]] ReadResult read_or_tell(const TableDef& t, int key, const std::vector<KeyValue>& values,
                                      std::string_view then, std::string_view caption);

}  // namespace app
