// The whole-program scenario harness (see scenario.h).
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/appstate.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/varnelapp.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/png.h"
#include "platform/signals.h"
#include "programs/screens.h"
#include "tests/testsupport.h"
#include "vmrcal/vmrcal.h"
#include "vmrdb/qdb.h"
#include "vmrgui/vmrgui.h"

namespace scenario {

namespace {

// Ticks between two steps: enough for the loop to take what the previous step gave it.
constexpr int64_t STEP_GAP = 3;

// Counts the run folders this process has tried, so each try gets a new number starting at 1. A
// run made in a forked child never raises the parent's count.
int g_runs = 0;

// The library state of a fresh program, with no file of the previous run left open.
void reset_libraries() {
  vmrdb::testing::reset();
  plat::close_all_files();
  vmrgui::reset_state();
  vmrgui::set_program_event_handler(nullptr);
  app::reset_state();
  // Clears every screen's create and main callbacks, so a run starts with only the screens its
  // constructor registers, or those that without_login() registers over them.
  for (app::ScreenRow& r : app::SCREEN_TABLE()) r.create = r.main = nullptr;
}

}  // namespace

// The steps happen in order: clean libraries, then screens registered, then the caller's folder
// remembered for the destructor, then a run folder claimed, entered and made this run's settings
// and Env.
Program::Program() {
  reset_libraries();
  register_all_screens();
  previous_folder_ = plat::working_folder();
  // A run made in a forked child took its number without this process counting it, and two
  // children forked together count alike: the folder made is the number taken.
  std::string base;
  int made = 0;
  // A make_dir that fails on a folder that already exists means that number was taken, so the next
  // one is tried. Example: run3 already exists, so run4 is made. A failure for any other reason
  // ends the loop, and the EXPECT_EQ below reports it.
  do {
    base = testsupport::fresh_dir() + "/run" + std::to_string(++g_runs);
    made = plat::make_dir(base);
  } while (made != 0 && plat::dir_exists(base));
  folder = base + "/work/";
  etc_ = base + "/etc/";
  EXPECT_EQ(made, 0);
  EXPECT_EQ(plat::make_dir(folder), 0);
  EXPECT_EQ(plat::make_dir(etc_), 0);
  EXPECT_EQ(plat::change_folder(folder), 0);
  testsupport::set_variable("VARNEL_SYSCONFDIR", etc_);
  plat::set_env(&env);
}

Program::~Program() {
  // What the end of the program's process would give up.
  plat::testing::release_single_instance("VARNEL_VARNELAPP");
  plat::testing::release_end_signals();
  reset_libraries();
  plat::set_env(nullptr);
  plat::testing::set_program_folder(std::nullopt);
  (void)plat::change_folder(previous_folder_);
}

// A step only runs once start() is called; until then it just waits in the queue.
Program& Program::then(std::function<void()> step) {
  steps_.push_back(std::move(step));
  return *this;
}

Program& Program::menu(const std::string& item) {
  return then([this, item] { EXPECT_TRUE(env.choose_menu(item)) << "menu item not usable: " << item; });
}

Program& Program::keys(const std::string& utf8) {
  return then([this, utf8] { env.keys_utf8(utf8); });
}

Program& Program::fkey(int n) {
  return then([this, n] { env.fkey(n); });
}

Program& Program::click(int id) {
  return then([this, id] {
    // The control is looked up when the step runs, in the object table of the level current at
    // that moment. Example: X1=10 and X2=30 give a click at x=20. The ASSERT only ends this step.
    const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[static_cast<size_t>(id)];
    ASSERT_EQ(o.IN_USE, 1) << "no control " << id << " on the current level";
    env.click((o.X1 + o.X2) / 2, (o.Y1 + o.Y2) / 2);
  });
}

Program& Program::close_window() {
  return then([this] { EXPECT_TRUE(env.close_main_window()); });
}

Program& Program::end() { return menu("EndProgram"); }

Program& Program::answers(std::vector<int> a) {
  // Unlike the other script calls, answers are handed to the Env now rather than queued as a step.
  env.answer_boxes(std::move(a));
  return *this;
}

// Each step moves next_step_ on and schedules its successor STEP_GAP ticks later before it runs.
// If a step lowers next_step_ (as type() and until() do), that scheduled callback runs the same
// step again. Scheduling stops once every step has been taken.
void Program::schedule_next(int64_t at) {
  if (next_step_ >= steps_.size()) return;
  env.at(at, [this] {
    const size_t i = next_step_++;
    schedule_next(env.ticks() + STEP_GAP);
    steps_[i]();
  });
}

int Program::start() {
  // A program starts with nothing open: seeding may have left the catalogue open.
  vmrdb::testing::reset();
  plat::close_all_files();
  schedule_next(env.ticks() + STEP_GAP);
  // A ScriptExhausted is recorded and then rethrown, so run_program still handles it. The
  // EXPECT_FALSE after the run reports the guard's message.
  const int code = plat::run_program([this] {
    try {
      app::VARNELAPP_MAIN("varnelapp");
    } catch (const plat::ScriptExhausted& e) {
      exhausted = true;
      exhausted_what = e.what();
      throw;
    }
    return 0;
  });
  EXPECT_FALSE(exhausted) << exhausted_what;
  return code;
}

void Program::settings(const std::string& ini_text) {
  // If the text already has a [VARNEL] section it is written as it is. Otherwise the built-in
  // [VARNEL] section with the logins is put in front of it, using CRLF line ends.
  const bool own = ini_text.find("[VARNEL]") != std::string::npos;
  raw_settings((own ? std::string() : "[VARNEL]\r\nGUEST_LOGIN_WORD=plomb\r\nADMIN_LOGIN_NAME=pxadmin\r\n"
                                      "ADMIN_LOGIN_PASSWORD=qorvelantupinex\r\n") + ini_text);
}

void Program::raw_settings(const std::string& bytes) {
  ASSERT_EQ(plat::write_whole_file(etc_ + "VMRGUI.INI", bytes), 0);
}

std::string Program::program_folder() {
  // The folder is made and handed to the platform on first use only. The destructor clears it
  // again with nullopt.
  if (program_folder_.empty()) {
    program_folder_ = folder + "bin/";
    EXPECT_EQ(plat::make_dir(program_folder_), 0);
    plat::testing::set_program_folder(program_folder_);
  }
  return program_folder_;
}

void Program::fake_vmrpr(std::function<int(const std::vector<std::string>&)> fn) {
  const std::string path = program_folder() + "VMRPR";
  // An empty file is written at the path so the helper exists there, and the Env then answers for
  // it with fn.
  ASSERT_EQ(plat::write_whole_file(path, ""), 0);
  env.fake_program(path, std::move(fn));
}

void Program::fake_calendar(std::optional<std::string> date) {
  const std::string path = program_folder() + CALENDAR_PROGRAM;
  ASSERT_EQ(plat::write_whole_file(path, ""), 0);
  env.fake_program(path, [date](const std::vector<std::string>& args) {
    // The one argument is the interface file; the answer goes into record 1 as the calendar
    // program writes it: the status, and the date when one was chosen.
    if (args.size() != 1) return 1;
    // Any failure to open, read or write the interface file makes the fake return 1. Success
    // returns 0.
    const int fn = plat::free_file();
    if (plat::open_random(fn, args[0], CALENDAR_RECORD_LEN, plat::Share::Shared) != 0) return 1;
    plat::FileGuard guard(fn);
    std::string rec;
    if (plat::get_record(fn, 1, rec) != 0) return 1;
    rec[0] = static_cast<char>(date ? CALENDAR_CHOSEN : CALENDAR_CANCELLED);
    // The chosen date is padded to CALENDAR_DATE_LEN bytes and written from byte 6 of record 1. On
    // cancel the record keeps its old bytes after the status.
    if (date) rec.replace(6, CALENDAR_DATE_LEN, plat::pad_bytes(*date, CALENDAR_DATE_LEN));
    return plat::put_record(fn, 1, rec) == 0 ? 0 : 1;
  });
}

bool Program::box_shown(std::string_view utf8) const {
  // The comparison is an exact byte match after conversion, so a box with extra text does not
  // count.
  const std::string text = plat::from_utf8(utf8);
  for (const plat::BoxShown& b : env.boxes)
    if (b.text == text) return true;
  return false;
}

void Program::screenshot(const std::string& name) {
  EXPECT_TRUE(plat::save_surface_png(env.surface(), testsupport::screenshot_dir() + "/" + name + ".png"));
}

std::vector<std::pair<std::string, std::string>> Program::database_files() const {
  std::vector<std::pair<std::string, std::string>> out;
  // The catalogue comes first, then the .IDX and .DAT of each table in TABLES order. A file that
  // cannot be read is left out, not reported.
  std::vector<std::string> names{"PX40.QDB"};
  for (const app::TableDef* t : app::TABLES) {
    names.push_back(std::string(t->base) + ".IDX");
    names.push_back(std::string(t->base) + ".DAT");
  }
  for (const std::string& n : names) {
    std::string bytes;
    if (plat::read_whole_file(folder + "DataBase/" + n, bytes)) out.emplace_back(n, std::move(bytes));
  }
  return out;
}

// Registering PX40LIN with no create and no main callbacks takes the login screen out of the
// start-up.
void Program::without_login() { app::register_screen("PX40LIN", nullptr, nullptr); }

Program& Program::login(const std::string& name_utf8, const std::string& password_utf8) {
  // The login dialog's ログイン button.
  constexpr int LOGIN_BUTTON = 8;
  // Using type() rather than keys() makes the click wait until the dialog has read both tabs.
  return type(name_utf8 + "\t" + password_utf8 + "\t").click(LOGIN_BUTTON);
}

Program& Program::type(const std::string& utf8) {
  keys(utf8);
  // The step after the keys runs again, a step's gap later, while keys are unread (a box or a
  // helper program may hold the screen meanwhile); one check per byte bounds the wait.
  auto checks_left = std::make_shared<size_t>(plat::from_utf8(utf8).size());
  return then([this, checks_left] {
    if (env.key_pending() && *checks_left > 0) {
      --*checks_left;
      --next_step_;
    }
  });
}

Program& Program::until(std::function<bool()> ready, int looks) {
  // The count is shared in the same way as in type(). After `looks` failed looks the script goes
  // on without failing the test.
  auto looks_left = std::make_shared<int>(looks);
  return then([this, ready = std::move(ready), looks_left] {
    if (!ready() && *looks_left > 0) {
      --*looks_left;
      --next_step_;
    }
  });
}

void seed(const app::TableDef& t, const std::vector<std::string>& records) {
  // A catalogue file number of 0 means no database is open. It is then made under a throwaway Env
  // if none is in force, and that Env is removed afterwards. The catalogue stays open, which
  // start() closes.
  if (vmrdb::testing::files().CATALOGUE_FILENO == 0) {
    plat::ScriptedEnv quiet;
    const bool had_env = plat::has_env();
    if (!had_env) plat::set_env(&quiet);
    app::CREATEDATABASE();
    if (!had_env) plat::set_env(nullptr);
  }
  EXPECT_TRUE(app::write_records(t, app::WriteOp::Insert, records)) << "seeding " << t.name;
}

app::SyainMasterRecord employee(const std::string& code, const std::string& sei_utf8,
                                const std::string& mei_utf8, const std::string& busyo,
                                const std::string& login, const std::string& password) {
  app::SyainMasterRecord e;
  e.SYAINCODE = code;
  e.SYAINSEI = plat::from_utf8(sei_utf8);
  e.SYAINMEI = plat::from_utf8(mei_utf8);
  // The kana field holds the two name parts joined, converted from UTF-8 in one go.
  e.SYAINKANA = plat::from_utf8(sei_utf8 + mei_utf8);
  e.LOGINNAME = login;
  e.PASSWORD = password;
  e.BUSYOCODE = busyo;
  e.KINMUKEIYAKU = "1";
  e.CHINGINKEIYAKU = "1";
  e.LOGINKYOKA = 1;
  return e;
}

app::SyoninTantouMasterRecord approvers(const std::string& busyo,
                                        const std::vector<std::pair<std::string, std::string>>& code_name_utf8) {
  app::SyoninTantouMasterRecord a;
  a.BUSYOCODE = busyo;
  // Only the first three pairs are stored; any further pairs are ignored.
  for (size_t k = 0; k < code_name_utf8.size() && k < 3; ++k) {
    a.SYONINCODE[k] = code_name_utf8[k].first;
    a.SYONINNAME[k] = plat::from_utf8(code_name_utf8[k].second);
  }
  return a;
}

void seed_small_office() {
  app::BusyoMasterRecord b;
  b.BUSYOCODE = "01";
  b.BUSYONAME = plat::from_utf8("総務部");
  // The department goes in first, then the two employees who belong to it, then its approver row.
  seed(app::BUSYOMASTER, {b.encode()});
  app::SyainMasterRecord yamada = employee("1001", "山田", "太郎", "01", "yamada", "pw");
  yamada.MASTERKENGEN = 1;
  app::SyainMasterRecord sato = employee("2001", "佐藤", "一郎", "01", "sato", "pw");
  sato.SYONINKENGEN = 1;
  seed(app::SYAINMASTER, {yamada.encode(), sato.encode()});
  seed(app::SYONINTANTOUMASTER, {approvers("01", {{"2001", "佐藤一郎"}}).encode()});
}

void zero_catalogue_entry(const std::string& db, const app::TableDef& t) {
  change_file(db + "PX40.QDB", [&](std::string& b) {
    // The catalogue is scanned in 512-byte blocks from offset 512. The first block whose first 254
    // bytes equal the padded table name is zeroed whole. If none matches, the test fails, but the
    // bytes are still written back unchanged.
    const std::string name = plat::pad_bytes(t.name, 254);
    for (size_t at = 512; at + 512 <= b.size(); at += 512)
      if (b.compare(at, 254, name) == 0) {
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 512), '\0');
        return;
      }
    ADD_FAILURE() << t.name << " is not in the catalogue";
  });
}

