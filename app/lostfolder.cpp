// A DataBase folder that cannot be reached during a piece of work (contracts in lostfolder.h).
#include "app/lostfolder.h"

#include "app/appstate.h"
#include "app/schema.h"
#include "app/texts.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/qdb.h"

namespace app {

// The database keeps one record of what it met, started again by each QDB_KEEP_FOLDER_LOST(true)
// and ended by false: only the outermost guard may do either, or an inner one would clear what
// the outer met and let the database's boxes through for the rest of the outer's life.
FolderLostKept::FolderLostKept() {
  if (state().FOLDER_LOST_KEEPERS++ == 0) vmrdb::QDB_KEEP_FOLDER_LOST(true);
}

FolderLostKept::~FolderLostKept() {
  if (--state().FOLDER_LOST_KEEPERS == 0) vmrdb::QDB_KEEP_FOLDER_LOST(false);
}

namespace {

enum class LostFolder { No, NothingSaved, PutBackLater, NotKnown };

// What the piece of work left (lostfolder.h).
LostFolder lost_folder(HoldOutcome held, const WorkResult& work, std::span<const RecordChange> changes) {
  // The hold's own look at the work file (its lock, its slots) met it: nothing was begun.
  if (held == HoldOutcome::Unreachable) return LostFolder::NothingSaved;
  const vmrdb::FolderLost met = vmrdb::QDB_FOLDER_LOST();
  // The work file lies in the folder too: its own errors come in the work's result.
  if (met == vmrdb::FolderLost::No && work.error != plat::ERR_DEVICE_UNAVAILABLE) return LostFolder::No;
  if (work.end != WorkResult::End::Left) return LostFolder::NothingSaved;
  // A batch that began writing may have been one of the taking back's.
  if (met == vmrdb::FolderLost::Written) return LostFolder::NotKnown;
  return put_back_later(work, changes) ? LostFolder::PutBackLater : LostFolder::NotKnown;
}

}  // namespace

bool tell_lost_folder(HoldOutcome held, const WorkResult& work, std::span<const RecordChange> changes,
                      std::string_view caption) {
  const LostFolder lost = lost_folder(held, work, changes);
  const FrameTexts& t = texts();
  const std::string* text = lost == LostFolder::NothingSaved   ? &t.FOLDER_LOST_NOTHING_SAVED
                            : lost == LostFolder::PutBackLater ? &t.FOLDER_LOST_PUT_BACK_LATER
                            : lost == LostFolder::NotKnown     ? &t.FOLDER_LOST_NOT_KNOWN
                                                               : nullptr;
  if (text == nullptr) return false;
  plat::msgbox(*text, plat::Buttons::Ok, plat::Icon::Stop, caption);
  return true;
}

bool tell_read_lost(std::string_view caption) {
  if (vmrdb::QDB_FOLDER_LOST() == vmrdb::FolderLost::No) return false;
  plat::msgbox(texts().FOLDER_LOST_NOT_READ, plat::Buttons::Ok, plat::Icon::Stop, caption);
  return true;
}

void unless_folder_lost_at_start(const std::function<void()>& steps) {
  const FolderLostKept kept;
  try {
    steps();
  } catch (const plat::RuntimeError& e) {
    if (e.number != plat::ERR_DEVICE_UNAVAILABLE) throw;
    stop_on_lost_folder();
  }
  if (vmrdb::QDB_FOLDER_LOST() != vmrdb::FolderLost::No) stop_on_lost_folder();
}

void stop_on_lost_folder() {
  plat::msgbox(texts().FOLDER_LOST_AT_START, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
  plat::end_program(1);
}

void stop_if_folder_lost() {
  if (plat::server_unreachable(DATABASE_FOLDER)) stop_on_lost_folder();
}

}  // namespace app
