/*
 * Tests of the sequence reader, each writing a file into the working folder through the shared
 * fixture, calling QPRGETOPENPRINTER and then checking its result, the message boxes the fixture
 * recorded, the shared state and the bytes of the page record file. RecordBytes builds the
 * expected 354-byte records field by field, and hexseq and seq wrap command bytes in the two
 * headers. The cases cover binary and hexadecimal-text documents, every refusal with its box and
 * caption, the page and record limits, end-of-file handling, values carried over between loads,
 * and command texts converted before reading.
 */
#include "printutil/seqreader.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include "printutil/test_fixture.h"
#include "printutil/texts.h"

namespace vmrpr::testing {
namespace {

// A page record built from the stored layout: 16-bit fields little-endian at their offsets.
struct RecordBytes {
  // Each record is 354 bytes: zero except the 256-byte text at offset 12 and the 64-byte font name
  // at offset 284, which start as blanks.
  std::string b = std::string(354, '\0');
  RecordBytes() {
    b.replace(12, 256, std::string(256, ' '));
    b.replace(284, 64, std::string(64, ' '));
  }
  // Chained setters, so one expression can describe a whole record; the value is stored low byte
  // first.
  RecordBytes& at(size_t offset, int v) {
    b[offset] = static_cast<char>(v & 0xFF);
    b[offset + 1] = static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  RecordBytes& text(const std::string& t) {
    // The text overwrites only its own length of the blank field, so a shorter text keeps the
    // blanks after it.
    b.replace(12, t.size(), t);
    return *this;
  }
  RecordBytes& font(const std::string& t) {
    b.replace(284, t.size(), t);
    return *this;
  }
};

// The explicit length 8 is needed because the literal starts with a zero byte, which would
// otherwise end the string. The binary headers in the failure table carry 1Bh as their second byte
// where this one has 1Ch, and the version here is written as four hex digits ("0101") rather than
// the two bytes 01 01.
std::string hexseq(const std::string& digits) {
  return std::string("\x00\x1C" "QPRV10", 8) + "0101" + digits;
}

class SequenceReader : public VmrprTest {
 protected:
  // Clearing the recorded boxes first means each check sees only the boxes of this one load.
  int16_t load(const std::string& bytes, const char* name = "DOC.QPR") {
    std::string path = file(name, bytes);
    env.boxes.clear();
    return QPRGETOPENPRINTER(path);
  }
  std::string records() { return read(temp(PAGE_RECORD_FILE)); }
};

TEST_F(SequenceReader, BinaryDocumentGivesPageRecordsAndIndex) {
  std::string body =
      B({0, 0x11, 0, 3}) + "DOC" + B({0, 0x12, 0, 0, 0, 0x13, 0, 2, 0, 0x14, 0, 1}) +
      B({0, 0x15, 0, 81, 0, 27, 0, 0x16, 0x02, 0x88, 0x01, 0xB0}) +
      B({0, 0x17, 0, 10, 0, 10, 0, 15, 0, 15}) +
      B({0, 0x21, 0, 0x28, 1, 2, 3, 0, 0x2A, 0, 1, 'F', 0, 0x29, 5, 0, 0x38, 2}) +
      B({0, 0x22, 0, 2, 0, 4, 0, 0x23, 0, 2, 'A', 'B'}) +
      B({0, 0x31, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0x2E}) +
      B({0, 0x21, 0, 0x2E}) +
      B({0, 0x21, 0, 0x32, 0, 5, 0, 6, 0, 7, 0, 100, 1, 0x68, 0, 180, 0, 0x2E, 0, 0xFE});
  // The load must succeed without any box; a -1 with a box would mean reading stopped early at an
  // unknown command.
  ASSERT_EQ(load(seq(body)), -1);
  EXPECT_TRUE(env.boxes.empty());

  const VmrprState& st = state();
  EXPECT_EQ(st.DOCUMENT_NAME, "DOC");
  EXPECT_EQ(st.PAPER_SIZE_CODE, 2);
  EXPECT_EQ(st.PAPER_TYPE, 1);
  EXPECT_EQ(st.GRID_COLUMNS, 81);
  EXPECT_EQ(st.GRID_ROWS, 27);
  // The two 16-bit operands 0x0288 and 0x01B0 give 648 and 432.
  EXPECT_EQ(st.VIRTUAL_PIXELS_X, 648);
  EXPECT_EQ(st.VIRTUAL_PIXELS_Y, 432);
  EXPECT_EQ(st.MARGIN_TOP, 15);
  EXPECT_EQ(st.LAST_PAGE, 2);
  // Each index entry holds the first and last 1-based record numbers of a page; a page with no
  // records gets a first number one past its last.
  EXPECT_EQ(st.PAGE_INDEX[0], (std::array<int32_t, 2>{1, 2}));
  EXPECT_EQ(st.PAGE_INDEX[1], (std::array<int32_t, 2>{3, 2}));  // a page without drawing
  EXPECT_EQ(st.PAGE_INDEX[2], (std::array<int32_t, 2>{3, 3}));

  auto common = [] {
    return RecordBytes().at(268, 2).at(270, 1).at(272, 3).at(274, 2).at(282, 5).font("F");
  };
  // Each record copies the current settings, so the text "AB" set once appears in all three
  // records. The colour operands 1, 2, 3 are stored as 2 at offset 268, 1 at 270 and 3 at 272, the
  // same order the 9, 8, 7 case below shows.
  std::string expected =
      common().at(0, 0x23).at(2, 20).at(4, 40).at(10, 2).text("AB").b +
      common().at(0, 0x31).at(2, 1).at(4, 2).at(6, 3).at(8, 4).at(10, 2).text("AB").b +
      common().at(0, 0x32).at(2, 5).at(4, 6).at(6, 7).at(8, 100).at(10, 2).text("AB")
          .at(350, 360).at(352, 180).b;
  EXPECT_EQ(records(), expected);
}

TEST_F(SequenceReader, HexTextDocument) {
  // After the opcode 0023 comes the length as four digits, 0003, and then the three text bytes
  // written raw rather than as digits.
  std::string digits = "0021002200010002002300" "03ABC" "002E00FE";
  ASSERT_EQ(load(hexseq(digits)), -1);
  EXPECT_EQ(records(), RecordBytes().at(0, 0x23).at(2, 10).at(4, 20).at(10, 3).text("ABC").b);
  EXPECT_EQ(state().PAGE_INDEX[0], (std::array<int32_t, 2>{1, 1}));

  // Groups are read up to their first non-digit; lower-case digits count; the 32-bit settings
  // take the whole 0-FFFF range.
  ASSERT_EQ(load(hexseq("0015FFFF00ff00282a0G0000FE")), -1);
  // FFFF reads as 65535 and the lower-case 00ff as 255. In "2a0G00" the group "0G" reads as 0
  // because reading stops at the G, and it still takes up two characters.
  EXPECT_EQ(state().GRID_COLUMNS, 65535);
  EXPECT_EQ(state().GRID_ROWS, 255);
  EXPECT_EQ(state().CURRENT_RECORD.COLOR_RED, 42);
  EXPECT_EQ(state().CURRENT_RECORD.COLOR_GREEN, 0);
}

TEST_F(SequenceReader, FailureTable) {
  const std::string page = B({0, 0x21, 0, 0x22, 0, 1, 0, 1, 0, 0x23, 0, 1, 'x', 0, 0x2E});
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // empty: no box
    std::string caption;
    int result;
  };
  // Read failures carry the caption "VMRPR". The not-a-sequence and version boxes have an empty
  // caption. An unknown command shows a box but still returns -1, keeping what was read before it.
  const std::string& failed = text::SEQ_READ_FAILED();
  // Limits shown here: locate accepts at most 3276 (0x0CCC), so 0x0CCD, which is 3277, fails, and
  // 0xF333 (-3277) fails too. A length of 0xFFFF is negative. In hex text, opcodes, locate values,
  // line values and string lengths above 7FFF fail, even though settings accept FFFF.
  const std::vector<Case> cases = {
      {"header only", seq(""), failed, "VMRPR", 0},
      {"header and end", seq(B({0, 0xFE})), "", "", -1},
      {"header and 1Ah alone", seq(B({0x1A})), failed, "VMRPR", 0},
      {"bad magic", std::string("\x00\x1BQPRV11\x01\x01\x00\xFE", 12), text::NOT_QPR_FILE(), "", 0},
      {"short magic", std::string("\x00\x1BQPR", 5), text::NOT_QPR_FILE(), "", 0},
      {"other layout word", std::string("\x00\x1DQPRV10\x01\x01\x00\xFE", 12),
       text::NOT_QPR_FILE(), "", 0},
      {"empty file", "", text::NOT_QPR_FILE(), "", 0},
      {"plain text", "hello\r\nworld", text::NOT_QPR_FILE(), "", 0},
      {"marker with trailing blank", "QPR EXTENDSEQUENCECOMMAND \r\nPAGESTART\r\n",
       text::NOT_QPR_FILE(), "", 0},
      {"marker ended by LF only", "QPR EXTENDSEQUENCECOMMAND\nPAGESTART\n",
       text::NOT_QPR_FILE(), "", 0},
      {"second version byte", std::string("\x00\x1BQPRV10\x01\x02\x00\xFE", 12),
       text::OTHER_VERSION(), "", 0},
      {"first version byte", std::string("\x00\x1BQPRV10\x02\x01\x00\xFE", 12),
       text::OTHER_VERSION(), "", 0},
      {"version byte missing", std::string("\x00\x1BQPRV10\x01", 9), failed, "VMRPR", 0},
      {"truncated operand", seq(B({0, 0x22, 0, 1, 0})), failed, "VMRPR", 0},
      {"truncated opcode", seq(B({0, 0x21, 0})), failed, "VMRPR", 0},
      {"unknown command after two pages", seq(page + page + B({0, 0x26, 0, 0x21})),
       text::UNKNOWN_COMMAND(), text::SEQ_READ_CAPTION(), -1},
      {"locate beyond 3276", seq(B({0, 0x22, 0x0C, 0xCD, 0, 0})), failed, "VMRPR", 0},
      {"locate below -3276", seq(B({0, 0x22, 0, 0, 0xF3, 0x33})), failed, "VMRPR", 0},
      {"negative string length", seq(B({0, 0x23, 0xFF, 0xFF, 'a'})), failed, "VMRPR", 0},
      {"string past the end", seq(B({0, 0x23, 0, 5, 'a', 'b'})), failed, "VMRPR", 0},
      {"font name past the end", seq(B({0, 0x2A, 0x7F, 0xFF})), failed, "VMRPR", 0},
      {"hex opcode above 7FFF", hexseq("8021"), failed, "VMRPR", 0},
      {"hex locate FFFF", hexseq("00210022FFFF0002002E"), failed, "VMRPR", 0},
      {"hex line value above 7FFF", hexseq("00310001000280000004"), failed, "VMRPR", 0},
      {"hex string length above 7FFF", hexseq("00238000abc"), failed, "VMRPR", 0},
      {"hex operand cut short", hexseq("002200"), failed, "VMRPR", 0},
      {"hex blank in opcode place", hexseq("0021 002"), text::UNKNOWN_COMMAND(),
       text::SEQ_READ_CAPTION(), -1},
  };
  // An empty message means the load must show no box. Otherwise there must be exactly one box,
  // with an OK button and a Stop icon.
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.bytes), c.result) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(env.boxes.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(env.boxes.size(), 1u) << c.name;
    EXPECT_EQ(env.boxes[0].text, c.message) << c.name;
    EXPECT_EQ(env.boxes[0].caption, c.caption) << c.name;
    EXPECT_EQ(env.boxes[0].buttons, plat::Buttons::Ok) << c.name;
    EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop) << c.name;
  }
}

