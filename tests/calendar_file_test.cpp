// The calendar's interface file failing under a screen that asks for a date: the calendar button
// of a request form and of the export dialog, with the file failing at each call the program
// makes on it (its open, the open's look and lock, the write of the request, the read of the
// answer), the disk full and failing. Each press shows one box naming the file and why, the date
// stays, the screen keeps everything typed and goes on: the calendar picks a date once the file
// serves again, and the form saves what was typed with it (the export writes its file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/scenario.h"
#include "vmrcal/vmrcal.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;
using Kind = plat::SystemCall::Kind;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

constexpr const char* TODAY = "2026/12/14";  // the scripted platform's clock

// One failure of the program's own calls on the interface file: the next call of `kind` fails
// with `error` (an errno), before it is made.
struct Fault {
  Kind kind;
  int error;
};

// Every call the program makes on the file, failed with a full disk and with EIO.
std::vector<Fault> every_fault() {
  std::vector<Fault> out;
  for (const Kind kind : {Kind::Open, Kind::Look, Kind::Lock, Kind::Write, Kind::Read})
    for (const int error : {ENOSPC, EIO}) out.push_back({kind, error});
  return out;
}

// The interface file of a run and the calendar program that answers through it: the program's
// calls on the file are recorded (its close aside) and the armed fault fails the first of its
// kind; the calendar's own calls on the file are never failed.
class CalendarFile {
 public:
  CalendarFile(Program& run, std::string date) {
    const std::string program = run.program_folder() + CALENDAR_PROGRAM;
    EXPECT_EQ(plat::write_whole_file(program, ""), 0);
    run.env.fake_program(program, [this, date](const std::vector<std::string>& args) {
      calendar_running_ = true;
      const int answered = answer(args, date);
      calendar_running_ = false;
      return answered;
    });
    plat::set_system_fault_seam([this](const plat::SystemCall& call) {
      if (calendar_running_ || call.kind == Kind::Close || !call.path.ends_with(std::string("/") + CALENDAR_IF_FILE))
        return plat::SystemFault{};
      calls.push_back(call.kind);
      if (!armed_ || call.kind != armed_->kind) return plat::SystemFault{};
      const int error = armed_->error;
      armed_.reset();
      ++failed;
      return plat::SystemFault{error, false};
    });
  }
  ~CalendarFile() { plat::set_system_fault_seam(nullptr); }
  CalendarFile(const CalendarFile&) = delete;
  CalendarFile& operator=(const CalendarFile&) = delete;

  void arm(const Fault& f) {
    armed_ = f;
    calls.clear();
  }
  void serve() {
    armed_.reset();
    calls.clear();
  }

  // The box of the fault, as the file is named in it.
  static std::string box_of(const Fault& f) {
    const std::string path = plat::temp_folder() + CALENDAR_IF_FILE;
    if (f.error == ENOSPC) return cp("ディスクの空き容量が足りません") + "\r" + path;
    return cp("ファイルの読み書きでエラーが発生しました") + "\r" + path + "\r" + cp("エラー番号: 57");
  }

  std::vector<Kind> calls;  // since the last arm or serve
  int failed = 0;           // faults that came

 private:
  // Answers the request in the file with `date`, as the calendar program writes its answer.
  static int answer(const std::vector<std::string>& args, const std::string& date) {
    const int fn = plat::free_file();
    if (args.size() != 1 || plat::open_random(fn, args[0], CALENDAR_RECORD_LEN) != 0) return 1;
    plat::FileGuard guard(fn);
    std::string rec;
    if (plat::get_record(fn, 1, rec) != 0) return 1;
    CALENDAR_REQUEST r = calendar_request_decode(rec);
    r.status = CALENDAR_CHOSEN;
    r.date = date;
    return plat::put_record(fn, 1, calendar_request_encode(r)) == 0 ? 0 : 1;
  }

  bool calendar_running_ = false;
  std::optional<Fault> armed_;
};

// Every control's text on the current level, without the blanks a field gets when its input ends.
std::vector<std::string> trimmed_texts() {
  std::vector<std::string> out;
  for (const std::string& t : vmrgui::state().CONTROL_TEXT) out.push_back(plat::trim(t));
  return out;
}

