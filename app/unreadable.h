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
//
// One key press, one box per failed file. Whatever one event of the user sets off (a key press
// with the question it asks, a click, a menu command) is one telling (KeyPressTelling, made by
// the loops that hand events to the screens: the main loop's and a picker's; and what the start
// does before the first event, once the tables are made, is one too): a file that fails
// is named in one box, the first, however often the work meets it again, and a box of the same
// file and error is kept back, the database library's and the record helpers' own alike; a full
// disk is one failure whatever file it stops, told in the box of the first (the DataBase folder
// and the private temporary folder may share the disk: the batch, its transaction file, the
// catalogue's flag and the repair that taking the work back sets off all meet it). The
// work meets it again where it must look: a failed write is followed by the read of what is
// stored, to take back what may have reached it; a catalogue that cannot be read fails every
// table read under it. A box kept back counts as told (told_since), so no screen names the table
// again in its own words; the screen's own box, saying what it did and what was and was not
// saved, comes after the file's, as before. This is the one place that decides it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/dbio.h"
#include "app/schema.h"

namespace app {

// For its life, one telling of the database library's and the record helpers' boxes
// (QDB_BEGIN_TELLING): made when a loop has taken the user's next event, before its screen
// handles it, and by the start around what it does before the user's first event (the work left
// put back, the login dialog's read). One made inside another (a picker's loop inside the key
// press that opened it) is a new event of the user: it starts afresh, and gives the outer one back
// what it noted when it ends.
class KeyPressTelling {
 public:
  KeyPressTelling();
  ~KeyPressTelling();
  KeyPressTelling(const KeyPressTelling&) = delete;
  KeyPressTelling& operator=(const KeyPressTelling&) = delete;
};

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
