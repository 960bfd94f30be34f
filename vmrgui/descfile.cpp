// Dialog description files: a CP932 text of values, each ended by a comma or a colon outside
// double quotes, or by a CR (with the LF after it). Blanks before a value are skipped; a value
// in double quotes keeps its commas and colons. A record is a tag and the values of its kind:
//
//   FLD, tag text, column, row, text (unused), width, fill, text colour, frame style,
//        picture, input mode
//   CHK, tag text, column, row, caption, fill, text colour, number (unused)
//   RDO or OPT, tag text, column, row, caption, fill, text colour, number (unused), group
//
// Any other value where a tag stands, an empty one too, is no record. Ids count from 1 and
// grow by one per tag value read. Values missing at the end of the file read as empty.
#include <string>

#include "platform/cp932.h"
#include "platform/files.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::state;

namespace {

// A description file is a few lines; anything near this size is not one.
constexpr int64_t MAX_DESCRIPTION_BYTES = INT64_C(1) << 20;

class ValueReader {
 public:
  explicit ValueReader(std::string bytes) : b_(std::move(bytes)) {
    // An end-of-file mark as the last byte is the end of the text.
    if (!b_.empty() && b_.back() == '\x1A') b_.pop_back();
  }

  bool at_end() const { return i_ >= b_.size(); }

  std::string text() {
    std::string v;
    while (i_ < b_.size() && b_[i_] == ' ') ++i_;
    if (i_ < b_.size() && b_[i_] == '"') {
      ++i_;
      while (i_ < b_.size() && b_[i_] != '"') take(v);
      if (i_ < b_.size()) ++i_;
      // Whatever stands between the closing quote and the separator is not part of the value.
      std::string rest;
      while (i_ < b_.size() && !separator()) take(rest);
    } else {
      while (i_ < b_.size() && !separator()) take(v);
    }
    skip_separator();
    return v;
  }

  // A number value: a sign and digits (anything else ends it; none read as 0). A number that
  // does not fit 16 bits is run-time error 6, as a value too large for its variable.
  int16_t number() {
    const std::string v = text();
    size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
      n = n * 10 + (v[i] - '0');
      if (n > 32768) plat::raise_error(vmrgui::ERR_OVERFLOW, "VMR_OPENWINDOW");
    }
    if (negative) n = -n;
    if (n > 32767) plat::raise_error(vmrgui::ERR_OVERFLOW, "VMR_OPENWINDOW");
    return static_cast<int16_t>(n);
  }

 private:
  bool separator() const { return b_[i_] == ',' || b_[i_] == ':' || b_[i_] == '\r'; }

  void skip_separator() {
    if (i_ >= b_.size()) return;
    const bool cr = b_[i_] == '\r';
    ++i_;
    if (cr && i_ < b_.size() && b_[i_] == '\n') ++i_;
  }

  // Takes one character: two bytes for a two-byte character, so its second byte is never
  // taken for a separator or a quote.
  void take(std::string& v) {
    const bool lead = plat::is_lead_byte(static_cast<uint8_t>(b_[i_]));
    v += b_[i_++];
    if (lead && i_ < b_.size()) v += b_[i_++];
  }

  std::string b_;
  size_t i_ = 0;
};

}  // namespace

void VMR_OPENWINDOW(std::string_view file) {
  static const char* const place = "VMR_OPENWINDOW";
  auto& st = state();
  std::string bytes;
  if (!plat::file_exists(file)) plat::raise_error(plat::ERR_FILE_NOT_FOUND, place);
  if (!plat::read_whole_file(file, bytes, MAX_DESCRIPTION_BYTES))
    plat::raise_error(plat::ERR_FILE_ACCESS, place);

  ValueReader in(std::move(bytes));
  for (int16_t id = 1; !in.at_end(); ++id) {
    const std::string tag = in.text();
    if (tag == "FLD") {
      const std::string tag_text = in.text();
      int16_t col = in.number(), row = in.number();
      in.text();
      const int16_t width = in.number(), fore = in.number(), back = in.number();
      const int16_t style = in.number();
      const std::string picture = in.text();
      const int16_t mode = in.number();
      VMR_CREATE_FIELD(id, col, row, width, fore, back, style, mode);
      st.CONTROL_MASK[id] = picture;
      st.CONTROL_TAG[id] = tag_text;
    } else if (tag == "CHK" || tag == "RDO" || tag == "OPT") {
      const std::string tag_text = in.text();
      int16_t col = in.number(), row = in.number();
      const std::string caption = in.text();
      const int16_t fore = in.number(), back = in.number();
      in.number();
      int16_t width = static_cast<int16_t>(caption.size() + 2);
      if (tag == "CHK") {
        VMR_CREATE_CHECKBOX(id, col, row, width, fore, back, caption);
      } else {
        const int16_t group = in.number();
        VMR_CREATE_RADIO(id, col, row, width, fore, back, caption, group);
      }
      st.CONTROL_MASK[id].clear();
      st.CONTROL_TAG[id] = tag_text;
    }
  }
}