void unlist_table(const std::string& db, const app::TableDef& t) {
  zero_catalogue_entry(db, t);
  // The ASSERT ends the loop at the first file that cannot be deleted, so the .DAT is left in
  // place if the .IDX fails.
  for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::delete_file(db + t.base + ext), 0);
}

std::vector<std::string> all_records(const app::TableDef& t) {
  // This reads from key 1 with no bounds. On failure the test is marked failed, but whatever
  // records came back are still returned.
  app::ReadResult r = app::read_records(t, 1, {});
  EXPECT_NE(r.outcome, app::ReadOutcome::Failed) << "reading " << t.name;
  return r.records;
}

void Program::continue_in(const std::string& earlier_folder) {
  // A run's working folder is <base>/work/ and its settings folder <base>/etc/.
  const std::string work = "work/";
  // Example: "/vol/office/work/" passes the check and gives the settings folder
  // "/vol/office/etc/". The constructor's own run folder is left unused.
  ASSERT_TRUE(earlier_folder.size() > work.size() &&
              earlier_folder.compare(earlier_folder.size() - work.size(), work.size(), work) == 0)
      << earlier_folder;
  folder = earlier_folder;
  etc_ = earlier_folder.substr(0, earlier_folder.size() - work.size()) + "etc/";
  EXPECT_EQ(plat::change_folder(folder), 0);
  testsupport::set_variable("VARNEL_SYSCONFDIR", etc_);
}

