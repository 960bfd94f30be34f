/*
 * Tests the trace that a load writes while the trace check mark is set: one fixed-format line per
 * applied command in TRACE_FILE under the temporary folder, then the trace opened without waiting.
 * The fixture loads each sequence from TRACE.QPR and first clears the scripted env's boxes and
 * opened documents, so each check sees only that load. Other cases cover a negative unknown
 * opcode, tracing off, failed loads, a trace that cannot be shown and one that cannot be created.
 */
#include <filesystem>

#include "printutil/seqreader.h"
#include "printutil/test_fixture.h"
#include "printutil/texts.h"

namespace vmrpr::testing {
namespace {

class SequenceTrace : public VmrprTest {
 protected:
  void SetUp() override {
    VmrprTest::SetUp();
    // Set after the base SetUp, because reset_state there clears it.
    state().TRACE_SEQ_CHECKED = true;
  }
  int16_t load(const std::string& bytes) {
    std::string path = file("TRACE.QPR", bytes);
    env.boxes.clear();
    env.documents_opened.clear();
    return QPRGETOPENPRINTER(path);
  }
};

TEST_F(SequenceTrace, OneLinePerAppliedCommand) {
  const std::string mincho = u8("ＭＳ 明朝");
  // 16-bit operands are big-endian: 02 88 and 01 B0 trace as 648 and 432, FF FB as -5 and 01 68 as
  // 360; 28h takes single bytes 255, 0, 128.
  std::string body =
      B({0, 0x21, 0, 0x11, 0, 3, ' ', 'D', ' ', 0, 0x12, 0, 12, 0, 0x13, 0, 2, 0, 0x14, 0, 1}) +
      B({0, 0x15, 0, 81, 0, 27, 0, 0x16, 0x02, 0x88, 0x01, 0xB0}) +
      B({0, 0x17, 0, 10, 0, 10, 0, 15, 0, 15, 0, 0x22, 0, 1, 0, 2}) +
      B({0, 0x23, 0, 5, ' ', 'A', 'B', 'C', ' ', 0, 0x24, 0, 1, 'r', 0, 0x25, 0, 1, 'm'}) +
      B({0, 0x27, 0xFF, 0xFB, 0, 40, 0, 0x28, 255, 0, 128, 0, 0x29, 3}) +
      B({0, 0x2A, 0, static_cast<int>(mincho.size())}) + mincho +
      B({0, 0x2B, 1, 0, 0x31, 0, 1, 0, 2, 0, 3, 0, 4}) +
      B({0, 0x32, 0, 5, 0, 6, 0, 7, 0, 100, 1, 0x68, 0, 180}) +
      B({0, 0x34, 0, 1, 0, 2, 0, 3, 0, 5}) + "a.bmp" +
      B({0, 0x35, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}) + "b.bmp" +
      B({0, 0x38, 2, 0, 0x39, 3, 0, 0x3A, 4, 0, 0x3B, 5, 0, 0x61, 1, 0, 0x68, 0, 1, 'c'}) +
      B({0, 0x0D, 0, 0x2E, 0, 0x26, 0, 0x21});
  // -1 means the load stands; nothing after the unknown 26h is traced, not even the final 21h.
  ASSERT_EQ(load(seq(body)), -1);

  // The trace's fixed text, its odd labels included: SetPaperSize for 14h, SetDrawStyle for
  // 3Ah, the open "(" of 3Bh and ", " before the third margin.
  const std::string expected =
      "PageStart(21h)\r\n"
      "SetDocumentName(11h) =  D \r\n"
      "SetPrinterPortNumber(12h) = 12\r\n"
      "SetPaperSize(13h) = 2\r\n"
      "SetPaperSize(14h) = 1\r\n"
      "SetWidthPaperSize(15h) = 81, 27\r\n"
      "SetVirtialPixels(16h) = 648, 432\r\n"
      "SetMerginSize(17h) = 10, 10,  15, 15\r\n"
      "Locate(22h) = 1, 2\r\n"
      "PutStr(23h) = ABC\r\n"
      "PutStrPortRate(24h) = r\r\n"
      "PutStrMatrix(25h) = m\r\n"
      "ExtLocate(27h) =-5, 40\r\n"
      "SetRGBColor(28h) = 255, 0, 128\r\n"
      "SetFontSize(29h) = 3\r\n"
      "SetFontName(2Ah) = " + mincho + "\r\n"
      "SetFontStyle(2Bh) = 1\r\n"
      "Line(31h) = ( 1, 2)-( 3, 4)\r\n"
      "Circle(32h) = ( 5, 6), 7, 100, 360, 180\r\n"
      "DrawBitMap(34h) = ( 1, 2),a.bmp, 3\r\n"
      "StretchBitMap(35h) = ( 1, 2)-( 3, 4),b.bmp\r\n"
      "SetLineStyle(38h) = 2\r\n"
      "SetDrawStyle(39h) =  3\r\n"
      "SetDrawStyle(3Ah) =  4\r\n"
      "SetFillStyle(3Bh) = ( 5\r\n"
      "PageEnd(2Eh)\r\n" +
      u8("不明なコマンド =  38(26)") + "\r\n";
  EXPECT_EQ(read(temp(TRACE_FILE)), expected);
  // The unknown command's box comes before its line; the finished trace is opened, unwaited.
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::UNKNOWN_COMMAND());
  ASSERT_EQ(env.documents_opened.size(), 1u);
  EXPECT_EQ(env.documents_opened[0].first, temp(TRACE_FILE));
  EXPECT_FALSE(env.documents_opened[0].second);
}

TEST_F(SequenceTrace, NegativeUnknownOpcodeInHexadecimal) {
  ASSERT_EQ(load(seq(B({0xFF, 0xFF}))), -1);
  // FF FF is read as signed 16 bits, so it traces as -1 in decimal and FFFFFFFF in hexadecimal.
  EXPECT_EQ(read(temp(TRACE_FILE)), u8("不明なコマンド = -1(FFFFFFFF)") + "\r\n");
}

TEST_F(SequenceTrace, TraceOffLeavesAnOldTraceAlone) {
  ASSERT_EQ(plat::write_whole_file(temp(TRACE_FILE), "old"), 0);
  // Cleared after SetUp set it, so this load writes no trace.
  state().TRACE_SEQ_CHECKED = false;
  ASSERT_EQ(load(seq(B({0, 0x21, 0, 0x2E}))), -1);
  EXPECT_EQ(read(temp(TRACE_FILE)), "old");
  EXPECT_TRUE(env.documents_opened.empty());
}

TEST_F(SequenceTrace, RefusedFileLeavesAClosedTraceAndOpensNothing) {
  ASSERT_EQ(plat::write_whole_file(temp(TRACE_FILE), "old"), 0);
  // 0 means a failed load; the old trace is still emptied.
  EXPECT_EQ(load("not a sequence"), 0);
  EXPECT_EQ(read(temp(TRACE_FILE)), "");
  EXPECT_TRUE(env.documents_opened.empty());
  // A failure after some lines keeps them, closed, and shows nothing.
  EXPECT_EQ(load(seq(B({0, 0x21, 0, 0x22, 0, 1}))), 0);
  EXPECT_EQ(read(temp(TRACE_FILE)), "PageStart(21h)\r\n");
  EXPECT_TRUE(env.documents_opened.empty());
}

// A desktop without a program for text files.
class NoViewerEnv : public plat::ScriptedEnv {
 public:
  // Records the call as the base does, but reports that nothing opened the document.
  bool open_document(const std::string& path, bool wait, plat::PathKind kind) override {
    ScriptedEnv::open_document(path, wait, kind);
    return false;
  }
};

TEST_F(SequenceTrace, TraceThatCannotBeShownIsToldButTheLoadStands) {
  NoViewerEnv viewerless;
  plat::set_env(&viewerless);
  std::string path = file("TRACE.QPR", seq(B({0, 0x21, 0, 0x2E})));
  EXPECT_EQ(QPRGETOPENPRINTER(path), -1);
  ASSERT_EQ(viewerless.boxes.size(), 1u);
  // The box gives the trace's path after a CR.
  EXPECT_EQ(viewerless.boxes[0].text, text::TRACE_NOT_SHOWN() + "\r" + temp(TRACE_FILE));
  EXPECT_EQ(viewerless.boxes[0].caption, "VMRPR");
  // The page still closed with first record 1 and last 0, so the load's page index stands.
  EXPECT_EQ(state().PAGE_INDEX[0], (std::array<int32_t, 2>{1, 0}));
  // Puts the fixture's env back before the local viewerless one goes out of scope.
  plat::set_env(&env);
}

TEST_F(SequenceTrace, TraceThatCannotBeCreatedFailsTheLoad) {
  // A folder in the trace file's place keeps the trace from being created.
  std::filesystem::remove(plat::os_path(temp(TRACE_FILE)));
  std::filesystem::create_directory(plat::os_path(temp(TRACE_FILE)));
  EXPECT_EQ(load(seq(B({0, 0x21, 0, 0x2E}))), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::SEQ_READ_FAILED());
  // Removed so the trace file can be written again later.
  std::filesystem::remove(plat::os_path(temp(TRACE_FILE)));
}

}  // namespace
}  // namespace vmrpr::testing
