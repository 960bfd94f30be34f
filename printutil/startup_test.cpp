/*
 * Runs VMRPR through its command line with the shared fixture, which records message boxes instead
 * of showing them. Each run closes the previous start, so every case gets a fresh notice window
 * and a fresh running-copy registration. The cases check the command-line messages, printing and
 * previewing, the notice window, the temporary-folder variables and their box, and the exit codes
 * returned by vmrpr_main.
 */
#include <unistd.h>

#include <QLabel>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "printutil/seqreader.h"
#include "printutil/test_fixture.h"
#include "printutil/texts.h"
#include "printutil/vmrpr.h"
#include "tests/testsupport.h"

namespace vmrpr::testing {
namespace {

class StartUp : public VmrprTest {
 protected:
  void SetUp() override {
    VmrprTest::SetUp();
    // Cleared so that the tests can see MAINFORM_START fill it in.
    state().TEMP_FOLDER.clear();  // set by the notice window's start
    // Two pages, one holding a single text record, so a load gives LAST_PAGE 1 and a page record
    // file of 354 bytes.
    file("DOC.QPR", seq(B({0, 0x21, 0, 0x23, 0, 1, 'x', 0, 0x2E, 0, 0x21, 0, 0x2E})));
  }
  void TearDown() override {
    // Closing the main form removes the temporary files when this is the last running copy, and
    // releases the running-copy registration.
    MAINFORM_CLOSE();
    VmrprTest::TearDown();
  }
  // Runs the program; a preview window that opens is closed by the user at once.
  int run(const std::string& command_line) {
    MAINFORM_CLOSE();
    env.boxes.clear();
    // The scheduled step closes any preview window that opened, so the event loop returns instead
    // of waiting for the user.
    env.at(1, [] {
      if (state().FORM2 != nullptr) state().FORM2->close();
    });
    return VMRPR_START(command_line);
  }
};

TEST_F(StartUp, CommandLineMessages) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::string& wrong = text::PARAMETER_WRONG();
  const std::string& missing = text::FILE_NOT_FOUND();
  // The line is split at its first blank. With no blank at all, the message ends with a full stop;
  // an unknown verb gives no full stop; "   " has an empty verb; "PREVIEW " trims to an empty
  // name. A quote only at the end of the name is kept, because only a leading quote starts the
  // stripping.
  const std::vector<Case> cases = {
      {"PREVIEW", wrong + text::FULL_STOP() + "\rPREVIEW"},
      {"DOC.QPR", wrong + text::FULL_STOP() + "\rDOC.QPR"},
      {"VIEW DOC.QPR", wrong + "\rVIEW DOC.QPR"},
      {"   ", wrong + "\r   "},
      {"PREVIEW ", missing + "\r"},
      {"PRINT NOSUCH.QPR", missing + "\rNOSUCH.QPR"},
      {"preview DOC.QPR\"", missing + "\rDOC.QPR\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), 0) << c.line;
    ASSERT_EQ(env.boxes.size(), 1u) << c.line;
    EXPECT_EQ(env.boxes[0].text, c.message) << c.line;
    EXPECT_EQ(env.boxes[0].caption, "VMRPR") << c.line;
    EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop) << c.line;
    EXPECT_EQ(state().DOCUMENT_LOADED, 0) << c.line;
  }
}

TEST_F(StartUp, ReaderFailureIsFollowedByTheLoadMessage) {
  file("NOTSEQ.TXT", "hello\r\n");
  for (const char* line : {"Print NOTSEQ.TXT", "PREVIEW NOTSEQ.TXT"}) {
    // The reader's own box comes first, and then the start-up's load-failure box with the
    // open-file caption.
    EXPECT_EQ(run(line), 0);
    ASSERT_EQ(env.boxes.size(), 2u) << line;
    EXPECT_EQ(env.boxes[0].text, text::NOT_QPR_FILE());
    EXPECT_EQ(env.boxes[1].text, text::LOAD_FAILED());
    EXPECT_EQ(env.boxes[1].caption, text::OPEN_FILE_CAPTION());
    EXPECT_EQ(state().DOCUMENT_LOADED, 0);
  }
}

TEST_F(StartUp, PrintReadsTheDocumentWithoutPreview) {
  PdfOutput pdf("DOC.PDF");
  EXPECT_EQ(run("PRINT DOC.QPR"), 0);
  EXPECT_TRUE(plat::file_exists("DOC.PDF"));
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(state().LAST_PAGE, 1);
  // Only a preview sets DOCUMENT_LOADED, so a print leaves it 0, and the notice window stays
  // shown.
  EXPECT_EQ(state().DOCUMENT_LOADED, 0);
  EXPECT_EQ(state().TEMP_FOLDER, plat::temp_folder());
  EXPECT_EQ(read(temp(PAGE_RECORD_FILE)).size(), 354u);
  ASSERT_NE(state().NOTICE_WINDOW, nullptr);
  EXPECT_TRUE(state().NOTICE_WINDOW->isVisible());
}

TEST_F(StartUp, PreviewLoadsTheFileNamedInQuotes) {
  file("my doc.qpr", seq(B({0, 0x21, 0, 0x2E})));
  // The verb is matched in any letter case, the name is trimmed, and its quotes are removed while
  // the blank inside it is kept.
  EXPECT_EQ(run("preview   \"my doc.qpr\"  "), 0);
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(state().DOCUMENT_LOADED, 1);
  EXPECT_EQ(state().CURRENT_PAGE, 0);
  EXPECT_EQ(state().CURRENT_DOCUMENT_PATH, "my doc.qpr");
  EXPECT_FALSE(state().NOTICE_WINDOW->isVisible());  // it shows only while a document prints
}

TEST_F(StartUp, PreviewOfACommandTextShowsTheConvertedFile) {
  file("CMD.TXT", "QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nPAGEEND\r\n");
  EXPECT_EQ(run("PREVIEW CMD.TXT"), 0);
  EXPECT_TRUE(env.boxes.empty());
  // The path shown is the converted file's, because QPRGETOPENPRINTER rewrote the name it was
  // given.
  EXPECT_EQ(state().CURRENT_DOCUMENT_PATH, temp(CONVERTED_FILE));
}

TEST_F(StartUp, EmptyCommandLineHidesTheNotice) {
  EXPECT_EQ(run(""), 0);
  EXPECT_TRUE(env.boxes.empty());
  ASSERT_NE(state().NOTICE_WINDOW, nullptr);
  EXPECT_FALSE(state().NOTICE_WINDOW->isVisible());
}

TEST_F(StartUp, NoticeWindow) {
  ASSERT_TRUE(MAINFORM_START());
  QWidget* w = state().NOTICE_WINDOW;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("ＶＭＲＰＲ"));
  EXPECT_EQ(w->pos(), QPoint(243, 288));
  EXPECT_EQ(w->font().pointSize(), 24);
  EXPECT_EQ(w->height(), 123);
  // The window may grow wider than 494 pixels to show the lines whole.
  EXPECT_GE(w->width(), 494);
  QStringList lines;
  for (QLabel* l : w->findChildren<QLabel*>()) {
    lines << l->text();
    // Each line is shown whole, whatever the width of the face.
    EXPECT_LE(l->geometry().right(), w->width() - 48) << l->text().toStdString();
  }
  EXPECT_EQ(lines, (QStringList{QString::fromUtf8("ただ今、ドキュメントを印刷中です"),
                                QString::fromUtf8("　　　しばらくお待ちください")}));
}