void Program::copy_database(const std::string& db) const {
  const std::string to = folder + "DataBase/";
  // The ASSERT fails the test if DataBase already exists in this run's folder.
  ASSERT_EQ(plat::make_dir(to), 0);
  for (const std::string& name : plat::list_files(db)) ASSERT_EQ(plat::copy_file(db + name, to + name), 0);
}

std::vector<app::ShinseiTranRecord> entries_stored() {
  std::vector<app::ShinseiTranRecord> out;
  // Records are decoded in the order all_records returns them.
  for (const std::string& r : all_records(app::SHINSEITRAN)) out.push_back(app::ShinseiTranRecord::decode(r));
  return out;
}

std::vector<app::KinShinseiTranRecord> forms_stored() {
  std::vector<app::KinShinseiTranRecord> out;
  for (const std::string& r : all_records(app::KINSHINSEITRAN)) out.push_back(app::KinShinseiTranRecord::decode(r));
  return out;
}

std::optional<app::ShinseiTranRecord> entry_of(const std::string& number) {
  for (const app::ShinseiTranRecord& e : entries_stored())
    if (e.SHINSEINUMBER == number) return e;
  return std::nullopt;
}

std::optional<app::KinShinseiTranRecord> form_of(const std::string& number) {
  for (const app::KinShinseiTranRecord& k : forms_stored())
    if (k.SHINSEINUMBER == number) return k;
  return std::nullopt;
}

