// Messages, file access and the testing seam shared by the modules of the record database
// library (its state: internal.h).
#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {
std::function<void()> g_write_hook;
std::function<void()> g_open_hook;
std::function<void()> g_read_hook;
std::function<void()> g_box_hook;
bool g_files_taken_as_sound = false;
bool g_own_batches_as_others = false;
}  // namespace

namespace testing {
void reset() {
  QdbState& S = qdb_state();
  for (int fn : {S.INDEX_FILENO, S.DATA_FILENO, S.TRAN_FILENO, S.CATALOGUE_FILENO})
    if (fn > 0) plat::close_file(fn);
  S = QdbState();
  plat::drop_file_views();
  reset_random_source();
}
void set_write_hook(std::function<void()> hook) { g_write_hook = std::move(hook); }
void set_open_hook(std::function<void()> hook) { g_open_hook = std::move(hook); }
void set_read_hook(std::function<void()> hook) { g_read_hook = std::move(hook); }
void set_box_hook(std::function<void()> hook) { g_box_hook = std::move(hook); }
void take_files_as_sound(bool on) { g_files_taken_as_sound = on; }
void forget_sound_files() { qdb_state().verified.clear(); }
int64_t whole_looks() { return qdb_state().whole_looks; }
void take_own_batches_as_others(bool on) { g_own_batches_as_others = on; }

Files files() {
  const QdbState& S = qdb_state();
  return {S.CATALOGUE_FILENO, S.INDEX_FILENO, S.DATA_FILENO, S.TRAN_FILENO, S.REPAIR_FILENO, S.CATALOGUE_BLOCK};
}

Table table() {
  const QdbState& S = qdb_state();
  return {S.ENTRY_BUFFER, trimmed(S.INDEX_PATH), trimmed(S.DATA_PATH), trimmed(S.TRAN_PATH)};
}

CatalogueHeader catalogue_header() { return qdb_state().CATALOGUE_HEADER_BUFFER; }

void forget_in_use_flag() { qdb_state().ENTRY_BUFFER.in_use = 0; }

Cursor cursor() {
  const QdbState& S = qdb_state();
  Cursor c{S.CURSOR_NODE, S.CURSOR_POS, S.PATH_LEVEL, {}, 0};
  if (S.CURSOR_POS >= 0 && S.CURSOR_POS < NODE_SLOTS) {
    c.key = S.NODE_BUFFER.key(S.CURSOR_POS);
    c.record = S.NODE_BUFFER.DATA_RECORD[static_cast<size_t>(S.CURSOR_POS)];
  }
  return c;
}
}  // namespace testing

