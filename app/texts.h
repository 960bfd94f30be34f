// The texts the frame shows (start-up, database, counter, main window, about box), in one
// table, written in UTF-8 here and converted to CP932 once, at first use. A text quoted in its
// comment is the text itself; the others say what the text is for.
#pragma once

#include <string>

namespace app {

// A box that ends in advice to try again: its words, and its words for trying again later
// ("しばらくしてから…"), which a full disk puts DISK_FULL_MAKE_ROOM in place of (try_again_text,
// below). The screen families' tables hold theirs so.
struct TryAgainText {
  std::string words;
  std::string wait;
};

struct FrameTexts {
  std::string VARNEL;            // "Varnel": caption of the frame's boxes, title of the window
  std::string ALREADY_RUNNING;   // a second copy, or a second copy of a screen
  std::string CLOSE_QUESTION;    // the main window's close question, three CR-ended lines
  // The database could not be made ready: the table, the step and what to do follow.
  std::string DB_NOT_READY;
  std::string DB_TABLE;          // "表: "
  std::string DB_STEP;           // "手順: "
  std::string DB_CANNOT_GO_ON;
  std::string DB_FILE_NOT_LOOKED;  // a file of the database that the start could not look at
  // Tables the start-up cannot run on: a line for each (what is wrong, the file), then what to do.
  std::string INDEX_LOST;        // an index file is missing beside a data file with records
  std::string INDEX_EMPTY;       // an index file holds nothing beside a data file with records
  std::string INDEX_LOST_HELP;
  std::string CATALOGUE_LOST;      // no catalogue beside tables' files
  std::string CATALOGUE_UNLISTED;  // a catalogue that does not list tables whose files are there
  std::string CATALOGUE_LOST_HELP;
  // The form counter gave no number: the first line, then one of the two that say why (or, where
  // a full disk stopped it, DISK_FULL_MAKE_ROOM).
  std::string NUMBER_NOT_DRAWN;
  std::string NUMBER_TRY_AGAIN;   // locked, unreadable or not written: it may pass (the frame's
                                  // words for waiting, try_again_line)
  std::string NUMBER_DAMAGED;     // lost or set back while the register holds forms
  std::string NUMBER_USED_UP;     // the counter gave its last number
  // A save whose transaction file could not be written whole: the words, SAVE_NOTHING_WRITTEN
  // where nothing of the user's action reached the database, then the file (and for another
  // error than a full disk, its number).
  std::string SAVE_DISK_FULL;
  std::string SAVE_WRITE_FAILED;
  std::string SAVE_NOTHING_WRITTEN;
  // A read whose transaction file could not be read back: the words, the file, its number.
  std::string READ_FAILED;
  std::string ERROR_NUMBER;       // "エラー番号: "
  // The words before ERROR_NUMBER of a name that the file server kept giving for a file it no
  // longer has (plat::ERR_STALE_NAME past the wait): see error_lines.
  std::string STALE_NAME;
  // The last line of a box where a full disk stopped what the user asked and waiting does not
  // mend it: the disk is full, and room must be made before the user tries again. In place of
  // NUMBER_TRY_AGAIN and of the error's number.
  std::string DISK_FULL_MAKE_ROOM;
  // A piece of work on a request (app/work.h) that could not run: another desktop held the
  // request through the wait (with NUMBER_TRY_AGAIN for its wait); what an earlier piece of work
  // left on it could not be put back (then NUMBER_TRY_AGAIN, or DISK_FULL_MAKE_ROOM); its record
  // could not be written into the work file, or the file could not be read or looked at before it
  // (then the file and the error number, or DISK_FULL_MAKE_ROOM).
  TryAgainText WORK_BUSY;
  std::string WORK_NOT_PUT_BACK;
  std::string WORK_NOT_WRITTEN;
  std::string WORK_NOT_READ;
  // A piece of work whose write failed and whose taking back failed too, where it is not known
  // whether the next holder of the number keeps it (app/work.h, tell_left).
  std::string WORK_LEFT_NOT_KNOWN;
  // The next try on a form whose earlier try was not known to be saved (app/work.h, EarlierTry; a
  // master's save, app/maint.h) found that it had been: nothing saved now, and the screen goes on
  // as after a save that ended. For a request, then its number after "申請番号: ".
  std::string EARLIER_TRY_DONE;
  std::string EARLIER_TRY_NUMBER;
  // Start-up where the work file cannot be opened or made: the words, its path.
  std::string WORK_FILE_UNUSABLE;
  // Start-up where the work file's slots cannot be read, or a number held in it: the words, its path.
  std::string WORK_FILE_UNREADABLE;
  // Start-up that waited through its whole wait for another desktop making the database (the
  // start's hold, app/schema.cpp): the words, then what to do.
  std::string START_BUSY;
  std::string START_AGAIN;
  // Start-up where the database folder's name is taken by something else: the words, its path.
  std::string DATABASE_NOT_FOLDER;
  std::string DATABASE_NOT_FOLDER_HELP;
  // Start-up in a folder the program cannot write: what cannot be written, its path, and what
  // to do.
  std::string FOLDER_NOT_WRITABLE;
  std::string DATABASE_FOLDER_NOT_WRITABLE;
  std::string DATABASE_FILE_NOT_WRITABLE;
  std::string CHECK_PERMISSIONS;
  // Start-up in a folder where the desktops' locks do not work: the folder, why, what to do.
  std::string FOLDER_NOT_SHARED;
  std::string SHARE_PROBE_FILE;    // then the system's error and SHARE_END
  std::string SHARE_LOCK_FAILED;   // likewise
  std::string SHARE_LOCK_NOT_SEEN;
  std::string SHARE_LOCAL_LOCKS;   // then the mount option and SHARE_END
  std::string SHARE_CLIENT_CACHE;  // then the caches, SHARE_END and SHARE_CACHE_FIX
  std::string SHARE_END;           // ")。"
  std::string SHARE_CACHE_FIX;
  std::string SHARE_VOLUME_HIDDEN;  // then the volume and SHARE_VOLUME_FIX
  std::string SHARE_VOLUME_FIX;
  std::string SHARE_FUSE;           // then the file system's type and SHARE_FUSE_FIX
  std::string SHARE_FUSE_FIX;
  std::string SHARE_WRITEBACK;      // then the client's option, SHARE_END and SHARE_WRITEBACK_FIX
  std::string SHARE_WRITEBACK_FIX;
  std::string SHARE_CLIENT_UNREAD;  // then the file and the system's error, and SHARE_END
  std::string SHARE_FIX;
  // A settings file that exists but cannot be read whole: its path, the reason, what to do.
  std::string SETTINGS_UNREADABLE;
  std::string SETTINGS_NO_PERMISSION;
  std::string SETTINGS_FOLDER_CLOSED;
  std::string SETTINGS_NOT_A_FOLDER;
  std::string SETTINGS_NOT_A_FILE;
  std::string SETTINGS_LINK_NOWHERE;
  std::string SETTINGS_TOO_LARGE;
  std::string SETTINGS_READ_FAILED;
  std::string SETTINGS_EMPTY;
  std::string SETTINGS_LINE;             // "行目: " after the line number
  std::string SETTINGS_UTF16;
  std::string SETTINGS_NUL;
  std::string SETTINGS_CUT;
  std::string SETTINGS_KEY_OUTSIDE;
  std::string SETTINGS_SECTION_SPELLING;
  std::string SETTINGS_SECTION;          // "セクション " before a repeated header...
  std::string SETTINGS_REPEATED;         // ...and what is wrong with it after
  std::string SETTINGS_NO_SECTION;
  std::string SETTINGS_FIX;
  std::string ABOUT_CAPTION;     // "著作権表示"
  std::string ABOUT_BUTTON;      // "確認"
  std::string ABOUT_TITLE;       // "Varnel 0.2β"
  std::string ABOUT_LINE;        // the fixed line under the title
  std::string FONT_MINCHO;       // "ＭＳ 明朝"
  std::string FONT_PGOTHIC;      // "ＭＳ Ｐゴシック"
  // Tables the catalogue lists whose two files both hold nothing or are gone, or whose data file
  // alone is gone: the first line (the catalogue follows), then for each table its line
  // (DB_TABLE) and a line for each such file (INDEX_LOST or INDEX_EMPTY, DATA_LOST or
  // DATA_EMPTY), then what to do.
  std::string TABLE_FILES_GONE;
  std::string DATA_LOST;         // "データファイルが見つかりません: "
  std::string DATA_EMPTY;        // "データファイルが空です: "
  std::string TABLE_FILES_GONE_HELP;
  // A slot of the work file that stays (app/work.h, HoldOutcome::SlotLeft): the refusal of a
  // piece of work on its number first; then what the slot is (one of two), the file, the number
  // and what mends it. The start shows the lines from the second on.
  std::string WORK_SLOT_REFUSED;
  std::string WORK_SLOT_UNREADABLE;       // a format, count, table, what is stored, length unknown
  std::string WORK_SLOT_NOT_ITS_REQUEST;  // a record of another request, or of a master
  std::string WORK_SLOT_FILE;             // "ファイル: ", then the path
  std::string WORK_SLOT_NUMBER;           // "伝票番号: ", then the number
  std::string WORK_SLOT_MEND;
  // The DataBase folder lost (app/lostfolder.h): a read it stopped; the start it stopped.
  std::string FOLDER_LOST_NOT_READ;
  std::string FOLDER_LOST_AT_START;
  // A piece of work on a request that lost the DataBase folder (app/lostfolder.h): nothing
  // saved; a part written that is put back later; not known whether it was saved whole.
  std::string FOLDER_LOST_NOTHING_SAVED;
  std::string FOLDER_LOST_PUT_BACK_LATER;
  std::string FOLDER_LOST_NOT_KNOWN;
  // A table that cannot be read where the database library said nothing (app/unreadable.h):
  // the first line, then the table, what the screen does now (one of the four below, or the
  // screen family's own), and the last line.
  std::string TABLE_UNREADABLE;
  std::string TABLE_UNREADABLE_HELP;
  std::string UNREAD_CONFIRM_STOPPED;  // 確定 stays where it was
  std::string UNREAD_SAVE_STOPPED;     // a save stops, nothing written
  std::string UNREAD_NAME_UNKNOWN;     // a name looked up from its code
  std::string UNREAD_LIST_EMPTY;       // a picker's list
  // The work file that the hold of a request's number could not open, lock, read, look at or
  // write (app/work.h, HoldOutcome::WorkFileFailed): this line, the file, ERROR_NUMBER and its
  // error, NUMBER_TRY_AGAIN (a full disk: DISK_FULL_MAKE_ROOM in place of the last two).
  std::string WORK_FILE_FAILED;
  // Start-up where the DataBase folder could not be looked at, or made: the words, its path, then
  // ERROR_NUMBER and DB_CANNOT_GO_ON.
  std::string DB_FOLDER_NOT_LOOKED;
  std::string DB_FOLDER_NOT_MADE;
  std::string DB_FILE;               // "ファイル: ", the file of a step of the making that failed
  // Start-up in a folder whose disk is full, or whose disk filled up while the start made the
  // database: the words, the folder or the file, what to do.
  std::string START_DISK_FULL;
  std::string START_DISK_FULL_HELP;
  // Start-up where a file of the check whether the desktops can share the folder failed as a
  // failing disk or file server fails (the file made to try a lock on, a file the file server's
  // client shows of itself): the words, the file, then ERROR_NUMBER and what to do.
  std::string SHARE_FILE_FAILED;
  std::string SHARE_FILE_FAILED_HELP;
};

const FrameTexts& texts();

// The lines that give a file layer's error in a box: ERROR_NUMBER and the number, after words of
// their own where the number alone tells the user nothing (a name the file server kept stale past
// the wait: STALE_NAME).
std::string error_lines(int error);
// The one place that decides how a box of what a failure stopped advises the user to try again.
// Waiting mends what passes (another desktop's hold, a file server that answers again); it does not
// mend a full disk, which stays full until someone makes room. So where the failure was the full
// disk the advice is DISK_FULL_MAKE_ROOM: where the caller has the error of the file that failed
// (`error`), that error says so; where it has none (0: the screens' boxes after a read or write
// that did not go through), the key press says so, when one of its boxes named the full disk
// (vmrdb::QDB_TELLING_DISK_FULL: the box of the library or of the record helpers that came before
// the screen's, or was kept back as told already). Where the failure was anything else the advice
// stays the screen's own words for waiting.
//
// The last line of such a box: `wait` (NUMBER_TRY_AGAIN where the screen has no words of its
// own), or DISK_FULL_MAKE_ROOM as above.
std::string try_again_line(int error);
std::string try_again_line(int error, const std::string& wait);

// The text of a TryAgainText as try_again_line advises, where the caller knows no error: the
// words, then the line.
std::string try_again_text(const TryAgainText& text);

}  // namespace app
