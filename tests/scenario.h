// Whole-program scenarios: varnelapp's own start-up and main loop on the scripted platform.
//
// A Program is one start of the program in a working folder of its own (with its own DataBase
// and settings), driven by a script of steps: menu choices by item name, keys, clicks on
// controls found by id in the current level's object table, answers to boxes and file
// dialogs, checks. Each step runs while the program waits for input, a few ticks after the
// previous one. A run ends through the program's own end (its exit code is returned) or fails
// on the scripted guard, never hangs. Records are checked through the application's record
// helpers, boxes through env.boxes, the screen through the surface.
//
//   scenario::Program run;
//   run.menu("Copyright").then([&] { EXPECT_TRUE(run.env.form_open); }).end();
//   EXPECT_EQ(run.start(), 0);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dbio.h"
#include "app/records.h"
#include "platform/scripted.h"

namespace scenario {

class Program {
 public:
  // A fresh working folder (<test folder>/runN), a settings folder of its own without a
  // settings file, clean libraries and application state, this run's Env in force.
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  plat::ScriptedEnv env{1024, 720};
  std::string folder;  // the working folder, ending with "/"

  // --- the script
  Program& then(std::function<void()> step);
  Program& menu(const std::string& item);   // the item must be usable
  Program& keys(const std::string& utf8);
  Program& fkey(int n);
  Program& click(int id);                   // a left click in the middle of control id
  Program& close_window();                  // the main window's close box
  Program& end();                           // プログラム終了
  // Answers for the next boxes, in order (queued now, used as the boxes come).
  Program& answers(std::vector<int> a);

  // Runs start-up and the main loop until the program ends; its exit code. The guard's
  // verdict stays in `exhausted` (a test that leaves the program waiting fails on it).
  int start();
  bool exhausted = false;
  std::string exhausted_what;

  // --- set-up before start()
  // Writes VMRGUI.INI of this run's settings folder as an office would: the text given, after a
  // section [VARNEL] with the built-in logins when the text holds no such section (a settings
  // file without it stops the start-up). raw_settings writes the bytes as they are.
  void settings(const std::string& ini_text);
  void raw_settings(const std::string& bytes);
  // The folder helper programs are started from (created on first use), and fake helpers in it:
  // a fake VMRPR records its arguments; the fake calendar answers through the interface file
  // it is given with `date` ("YYYY/MM/DD"), or cancels when date is nullopt.
  std::string program_folder();
  void fake_vmrpr(std::function<int(const std::vector<std::string>&)> fn);
  void fake_calendar(std::optional<std::string> date);

  // --- checks
  // True when a box showed this text (UTF-8; compared after conversion to CP932).
  bool box_shown(std::string_view utf8) const;
  // The screen as a PNG under the build's screenshot folder.
  void screenshot(const std::string& name);
  // Every file under DataBase with its bytes.
  std::vector<std::pair<std::string, std::string>> database_files() const;

  // --- the login
  // Starts as a program built without the login dialog would: the main window at once, every
  // menu usable. Call before start().
  void without_login();
  // Types the login name, Tab, the password, Tab into the login dialog (its name field has the
  // focus) and clicks ログイン.
  Program& login(const std::string& name_utf8, const std::string& password_utf8);
  // Keys as keys() gives them, but the next step comes only once the program has read them all,
  // or has stopped reading them.
  Program& type(const std::string& utf8);
  // The next step comes only once `ready` holds (looked at every step's gap, at most `looks`
  // times): for input the program reads late, behind a box that is slow to come.
  Program& until(std::function<bool()> ready, int looks = 200);

  // --- starts in turn
  // Makes this run the next start in the folders of an earlier run that has ended (pass its
  // `folder`): the database and the settings as that run left them, as when another user
  // starts the program where the last one ended it. Call first, before seeding or settings.
  void continue_in(const std::string& earlier_folder);
  // Makes this run's DataBase folder a copy of the files of the DataBase folder `db` (ending with
  // "/") of an earlier run that has ended, which stays as it was: each run of a walk works on its
  // own copy of one office seeded once. Call before start() (the test fails at the first file
  // that cannot be copied).
  void copy_database(const std::string& db) const;