namespace detail {

std::string pad(std::string_view text, size_t n) { return plat::pad_bytes(text, n); }
std::string trimmed(std::string_view text) { return plat::trim(text); }

int compare_keys(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void end_program_now() { plat::end_program(0); }

const Texts& texts() {
  static const Texts t = [] {
    Texts x;
    x.disk_full = plat::from_utf8("ディスクの空き容量が足りません");
    x.io_error = plat::from_utf8("ファイルの読み書きでエラーが発生しました");
    x.error_number = plat::from_utf8("エラー番号: ");
    x.not_a_file = plat::from_utf8("通常のファイルではないため使えません");
    x.record_length = plat::from_utf8("インデックスファイルのレコード長が正しくありません");
    x.key_count = plat::from_utf8("インデックスファイルのキーの数が正しくありません");
    x.index_cut = plat::from_utf8("インデックスファイルが途中で切れています");
    x.data_size = plat::from_utf8("データファイルの大きさがレコード長に合いません");
    x.other_table = plat::from_utf8("別のテーブルのインデックスファイルです");
    x.index_damaged = plat::from_utf8("インデックスファイルが壊れていて読めません");
    x.repair_failed = plat::from_utf8("テーブルを修復できませんでした");
    x.catalogue_damaged = plat::from_utf8("データベースのカタログファイルが壊れています");
    x.index_empty = plat::from_utf8("インデックスファイルが空です");
    x.index_broken = plat::from_utf8("インデックスファイルが壊れています");
    x.data_broken = plat::from_utf8("データファイルが壊れています");
    x.header_broken = plat::from_utf8("インデックスファイルのヘッダが壊れています");
    x.records_gone = plat::from_utf8("インデックスにあるレコードがデータファイルから失われています");
    x.records_changed = plat::from_utf8("データファイルのレコードがインデックスと合いません");
    x.nodes_broken = plat::from_utf8("インデックスのノードのつながりが壊れています");
    x.entries_changed = plat::from_utf8("インデックスの項目がレコードと合いません");
    x.keys_disagree = plat::from_utf8("キーによってレコードの数が合いません");
    x.records_unlisted = plat::from_utf8("データファイルのレコードがインデックスに一つもありません");
    x.records_lost = plat::from_utf8("データファイルのレコードがインデックスから失われています");
    x.ask_rebuild = plat::from_utf8("インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）");
    x.restore_backup = plat::from_utf8("DataBaseフォルダをバックアップから戻してください");
    x.transaction_cut = plat::from_utf8("トランザクションファイルがレコードの途中で切れています");
    x.folder_lost = plat::from_utf8("ファイルのあるフォルダのファイルサーバーに接続できないため、読み書きできません");
    x.stale_name = plat::from_utf8("ファイルサーバーがこのファイルを古い名前のまま示し続けたため、開けませんでした");
    return x;
  }();
  return t;
}

bool table_held() {
  const QdbState& S = qdb_state();
  return S.INDEX_FILENO > 0 || S.DATA_FILENO > 0 || S.TRAN_FILENO > 0 || S.REPAIR_FILENO > 0;
}

namespace {
void present_box(const PendingBox& b) {
  if (g_box_hook) g_box_hook();
  plat::msgbox(b.text, static_cast<plat::Buttons>(b.buttons), static_cast<plat::Icon>(b.icon), b.caption);
}
}  // namespace

// A box that other desktops must not wait behind: never shown while a table is held (a user
// who ends the program at the box would leave the table to the next open's repair). Counted as
// told when it comes up, held or not: a held box is shown before the call that met it returns.
void show_box(const std::string& text, int buttons, int icon, const std::string& caption) {
  QdbState& S = qdb_state();
  ++S.boxes_told;
  const PendingBox box{text, caption, buttons, icon};
  if (table_held()) {
    S.pending_boxes.push_back(box);
    return;
  }
  present_box(box);
}

void show_pending_boxes() {
  QdbState& S = qdb_state();
  if (table_held()) return;
  std::vector<PendingBox> boxes;
  boxes.swap(S.pending_boxes);
  for (const PendingBox& b : boxes) present_box(b);
}

bool files_taken_as_sound() { return g_files_taken_as_sound; }

bool own_batches_as_others() { return g_own_batches_as_others; }

bool ask_yes(const std::string& text) {
  ++qdb_state().boxes_told;
  if (g_box_hook) g_box_hook();
  return plat::msgbox(text, plat::Buttons::YesNo, plat::Icon::Question, "VmrDB") == plat::ANSWER_YES;
}

void show_stop_box(const std::string& text) {
  show_box(text, static_cast<int>(plat::Buttons::Ok), static_cast<int>(plat::Icon::Stop), "VmrDB");
}

void show_file_box(const std::string& words, std::string_view file) { show_stop_box(words + "\r" + std::string(file)); }

// A full disk is one failure whatever file it stops: the DataBase folder's files and the private
// temporary folder's may lie on the one disk, and every write after the first meets it too (a
// batch's transaction file, the catalogue's flag, the new index of a repair). The box names the
// file it stopped first; a later file of the same telling is no news to the user.
bool named_in_telling(std::string_view file, int error) {
  const QdbState& S = qdb_state();
  if (S.tellings == 0) return false;
  for (const auto& [f, e] : S.files_told)
    if (e == error && (f == file || error == plat::ERR_DISK_FULL)) return true;
  return false;
}

bool told_already(std::string_view file, int error) {
  QdbState& S = qdb_state();
  if (named_in_telling(file, error)) return true;
  if (S.tellings != 0) S.files_told.emplace_back(file, error);
  return false;
}

bool kept_back(std::string_view file, int error) {
  if (!told_already(file, error)) return false;
  ++qdb_state().boxes_told;
  return true;
}

void show_failed_file(int error, std::string_view file, bool written) {
  QdbState& S = qdb_state();
  const std::string_view named = file.empty() && error == plat::ERR_DEVICE_UNAVAILABLE ? S.CATALOGUE_PATH : file;
  if (error == plat::ERR_DEVICE_UNAVAILABLE) {
    if (written) S.folder_lost = FolderLost::Written;
    else if (S.folder_lost == FolderLost::No) S.folder_lost = FolderLost::Unwritten;
    if (S.keep_folder_lost) return;
  }
  if (kept_back(named, error)) return;
  if (error == plat::ERR_DEVICE_UNAVAILABLE) {
    show_file_box(texts().folder_lost, named);
    return;
  }
  if (error == plat::ERR_DISK_FULL) {
    show_file_box(texts().disk_full, file);
    return;
  }
  if (error == plat::ERR_NOT_REGULAR_FILE) {
    show_file_box(texts().not_a_file, file);
    return;
  }
  // A number alone says nothing of a stale name: its words, and the number for whoever looks
  // into it.
  show_file_box(error == plat::ERR_STALE_NAME ? texts().stale_name : texts().io_error,
                std::string(file) + "\r" + texts().error_number + std::to_string(error));
}

void show_wrong_password(bool catalogue) {
  static const std::string text = plat::from_utf8("パスワードが違います");
  static const std::string caption = "QDB";
  show_box(text, static_cast<int>(plat::Buttons::Ok), static_cast<int>(plat::Icon::Stop),
           catalogue ? caption : std::string());
}

void show_internal_error(int code, int line, int level) {
  static const std::string text = plat::from_utf8("ＱＤＢ内部でエラーが発生しました");
  auto num = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, v < 0 ? "%d" : " %d", v);
    return std::string(b);
  };
  show_box(text + num(code) + num(line) + num(level), static_cast<int>(plat::Buttons::Ok),
           static_cast<int>(plat::Icon::Stop), "");
}

