// State, messages and file access shared by the modules of the record database library.
#include <sys/types.h>

#include <cstdio>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

namespace {
std::function<void()> g_write_hook;
std::function<void()> g_open_hook;
}  // namespace

namespace detail {
QdbState* g_state = nullptr;
QdbState& make_state() {
  if (!g_state) g_state = new QdbState();
  return *g_state;
}
}  // namespace detail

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

void show_wrong_password(bool catalogue) {
  static const std::string text = plat::from_utf8("パスワードが違います");
  static const std::string caption = "QDB";
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, catalogue ? caption : std::string());
}

void show_internal_error(int code, int line, int level) {
  static const std::string text = plat::from_utf8("ＱＤＢ内部でエラーが発生しました");
  auto num = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, v < 0 ? "%d" : " %d", v);
    return std::string(b);
  };
  plat::msgbox(text + num(code) + num(line) + num(level), plat::Buttons::Ok, plat::Icon::Stop, "");
}

void show_path_too_long(std::string_view path) {
  static const std::string text = plat::from_utf8("パスが長すぎます");
  plat::msgbox(text + "\r" + std::string(path), plat::Buttons::Ok, plat::Icon::Stop, "");
}

void write_hook() {
  if (g_write_hook) g_write_hook();
}

void open_hook() {
  if (!g_open_hook) return;
  auto hook = g_open_hook;  // the hook may replace itself
  hook();
}

void check(int err, const char* place) {
  if (err != 0) plat::raise_error(err, place);
}

void put_rec(int fn, int64_t recno, std::string_view rec) {
  write_hook();
  check(plat::put_record(fn, recno, rec), "QDB");
  QdbState& S = qdb_state();
  if (fn == S.DATA_FILENO || fn == S.INDEX_FILENO) S.TABLE_WRITTEN = true;
}

std::string get_rec(int fn, int64_t recno) {
  std::string out;
  check(plat::get_record(fn, recno, out), "QDB");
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
    size_t from = static_cast<size_t>(rpos - 1);
    if (from >= record.size()) continue;
    size_t taken = std::min(static_cast<size_t>(len), record.size() - from);
    for (size_t i = 0; i < taken; ++i) {
      size_t at = static_cast<size_t>(kpos - 1) + i;
      if (at >= KEY_LENGTH) break;
      key[at] = record[from + i];
    }
  }
}

bool deleted_record(std::string_view stored) {
  return stored.find_first_not_of('\0') == std::string_view::npos;
}

bool builds_key(const KeyDefinition& kd, std::string_view record, const uint8_t* key) {
  char built[KEY_LENGTH];
  build_key(kd, record, built);
  return std::memcmp(built, key, KEY_LENGTH) == 0;
}

}  // namespace detail
}  // namespace vmrdb