void restatus(const std::string& number, uint8_t status) {
  // This reads the entry, changes only its status, and writes it back as an update keyed by its
  // number.
  std::optional<app::ShinseiTranRecord> e = entry_of(number);
  ASSERT_TRUE(e.has_value()) << "no entry " << number;
  e->SHINSEISTATUS = status;
  ASSERT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Update, {e->encode()}));
}

void remove_entry(const std::string& number) {
  app::ShinseiTranRecord e;
  // Only the number is set, since the delete finds the entry by it.
  e.SHINSEINUMBER = number;
  ASSERT_TRUE(app::write_records(app::SHINSEITRAN, app::WriteOp::Delete, {e.encode()}));
}

void expect_box(const Program& run, size_t i, const char* text_utf8, const std::string& caption,
                plat::Buttons buttons, plat::Icon icon) {
  // The index is checked first, so the element read below always exists.
  ASSERT_LT(i, run.env.boxes.size()) << text_utf8;
  const plat::BoxShown& b = run.env.boxes[i];
  EXPECT_EQ(b.text, plat::from_utf8(text_utf8));
  EXPECT_EQ(b.caption, caption) << text_utf8;
  EXPECT_EQ(b.buttons, buttons) << text_utf8;
  EXPECT_EQ(b.icon, icon) << text_utf8;
}