void show_path_too_long(std::string_view path) {
  static const std::string text = plat::from_utf8("パスが長すぎます");
  show_box(text + "\r" + std::string(path), static_cast<int>(plat::Buttons::Ok), static_cast<int>(plat::Icon::Stop),
           "");
}

void write_hook() {
  if (g_write_hook) g_write_hook();
}

void read_hook() {
  if (g_read_hook) g_read_hook();
}

void open_hook() {
  if (!g_open_hook) return;
  auto hook = g_open_hook;  // the hook may replace itself
  hook();
}

void flush_written_data() {
  QdbState& S = qdb_state();
  if (!S.DATA_UNFLUSHED) return;
  check_file(plat::flush_file(S.DATA_FILENO, true), S.DATA_FILENO, "QDB");
  S.DATA_UNFLUSHED = false;
}

void flush_written_index() {
  QdbState& S = qdb_state();
  if (!S.INDEX_UNFLUSHED) return;
  check_file(plat::flush_file(S.INDEX_FILENO, true), S.INDEX_FILENO, "QDB");
  S.INDEX_UNFLUSHED = false;
}

void check(int err, const char* place) {
  if (err != 0) plat::raise_error(err, place);
}

std::string file_of(int fn) {
  const QdbState& S = qdb_state();
  if (fn <= 0) return {};
  if (fn == S.INDEX_FILENO) return trimmed(S.INDEX_PATH);
  if (fn == S.DATA_FILENO) return trimmed(S.DATA_PATH);
  if (fn == S.TRAN_FILENO) return trimmed(S.TRAN_PATH);
  if (fn == S.CATALOGUE_FILENO) return S.CATALOGUE_PATH;
  return {};
}

