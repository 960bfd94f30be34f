// The calendar request (its layout is at the top of vmrcal.h) and the exchange with VmrClDlg.
//
// The exchange: record 1 of the interface file written pending and the file kept open, the
// program started with the file's path and waited for, then record 1 read back. It never ends
// the program: the date being picked belongs to a form the user is typing, which a run-time
// error's end would lose. Whatever stops it (no program, a program that never ran, the
// interface file failing at its open, write or read) is told in one box and answered 0, so the
// caller keeps its date as it was.
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vmrcal/vmrcal.h"

namespace {

using plat::get_i16;
using plat::put_i16;

void put_text(std::string& out, size_t at, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i) out[at + i] = i < text.size() ? text[i] : '\0';
}

// The calendar program beside the running program, else in its Bin/ folder; never the working
// folder or PATH, where anyone could leave a program of that name. Empty when there is none.
std::string find_calendar_program() {
  const std::string folder = plat::program_folder();
  for (const std::string& candidate :
       {folder + CALENDAR_PROGRAM, folder + "Bin/" + CALENDAR_PROGRAM}) {
    if (plat::file_exists(candidate)) return candidate;
  }
  return {};
}

// The library's words, in one table, converted once at first use.
struct CalendarTexts {
  std::string NO_PROGRAM;    // "カレンダープログラム VmrClDlg が見つかりません"
  std::string CANNOT_START;  // "カレンダープログラム VmrClDlg を起動できません"
  // The interface file failed; its path follows on a line of its own.
  std::string DISK_FULL;     // its disk is full
  std::string FILE_ERROR;    // any other failure, its number on the line after the path
  std::string ERROR_NUMBER;  // "エラー番号: "
};

const CalendarTexts& texts() {
  static const CalendarTexts t = [] {
    CalendarTexts x;
    x.NO_PROGRAM = plat::from_utf8("カレンダープログラム VmrClDlg が見つかりません");
    x.CANNOT_START = plat::from_utf8("カレンダープログラム VmrClDlg を起動できません");
    x.DISK_FULL = plat::from_utf8("ディスクの空き容量が足りません");
    x.FILE_ERROR = plat::from_utf8("ファイルの読み書きでエラーが発生しました");
    x.ERROR_NUMBER = plat::from_utf8("エラー番号: ");
    return x;
  }();
  return t;
}

void tell(const std::string& text) { plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, ""); }

// The box of an interface file that failed with `error` (a number of platform/files.h): the
// file named, and why, as the other libraries name a file that failed.
void tell_file_failed(const std::string& path, int error) {
  const CalendarTexts& t = texts();
  if (error == plat::ERR_DISK_FULL) {
    tell(t.DISK_FULL + "\r" + path);
    return;
  }
  tell(t.FILE_ERROR + "\r" + path + "\r" + t.ERROR_NUMBER + std::to_string(error));
}

// Opens the interface file at `path` as a free file number into `fn`: 0, or the error of the
// open (fn then 0).
int open_interface_file(const std::string& path, int& fn) {
  fn = plat::free_file();
  if (fn == 0) return plat::ERR_TOO_MANY_FILES;
  const int rc = plat::open_random(fn, path, CALENDAR_RECORD_LEN, plat::Share::Shared);
  if (rc != 0) fn = 0;
  return rc;
}

// Writes `request` as record 1 of the interface file open as fn: 0, or the error of the write.
int write_request(int fn, const CALENDAR_REQUEST& request) {
  if (const int rc = plat::put_record(fn, 1, calendar_request_encode(request))) return rc;
  return plat::flush_file(fn);
}

// Reads record 1 of the interface file open as fn into `request`: 0, or the error of the read
// (the request then as it was).
int read_answer(int fn, CALENDAR_REQUEST& request) {
  std::string record;
  if (const int rc = plat::get_record(fn, 1, record)) return rc;
  request = calendar_request_decode(record);
  return 0;
}

}  // namespace

