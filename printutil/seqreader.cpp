// Reading a print sequence (the format is described in printing/vmrprseq/vmrprseq.cpp). The whole
// file is taken into memory and read from there, so every operand is checked against what the
// file holds before it is used; the page records go to "QPRSTBUF.TMP" (layout in
// vmrpr_state.cpp) and, when the trace is on, one line per applied command to "QPRTRCBUF.TXT".
//
// The trace lines are a fixed text that users and their tools read, kept to the letter: the
// command names as the format spells them (SetVirtialPixels, SetMerginSize), a blank after "="
// in some labels and not in others (the number then brings its own blank), ", " before the
// third margin, "SetPaperSize" also for the paper type (14h), "SetDrawStyle" also for the draw
// width (3Ah) and the "(" of the fill style (3Bh) that is never closed.
#include "printutil/seqreader.h"

#include <cstdio>
#include <vector>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "printutil/esctoqpr.h"
#include "printutil/textlines.h"
#include "printutil/texts.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr {

namespace {

constexpr std::string_view MARKER = "QPR EXTENDSEQUENCECOMMAND";

// A value kept in a 16-bit field must fit it; anything else fails the load.
int16_t fit16(int32_t v) {
  if (v < -32768 || v > 32767) throw LoadFailure{};
  return static_cast<int16_t>(v);
}

// Numbers of the trace: a blank before a non-negative number, a minus sign before a negative.
std::string N(int32_t v) { return v >= 0 ? " " + std::to_string(v) : std::to_string(v); }
// Texts of the trace: without leading and trailing half-width and full-width blanks.
template <size_t W>
std::string T(const std::array<char, W>& field) {
  return plat::trim(std::string_view(field.data(), W));
}
// Upper-case hexadecimal without leading zeros; a negative value as its 32-bit form.
std::string H(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<uint32_t>(v)));
  return buf;
}

// Value of a group of hex-text digits: up to the first character that is no hex digit.
int32_t hex_group(std::string_view group) {
  int32_t v = 0;
  for (char c : group) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : -1;
    if (d < 0) break;
    v = v * 16 + d;
  }
  return v;
}

std::string_view take(SeqInput& in, size_t n) {
  if (in.data.size() - in.pos < n) throw LoadFailure{};
  std::string_view s = in.data.substr(in.pos, n);
  in.pos += n;
  return s;
}

// The end of the sequence: nothing left, or only a closing 1Ah byte.
bool at_end(const SeqInput& in) {
  size_t left = in.data.size() - in.pos;
  return left == 0 || (left == 1 && in.data[in.pos] == '\x1A');
}

// One load: its open files and counters.
struct Load {
  VmrprState& st;
  int trace_fn = 0;
  int record_fn = 0;
  int32_t records = 0;
  int pages = 0;  // pages closed so far in this load
  std::vector<PAGE_RECORD> written;  // what went to the page record file, for the private copy

  void trace(const std::string& line) {
    if (trace_fn != 0 && plat::print_line(trace_fn, line) != 0) throw LoadFailure{};
  }

  void write_record(int16_t opcode) {
    if (records >= MAX_PAGE_RECORDS) throw LoadFailure{};
    st.CURRENT_RECORD.OPCODE = opcode;
    if (plat::put_record(record_fn, records + 1, encode_page_record(st.CURRENT_RECORD)) != 0)
      throw LoadFailure{};
    written.push_back(st.CURRENT_RECORD);
    ++records;
  }

  void close_all() {
    if (record_fn != 0) plat::close_file(record_fn);
    if (trace_fn != 0) plat::close_file(trace_fn);
    record_fn = trace_fn = 0;
  }

  // Applies one command; false for an unknown opcode (reading ends there).
  bool apply(int16_t opcode, SeqInput& in);
};