// What is no regular file cannot be read: a pipe chosen in the open dialog must not stall
// the load waiting for a writer.
TEST_F(SequenceReader, MissingFileOrNoRegularFileFails) {
  // Removing a pipe left over from an earlier run lets mkfifo succeed instead of failing with the
  // file already there.
  std::filesystem::remove("PIPE.QPR");
  ASSERT_EQ(mkfifo("PIPE.QPR", 0600), 0);
  std::filesystem::create_directories("FOLDER.QPR");
  // Each of the three (a missing file, a pipe and a folder) must return 0 after the read-failure
  // box, and the pipe case must finish rather than hang waiting for a writer.
  for (const char* name : {"NOSUCH.QPR", "PIPE.QPR", "FOLDER.QPR"}) {
    std::string path = name;
    env.boxes.clear();
    EXPECT_EQ(QPRGETOPENPRINTER(path), 0) << name;
    ASSERT_EQ(env.boxes.size(), 1u) << name;
    EXPECT_EQ(env.boxes[0].text, text::SEQ_READ_FAILED()) << name;
  }
}

TEST_F(SequenceReader, UnknownCommandKeepsThePagesBeforeIt) {
  const std::string page = B({0, 0x21, 0, 0x23, 0, 1, 'x', 0, 0x2E});
  // Opcode 0x26 is unknown. The two pages before it are stored, and the page after it is never
  // read.
  ASSERT_EQ(load(seq(page + page + B({0, 0x26}) + page)), -1);
  EXPECT_EQ(state().LAST_PAGE, 1);
  EXPECT_EQ(state().PAGE_INDEX[1], (std::array<int32_t, 2>{2, 2}));
  EXPECT_EQ(records().size(), 2u * 354);
}