std::string calendar_request_encode(const CALENDAR_REQUEST& r) {
  std::string out(CALENDAR_RECORD_LEN, '\0');
  out[0] = static_cast<char>(r.status);
  out[1] = static_cast<char>(r.kind);
  put_i16(out, 2, r.x);
  put_i16(out, 4, r.y);
  put_text(out, 6, CALENDAR_DATE_LEN, r.date);
  put_text(out, 16, CALENDAR_TITLE_LEN, r.title);
  put_i16(out, 56, r.year);
  out[58] = static_cast<char>(r.month);
  out[59] = static_cast<char>(r.day);
  out[60] = static_cast<char>(r.weekday);
  put_text(out, 61, CALENDAR_UNUSED_LEN, r.unused);
  return out;
}

CALENDAR_REQUEST calendar_request_decode(std::string_view record) {
  std::string in(record.substr(0, CALENDAR_RECORD_LEN));
  in.resize(CALENDAR_RECORD_LEN, '\0');
  CALENDAR_REQUEST r;
  r.status = static_cast<uint8_t>(in[0]);
  r.kind = static_cast<uint8_t>(in[1]);
  r.x = get_i16(in, 2);
  r.y = get_i16(in, 4);
  r.date = in.substr(6, CALENDAR_DATE_LEN);
  r.title = in.substr(16, CALENDAR_TITLE_LEN);
  r.year = get_i16(in, 56);
  r.month = static_cast<uint8_t>(in[58]);
  r.day = static_cast<uint8_t>(in[59]);
  r.weekday = static_cast<uint8_t>(in[60]);
  r.unused = in.substr(61, CALENDAR_UNUSED_LEN);
  return r;
}

void QCLND_SETCENTERPOSITION(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& window) {
  request.x = static_cast<int16_t>(window.left + window.width / 2 - 140);
  request.y = static_cast<int16_t>(window.top + window.height / 2 - 130);
}

void QCLND_SETCHILDPOSITION(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& window, int16_t dx,
                            int16_t dy) {
  request.x = static_cast<int16_t>(window.left + dx);
  request.y = static_cast<int16_t>(window.top + dy);
}

void QCLND_SETDEFAULTPOSITION(CALENDAR_REQUEST& request, int16_t x, int16_t y) {
  request.x = x;
  request.y = y;
}

void QCLND_SETTITLENAME(CALENDAR_REQUEST& request, std::string_view title) {
  request.title = plat::pad_bytes(title, CALENDAR_TITLE_LEN);
}

int16_t QCLND_SETDATE(CALENDAR_REQUEST& request, std::string_view date) {
  int y = 0, m = 0, d = 0;
  const int rc = calendar_check_date(date, y, m, d);
  if (!calendar_succeeded(rc)) return static_cast<int16_t>(rc);
  request.date = std::string(date);
  return CALENDAR_OK;
}

int16_t QCLND_DIALOG(CALENDAR_REQUEST& request, const CALENDAR_WINDOW& /*window*/, int kind) {
  request.status = CALENDAR_PENDING;
  request.kind = static_cast<uint8_t>(kind);

  const std::string path = plat::temp_folder() + CALENDAR_IF_FILE;
  int fn = 0;
  if (const int rc = open_interface_file(path, fn)) {
    tell_file_failed(path, rc);
    return 0;
  }
  plat::FileGuard file(fn);
  if (const int rc = write_request(fn, request)) {
    tell_file_failed(path, rc);
    return 0;
  }

  // Without the program nothing can answer: say so instead of waiting for an answer.
  const std::string program = find_calendar_program();
  if (program.empty()) {
    tell(texts().NO_PROGRAM);
    return 0;
  }
  const int exit_code = plat::env().run_and_wait(program, {path});

  // The answer travels only through the file: one written before the program died stands,
  // whatever the exit says. Still pending after a failed run, the program never answered.
  // A read that fails gives no answer at all: a date the user chose there is lost, and the
  // box says why.
  if (const int rc = read_answer(fn, request)) {
    tell_file_failed(path, rc);
    return 0;
  }
  if (exit_code == -1 && request.status == CALENDAR_PENDING) {
    tell(texts().CANNOT_START);
    return 0;
  }
  // The program has ended, so a record still pending after a second look will stay so:
  // give up then rather than wait for Escape.
  if (request.status == CALENDAR_PENDING && !plat::env().escape_down()) {
    plat::env().sleep10(10);
    if (const int rc = read_answer(fn, request)) {
      tell_file_failed(path, rc);
      return 0;
    }
  }
  return request.status == CALENDAR_CHOSEN ? CALENDAR_OK : 0;
}