// Steps that press the calendar button `button` with each fault in turn: each press one box,
// the fault's, and the screen as it was before the first (every control's text, the date's
// among them, and the screen itself).
void press_with_every_fault(Program& run, CalendarFile& file, int button) {
  struct Before {
    std::vector<std::string> texts;
    int16_t level = 0;
    size_t boxes = 0;
  };
  auto before = std::make_shared<Before>();
  run.then([&run, before] {
    before->texts = trimmed_texts();
    before->level = vmrgui::state().CURRENT_LEVEL;
  });
  for (const Fault& f : every_fault()) {
    run.then([&run, &file, f, before] {
         file.arm(f);
         before->boxes = run.env.boxes.size();
       })
        .click(button)
        .then([&run, &file, f, before] {
          SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(f.kind) << ", errno " << f.error);
          EXPECT_EQ(file.failed, 1);
          file.failed = 0;
          ASSERT_EQ(run.env.boxes.size(), before->boxes + 1);
          EXPECT_EQ(run.env.boxes.back().text, CalendarFile::box_of(f));
          EXPECT_EQ(run.env.boxes.back().icon, plat::Icon::Stop);
          EXPECT_EQ(vmrgui::state().CURRENT_LEVEL, before->level);
          EXPECT_EQ(trimmed_texts(), before->texts);
        });
  }
  // Serving again: the calendar's date is taken, and every call the program made on the file is
  // one the faults above failed, once each.
  run.then([&file] { file.serve(); }).click(button).then([&file] {
    std::vector<Kind> made = file.calls, failed;
    for (const Fault& f : every_fault())
      if (std::find(failed.begin(), failed.end(), f.kind) == failed.end()) failed.push_back(f.kind);
    std::sort(made.begin(), made.end());
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(made, failed);
  });
}

// A request form: 物品購入申請 entered from the menu, its date's … button pressed while the file
// fails, then pressed again and the form saved with F12.
TEST(CalendarFile, RequestFormKeepsItsDateAndWhatWasTypedAndSavesIt) {
  Program run;
  scenario::seed_small_office();
  CalendarFile file(run, "2026/12/20");
  constexpr int CONFIRM = 6, DATE = 11, PURPOSE1 = 12, CALENDAR = 64;
  const int16_t* form = &app::state().PX40T02_HWND;
  run.login("yamada", "pw").menu("BuppinKounyu").click(CONFIRM).click(PURPOSE1).type("会議用の備品\t\t机\t12000\t2\t");
  run.then([&] {
    ASSERT_NE(*form, 0);
    EXPECT_EQ(VMR_GETWINDOWTEXT(DATE), TODAY);
  });
  press_with_every_fault(run, file, CALENDAR);
  run.then([&] {
       EXPECT_EQ(VMR_GETWINDOWTEXT(DATE), "2026/12/20");
       run.env.answer_boxes({plat::ANSWER_YES});
     })
      .fkey(12)
      .then([&] {
        const std::vector<app::KinShinseiTranRecord> stored = scenario::forms_stored();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].SHINSEIDATE, "2026/12/20");
        EXPECT_EQ(plat::trim(stored[0].MOKUTEKI[0]), cp("会議用の備品"));
        EXPECT_EQ(plat::trim(stored[0].TEKIYOU[0]), cp("机"));
        EXPECT_EQ(stored[0].TANKA[0], 12000);
        EXPECT_EQ(stored[0].SURYOU[0], 2);
        EXPECT_EQ(scenario::entries_stored().size(), 1u);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The export dialog: the file chosen and a state ticked, the first date's … button pressed
// while the file fails, then pressed again and the export made with the date picked.
TEST(CalendarFile, ExportDialogKeepsItsDateAndSettingsAndExports) {
  Program run;
  app::SyainMasterRecord keiri = scenario::employee("00000090", "経理", "花子", "09", "keiri", "pw");
  keiri.KEIRIKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {keiri.encode()});
  CalendarFile file(run, "2026/12/01");
  constexpr int FILE_NAME = 2, CHOOSER = 3, COMPLETED = 9, FROM = 13, FROM_CALENDAR = 14, EXPORT = 18;
  const std::string path = run.folder + "report.CSV";
  run.env.answer_file_dialogs({run.folder + "report"});
  run.login("keiri", "pw").menu("ExportShin").click(CHOOSER).click(COMPLETED).then([&] {
    ASSERT_NE(app::state().PX40X01_HWND, 0);
    EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), TODAY);
    EXPECT_EQ(VMR_GETWINDOWTEXT(FILE_NAME), "report.CSV");
  });
  press_with_every_fault(run, file, FROM_CALENDAR);
  run.then([&] {
       EXPECT_EQ(VMR_GETWINDOWTEXT(FROM), "2026/12/01");
       EXPECT_EQ(VMR_GETCHECK(COMPLETED), 1);
     })
      .click(EXPORT)
      .then([&] {
        std::string csv;
        EXPECT_TRUE(plat::read_whole_file(path, csv));
        EXPECT_EQ(csv.rfind(cp("\"申請番号\""), 0), 0u);
        ASSERT_EQ(run.env.documents_opened.size(), 1u);
        EXPECT_EQ(run.env.documents_opened[0].first, path);
        EXPECT_EQ(run.env.boxes.size(), every_fault().size());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