bool Load::apply(int16_t opcode, SeqInput& in) {
  PAGE_RECORD& r = st.CURRENT_RECORD;
  switch (opcode) {
    case 0x0D:
    case 0x0A:
    case 0x1A:
      return true;
    case 0x11:
      st.DOCUMENT_NAME = QPRBININPUT(in);
      trace("SetDocumentName(11h) = " + st.DOCUMENT_NAME);
      return true;
    case 0x12:
      st.PRINTER_PORT = fit16(QPRINPUTINT(in));
      trace("SetPrinterPortNumber(12h) =" + N(st.PRINTER_PORT));
      return true;
    case 0x13:
      st.PAPER_SIZE_CODE = fit16(QPRINPUTINT(in));
      trace("SetPaperSize(13h) =" + N(st.PAPER_SIZE_CODE));
      return true;
    case 0x14:
      st.PAPER_TYPE = fit16(QPRINPUTINT(in));
      trace("SetPaperSize(14h) =" + N(st.PAPER_TYPE));  // the trace's fixed label: not a slip
      return true;
    case 0x15: {
      int32_t columns = QPRINPUTINT(in);
      int32_t rows = QPRINPUTINT(in);
      st.GRID_COLUMNS = columns;
      st.GRID_ROWS = rows;
      trace("SetWidthPaperSize(15h) =" + N(columns) + "," + N(rows));
      return true;
    }
    case 0x16: {
      int32_t x = QPRINPUTINT(in);
      int32_t y = QPRINPUTINT(in);
      st.VIRTUAL_PIXELS_X = x;
      st.VIRTUAL_PIXELS_Y = y;
      trace("SetVirtialPixels(16h) =" + N(x) + "," + N(y));
      return true;
    }
    case 0x17: {
      int32_t left = QPRINPUTINT(in);
      int32_t right = QPRINPUTINT(in);
      int32_t top = QPRINPUTINT(in);
      int32_t bottom = QPRINPUTINT(in);
      st.MARGIN_LEFT = left;
      st.MARGIN_RIGHT = right;
      st.MARGIN_TOP = top;
      st.MARGIN_BOTTOM = bottom;
      // Fixed text: ", " before the third margin, where the others have ",".
      trace("SetMerginSize(17h) =" + N(left) + "," + N(right) + ", " + N(top) + "," + N(bottom));
      return true;
    }
    case 0x21:
      if (pages >= MAX_PAGES) throw LoadFailure{};
      st.PAGE_INDEX[pages][0] = records + 1;
      trace("PageStart(21h)");
      return true;
    case 0x22: {
      int32_t x = QPRINPUTINT(in);
      int32_t y = QPRINPUTINT(in);
      // Positions are kept in tenths of a cell in 16 bits.
      r.X1 = fit16(x * 10);
      r.Y1 = fit16(y * 10);
      r.X2 = 0;
      r.Y2 = 0;
      trace("Locate(22h) =" + N(r.X1 / 10) + "," + N(r.Y1 / 10));
      return true;
    }
    case 0x23:
    case 0x24:
    case 0x25: {
      std::string s = QPRBININPUT(in);
      r.TEXT_LENGTH = static_cast<int16_t>(s.size());
      set_blank_filled(r.TEXT, s);
      write_record(opcode);
      const char* label = opcode == 0x23   ? "PutStr(23h) = "
                          : opcode == 0x24 ? "PutStrPortRate(24h) = "
                                           : "PutStrMatrix(25h) = ";
      trace(label + T(r.TEXT));
      return true;
    }
    case 0x27: {
      int32_t x = QPRINPUTINT(in);
      int32_t y = QPRINPUTINT(in);
      r.X1 = fit16(x);
      r.Y1 = fit16(y);
      r.X2 = 0;
      r.Y2 = 0;
      trace("ExtLocate(27h) =" + N(r.X1) + "," + N(r.Y1));
      return true;
    }
    case 0x28: {
      int32_t red = QPRINPUTBYTE(in);
      int32_t green = QPRINPUTBYTE(in);
      int32_t blue = QPRINPUTBYTE(in);
      r.COLOR_RED = static_cast<int16_t>(red);
      r.COLOR_GREEN = static_cast<int16_t>(green);
      r.COLOR_BLUE = static_cast<int16_t>(blue);
      trace("SetRGBColor(28h) =" + N(r.COLOR_RED) + "," + N(r.COLOR_GREEN) + "," +
            N(r.COLOR_BLUE));
      return true;
    }
    case 0x29:
      r.FONT_SIZE_STEP = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetFontSize(29h) =" + N(r.FONT_SIZE_STEP));
      return true;
    case 0x2A:
      set_blank_filled(r.FONT_NAME, QPRBININPUT(in));
      trace("SetFontName(2Ah) = " + T(r.FONT_NAME));
      return true;
    case 0x2B:
      r.FONT_STYLE = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetFontStyle(2Bh) =" + N(r.FONT_STYLE));
      return true;
    case 0x2E:
      if (pages >= MAX_PAGES) throw LoadFailure{};
      st.PAGE_INDEX[pages][1] = records;
      st.LAST_PAGE = static_cast<int16_t>(pages);
      ++pages;
      trace("PageEnd(2Eh)");
      return true;
    case 0x31: {
      int32_t v[4];
      for (int32_t& x : v) x = QPRINPUTINT(in);
      r.X1 = fit16(v[0]);
      r.Y1 = fit16(v[1]);
      r.X2 = fit16(v[2]);
      r.Y2 = fit16(v[3]);
      write_record(opcode);
      trace("Line(31h) = (" + N(r.X1) + "," + N(r.Y1) + ")-(" + N(r.X2) + "," + N(r.Y2) + ")");
      return true;
    }
    case 0x32: {
      int32_t v[6];
      for (int32_t& x : v) x = QPRINPUTINT(in);
      r.X1 = fit16(v[0]);
      r.Y1 = fit16(v[1]);
      r.X2 = fit16(v[2]);
      r.Y2 = fit16(v[3]);
      r.CIRCLE_ARG5 = fit16(v[4]);
      r.CIRCLE_ARG6 = fit16(v[5]);
      write_record(opcode);
      trace("Circle(32h) = (" + N(r.X1) + "," + N(r.Y1) + ")," + N(r.X2) + "," + N(r.Y2) + "," +
            N(r.CIRCLE_ARG5) + "," + N(r.CIRCLE_ARG6));
      return true;
    }
    case 0x34: {
      int32_t v[3];
      for (int32_t& x : v) x = QPRINPUTINT(in);
      std::string file = QPRBININPUT(in);
      r.X1 = fit16(v[0]);
      r.Y1 = fit16(v[1]);
      r.X2 = fit16(v[2]);
      r.TEXT_LENGTH = static_cast<int16_t>(file.size());
      set_blank_filled(r.TEXT, file);
      write_record(opcode);
      trace("DrawBitMap(34h) = (" + N(r.X1) + "," + N(r.Y1) + ")," + T(r.TEXT) + "," + N(r.X2));
      return true;
    }
    case 0x35: {
      int32_t v[4];
      for (int32_t& x : v) x = QPRINPUTINT(in);
      std::string file = QPRBININPUT(in);
      r.X1 = fit16(v[0]);
      r.Y1 = fit16(v[1]);
      r.X2 = fit16(v[2]);
      r.Y2 = fit16(v[3]);
      r.TEXT_LENGTH = static_cast<int16_t>(file.size());
      set_blank_filled(r.TEXT, file);
      write_record(opcode);
      trace("StretchBitMap(35h) = (" + N(r.X1) + "," + N(r.Y1) + ")-(" + N(r.X2) + "," +
            N(r.Y2) + ")," + T(r.TEXT));
      return true;
    }
    case 0x38:
      r.LINE_STYLE = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetLineStyle(38h) =" + N(r.LINE_STYLE));
      return true;
    case 0x39:
      r.DRAW_STYLE = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetDrawStyle(39h) = " + N(r.DRAW_STYLE));
      return true;
    case 0x3A:
      r.DRAW_WIDTH = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetDrawStyle(3Ah) = " + N(r.DRAW_WIDTH));  // the trace's fixed label: not a slip
      return true;
    case 0x3B:
      r.FILL_STYLE = static_cast<int16_t>(QPRINPUTBYTE(in));
      trace("SetFillStyle(3Bh) = (" + N(r.FILL_STYLE));  // fixed text: the "(" stays open
      return true;
    case 0x61: {
      int32_t on = QPRINPUTBYTE(in);
      if (on == 1) {
        st.VIRTUAL_DPI_PRINT = -1;
        st.V600DPI_CHECKED = true;
      } else if (on == 0) {
        st.VIRTUAL_DPI_PRINT = 0;
        st.V600DPI_CHECKED = false;
      }
      return true;
    }
    case 0x68:
      QPRBININPUT(in);
      return true;
    default:
      plat::msgbox(text::UNKNOWN_COMMAND(), plat::Buttons::Ok, plat::Icon::Stop,
                   text::SEQ_READ_CAPTION());
      trace(text::TRACE_UNKNOWN() + N(opcode) + "(" + H(opcode) + ")");
      return false;
  }
}