void check_path(int err, std::string_view path, const char* place) {
  if (err == 0) return;
  QdbState& S = qdb_state();
  S.failed_error = err;
  S.failed_file = std::string(path);
  plat::raise_error(err, place);
}

void check_file(int err, int fn, const char* place) {
  if (err != 0) check_path(err, file_of(fn), place);
}

bool file_failed(const plat::RuntimeError& e) {
  const QdbState& S = qdb_state();
  return e.number == plat::ERR_DEVICE_UNAVAILABLE || (e.number == S.failed_error && !S.failed_file.empty());
}

void before_table_write() {
  QdbState& S = qdb_state();
  set_flag_before_writing();
  S.TABLE_WRITTEN = S.batch_wrote = true;
  if (S.tellings != 0) S.telling_wrote = true;
}

namespace {

// Writes `count` records from record recno on (`bytes`: one record, or `count` whole ones back
// to back) as one write.
void put_records(int fn, int64_t recno, int64_t count, std::string_view bytes) {
  QdbState& S = qdb_state();
  const bool table_file = fn == S.DATA_FILENO || fn == S.INDEX_FILENO;
  if (table_file) before_table_write();
  write_hook();
  const int64_t reclen = plat::record_length(fn);
  check_file(count == 1 ? plat::put_record(fn, recno, bytes) : plat::put_bytes(fn, (recno - 1) * reclen, bytes), fn, "QDB");
  if (fn == S.DATA_FILENO) S.DATA_UNFLUSHED = true;
  if (fn == S.INDEX_FILENO) S.INDEX_UNFLUSHED = true;
  if (fn == S.DATA_FILENO) S.data_length = std::max<int64_t>(S.data_length, (recno + count - 1) * reclen);
  // What this open reads of a table on a file server is what it read or wrote itself.
  if (S.TABLE_ON_SERVER && fn == S.INDEX_FILENO) keep_index_record(recno, bytes);
}

}  // namespace

void put_rec(int fn, int64_t recno, std::string_view rec) { put_records(fn, recno, 1, rec); }

void put_run(int fn, int64_t recno, int64_t count, std::string_view records) { put_records(fn, recno, count, records); }

bool on_server(std::string_view path) {
  QdbState& S = qdb_state();
  const size_t cut = path.find_last_of("\\/");
  const std::string folder(cut == std::string_view::npos ? std::string_view(".") : path.substr(0, cut + 1));
  for (const auto& [known, server] : S.server_folders)
    if (known == folder) return server;
  plat::FolderCache cache = plat::FolderCache::Client;
  check_path(plat::folder_cache(folder, cache), path, "QDB");
  const bool server = cache == plat::FolderCache::Client;
  S.server_folders.emplace_back(folder, server);
  return server;
}

bool server_has_name(const std::string& path) {
  plat::NameLook seen;
  check_path(plat::look_at_name(path, plat::Links::Refuse, seen), path, "QDB_OPEN");
  return seen.kind != plat::NameLook::Kind::Missing;
}

int fetch_entry(CatalogueEntry& out) {
  QdbState& S = qdb_state();
  const int64_t at = static_cast<int64_t>(S.CATALOGUE_BLOCK - 1) * CATALOGUE_BLOCK_LENGTH;
  if (S.CATALOGUE_ON_SERVER)
    if (const int e = plat::refresh_file(S.CATALOGUE_FILENO, at, CATALOGUE_BLOCK_LENGTH)) return e;
  std::string block;
  if (const int e = plat::get_record(S.CATALOGUE_FILENO, S.CATALOGUE_BLOCK, block)) return e;
  out = CatalogueEntry::decode(block);
  return 0;
}

std::string get_rec(int fn, int64_t recno) {
  std::string out;
  check_file(plat::get_record(fn, recno, out), fn, "QDB");
  return out;
}

