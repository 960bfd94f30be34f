// A DataBase folder that cannot be reached during a piece of work (contracts in lostfolder.h).
#include "app/lostfolder.h"

#include "app/texts.h"
#include "platform/env.h"
#include "platform/files.h"
#include "vmrdb/qdb.h"

namespace app {

FolderLostKept::FolderLostKept() { vmrdb::QDB_KEEP_FOLDER_LOST(true); }

FolderLostKept::~FolderLostKept() { vmrdb::QDB_KEEP_FOLDER_LOST(false); }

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
  if (met == vmrdb::FolderLost::Written) return LostFolder::NotKnown;
  // The records from the failed write on are as they were: the work is put back only where one
  // of them is not as the work leaves it.
  for (size_t i = work.failed; i < changes.size(); ++i)
    if (changes[i].before != changes[i].after) return LostFolder::PutBackLater;
  return LostFolder::NotKnown;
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

}  // namespace app
