// The calendar request (its layout is at the top of vmrcal.h) and the exchange with VmrClDlg.
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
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

void tell_no_calendar(const char* text_utf8) {
  plat::msgbox(plat::from_utf8(text_utf8), plat::Buttons::Ok, plat::Icon::Stop, "");
}

void read_answer(int fn, CALENDAR_REQUEST& request) {
  std::string record;
  if (const int rc = plat::get_record(fn, 1, record)) plat::raise_error(rc, "QCLND_DIALOG");
  request = calendar_request_decode(record);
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
  const int fn = plat::free_file();
  if (fn == 0) plat::raise_error(plat::ERR_TOO_MANY_FILES, "QCLND_DIALOG");
  if (const int rc = plat::open_random(fn, path, CALENDAR_RECORD_LEN, plat::Share::Shared))
    plat::raise_error(rc, "QCLND_DIALOG");
  plat::FileGuard file(fn);
  if (const int rc = plat::put_record(fn, 1, calendar_request_encode(request)))
    plat::raise_error(rc, "QCLND_DIALOG");
  if (const int rc = plat::flush_file(fn)) plat::raise_error(rc, "QCLND_DIALOG");

  // Without the program nothing can answer: say so instead of waiting for an answer.
  const std::string program = find_calendar_program();
  if (program.empty()) {
    tell_no_calendar("カレンダープログラム VmrClDlg が見つかりません");
    return 0;
  }
  const int exit_code = plat::env().run_and_wait(program, {path});

  // The answer travels only through the file: one written before the program died stands,
  // whatever the exit says. Still pending after a failed run, the program never answered.
  read_answer(fn, request);
  if (exit_code == -1 && request.status == CALENDAR_PENDING) {
    tell_no_calendar("カレンダープログラム VmrClDlg を起動できません");
    return 0;
  }
  // The program has ended, so a record still pending after a second look will stay so:
  // give up then rather than wait for Escape.
  if (request.status == CALENDAR_PENDING && !plat::env().escape_down()) {
    plat::env().sleep10(10);
    read_answer(fn, request);
  }
  return request.status == CALENDAR_CHOSEN ? CALENDAR_OK : 0;
}
