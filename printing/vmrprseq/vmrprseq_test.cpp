/*
 * Tests the sequence writer on a real file, SEQTEST.qpr, reading back its bytes after each
 * sequence. Most cases open a sequence, issue commands, end it and compare the whole file, so each
 * test leaves no sequence open for the next. They cover the high-byte-first operands, the header,
 * the replacement of an older longer file, errors that leave no part of their command, and an
 * abort that closes the file and frees its number.
 */
#include "printing/vmrprseq/vmrprseq.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

const char* kFile = "SEQTEST.qpr";
// The explicit length keeps the leading zero byte, at which a C-string constructor would stop.
const std::string kHeader("\x00\x1B" "QPRV10\x01\x01", 10);

// Built from ints so that values above 127, such as 0xFE, can be written plainly.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

std::string file_bytes() {
  std::string out;
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void; a failed read leaves
  // the comparison to fail on an empty string.
  EXPECT_TRUE(plat::read_whole_file(kFile, out));
  return out;
}

// Runs one command between a header and the end of the document; returns what it added.
std::string written_by(const std::function<void()>& call) {
  QPRCREATEHEADER(kFile);
  call();
  QPRENDDOCUMENT();
  std::string all = file_bytes();
  EXPECT_EQ(all.substr(0, 10), kHeader);
  EXPECT_EQ(all.substr(all.size() - 2), bytes({0x00, 0xFE}));
  // Drops the 10 header bytes and the 2 bytes of EndDocument: from a 16-byte file it returns bytes
  // 10 to 13.
  return all.substr(10, all.size() - 12);
}

TEST(SequenceWriter, EachCommandWritesItsExactBytes) {
  const std::string seisan = plat::from_utf8("精算番号");
  // Each of the four full-width characters takes 2 bytes in CP932, so the length operand must be
  // 8.
  ASSERT_EQ(seisan.size(), 8u);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  // Integers above 255 split high byte first: 648 = 2*256 + 136 gives 02 88, and 432 = 1*256 + 176
  // gives 01 B0.
  const std::vector<Case> cases = {
      {"document name", [] { QPRSETDOCUMENTNAME("AB"); }, bytes({0, 0x11, 0, 2, 'A', 'B'})},
      {"document name empty", [] { QPRSETDOCUMENTNAME(""); }, bytes({0, 0x11, 0, 0})},
      {"printer port", [] { QPRSETPRINTERPORT(99); }, bytes({0, 0x12, 0, 99})},
      {"paper size", [] { QPRSETPAPERSIZE(2); }, bytes({0, 0x13, 0, 2})},
      {"paper type", [] { QPRSETPAPERTYPE(1); }, bytes({0, 0x14, 0, 1})},
      {"width", [] { QPRSETWIDTHPAPERSIZE(81, 27); }, bytes({0, 0x15, 0, 81, 0, 27})},
      {"virtual pixels", [] { QPRSETVIRTIALPIXELS(648, 432); },
       bytes({0, 0x16, 0x02, 0x88, 0x01, 0xB0})},
      {"margins", [] { QPRSETMERGINE(10, 10, 15, 15); },
       bytes({0, 0x17, 0, 10, 0, 10, 0, 15, 0, 15})},
      {"page start", [] { QPRPAGESTART(); }, bytes({0, 0x21})},
      {"page end", [] { QPRPAGEEND(); }, bytes({0, 0x2E})},
      {"locate", [] { QPRLOCATE(12, 4); }, bytes({0, 0x22, 0, 0x0C, 0, 0x04})},
      {"locate 2 4", [] { QPRLOCATE(2, 4); }, bytes({0, 0x22, 0, 2, 0, 4})},
      {"putstr sjis", [&] { QPRPUTSTR(seisan); }, bytes({0, 0x23, 0, 8}) + seisan},
      {"putstr rate", [] { QPRPUTSTRRATE("x"); }, bytes({0, 0x24, 0, 1, 'x'})},
      {"putstr matrix", [] { QPRPUTSTRMATRIX("yz"); }, bytes({0, 0x25, 0, 2, 'y', 'z'})},
      {"ext locate", [] { QPREXTLOCATE(120, 40); }, bytes({0, 0x27, 0, 120, 0, 40})},
      {"rgb", [] { QPRSETRGBCOLOR(255, 0, 128); }, bytes({0, 0x28, 0xFF, 0x00, 0x80})},
      {"font size", [] { QPRSETFONTSIZE(200); }, bytes({0, 0x29, 0xC8})},
      {"font name", [] { QPRSETFONTNAME("F"); }, bytes({0, 0x2A, 0, 1, 'F'})},
      {"font style", [] { QPRSETFONTSTYLE(9); }, bytes({0, 0x2B, 9})},
      {"line", [] { QPRLINE(1, 256, 32767, 0); },
       bytes({0, 0x31, 0, 1, 1, 0, 0x7F, 0xFF, 0, 0})},
      {"circle", [] { QPRCIRCLE(1, 2, 3, 100, 360, 255); },
       bytes({0, 0x32, 0, 1, 0, 2, 0, 3, 0, 100, 1, 0x68, 0, 0xFF})},
      {"draw bitmap", [] { QPRDRAWBITMAP(1, 2, 3, "a.bmp"); },
       bytes({0, 0x34, 0, 1, 0, 2, 0, 3, 0, 5}) + "a.bmp"},
      {"stretch bitmap", [] { QPRSTRETCHBITMAP(1, 2, 3, 4, "b"); },
       bytes({0, 0x35, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 'b'})},
      {"line style", [] { QPRSETLINESTYLE(2); }, bytes({0, 0x38, 2})},
      {"draw style", [] { QPRSETDRAWSTYLE(3); }, bytes({0, 0x39, 3})},
      {"draw width", [] { QPRSETDRAWWIDTH(4); }, bytes({0, 0x3A, 4})},
      {"fill style", [] { QPRSETFILLSTYLE(5); }, bytes({0, 0x3B, 5})},
      {"virtual dpi", [] { QPRVIRTIALDPI(1); }, bytes({0, 0x61, 1})},
      {"copyright", [] { QPRSETCOPYRIGHTBMP("c"); }, bytes({0, 0x68, 0, 1, 'c'})},
  };
  // Each case writes a new file of its own, so one failing case does not shift the bytes of the
  // next; the name marks the failure.
  for (const Case& c : cases) EXPECT_EQ(written_by(c.call), c.expected) << c.name;
}

