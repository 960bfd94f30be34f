// Start-up of VMRPR: the notice window, the temporary folder and the command line; and its end,
// which removes the program's temporary files (the page records, the trace, a converted command
// text: the document's names, purposes and amounts) once no other copy of VMRPR still uses them.
#include "printutil/vmrpr.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/surface.h"
#include "printutil/preview.h"
#include "printutil/seqreader.h"
#include "printutil/texts.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr {

namespace {

// MAINFORM: the notice shown while a document prints; the program's main window.
struct NoticeWindow {
  QWidget form;
  QLabel line1{&form};
  QLabel line2{&form};
};
std::unique_ptr<NoticeWindow> g_notice;
// This copy among the running copies of VMRPR, which share the names of the temporary files.
std::optional<plat::RunningCopy> g_copy;

QString qt_text(const std::string& cp932) { return QString::fromStdString(plat::to_utf8(cp932)); }

// Lets the notice window start and paint before the slow work.
void give_events_turns() {
  for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
}

void stop_box(const std::string& message, std::string_view caption) {
  plat::msgbox(message, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

// The folder that the platform makes its private temporary folder in, and the variable that
// named it: TEMP, else TMP, else TMPDIR, else /tmp, in the platform's own order
// (platform/folders.h). The folder is a system path (UTF-8).
struct TempBase {
  std::string variable;  // empty for /tmp
  std::string folder;
};
TempBase temp_base() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return {name, v};
  }
  return {"", "/tmp"};
}

// A TEMP that names no folder is a mistake of the user's set-up, not a fault of the program:
// the box says which folder is missing and what to do. false after the box.
bool temp_base_exists() {
  const TempBase base = temp_base();
  struct stat st;
  if (stat(base.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  const std::string variable = base.variable.empty() ? "TEMP" : base.variable;
  stop_box(text::TEMP_MISSING_1() + plat::from_utf8(base.folder) + text::TEMP_MISSING_2() +
               variable + text::TEMP_MISSING_3(),
           text::VMRPR);
  return false;
}

int print_document(std::string file) {
  if (!plat::file_exists(file)) {
    stop_box(text::FILE_NOT_FOUND() + "\r" + file, text::VMRPR);
    return 0;
  }
  if (QPRGETOPENPRINTER(file) == 0) {
    stop_box(text::LOAD_FAILED(), text::OPEN_FILE_CAPTION());
    return 0;
  }
  int16_t first = 0;
  int16_t last = state().LAST_PAGE;
  PRINTOUT(0, first, last);
  return 0;
}

int preview_document(std::string file) {
  VmrprState& st = state();
  if (!plat::file_exists(file)) {
    stop_box(text::FILE_NOT_FOUND() + "\r" + file, text::VMRPR);
    return 0;
  }
  FORM2_OPEN();
  give_events_turns();
  if (QPRGETOPENPRINTER(file) == 0) {
    stop_box(text::LOAD_FAILED(), text::OPEN_FILE_CAPTION());
    return 0;
  }
  st.DOCUMENT_LOADED = 1;
  st.CURRENT_PAGE = 0;
  FORM2_SHOW_LOADED_DOCUMENT();
  st.CURRENT_DOCUMENT_PATH = file;
  return VMRPR_EVENT_LOOP();
}

}  // namespace

bool MAINFORM_START() {
  g_notice = std::make_unique<NoticeWindow>();
  NoticeWindow& n = *g_notice;
  plat::keep_in_front_of_starter(&n.form);
  n.form.setWindowTitle(qt_text(text::NOTICE_CAPTION()));
  n.form.move(243, 288);
  n.form.resize(494, 123);
  QFont font(QString::fromStdString(plat::font_family_for(plat::to_utf8(text::MINCHO()))));
  font.setPointSize(24);
  n.form.setFont(font);
  n.line1.setText(qt_text(text::NOTICE_LINE1()));
  n.line1.move(48, 16);
  n.line1.adjustSize();
  n.line2.setText(qt_text(text::NOTICE_LINE2()));
  n.line2.move(48, 50);
  n.line2.adjustSize();
  // The notice is 494 pixels wide; where the desktop's Mincho face draws the first line wider than
  // that leaves, the window grows to show it whole, with the same margin on the right as on the
  // left.
  const int needed = std::max(n.line1.x() + n.line1.width(), n.line2.x() + n.line2.width()) + 48;
  if (needed > n.form.width()) n.form.resize(needed, n.form.height());
  n.form.show();

  VmrprState& st = state();
  st.NOTICE_WINDOW = &n.form;
  if (!temp_base_exists()) return false;
  st.TEMP_FOLDER = plat::temp_folder();
  if (!g_copy) g_copy.emplace("VMRPR");
  return true;
}

void MAINFORM_CLOSE() {
  FORM2_CLOSE();  // a preview whose document could not be read is still open
  state().NOTICE_WINDOW = nullptr;
  g_notice.reset();
  if (!g_copy) return;
  if (g_copy->last())
    for (const char* name : {PAGE_RECORD_FILE, TRACE_FILE, CONVERTED_FILE})
      (void)plat::delete_file(state().TEMP_FOLDER + name);
  g_copy.reset();
}

int VMRPR_START(const std::string& command_line) {
  VmrprState& st = state();
  if (!MAINFORM_START()) return 1;
  give_events_turns();
  if (command_line.empty()) {
    FORM2_OPEN();
    st.NOTICE_WINDOW->hide();
    VMRPR_EVENT_LOOP();
    return 0;
  }
  give_events_turns();
  size_t blank = command_line.find(' ');
  if (blank == std::string::npos) {
    stop_box(text::PARAMETER_WRONG() + text::FULL_STOP() + "\r" + command_line, text::VMRPR);
    return 0;
  }
  std::string verb = plat::upper_ascii(command_line.substr(0, blank));
  std::string file = plat::trim(command_line.substr(blank + 1));
  if (!file.empty() && file.front() == '"') {
    file.erase(0, 1);
    if (!file.empty() && file.back() == '"') file.pop_back();
  }
  if (verb == "PRINT") return print_document(file);
  if (verb == "PREVIEW") {
    preview_document(file);
    return 0;
  }
  stop_box(text::PARAMETER_WRONG() + "\r" + command_line, text::VMRPR);
  return 0;
}

}  // namespace vmrpr