TEST_F(SequenceReader, TwoHundredPagesLoadAndTheNextFails) {
  std::string pages;
  for (int i = 0; i < 200; ++i) pages += B({0, 0x21, 0, 0x23, 0, 1, 'p', 0, 0x2E});
  ASSERT_EQ(load(seq(pages)), -1);
  // LAST_PAGE counts from 0, so 200 pages give 199, and the last page's records are numbered 200
  // to 200.
  EXPECT_EQ(state().LAST_PAGE, 199);
  EXPECT_EQ(state().PAGE_INDEX[199], (std::array<int32_t, 2>{200, 200}));

  // Both a 201st page start and a page end with no page start make the load fail.
  EXPECT_EQ(load(seq(pages + B({0, 0x21}))), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::SEQ_READ_FAILED());
  EXPECT_EQ(load(seq(pages + B({0, 0x2E}))), 0);
  // What was read before the failure stays.
  EXPECT_EQ(records().size(), 200u * 354);
}

// The most page records the program holds, in the cheapest form a record can be asked for:
// empty texts, four bytes of file each, on one page.
std::string most_records() {
  // Each empty text costs 4 bytes: the opcode word and a zero length word. The limit of 262144
  // records therefore makes a file of about 1 MiB, far below MAX_SEQUENCE_BYTES, so only the
  // record limit is tested. The reserve avoids regrowing the string over and over.
  std::string most;
  most.reserve(static_cast<size_t>(MAX_PAGE_RECORDS) * 4 + 32);
  most += B({0, 0x21});
  for (int32_t i = 0; i < MAX_PAGE_RECORDS; ++i) most += B({0, 0x23, 0, 0});
  return most;
}