TEST(SequenceWriter, Encoders) {
  EXPECT_EQ(QPRMKI(0), bytes({0, 0}));
  EXPECT_EQ(QPRMKI(255), bytes({0, 0xFF}));
  // 256 = 1*256 + 0, so the high byte comes first.
  EXPECT_EQ(QPRMKI(256), bytes({1, 0}));
  EXPECT_EQ(QPRMKI(32767), bytes({0x7F, 0xFF}));
  EXPECT_EQ(QPRCHR(200), bytes({0xC8}));
  EXPECT_EQ(QPRBINPRINT(""), bytes({0, 0}));
  // 32767 is the longest string accepted: 2 length bytes plus 32767 make 32769.
  EXPECT_EQ(QPRBINPRINT(std::string(32767, 'a')).size(), 32769u);
}

TEST(SequenceWriter, OpenSequenceWritesHeaderAndDocumentSettings) {
  // Port 0 is written: only negative integers raise. The expected bytes are the four commands in
  // call order, then 00 FE.
  QPROPENSEQUENCE(kFile, "D", 0, 2, 1);
  QPRENDDOCUMENT();
  EXPECT_EQ(file_bytes(), kHeader + bytes({0, 0x11, 0, 1, 'D', 0, 0x12, 0, 0, 0, 0x13, 0, 2, 0,
                                           0x14, 0, 1, 0, 0xFE}));
}

TEST(SequenceWriter, HeaderReplacesALongerFileWholly) {
  // Without the truncate, bytes of this 500-byte file would stay after the new header.
  ASSERT_EQ(plat::write_whole_file(kFile, std::string(500, 'z')), 0);
  QPRCREATEHEADER(kFile);
  QPRENDDOCUMENT();
  EXPECT_EQ(file_bytes(), kHeader + bytes({0, 0xFE}));
}

// A value that cannot be encoded raises the internal error and leaves no part of its command.
TEST(SequenceWriter, InternalErrorWritesNothingOfTheCommand) {
  struct Case {
    const char* name;
    std::function<void()> call;
    int number;
  };
  // 32768 bytes, one more than QPRBINPRINT accepts.
  const std::string too_long(32768, 'a');
  // -32768, the lowest int16_t, is rejected like -1.
  const std::vector<Case> cases = {
      {"negative locate row", [] { QPRLOCATE(1, -1); }, 5},
      {"negative line end", [] { QPRLINE(1, 2, 3, -32768); }, 5},
      {"negative port", [] { QPRSETPRINTERPORT(-1); }, 5},
      {"string too long", [&] { QPRPUTSTR(too_long); }, 6},
      {"bitmap name too long", [&] { QPRDRAWBITMAP(1, 2, 3, too_long); }, 6},
  };
  for (const Case& c : cases) {
    QPRCREATEHEADER(kFile);
    QPRPAGESTART();
    try {
      c.call();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const plat::RuntimeError& e) {
      EXPECT_EQ(e.number, c.number) << c.name;
    }
    QPRPAGEEND();
    QPRENDDOCUMENT();
    // PageStart and PageEnd stand side by side: the failed command left not even its opcode.
    EXPECT_EQ(file_bytes(), kHeader + bytes({0, 0x21, 0, 0x2E, 0, 0xFE})) << c.name;
  }
  // The encoder alone raises too, with no file open.
  EXPECT_THROW(QPRMKI(-1), plat::RuntimeError);
}

TEST(SequenceWriter, CommandWithoutOpenSequenceIsAnInternalError) {
  // Every other test ends its sequence.
  EXPECT_THROW(QPRPAGESTART(), plat::RuntimeError);
  // append checks the file number first, so EndDocument raises before any close.
  EXPECT_THROW(QPRENDDOCUMENT(), plat::RuntimeError);
}

// After a failed command the caller gives the sequence up: the file is closed as it stands (no
// EndDocument), nothing stays open, and a second abort is harmless.
TEST(SequenceWriter, AbortClosesTheSequenceAsItStands) {
  // The lowest free number before opening, to check that the abort gives it back.
  const int first_free = plat::free_file();
  QPRCREATEHEADER(kFile);
  QPRPAGESTART();
  EXPECT_THROW(QPRLOCATE(-1, 0), plat::RuntimeError);
  QPRABORTDOCUMENT();
  // The header and PageStart only: the abort appends no 00 FE.
  EXPECT_EQ(file_bytes(), kHeader + bytes({0, 0x21}));
  EXPECT_THROW(QPRPAGEEND(), plat::RuntimeError);  // no sequence is open any more
  QPRABORTDOCUMENT();
  EXPECT_EQ(plat::free_file(), first_free);  // its file number is free again
  // A new sequence after the aborts still begins from an empty file.
  QPRCREATEHEADER(kFile);
  QPRENDDOCUMENT();
  EXPECT_EQ(file_bytes(), kHeader + bytes({0, 0xFE}));
}

}  // namespace