DeniedAccess::DeniedAccess(std::string prefix) { plat::testing::deny_access(std::move(prefix)); }
// Clearing the denial with nullopt removes whatever prefix is in force at that moment.
DeniedAccess::~DeniedAccess() { plat::testing::deny_access(std::nullopt); }

void change_file(const std::string& path, const std::function<void(std::string& bytes)>& change) {
  std::string bytes;
  // If the read fails, `change` is never called and nothing is written.
  ASSERT_TRUE(plat::read_whole_file(path, bytes)) << path;
  change(bytes);
  ASSERT_EQ(plat::write_whole_file(path, bytes), 0) << path;
}

void break_register_at_write(const std::string& folder, const app::TableDef& t) {
  const std::string written = std::string(t.base) + ".DAT";
  const std::string register_file = folder + "DataBase/" + app::SHINSEITRAN.base + ".DAT";
  // The hook runs at every database write. It deletes the register's data file only while the
  // table being written has a data-file name that contains t's .DAT name.
  vmrdb::testing::set_write_hook([written, register_file] {
    if (vmrdb::testing::table().data_file.find(written) == std::string::npos) return;
    (void)plat::delete_file(register_file);
  });
}

void fail_register_write_after(const app::TableDef& t) {
  const std::string written = std::string(t.base) + ".DAT";
  const std::string register_file = std::string(app::SHINSEITRAN.base) + ".DAT";
  enum class Step { Waiting, Armed, Done };
  auto step = std::make_shared<Step>(Step::Waiting);
  vmrdb::testing::set_write_hook([written, step] {
    // The state only moves to Armed on a write to t's data file; later writes to t leave it as it
    // is.
    if (*step == Step::Waiting && vmrdb::testing::table().data_file.find(written) != std::string::npos)
      *step = Step::Armed;
  });
  plat::set_fault_seam([register_file, step](int fn, int64_t offset) {
    // Only a positioned write to the register's data file, while armed, gets the fault. Moving the
    // state to Done makes this happen once, and any other write gets an empty FileFault, which is
    // no fault.
    if (*step != Step::Armed || offset < 0 || fn != vmrdb::testing::files().DATA_FILENO ||
        vmrdb::testing::table().data_file.find(register_file) == std::string::npos)
      return plat::FileFault{};
    *step = Step::Done;
    return plat::FileFault{plat::ERR_DEVICE_IO, 0};
  });
}

}  // namespace scenario