IndexKey build_key(const KeyDefinition& kd, std::string_view record) {
  IndexKey key(KEY_LENGTH, '\0');
  build_key(kd, record, key.data());
  return key;
}

void build_key(const KeyDefinition& kd, std::string_view record, char* key) {
  std::memset(key, 0, KEY_LENGTH);
  for (int s = 0; s < KEY_SLOTS; ++s) {
    int rpos = kd.record_positions[s];
    if (rpos == 0) break;
    int kpos = kd.key_positions[s];
    int len = kd.lengths[s];
    if (rpos < 0 || kpos < 1 || len <= 0) continue;
    const size_t from = static_cast<size_t>(rpos - 1);
    const size_t at = static_cast<size_t>(kpos - 1);
    if (from >= record.size() || at >= static_cast<size_t>(KEY_LENGTH)) continue;
    const size_t taken = std::min({static_cast<size_t>(len), record.size() - from, static_cast<size_t>(KEY_LENGTH) - at});
    std::memcpy(key + at, record.data() + from, taken);
  }
}

bool deleted_record(std::string_view stored) {
  // All zero bytes: the first is zero and every byte equals the one before it.
  return stored.empty() || (stored[0] == '\0' && std::memcmp(stored.data(), stored.data() + 1, stored.size() - 1) == 0);
}

bool builds_key(const KeyDefinition& kd, std::string_view record, const uint8_t* key) {
  char built[KEY_LENGTH];
  build_key(kd, record, built);
  return std::memcmp(built, key, KEY_LENGTH) == 0;
}

}  // namespace detail

void QDB_KEEP_FOLDER_LOST(bool keep) {
  QdbState& S = qdb_state();
  S.keep_folder_lost = keep;
  if (keep) S.folder_lost = FolderLost::No;
}

FolderLost QDB_FOLDER_LOST() { return qdb_state().folder_lost; }

FailedFile QDB_LAST_FAILED_FILE() {
  const QdbState& S = qdb_state();
  return {S.failed_error, S.failed_file};
}

int64_t QDB_BOXES_TOLD() { return qdb_state().boxes_told; }

// A telling begun inside another (a picker's key press inside the key press that opened it)
// starts afresh, and is part of the outer one: when it ends, the outer telling has back what it
// had noted, and what the inner one noted besides (a file named there was told in the outer key
// press too; a batch that wrote there wrote in it). Cleared, the outer key press that wrote before
// the picker said afterwards that nothing had reached the database, and named again files it had
// named.
void QDB_BEGIN_TELLING() {
  QdbState& S = qdb_state();
  if (S.tellings > 0) S.outer_tellings.push_back({std::move(S.files_told), S.telling_wrote});
  ++S.tellings;
  S.files_told.clear();
  S.telling_wrote = false;
}

void QDB_END_TELLING() {
  QdbState& S = qdb_state();
  if (S.tellings == 0) return;
  if (--S.tellings == 0 || S.outer_tellings.empty()) {
    S.files_told.clear();
    S.telling_wrote = false;
    S.outer_tellings.clear();
    return;
  }
  QdbState::OuterTelling outer = std::move(S.outer_tellings.back());
  S.outer_tellings.pop_back();
  for (auto& told : S.files_told)
    if (std::find(outer.files_told.begin(), outer.files_told.end(), told) == outer.files_told.end())
      outer.files_told.push_back(std::move(told));
  S.files_told = std::move(outer.files_told);
  S.telling_wrote = S.telling_wrote || outer.wrote;
}

bool QDB_TELLING_WROTE() { return qdb_state().telling_wrote; }

// Every box of a failure in a telling notes its file and error there (told_already), kept back or
// shown: a full disk told is among them.
bool QDB_TELLING_DISK_FULL() {
  const QdbState& S = qdb_state();
  return std::any_of(S.files_told.begin(), S.files_told.end(),
                     [](const auto& told) { return told.second == plat::ERR_DISK_FULL; });
}

bool QDB_FIRST_TOLD(std::string_view file, int error) { return !told_already(file, error); }

}  // namespace vmrdb
