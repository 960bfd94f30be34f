// Telling a table that cannot be read (contracts in unreadable.h).
#include "app/unreadable.h"

#include <string>

#include "app/appstate.h"
#include "app/texts.h"
#include "platform/env.h"
#include "vmrdb/qdb.h"

namespace app {

namespace {

int64_t boxes_told() { return vmrdb::QDB_BOXES_TOLD() + state().RECORD_BOXES_TOLD; }

}  // namespace

KeyPressTelling::KeyPressTelling() { vmrdb::QDB_BEGIN_TELLING(); }

KeyPressTelling::~KeyPressTelling() { vmrdb::QDB_END_TELLING(); }

ReadWatch watch_read() { return ReadWatch{boxes_told()}; }

bool told_since(const ReadWatch& w) { return boxes_told() != w.boxes; }

void tell_unreadable(const TableDef& t, std::string_view then, std::string_view caption) {
  const FrameTexts& x = texts();
  const std::string text = x.TABLE_UNREADABLE + "\r" + x.DB_TABLE + t.name + " (" + data_path(t) + ")\r" +
                           std::string(then) + "\r" + x.TABLE_UNREADABLE_HELP;
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

ReadResult read_or_tell(const TableDef& t, int key, const std::vector<KeyValue>& values, std::string_view then,
                        std::string_view caption) {
  const ReadWatch watch = watch_read();
  ReadResult r = read_records(t, key, values);
  if (r.outcome == ReadOutcome::Failed && !told_since(watch)) tell_unreadable(t, then, caption);
  return r;
}

}  // namespace app
