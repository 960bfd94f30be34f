/*
 * Builds, once, the CP932 texts that the frame and the screens show, and offers helpers that join
 * them into multi-line messages. make_texts converts each UTF-8 literal with plat::from_utf8, and
 * texts() keeps the result in a function-local static: the first call builds it and every later
 * call returns that same object. try_again_line picks between the disk-full advice and a wait
 * line, either from an error number or, when the number is 0, from the database layer's own
 * disk-full state. try_again_text and error_lines join their parts with "\r", the same separator
 * the multi-line texts use between their lines.
 */
#include "app/texts.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "vmrdb/qdb.h"

namespace app {

namespace {

// Adjacent literals are joined by the compiler before conversion, so a text written over several
// source lines is one string, and each "\r" inside it starts a new line of the message.
FrameTexts make_texts() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  FrameTexts x;
  x.VARNEL = t("Varnel");
  x.ALREADY_RUNNING = t("Varnelは既に起動しています");
  x.CLOSE_QUESTION = t("プログラムを終了する場合は極力メニューから終了を行ってください。\r"
                       "強制的にプログラムを終了した場合、データが保証されない場合があります。\r"
                       "プログラムを終了しますか\r");
  x.DB_NOT_READY = t("データベースを準備できませんでした。");
  x.DB_TABLE = t("表: ");
  x.DB_STEP = t("手順: ");
  x.DB_CANNOT_GO_ON = t("フォルダ DataBase の状態と書き込みの権限を確かめてから、もう一度起動してください。");
  x.DB_FILE_NOT_LOOKED = t("データベースのファイルを調べられませんでした: ");
  x.INDEX_LOST = t("インデックスファイルが見つかりません: ");
  x.INDEX_EMPTY = t("インデックスファイルが空です: ");
  x.INDEX_LOST_HELP = t("データファイルにはレコードがあるため、データを守るために起動を中止します。\r"
                        "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。");
  x.CATALOGUE_LOST = t("データベースのカタログファイルが見つかりません: ");
  x.CATALOGUE_UNLISTED = t("データベースのカタログファイルに登録されていない表があります: ");
  x.CATALOGUE_LOST_HELP = t("表のファイルはあるため、データを守るために起動を中止します。\r"
                            "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。");
  x.NUMBER_NOT_DRAWN = t("申請番号を採番できませんでした。登録を中止します。");
  x.NUMBER_TRY_AGAIN = t("しばらくしてからもう一度やり直してください。");
  x.NUMBER_DAMAGED = t("申請番号の管理データが壊れているおそれがあります。管理者に連絡してください。");
  x.NUMBER_USED_UP = t("申請番号は 99999999 まで使い切りました。これ以上の申請書は登録できません。管理者に連絡してください。");
  x.SAVE_DISK_FULL = t("一時フォルダのディスクの空き容量が足りないため、書き込みを中止しました。");
  x.SAVE_WRITE_FAILED = t("一時フォルダのファイルに書き込めないため、書き込みを中止しました。");
  x.SAVE_NOTHING_WRITTEN = t("データベースには何も書き込んでいません。");
  x.READ_FAILED = t("一時フォルダのファイルを読み込めないため、読み込みを中止しました。");
  x.ERROR_NUMBER = t("エラー番号: ");
  x.STALE_NAME = t("ファイルサーバーがこのファイルを古い名前のまま示し続けたため、開けませんでした。");
  x.DISK_FULL_MAKE_ROOM = t("ディスクの空き容量が足りません。ディスクに空きを作ってから、もう一度やり直してください。");
  // WORK_BUSY pairs its words with a wait line by copying NUMBER_TRY_AGAIN. That member must
  // already be set when this line runs, as it is above; moved earlier, the pair would copy an
  // empty string.
  x.WORK_BUSY = {t("ほかの端末が同じ伝票を処理しているため、処理できませんでした。何も保存していません。"),
                 x.NUMBER_TRY_AGAIN};
  x.WORK_NOT_PUT_BACK = t("この伝票には途中で止まった処理が残っていて、まだ元に戻せません。何も保存していません。");
  x.WORK_NOT_WRITTEN = t("処理の記録をデータベースのフォルダに書き込めなかったため、処理を中止しました。何も保存していません。");
  x.WORK_NOT_READ = t("処理の記録をデータベースのフォルダから読み込めなかったため、処理を中止しました。何も保存していません。");
  // The first two literals join into one sentence; only the "\r" splits the message, here into two
  // lines.
  x.WORK_LEFT_NOT_KNOWN = t("伝票への書き込みが途中で失敗し、書き込んだ内容も元に戻せなかったため、保存が終わったかどうか"
                            "分かりません。\r"
                            "次にこの伝票を処理するときか次にVarnelを起動したときに、終わっていればそのまま残し、"
                            "途中までなら元に戻します。");
  x.EARLIER_TRY_DONE = t("保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。今回は何も保存していません。");
  x.EARLIER_TRY_NUMBER = t("申請番号: ");
  x.WORK_FILE_UNUSABLE = t("データベースのフォルダの処理記録ファイルを開けません: ");
  x.WORK_FILE_UNREADABLE = t("データベースのフォルダの処理記録ファイルを読み書きできません: ");
  x.START_BUSY = t("ほかのパソコンがデータベース (DataBase フォルダ) を作っているため、起動できませんでした。");
  x.START_AGAIN = t("しばらくしてから、もう一度起動してください。");
  x.DATABASE_NOT_FOLDER = t("データベースのフォルダの名前がフォルダでないものに使われています: ");
  x.DATABASE_NOT_FOLDER_HELP = t("その名前のファイルを移すか名前を変えてから、もう一度起動してください。");
  x.FOLDER_NOT_WRITABLE = t("作業フォルダに書き込めません: ");
  x.DATABASE_FOLDER_NOT_WRITABLE = t("データベースのフォルダに書き込めません: ");
  x.DATABASE_FILE_NOT_WRITABLE = t("データベースのファイルに書き込めません: ");
  x.CHECK_PERMISSIONS = t("書き込みの権限を確かめてから、もう一度起動してください。");
  x.FOLDER_NOT_SHARED = t("このフォルダではデータベースを複数のパソコンで共有できません: ");
  x.SHARE_PROBE_FILE = t("ロックを確かめるためのファイルを作れません (");
  x.SHARE_LOCK_FAILED = t("ファイルにロックを掛けられません (");
  x.SHARE_LOCK_NOT_SEEN = t("掛けたロックが、同じファイルを別に開いた側から見えません。");
  x.SHARE_LOCAL_LOCKS = t("ロックがこのパソコンの中だけで働くようにマウントされています (");
  x.SHARE_CLIENT_CACHE = t("GlusterFS のボリュームが、ファイルの内容や属性の写しを各パソコンに置く設定です (");
  x.SHARE_END = t(")。");
  x.SHARE_CACHE_FIX = t("ボリュームに group db-workload を設定してください。");
  x.SHARE_VOLUME_HIDDEN = t("GlusterFS のボリュームのうちフォルダだけがマウントされていて、ボリュームの設定を確かめられません (");
  x.SHARE_VOLUME_FIX = t("ボリューム全体もこのパソコンにマウントしてください。");
  x.SHARE_FUSE = t("このファイルシステムでは、ロックがほかのパソコンに届きません (");
  x.SHARE_FUSE_FIX = t("共有フォルダは、カーネルの NFS か SMB (cifs) のクライアント、または GlusterFS でマウントしてください。");
  x.SHARE_WRITEBACK = t("GlusterFS のクライアントが、カーネルの書き込みキャッシュを使うようにマウントされています (");
  x.SHARE_WRITEBACK_FIX = t("kernel-writeback-cache を付けずに、ボリュームをマウントし直してください。");
  x.SHARE_CLIENT_UNREAD = t("GlusterFS のクライアントの設定を読めないため、共有できるかを確かめられません (");
  x.SHARE_FIX = t("ファイルサーバーの設定を管理者に直してもらってから、もう一度起動してください。");
  x.SETTINGS_UNREADABLE = t("設定ファイルを読み込めません: ");
  x.SETTINGS_NO_PERMISSION = t("このユーザーには読み取りの権限がありません。");
  x.SETTINGS_FOLDER_CLOSED = t("このユーザーには設定ファイルのフォルダを開く権限がありません。");
  x.SETTINGS_NOT_A_FOLDER = t("設定ファイルのフォルダとして指定された場所がフォルダではありません。");
  x.SETTINGS_NOT_A_FILE = t("通常のファイルではありません (フォルダや名前付きパイプなど)。");
  x.SETTINGS_LINK_NOWHERE = t("リンクの先にファイルがありません。");
  x.SETTINGS_TOO_LARGE = t("設定ファイルとしては大きすぎます (1,048,576 バイトまで)。");
  x.SETTINGS_READ_FAILED = t("読み込みの途中でエラーが起きました。");
  x.SETTINGS_EMPTY = t("ファイルが空です。");
  x.SETTINGS_LINE = t(" 行目: ");
  x.SETTINGS_UTF16 = t("文字コードが UTF-16 です。設定ファイルは CP932 (Shift_JIS) か UTF-8 で保存してください。");
  x.SETTINGS_NUL = t("NUL バイトがあります。ファイルが壊れています。");
  x.SETTINGS_CUT = t("行が改行で終わっていません。ファイルが途中で切れているおそれがあります (最後の行も改行で終えてください)。");
  x.SETTINGS_KEY_OUTSIDE = t("キーがどのセクションにも入っていません。");
  x.SETTINGS_SECTION_SPELLING = t("セクション名は [VARNEL] と大文字で書いてください。");
  x.SETTINGS_SECTION = t("セクション ");
  x.SETTINGS_REPEATED = t(" が二度目です。二度目のセクションのキーは読まれないため、一つのセクションにまとめてください。");
  x.SETTINGS_NO_SECTION = t("セクション [VARNEL] がありません。");
  x.SETTINGS_FIX = t("設定ファイルを直してから、もう一度起動してください。");
  x.ABOUT_CAPTION = t("著作権表示");
  x.ABOUT_BUTTON = t("確認");
  x.ABOUT_TITLE = t("Varnel 0.2β");
  x.ABOUT_LINE = t("本システムには独自のライブラリを使用しています。");
  x.FONT_MINCHO = t("ＭＳ 明朝");
  x.FONT_PGOTHIC = t("ＭＳ Ｐゴシック");
  x.TABLE_FILES_GONE = t("データベースのカタログファイルに登録されている表のファイルが失われています: ");
  x.DATA_LOST = t("データファイルが見つかりません: ");
  x.DATA_EMPTY = t("データファイルが空です: ");
  x.TABLE_FILES_GONE_HELP = t("表はカタログファイルに登録されているため、空の表として作り直さずに起動を中止します。\r"
                              "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。");
  x.WORK_SLOT_REFUSED = t("この伝票には、処理記録ファイルに片付けられない処理の記録が残っているため、処理できません。何も保存していません。");
  x.WORK_SLOT_UNREADABLE = t("処理記録ファイルに、このプログラムでは読めない処理の記録が残っています。その記録からは何も書き戻していません。");
  x.WORK_SLOT_NOT_ITS_REQUEST = t("処理記録ファイルに、別の伝票やマスタのレコードを書き戻す記録が残っています。その記録からは何も書き戻していません。");
  x.WORK_SLOT_FILE = t("ファイル: ");
  x.WORK_SLOT_NUMBER = t("伝票番号: ");
  x.WORK_SLOT_MEND = t("管理者に連絡してください。すべての端末でVarnelを終了してから、このファイルをDataBaseフォルダの外へ移すと直ります"
                       "（次の起動で新しく作られます）。そのあと、この伝票の内容を確かめてください。");
  x.FOLDER_LOST_NOT_READ = t("データベースのフォルダ (DataBase) に接続できないため、読み込めませんでした。\r"
                             "ネットワークとファイルサーバーの様子を確かめてから、もう一度やり直してください。");
  x.FOLDER_LOST_AT_START = t("データベースのフォルダ (DataBase) に接続できないため、起動を中止します。\r"
                             "ネットワークとファイルサーバーの様子を確かめてから、もう一度起動してください。");
  x.FOLDER_LOST_NOTHING_SAVED = t("データベースのフォルダ (DataBase) に接続できないため、処理できませんでした。"
                                  "何も保存していません。\r"
                                  "ネットワークとファイルサーバーの様子を確かめてから、もう一度やり直してください。");
  x.FOLDER_LOST_PUT_BACK_LATER = t("データベースのフォルダ (DataBase) に接続できなくなったため、処理を中止しました。"
                                   "何も保存していません。\r"
                                   "途中まで書き込んだものがあれば、接続が戻ってから、次にこの伝票を処理するときか"
                                   "次にVarnelを起動したときに元に戻します。");
  x.FOLDER_LOST_NOT_KNOWN = t("データベースのフォルダ (DataBase) に接続できなくなったため、保存が終わったかどうか"
                              "分かりません。\r"
                              "接続が戻ってから、次にこの伝票を処理するときか次にVarnelを起動したときに、"
                              "終わっていればそのまま残し、途中までなら元に戻します。");
  x.TABLE_UNREADABLE = t("データベースの表を読み込めません。");
  x.TABLE_UNREADABLE_HELP = t("DataBaseフォルダに表のファイルがそろっているかと、その権限を管理者に確かめてもらってください。");
  // The approvers screen uses these three texts. The confirm text goes to read_or_tell when the
  // department key's table cannot be read, the name text when an approver's name cannot be looked
  // up, and the save text when a save stops for such a name.
  x.UNREAD_CONFIRM_STOPPED = t("確定を中止しました。");
  x.UNREAD_SAVE_STOPPED = t("登録を中止しました。何も保存していません。");
  x.UNREAD_NAME_UNKNOWN = t("コードに当たる名前を表示できません。名前を読み込めるまで登録はできません。");
  x.UNREAD_LIST_EMPTY = t("一覧には何も表示されません。");
  x.WORK_FILE_FAILED = t("処理記録ファイルを読み書きできなかったため、処理できませんでした。何も保存していません。");
  x.DB_FOLDER_NOT_LOOKED = t("データベースのフォルダを調べられませんでした: ");
  x.DB_FOLDER_NOT_MADE = t("データベースのフォルダを作れませんでした: ");
  x.DB_FILE = t("ファイル: ");
  x.START_DISK_FULL = t("ディスクの空き容量が足りません: ");
  x.START_DISK_FULL_HELP = t("ディスクに空きを作ってから、もう一度起動してください。");
  x.SHARE_FILE_FAILED = t("共有フォルダを確かめるためのファイルでエラーが発生しました: ");
  x.SHARE_FILE_FAILED_HELP = t("ディスクやファイルサーバーの状態を確かめてから、もう一度起動してください。");
  return x;
}

}  // namespace