// Sets the temporary-folder variables for one test and puts them back afterwards.
class TempVariables {
 public:
  // Saves only the variables that are set, so the destructor can unset all three and then restore
  // exactly these.
  TempVariables() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
  }
  ~TempVariables() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// A TEMP (or TMP, when TEMP is empty) naming a folder that does not exist: a box in Japanese
// names the folder and the variable, and the program ends with 1 without reading the file.
TEST_F(StartUp, MissingTemporaryFolderIsToldAndEndsTheProgram) {
  const std::string missing = testsupport::fresh_dir() + "/no such folder";
  // In the third case this second folder is named by TMP, but TEMP is checked first, so it is TEMP
  // that must be named in the box.
  const std::string elsewhere = testsupport::fresh_dir() + "/tmp";
  struct Case {
    const char* temp;  // nullptr: unset
    const char* tmp;
    const char* variable;  // named in the box
  };
  const Case cases[] = {
      {missing.c_str(), nullptr, "TEMP"},
      {"", missing.c_str(), "TMP"},
      {missing.c_str(), elsewhere.c_str(), "TEMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    TempVariables vars;
    // A TEMP from the surrounding environment must not take part in a case.
    unsetenv("TEMP");
    if (c.temp) vars.set("TEMP", c.temp);
    if (c.tmp) vars.set("TMP", c.tmp);
    PdfOutput pdf("DOC.PDF");
    EXPECT_EQ(run("PRINT DOC.QPR"), 1);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text,
              u8("一時ファイルのフォルダ「") + plat::from_utf8(missing) +
                  u8("」がありません。\rこのフォルダを作成するか、環境変数 ") + c.variable +
                  u8(" に正しいフォルダを指定してください。"));
    EXPECT_EQ(env.boxes[0].caption, "VMRPR");
    EXPECT_EQ(env.boxes[0].icon, plat::Icon::Stop);
    EXPECT_FALSE(plat::file_exists("DOC.PDF"));
    // The check for the folder must not create it.
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

// The program's exit code is the runner's: 0 after its own messages, 1 after the internal-error
// box of a run-time error (here a private temporary folder that is a link).
TEST_F(StartUp, ProgramEndsWithTheCodeOfTheRunner) {
  // Builds argv as a program receives it: the program name first and a null pointer at the end;
  // data() gives the writable char pointers argv needs.
  auto run_main = [this](std::vector<std::string> args) {
    MAINFORM_CLOSE();
    env.boxes.clear();
    args.insert(args.begin(), "VMRPR");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return vmrpr_main(static_cast<int>(args.size()), argv.data());
  };
  EXPECT_EQ(run_main({"PRINT", "NOSUCH.QPR"}), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, text::FILE_NOT_FOUND() + "\rNOSUCH.QPR");

  TempVariables vars;
  const std::string base = testsupport::fresh_dir() + "/linked";
  std::filesystem::create_directories(base + "/target");
  // The link sits where this user's private folder would be, inside a TEMP that exists, so the
  // start-up folder check passes and the error comes later.
  std::filesystem::create_symlink(base + "/target", base + "/varnel-" + std::to_string(getuid()));
  vars.set("TEMP", base);
  EXPECT_EQ(run_main({"PRINT", "DOC.QPR"}), 1);
  ASSERT_EQ(env.boxes.size(), 1u);
  const std::string box = plat::to_utf8(env.boxes[0].text);
  EXPECT_NE(box.find("予期しないエラーが発生しました。"), std::string::npos) << box;
  EXPECT_NE(box.find("エラー番号: 75"), std::string::npos) << box;
}

}  // namespace
}  // namespace vmrpr::testing