void refuse(const std::string& message) {
  plat::msgbox(message, plat::Buttons::Ok, plat::Icon::Stop, "");
}

}  // namespace

int32_t QPRINPUTBYTE(SeqInput& in) {
  if (in.hex) return hex_group(take(in, 2));
  return static_cast<uint8_t>(take(in, 1)[0]);
}

int32_t QPRINPUTINT(SeqInput& in) {
  if (in.hex) return hex_group(take(in, 4));
  std::string_view b = take(in, 2);
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint8_t>(b[0]) << 8) |
                                                    static_cast<uint8_t>(b[1])));
}

std::string QPRBININPUT(SeqInput& in) {
  int32_t n = fit16(QPRINPUTINT(in));
  if (n < 0) throw LoadFailure{};
  return std::string(take(in, static_cast<size_t>(n)));  // take checks what the file holds
}

int16_t QPRGETOPENPRINTER(std::string& file_name) {
  VmrprState& st = state();
  Load ld{st, 0, 0, 0, 0, {}};
  const std::string trace_path = st.TEMP_FOLDER + TRACE_FILE;
  const std::string record_path = st.TEMP_FOLDER + PAGE_RECORD_FILE;
  try {
    if (st.TRACE_SEQ_CHECKED) {
      if (plat::file_exists(trace_path) && plat::delete_file(trace_path) != 0) throw LoadFailure{};
      int fn = plat::free_file();
      if (fn == 0 || plat::open_output(fn, trace_path) != 0) throw LoadFailure{};
      ld.trace_fn = fn;
    }
    if (plat::file_exists(record_path) && plat::delete_file(record_path) != 0) throw LoadFailure{};
    int fn = plat::free_file();
    if (fn == 0 || plat::open_random(fn, record_path, PAGE_RECORD_LENGTH) != 0) throw LoadFailure{};
    ld.record_fn = fn;
    // The page records are written one after the other and nothing reads the file before it is
    // closed: gathered, a document of many records costs a few writes, not one call each.
    if (plat::buffer_file(fn) != 0) throw LoadFailure{};

    std::string data;
    // Only a regular file of a size the program can hold is read (a pipe or a folder fails
    // here at once).
    if (!plat::read_whole_file(file_name, data, MAX_SEQUENCE_BYTES)) throw LoadFailure{};
    SeqInput in;
    in.data = data;
    int word = data.size() >= 2
                   ? (static_cast<uint8_t>(data[0]) << 8) | static_cast<uint8_t>(data[1])
                   : -1;
    if (word == 0x1C) {
      in.hex = true;
    } else if (word != 0x1B) {
      TextLines lines = text_lines(data);
      std::string first;
      LineResult r = next_line(lines, first);
      if (r == LineResult::TooLong) throw LoadFailure{};
      if (r != LineResult::Line || plat::upper_ascii(first) != MARKER) {
        ld.close_all();
        refuse(text::NOT_QPR_FILE());
        return 0;
      }
      std::string target = st.TEMP_FOLDER + CONVERTED_FILE;
      // A conversion that failed is never shown: its file is half a document or an old one.
      if (!CONVERTESCTOQPR(file_name, target)) {
        ld.close_all();
        return 0;
      }
      file_name = target;
      st.CURRENT_DOCUMENT_PATH = target;
      if (!plat::read_whole_file(target, data, MAX_SEQUENCE_BYTES) || data.size() < 2)
        throw LoadFailure{};
      in.data = data;
    }
    in.pos = 2;
    if (data.size() < 8 || data.compare(2, 6, "QPRV10") != 0) {
      ld.close_all();
      refuse(text::NOT_QPR_FILE());
      return 0;
    }
    in.pos = 8;
    for (int i = 0; i < 2; ++i) {
      if (QPRINPUTBYTE(in) != 1) {
        ld.close_all();
        refuse(text::OTHER_VERSION());
        return 0;
      }
    }

    PAGE_RECORD& r = st.CURRENT_RECORD;
    r.TEXT.fill(' ');
    r.LINE_STYLE = 0;
    r.FONT_NAME.fill(' ');
    r.FONT_SIZE_STEP = 0;
    r.FONT_STYLE = 0;

    int16_t opcode = fit16(QPRINPUTINT(in));
    while (opcode != 0xFE) {
      if (!ld.apply(opcode, in)) break;
      if (at_end(in)) break;
      opcode = fit16(QPRINPUTINT(in));
    }

    int err = plat::close_file(ld.record_fn);
    ld.record_fn = 0;
    if (err != 0) throw LoadFailure{};
    if (ld.trace_fn != 0) {
      err = plat::close_file(ld.trace_fn);
      ld.trace_fn = 0;
      if (err != 0) throw LoadFailure{};
      // The document is read: a trace that cannot be shown is told, not a failed load.
      if (!plat::env().open_document(trace_path, false)) {
        plat::msgbox(text::TRACE_NOT_SHOWN() + "\r" + trace_path, plat::Buttons::Ok,
                     plat::Icon::Stop, text::VMRPR);
      }
    }
    LoadedDocument doc;
    doc.records = std::move(ld.written);
    doc.page_bounds.assign(st.PAGE_INDEX.begin(), st.PAGE_INDEX.begin() + ld.pages);
    doc.last_page = st.LAST_PAGE;
    st.DOCUMENT = std::move(doc);
    return -1;
  } catch (const LoadFailure&) {
    ld.close_all();
    plat::msgbox(text::SEQ_READ_FAILED(), plat::Buttons::Ok, plat::Icon::Stop, text::VMRPR);
    return 0;
  }
}

}  // namespace vmrpr