TEST_F(SequenceReader, DocumentOfTheMostRecordsTheProgramCanHoldLoads) {
  // Exactly MAX_PAGE_RECORDS records, all on page 0, must still load.
  ASSERT_EQ(load(seq(most_records() + B({0, 0x2E}))), -1);
  EXPECT_EQ(state().DOCUMENT.records.size(), static_cast<size_t>(MAX_PAGE_RECORDS));
  EXPECT_EQ(state().DOCUMENT.page_bounds[0], (std::array<int32_t, 2>{1, MAX_PAGE_RECORDS}));
}

// A document larger than the program can hold is refused with the load-failure message and
// leaves the document read before in place: one page record too many, or a file one byte too
// large. A case a test (the first makes half a million records).
struct LargeDocument {
  const char* name;
  // A function pointer, which the capture-free lambdas below convert to.
  void (*write)();  // writes BIG.QPR in the working folder
};
void write_big(const std::string& bytes) { EXPECT_EQ(plat::write_whole_file("BIG.QPR", bytes), 0); }
// Lets the test framework print a case by its name instead of its bytes.
void PrintTo(const LargeDocument& c, std::ostream* os) { *os << c.name; }

const LargeDocument LARGE_DOCUMENTS[] = {
    {"OneRecordTooMany", [] { write_big(seq(most_records() + B({0, 0x23, 0, 0, 0, 0x2E}))); }},
    {"OneByteTooLarge", [] {
       // The file begins with a valid one-page document and is padded with zeros, so its size
       // alone must be the reason it is refused.
       write_big(seq(B({0, 0x21, 0, 0x2E})));
       std::filesystem::resize_file("BIG.QPR", MAX_SEQUENCE_BYTES + 1);  // sparse
     }},
    {"ACommandTextOneByteTooLarge", [] {
       // The same check for a command text, which has its own size limit before conversion.
       write_big("QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nPAGEEND\r\n");
       std::filesystem::resize_file("BIG.QPR", MAX_SEQUENCE_BYTES + 1);
     }},
};

