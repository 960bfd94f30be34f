// The print-sequence file (extension .QPR): one printed document, independent of any printer.
//
// Operands, unaligned, no separators:
//   integer  2 bytes   16-bit two's complement, high byte first (this writer: 0-32767 only)
//   byte     1 byte    0-255
//   string   2+n bytes integer n (0-32767), then n CP932 bytes, no terminator
//   opcode   2 bytes   an integer
//
// Header (binary layout):
//   offset 0  2  00 1B        layout word 001Bh (001Ch: the hexadecimal-text layout, see below)
//   offset 2  6  "QPRV10"     magic, raw ASCII
//   offset 8  1  01           first version byte
//   offset 9  1  01           second version byte
//   offset 10    commands: opcode, then its operands; the file ends at EndDocument (00 FE),
//                at its end after a whole command, or at a lone 1Ah after the last command.
//
// Commands (I integer, B byte, S string), under the names the format gives them (spelt so, as
// in SetVirtialPixels and SetMerginSize):
//   11 SetDocumentName S        21 PageStart            31 Line I I I I
//   12 SetPrinterPortNumber I   22 Locate I I (cells)   32 Circle I I I I I I
//   13 SetPaperSize I           23 PutStr S             34 DrawBitMap I I I S
//   14 SetPaperType I           24 PutStrPortRate S     35 StretchBitMap I I I I S
//   15 SetWidthPaperSize I I    25 PutStrMatrix S       38 SetLineStyle B
//   16 SetVirtialPixels I I     27 ExtLocate I I        39 SetDrawStyle B
//   17 SetMerginSize I I I I    28 SetRGBColor B B B    3A SetDrawWidth B
//   61 VirtialDPI B             29 SetFontSize B        3B SetFillStyle B
//   68 SetCopyrightBMP S        2A SetFontName S        FE EndDocument
//                               2B SetFontStyle B
//                               2E PageEnd
// The words 000Dh, 000Ah and 001Ah in an opcode's place are passed over by readers.
// A document has at most 200 pages (PageStart-PageEnd brackets).
//
// Hexadecimal-text layout (read by VMRPR, written by nothing here): the raw bytes 00 1C and
// "QPRV10", then every byte as 2 hex digits, every integer as 4 (0000-7FFF), string bytes raw.
#include "printing/vmrprseq/vmrprseq.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace {

// The open sequence: its file number, 0 when none is open.
struct WriterState {
  int fn = 0;
};
WriterState g_seq;

constexpr int ERR_ILLEGAL_CALL = 5;
constexpr int ERR_OVERFLOW = 6;

// Appends one whole command at the end of the open sequence.
void append(const std::string& bytes, const char* place) {
  if (g_seq.fn == 0) plat::raise_error(plat::ERR_BAD_FILE_NUMBER, place);
  int64_t end = 0;
  int err = plat::file_length(g_seq.fn, end);
  if (err == 0) err = plat::put_bytes(g_seq.fn, end, bytes);
  if (err != 0) plat::raise_error(err, place);
}

}  // namespace

std::string QPRMKI(int16_t value) {
  if (value < 0) plat::raise_error(ERR_ILLEGAL_CALL, "QPRMKI");
  std::string out(2, '\0');
  out[0] = static_cast<char>(value / 256);
  out[1] = static_cast<char>(value % 256);
  return out;
}