const FrameTexts& texts() {
  // Because the static is built on the first call, and C++ makes that initialisation happen once
  // even with concurrent callers, references returned here stay valid until the program ends.
  static const FrameTexts x = make_texts();
  return x;
}

// This is the two-argument form with NUMBER_TRY_AGAIN as the wait line.
std::string try_again_line(int error) { return try_again_line(error, texts().NUMBER_TRY_AGAIN); }

std::string try_again_line(int error, const std::string& wait) {
  // Error 0 carries no number, so the database layer is asked whether it is reporting a full disk;
  // any other number counts as full only if it equals plat::ERR_DISK_FULL. For example,
  // ERR_DISK_FULL gives DISK_FULL_MAKE_ROOM, while any other nonzero number gives `wait`
  // unchanged.
  const bool full = error == 0 ? vmrdb::QDB_TELLING_DISK_FULL() : error == plat::ERR_DISK_FULL;
  return full ? texts().DISK_FULL_MAKE_ROOM : wait;
}

// The result is the text's words, then "\r", then a line decided with error 0, so only the
// database's disk-full state can replace the wait line. For WORK_BUSY with no full disk, this
// gives its sentence, a line break, then NUMBER_TRY_AGAIN.
std::string try_again_text(const TryAgainText& text) { return text.words + "\r" + try_again_line(0, text.wait); }

std::string error_lines(int error) {
  const FrameTexts& x = texts();
  // The number line is ERROR_NUMBER followed by the decimal number. Error 5, for example, gives
  // ERROR_NUMBER then "5".
  const std::string number = x.ERROR_NUMBER + std::to_string(error);
  // Only plat::ERR_STALE_NAME gets the explanatory STALE_NAME line, placed before the number line.
  // Every other error gives the number line alone.
  return error == plat::ERR_STALE_NAME ? x.STALE_NAME + "\r" + number : number;
}

}  // namespace app