class LargerThanTheProgramCanHold : public SequenceReader, public ::testing::WithParamInterface<LargeDocument> {};

TEST_P(LargerThanTheProgramCanHold, DocumentIsRefused) {
  // A one-record document loaded first, so the test can tell whether the refused load left it in
  // place.
  ASSERT_EQ(load(seq(B({0, 0x21, 0, 0x23, 0, 1, 'x', 0, 0x2E})), "SMALL.QPR"), -1);
  GetParam().write();
  env.boxes.clear();
  std::string path = "BIG.QPR";
  EXPECT_EQ(QPRGETOPENPRINTER(path), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::SEQ_READ_FAILED());
  EXPECT_EQ(state().DOCUMENT.records.size(), 1u);
  // However far the refused load got, the page record file holds no more than MAX_PAGE_RECORDS
  // records.
  EXPECT_LE(std::filesystem::file_size(temp(PAGE_RECORD_FILE)), static_cast<uintmax_t>(MAX_PAGE_RECORDS) * 354);
}

// The case name becomes the test name's suffix, so names must be identifiers without blanks.
INSTANTIATE_TEST_SUITE_P(SequenceReader, LargerThanTheProgramCanHold, ::testing::ValuesIn(LARGE_DOCUMENTS),
                         [](const ::testing::TestParamInfo<LargeDocument>& i) { return std::string(i.param.name); });

TEST_F(SequenceReader, EndOfFileEndsTheDocumentAfterAWholeCommand) {
  const std::string page = B({0, 0x21, 0, 0x23, 0, 1, 'x', 0, 0x2E});
  // The three endings — a 0xFE command, the plain end of the file, and a single 1Ah byte after a
  // whole command — must give the same records. A file holding only the header, or the header and
  // 1Ah, fails instead.
  ASSERT_EQ(load(seq(page + B({0, 0xFE}))), -1);
  std::string with_end = records();
  ASSERT_EQ(load(seq(page)), -1);
  EXPECT_EQ(records(), with_end);
  ASSERT_EQ(load(seq(page + B({0x1A}))), -1);
  EXPECT_EQ(records(), with_end);
  EXPECT_TRUE(env.boxes.empty());
}

TEST_F(SequenceReader, SkippedWordsOnlyInOpcodePlace) {
  // 000D, 000A and 001A between commands are passed over; as operands they are values.
  ASSERT_EQ(load(seq(B({0, 0x0D, 0, 0x0A, 0, 0x1A, 0, 0x21, 0, 0x22, 0, 0x0D, 0, 0x1A, 0, 0x0D,
                        0, 0x23, 0, 0, 0, 0x2E}))),
            -1);
  // The locate operands 0x0D = 13 and 0x1A = 26 are stored times ten as 130 and 260. The 0x000D
  // that follows them is in opcode place, so it is passed over before 0x23.
  EXPECT_EQ(state().CURRENT_RECORD.X1, 130);
  EXPECT_EQ(state().CURRENT_RECORD.Y1, 260);
  EXPECT_EQ(state().LAST_PAGE, 0);
}

