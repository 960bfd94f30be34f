// The page record file "QPRSTBUF.TMP": records of 354 bytes, numbered from 1, one per drawing
// command of the loaded document. 16-bit fields are little-endian (low byte first).
//
//   offset width field           meaning
//     0     2    OPCODE          23h, 24h, 25h (texts), 31h, 32h, 34h, 35h (graphics)
//     2     2    X1              first coordinate (texts: tenths of a cell)
//     4     2    Y1              second coordinate
//     6     2    X2              third coordinate
//     8     2    Y2              fourth coordinate
//    10     2    TEXT_LENGTH     byte count of the string operand as read (may exceed 256)
//    12   256    TEXT            the string, cut at 256 bytes, blank-filled
//   268     2    COLOR_GREEN     second byte of the last SetRGBColor
//   270     2    COLOR_RED       first byte
//   272     2    COLOR_BLUE      third byte
//   274     2    LINE_STYLE
//   276     2    DRAW_STYLE
//   278     2    DRAW_WIDTH
//   280     2    FILL_STYLE
//   282     2    FONT_SIZE_STEP
//   284    64    FONT_NAME       cut at 64 bytes, blank-filled
//   348     2    FONT_STYLE      style bits
//   350     2    CIRCLE_ARG5     fifth operand of the last Circle
//   352     2    CIRCLE_ARG6     sixth operand of the last Circle
#include "printutil/vmrpr_state.h"

#include "platform/coding.h"

namespace vmrpr {

namespace {

void put16(std::string& out, size_t at, int16_t v) { plat::put_i16(out, at, v); }

// A field past the end of a short record reads as 0.
int16_t get16(std::string_view in, size_t at) {
  return at + 2 > in.size() ? int16_t{0} : plat::get_i16(in, at);
}

template <size_t N>
void get_bytes(std::string_view in, size_t at, std::array<char, N>& field) {
  field.fill('\0');
  for (size_t i = 0; i < N && at + i < in.size(); ++i) field[i] = in[at + i];
}

}  // namespace

std::string encode_page_record(const PAGE_RECORD& r) {
  std::string out(PAGE_RECORD_LENGTH, '\0');
  put16(out, 0, r.OPCODE);
  put16(out, 2, r.X1);
  put16(out, 4, r.Y1);
  put16(out, 6, r.X2);
  put16(out, 8, r.Y2);
  put16(out, 10, r.TEXT_LENGTH);
  out.replace(12, TEXT_BYTES, r.TEXT.data(), TEXT_BYTES);
  put16(out, 268, r.COLOR_GREEN);
  put16(out, 270, r.COLOR_RED);
  put16(out, 272, r.COLOR_BLUE);
  put16(out, 274, r.LINE_STYLE);
  put16(out, 276, r.DRAW_STYLE);
  put16(out, 278, r.DRAW_WIDTH);
  put16(out, 280, r.FILL_STYLE);
  put16(out, 282, r.FONT_SIZE_STEP);
  out.replace(284, FONT_NAME_BYTES, r.FONT_NAME.data(), FONT_NAME_BYTES);
  put16(out, 348, r.FONT_STYLE);
  put16(out, 350, r.CIRCLE_ARG5);
  put16(out, 352, r.CIRCLE_ARG6);
  return out;
}

PAGE_RECORD decode_page_record(std::string_view in) {
  PAGE_RECORD r;
  r.OPCODE = get16(in, 0);
  r.X1 = get16(in, 2);
  r.Y1 = get16(in, 4);
  r.X2 = get16(in, 6);
  r.Y2 = get16(in, 8);
  r.TEXT_LENGTH = get16(in, 10);
  get_bytes(in, 12, r.TEXT);
  r.COLOR_GREEN = get16(in, 268);
  r.COLOR_RED = get16(in, 270);
  r.COLOR_BLUE = get16(in, 272);
  r.LINE_STYLE = get16(in, 274);
  r.DRAW_STYLE = get16(in, 276);
  r.DRAW_WIDTH = get16(in, 278);
  r.FILL_STYLE = get16(in, 280);
  r.FONT_SIZE_STEP = get16(in, 282);
  get_bytes(in, 284, r.FONT_NAME);
  r.FONT_STYLE = get16(in, 348);
  r.CIRCLE_ARG5 = get16(in, 350);
  r.CIRCLE_ARG6 = get16(in, 352);
  return r;
}

namespace {
VmrprState g_state;
}

VmrprState& state() { return g_state; }
void reset_state() { g_state = VmrprState{}; }

}  // namespace vmrpr