std::string QPRCHR(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string QPRBINPRINT(std::string_view text) {
  if (text.size() > 32767) plat::raise_error(ERR_OVERFLOW, "QPRBINPRINT");
  std::string out = QPRMKI(static_cast<int16_t>(text.size()));
  out.append(text);
  return out;
}

void QPRCREATEHEADER(std::string_view file_name) {
  // A sequence left open by a caller is given up: only one is ever open.
  if (g_seq.fn != 0) {
    plat::close_file(g_seq.fn);
    g_seq.fn = 0;
  }
  if (plat::file_exists(file_name)) {
    int err = plat::delete_file(file_name);
    if (err != 0) plat::raise_error(err, "QPRCREATEHEADER");
  }
  int fn = plat::free_file();
  if (fn == 0) plat::raise_error(plat::ERR_TOO_MANY_FILES, "QPRCREATEHEADER");
  int err = plat::open_binary(fn, file_name, plat::Share::Shared, true);
  if (err != 0) plat::raise_error(err, "QPRCREATEHEADER");
  // A file that appeared between the delete and the open must not keep stale bytes.
  err = plat::truncate_file(fn, 0);
  if (err != 0) {
    plat::close_file(fn);
    plat::raise_error(err, "QPRCREATEHEADER");
  }
  g_seq.fn = fn;
  std::string header("\x00\x1B" "QPRV10", 8);
  header += QPRCHR(1);
  header += QPRCHR(1);
  append(header, "QPRCREATEHEADER");
}

void QPRENDDOCUMENT() {
  append(QPRMKI(0xFE), "QPRENDDOCUMENT");
  int err = plat::close_file(g_seq.fn);
  g_seq.fn = 0;
  if (err != 0) plat::raise_error(err, "QPRENDDOCUMENT");
}

void QPRABORTDOCUMENT() {
  if (g_seq.fn == 0) return;
  (void)plat::close_file(g_seq.fn);  // the sequence is given up: a close error adds nothing
  g_seq.fn = 0;
}

void QPROPENSEQUENCE(std::string_view file_name, std::string_view document_name, int16_t port,
                     int16_t paper_size, int16_t paper_type) {
  QPRCREATEHEADER(file_name);
  QPRSETDOCUMENTNAME(document_name);
  QPRSETPRINTERPORT(port);
  QPRSETPAPERSIZE(paper_size);
  QPRSETPAPERTYPE(paper_type);
}

void QPRSETDOCUMENTNAME(std::string_view name) {
  append(QPRMKI(0x11) + QPRBINPRINT(name), "QPRSETDOCUMENTNAME");
}
void QPRSETPRINTERPORT(int16_t port) { append(QPRMKI(0x12) + QPRMKI(port), "QPRSETPRINTERPORT"); }
void QPRSETPAPERSIZE(int16_t paper_code) {
  append(QPRMKI(0x13) + QPRMKI(paper_code), "QPRSETPAPERSIZE");
}
void QPRSETPAPERTYPE(int16_t orientation) {
  append(QPRMKI(0x14) + QPRMKI(orientation), "QPRSETPAPERTYPE");
}
void QPRSETWIDTHPAPERSIZE(int16_t columns, int16_t rows) {
  append(QPRMKI(0x15) + QPRMKI(columns) + QPRMKI(rows), "QPRSETWIDTHPAPERSIZE");
}
void QPRSETVIRTIALPIXELS(int16_t across, int16_t down) {
  append(QPRMKI(0x16) + QPRMKI(across) + QPRMKI(down), "QPRSETVIRTIALPIXELS");
}
void QPRSETMERGINE(int16_t left, int16_t right, int16_t top, int16_t bottom) {
  append(QPRMKI(0x17) + QPRMKI(left) + QPRMKI(right) + QPRMKI(top) + QPRMKI(bottom),
         "QPRSETMERGINE");
}
void QPRPAGESTART() { append(QPRMKI(0x21), "QPRPAGESTART"); }
void QPRPAGEEND() { append(QPRMKI(0x2E), "QPRPAGEEND"); }
void QPRLOCATE(int16_t column, int16_t row) {
  append(QPRMKI(0x22) + QPRMKI(column) + QPRMKI(row), "QPRLOCATE");
}
void QPRPUTSTR(std::string_view text) { append(QPRMKI(0x23) + QPRBINPRINT(text), "QPRPUTSTR"); }
void QPRPUTSTRRATE(std::string_view text) {
  append(QPRMKI(0x24) + QPRBINPRINT(text), "QPRPUTSTRRATE");
}
void QPRPUTSTRMATRIX(std::string_view text) {
  append(QPRMKI(0x25) + QPRBINPRINT(text), "QPRPUTSTRMATRIX");
}
void QPREXTLOCATE(int16_t x, int16_t y) {
  append(QPRMKI(0x27) + QPRMKI(x) + QPRMKI(y), "QPREXTLOCATE");
}
void QPRSETRGBCOLOR(uint8_t red, uint8_t green, uint8_t blue) {
  append(QPRMKI(0x28) + QPRCHR(red) + QPRCHR(green) + QPRCHR(blue), "QPRSETRGBCOLOR");
}
void QPRSETFONTSIZE(uint8_t step) { append(QPRMKI(0x29) + QPRCHR(step), "QPRSETFONTSIZE"); }
void QPRSETFONTNAME(std::string_view name) {
  append(QPRMKI(0x2A) + QPRBINPRINT(name), "QPRSETFONTNAME");
}
void QPRSETFONTSTYLE(uint8_t bits) { append(QPRMKI(0x2B) + QPRCHR(bits), "QPRSETFONTSTYLE"); }
void QPRLINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  append(QPRMKI(0x31) + QPRMKI(x1) + QPRMKI(y1) + QPRMKI(x2) + QPRMKI(y2), "QPRLINE");
}
void QPRCIRCLE(int16_t x, int16_t y, int16_t radius, int16_t a, int16_t b, int16_t c) {
  append(QPRMKI(0x32) + QPRMKI(x) + QPRMKI(y) + QPRMKI(radius) + QPRMKI(a) + QPRMKI(b) +
             QPRMKI(c),
         "QPRCIRCLE");
}
void QPRDRAWBITMAP(int16_t x, int16_t y, int16_t d, std::string_view file) {
  append(QPRMKI(0x34) + QPRMKI(x) + QPRMKI(y) + QPRMKI(d) + QPRBINPRINT(file), "QPRDRAWBITMAP");
}
void QPRSTRETCHBITMAP(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view file) {
  append(QPRMKI(0x35) + QPRMKI(x1) + QPRMKI(y1) + QPRMKI(x2) + QPRMKI(y2) + QPRBINPRINT(file),
         "QPRSTRETCHBITMAP");
}
void QPRSETLINESTYLE(uint8_t style) { append(QPRMKI(0x38) + QPRCHR(style), "QPRSETLINESTYLE"); }
void QPRSETDRAWSTYLE(uint8_t style) { append(QPRMKI(0x39) + QPRCHR(style), "QPRSETDRAWSTYLE"); }
void QPRSETDRAWWIDTH(uint8_t width) { append(QPRMKI(0x3A) + QPRCHR(width), "QPRSETDRAWWIDTH"); }
void QPRSETFILLSTYLE(uint8_t style) { append(QPRMKI(0x3B) + QPRCHR(style), "QPRSETFILLSTYLE"); }
void QPRVIRTIALDPI(uint8_t on) { append(QPRMKI(0x61) + QPRCHR(on), "QPRVIRTIALDPI"); }
void QPRSETCOPYRIGHTBMP(std::string_view file) {
  append(QPRMKI(0x68) + QPRBINPRINT(file), "QPRSETCOPYRIGHTBMP");
}