TEST_F(SequenceReader, LongStringIsCutInTextButReadWhole) {
  std::string s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>('a' + i % 26);
  // The length 0x012C is 300.
  ASSERT_EQ(load(seq(B({0, 0x21, 0, 0x23, 0x01, 0x2C}) + s + B({0, 0x2E}))), -1);
  const PAGE_RECORD& r = state().CURRENT_RECORD;
  EXPECT_EQ(r.TEXT_LENGTH, 300);
  // Only the first 256 bytes are kept in the text field, but all 300 are consumed, so the page end
  // after them is still read as a command.
  EXPECT_EQ(std::string(r.TEXT.data(), 256), s.substr(0, 256));
  EXPECT_EQ(state().PAGE_INDEX[0], (std::array<int32_t, 2>{1, 1}));
}

TEST_F(SequenceReader, LocateBoundsAndNegativeIntegers) {
  // 3276 and -3276 scale to 32760 and -32760, which fit in 16 bits; one more would not, which is
  // why the failure table refuses 3277.
  ASSERT_EQ(load(seq(B({0, 0x22, 0x0C, 0xCC, 0xF3, 0x34}))), -1);  // 3276, -3276
  EXPECT_EQ(state().CURRENT_RECORD.X1, 32760);
  EXPECT_EQ(state().CURRENT_RECORD.Y1, -32760);
  // The 0x27 command stores its operands unscaled: 0xFFFE reads as -2 and 0x8000 as -32768.
  ASSERT_EQ(load(seq(B({0, 0x27, 0xFF, 0xFE, 0x80, 0x00}))), -1);
  EXPECT_EQ(state().CURRENT_RECORD.X1, -2);
  EXPECT_EQ(state().CURRENT_RECORD.Y1, -32768);
}

TEST_F(SequenceReader, WhatADocumentDoesNotSetKeepsItsEarlierValue) {
  std::string first = B({0, 0x11, 0, 1, 'A', 0, 0x28, 9, 8, 7, 0, 0x2A, 0, 1, 'F', 0, 0x29, 3});
  for (int i = 0; i < 3; ++i) first += B({0, 0x21, 0, 0x23, 0, 1, 'x', 0, 0x2E});
  ASSERT_EQ(load(seq(first)), -1);
  ASSERT_EQ(load(seq(B({0, 0x21, 0, 0x23, 0, 1, 'y', 0, 0x2E}))), -1);
  const VmrprState& st = state();
  EXPECT_EQ(st.DOCUMENT_NAME, "A");
  EXPECT_EQ(st.LAST_PAGE, 0);
  // LAST_PAGE is replaced, but index entries beyond the new last page keep the values of the
  // earlier load.
  EXPECT_EQ(st.PAGE_INDEX[2], (std::array<int32_t, 2>{3, 3}));
  // The colour carries over; font name and size step are reset at the start of a load.
  EXPECT_EQ(records(), RecordBytes().at(0, 0x23).at(10, 1).text("y").at(268, 8).at(270, 9)
                           .at(272, 7).b);
  // A document without pages leaves LAST_PAGE alone.
  ASSERT_EQ(load(seq(B({0, 0xFE}))), -1);
  EXPECT_EQ(st.LAST_PAGE, 0);
  // The page record file is emptied even when the new document has no pages.
  EXPECT_EQ(records(), "");
}