 private:
  std::vector<std::function<void()>> steps_;
  size_t next_step_ = 0;
  std::string etc_;
  std::string previous_folder_;
  std::string program_folder_;
  void schedule_next(int64_t at);
};

// --- seeding: writes records through the record helpers into this folder's database (made
// first when missing). Call before Program::start(); every helper fails the test when the write
// fails.
void seed(const app::TableDef& t, const std::vector<std::string>& records);
app::SyainMasterRecord employee(const std::string& code, const std::string& sei_utf8,
                                const std::string& mei_utf8, const std::string& busyo,
                                const std::string& login, const std::string& password);
app::SyoninTantouMasterRecord approvers(const std::string& busyo,
                                        const std::vector<std::pair<std::string, std::string>>& code_name_utf8);

// A small office: department 01 総務部, yamada (1001, password "pw", master maintenance and
// requests) and sato (2001, password "pw", approver), sato the department's one approver.
void seed_small_office();

// Zeroes the catalogue block of the table in the catalogue of the DataBase folder `db` (ending
// with "/"), as a failing disk or a careless tool leaves it (the test fails when none lists it).
void zero_catalogue_entry(const std::string& db, const app::TableDef& t);
// Leaves the table in the DataBase folder `db` (ending with "/") as a later start makes it again:
// its catalogue entry zeroed and its index and data files gone (the test fails at a file that
// cannot be deleted).
void unlist_table(const std::string& db, const app::TableDef& t);

// Every record of a table, in key-1 order (the test fails when it cannot be read).
std::vector<std::string> all_records(const app::TableDef& t);

// The register and the money-form table as stored, decoded: every record in key-1 order, or the
// record of one number (nullopt when none).
std::vector<app::ShinseiTranRecord> entries_stored();
std::vector<app::KinShinseiTranRecord> forms_stored();
std::optional<app::ShinseiTranRecord> entry_of(const std::string& number);
std::optional<app::KinShinseiTranRecord> form_of(const std::string& number);

// Another user's work meanwhile: the register entry of `number` takes `status`, or is removed.
void restatus(const std::string& number, uint8_t status);
void remove_entry(const std::string& number);

// --- boxes

// Box i of the run shows this text (UTF-8) with this caption (CP932), buttons and icon.
void expect_box(const Program& run, size_t i, const char* text_utf8, const std::string& caption,
                plat::Buttons buttons = plat::Buttons::Ok, plat::Icon icon = plat::Icon::Stop);

// --- faults

// Refuses this process every path (system form) that starts with `prefix` for the life of the
// object, as the system refuses a user the files of others (tests run as root too).
class DeniedAccess {
 public:
  explicit DeniedAccess(std::string prefix);
  ~DeniedAccess();
  DeniedAccess(const DeniedAccess&) = delete;
  DeniedAccess& operator=(const DeniedAccess&) = delete;
};

// Damage as a crash, a full disk or a careless copy leaves it: the file at `path` read whole,
// changed by `change` and written back (the test fails when either cannot be done). Call
// before Program::start(), while the library holds no view of the file.
void change_file(const std::string& path, const std::function<void(std::string& bytes)>& change);
// The bytes of the index file from its first node on: the key trees, without the header and
// the key definitions.
inline constexpr size_t INDEX_NODES_OFFSET = 17 * 1026;

// While armed (until the database's write hook is cleared), every write to table t first takes
// the register's data file in `folder` away, so the register write that follows it fails (the
// register cannot be opened).
void break_register_at_write(const std::string& folder, const app::TableDef& t);

// While armed (until the database's write hook and the file layer's fault seam are cleared),
// the first write into the register's data file after a write into table t's data file fails
// with an I/O error, as a failing disk's: the register batch fails and is left for the repair,
// and the register can still be read.
void fail_register_write_after(const app::TableDef& t);

}  // namespace scenario