TEST_F(SequenceReader, VirtualDpiSwitch) {
  VmrprState& st = state();
  st.V600DPI_CHECKED = true;
  st.VIRTUAL_DPI_PRINT = -1;
  // A value of 2 changes neither setting; 0 clears both; 1 sets V600DPI_CHECKED and -1.
  ASSERT_EQ(load(seq(B({0, 0x61, 2}))), -1);
  EXPECT_TRUE(st.V600DPI_CHECKED);
  EXPECT_EQ(st.VIRTUAL_DPI_PRINT, -1);
  ASSERT_EQ(load(seq(B({0, 0x61, 0}))), -1);
  EXPECT_FALSE(st.V600DPI_CHECKED);
  EXPECT_EQ(st.VIRTUAL_DPI_PRINT, 0);
  ASSERT_EQ(load(seq(B({0, 0x61, 1, 0, 0x68, 0, 2, 'c', 'b'}))), -1);
  EXPECT_TRUE(st.V600DPI_CHECKED);
  EXPECT_EQ(st.VIRTUAL_DPI_PRINT, -1);
}

TEST_F(SequenceReader, CommandTextIsConvertedAndReadInstead) {
  std::string name = file("CMD.TXT", "qpr extendSequenceCommand\r\nPAGESTART\r\nLOCATE 1,2\r\n"
                                     "PUTSTR abc\r\nPAGEEND\r\n");
  // The marker line is accepted in any letter case. The converted file is read in place of the
  // text, and both the name argument and CURRENT_DOCUMENT_PATH now name that file.
  ASSERT_EQ(QPRGETOPENPRINTER(name), -1);
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(name, temp(CONVERTED_FILE));
  EXPECT_EQ(state().CURRENT_DOCUMENT_PATH, name);
  // LOCATE 1,2 becomes X1 10 and Y1 20, as with the binary locate.
  EXPECT_EQ(records(), RecordBytes().at(0, 0x23).at(2, 10).at(4, 20).at(10, 3).text("abc").b);
}

TEST_F(SequenceReader, FailedConversionRefusesTheLoad) {
  // The older converted file of a previous load must not be shown in its place either.
  std::string good = file("GOOD.TXT", "QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nPAGEEND\r\n");
  // This successful conversion leaves a converted file in the temporary folder, so the next case
  // has an older converted file to avoid.
  ASSERT_EQ(QPRGETOPENPRINTER(good), -1);
  state().CURRENT_DOCUMENT_PATH = "SHOWN.QPR";

  std::string name = file("BAD.TXT", "QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nLOCATE 32768,0\r\n"
                                     "PAGEEND\r\n");
  env.boxes.clear();
  // 32768 is too large for the conversion, so the load stops with the conversion-failure box; the
  // name and the path shown are left as they were.
  EXPECT_EQ(QPRGETOPENPRINTER(name), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::ESC_READ_FAILED());
  EXPECT_EQ(name, "BAD.TXT");
  EXPECT_EQ(state().CURRENT_DOCUMENT_PATH, "SHOWN.QPR");
}

TEST_F(SequenceReader, ConversionWithOnlyReportedLinesStillLoads) {
  std::string name = file("Q.TXT", "QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nBOGUS 1\r\n"
                                   "PUTSTR \"abc\r\nPAGEEND\r\n");
  // The conversion reports its odd lines with its own caption, yet the load still succeeds, and
  // the unclosed-quote PUTSTR still gives a text of three characters.
  ASSERT_EQ(QPRGETOPENPRINTER(name), -1);
  ASSERT_EQ(env.boxes.size(), 2u);
  EXPECT_EQ(env.boxes[0].caption, "Extend Sequence Command Convert");
  EXPECT_EQ(env.boxes[1].caption, "Extend Sequence Command Convert");
  EXPECT_EQ(state().CURRENT_RECORD.TEXT_LENGTH, 3);

  // A text that converts to the header alone is no document.
  name = file("EMPTY.TXT", "QPR EXTENDSEQUENCECOMMAND\r\n' nothing\r\n");
  env.boxes.clear();
  EXPECT_EQ(QPRGETOPENPRINTER(name), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  // This is the same refusal as the "header only" case of the failure table.
  EXPECT_EQ(env.boxes[0].text, text::SEQ_READ_FAILED());
}

}  // namespace
}  // namespace vmrpr::testing
