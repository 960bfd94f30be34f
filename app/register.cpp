// Control values, the form counter and the register (contracts in register.h).
#include "app/register.h"

#include "app/appstate.h"
#include "app/lostfolder.h"
#include "app/records.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrdb/qdb.h"

namespace app {

namespace {

constexpr const char* COUNTER_NAME = "SHINSEINO";
// The last number the counter can give; drawing after it stops every save.
constexpr const char* LAST_NUMBER = "99999999";
// How long a save waits for another copy that is drawing a number (10 ms steps).
constexpr int COUNTER_LOCK_STEPS = 500;

// The fields the procedures fill, where the record tables put them.
constexpr Field CONTROL_NAME = field_of(&ControlMasterRecord::CONTROLNAME);
constexpr Field CONTROL_VALUE = field_of(&ControlMasterRecord::CONTROLVALUE);
constexpr Field ENTRY_NUMBER = field_of(&ShinseiTranRecord::SHINSEINUMBER);
constexpr Field ENTRY_SYAIN_CODE = field_of(&ShinseiTranRecord::SYAINNUMBER);
constexpr Field ENTRY_SYAIN_NAME = field_of(&ShinseiTranRecord::SYAINNAME);
constexpr Field ENTRY_SCREEN_ID = field_of(&ShinseiTranRecord::SHINSEIID);
constexpr Field ENTRY_TITLE = field_of(&ShinseiTranRecord::SHINSEINAIYOU);
static_assert(ENTRY_NUMBER.width == std::char_traits<char>::length(LAST_NUMBER));  // the counter's digits

// The counter's next value: the stored digits plus one, 8 digits with leading zeros; nullopt
// for a value that is no number of at most 8 digits, or for the last number.
std::optional<std::string> next_number(const std::string& stored) {
  if (stored.empty()) return std::string("00000001");
  if (stored.size() > 8) return std::nullopt;
  int64_t n = 0;
  for (char c : stored) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (++n > 99999999) return std::nullopt;
  std::string digits = std::to_string(n);
  return std::string(8 - digits.size(), '0') + digits;
}

// The six arguments into the first six fields of `r`, texts cut at a character to their widths;
// false, `r` unchanged, for a status that is no byte.
bool fill_entry(ShinseiTranRecord& r, const std::string& number, const std::string& syain_code,
                const std::string& syain_name, const std::string& screen_id, const std::string& title,
                int16_t status) {
  if (status < 0 || status > 255) return false;
  r.SHINSEINUMBER = key_text(number, ENTRY_NUMBER.width);
  r.SYAINNUMBER = key_text(syain_code, ENTRY_SYAIN_CODE.width);
  r.SYAINNAME = key_text(syain_name, ENTRY_SYAIN_NAME.width);
  r.SHINSEIID = key_text(screen_id, ENTRY_SCREEN_ID.width);
  r.SHINSEINAIYOU = key_text(title, ENTRY_TITLE.width);
  r.SHINSEISTATUS = static_cast<uint8_t>(status);
  return true;
}

// Fills SHINSEITRAN_REC with the six arguments and writes it as one batch of the given kind.
int16_t write_register(WriteOp op, const std::string& number, const std::string& syain_code,
                       const std::string& syain_name, const std::string& screen_id,
                       const std::string& title, int16_t status) {
  ShinseiTranRecord& buffer = state().SHINSEITRAN_REC;
  if (!fill_entry(buffer, number, syain_code, syain_name, screen_id, title, status)) return 0;
  return write_records(SHINSEITRAN, op, {buffer.encode()}) ? -1 : 0;
}

// Why no number was drawn: something that may pass (the lock, a read or write that failed),
// a counter that disagrees with the register, or a counter that gave its last number.
enum class Draw { Drawn, TryAgain, Damaged, UsedUp };

// What the register holds under a number, or at all (an empty number); `error`: a failed read's
// (ReadResult).
ReadOutcome registered(const std::string& number, int& error) {
  if (number.empty()) {
    const ReadResult r = read_records(SHINSEITRAN, 1, {});
    error = r.error;
    return r.outcome;
  }
  const StoredEntry e = SHINSEITRN_READ(number);
  error = e.error;
  return e.outcome;
}

// CONTROLMASTER_WRITE; `error`: the error of a file that failed it (ReadResult, WriteStop).
int16_t write_control(const std::string& name, const std::string& value, int& error) {
  // Whether the name is stored decides between rewriting and inserting; an update that fails
  // for another reason must not turn into a second record of the same name.
  const ReadResult stored = read_records(CONTROLMASTER, 1, {{"CONTROLNAME", key_text(name, CONTROL_NAME.width)}});
  if (stored.outcome == ReadOutcome::Failed) {
    error = stored.error;
    return 0;
  }
  ControlMasterRecord& r = state().CONTROLMASTER_REC;
  r.CONTROLNAME = key_text(name, CONTROL_NAME.width);
  r.CONTROLVALUE = key_text(value, CONTROL_VALUE.width);
  const WriteOp op = stored.outcome == ReadOutcome::Records ? WriteOp::Update : WriteOp::Insert;
  WriteStop stop;
  if (write_records(CONTROLMASTER, op, {r.encode()}, &stop)) return -1;
  error = stop.error;
  return 0;
}

// The drawing itself, under the counter's lock: the next number into `number`, written back.
// The register is the witness of the counter: a counter that is missing, unreadable or no
// number while forms are registered has been lost (a damaged or emptied table reads so), and
// a number the register already holds comes from a counter set back (an old copy of its
// files, a changed byte); either would give a second form the number of another. TryAgain:
// `error`, the error of a file that failed the step (0: none did).
Draw draw_locked(std::optional<std::string>& number, int& error) {
  const ControlValue c = CONTROLMASTER_READ(COUNTER_NAME);
  if (c.outcome == ReadOutcome::Records && c.value == LAST_NUMBER) return Draw::UsedUp;
  std::optional<std::string> next;
  if (c.outcome != ReadOutcome::Failed) next = next_number(c.value);
  if (!next || c.outcome == ReadOutcome::None) {
    int forms_error = 0;
    const ReadOutcome forms = registered("", forms_error);
    // A counter whose read failed beside registered forms has been lost where the table itself
    // could not be read (damage, its files gone); a read that a file failed (a full or failing
    // disk under the table or its transaction file, a read error, the repair its open set off)
    // was named in its box with the file, and says nothing of the counter.
    if (forms == ReadOutcome::Records) {
      if (c.outcome != ReadOutcome::Failed || c.error == 0) return Draw::Damaged;
      error = c.error;
      return Draw::TryAgain;
    }
    if (forms == ReadOutcome::Failed || !next) {
      error = forms == ReadOutcome::Failed ? forms_error : c.error;
      return Draw::TryAgain;
    }
  }
  const ReadOutcome held = registered(*next, error);
  if (held == ReadOutcome::Records) return Draw::Damaged;
  if (held == ReadOutcome::Failed) return Draw::TryAgain;
  if (write_control(COUNTER_NAME, *next, error) != -1) return Draw::TryAgain;
  number = std::move(next);
  return Draw::Drawn;
}

// Releases the counter's short lock at the end of a scope.
struct CounterLock {
  bool held;
  CounterLock() : held(vmrdb::QDB_TABLE_LOCK(CONTROLMASTER.name, COUNTER_LOCK_STEPS) == -1) {}
  ~CounterLock() {
    if (held) vmrdb::QDB_TABLE_UNLOCK(CONTROLMASTER.name);
  }
};

}  // namespace

ControlValue CONTROLMASTER_READ(const std::string& name) {
  ControlValue out;
  ReadResult r = read_records(CONTROLMASTER, 1, {{"CONTROLNAME", key_text(name, CONTROL_NAME.width)}});
  out.outcome = r.outcome;
  out.error = r.error;
  if (r.outcome != ReadOutcome::Records) return out;
  state().CONTROLMASTER_REC = ControlMasterRecord::decode(r.records.front());
  out.value = plat::trim(state().CONTROLMASTER_REC.CONTROLVALUE);
  return out;
}

int16_t CONTROLMASTER_WRITE(const std::string& name, const std::string& value) {
  int error = 0;
  return write_control(name, value, error);
}

std::optional<std::string> DRAW_REQUEST_NUMBER() {
  std::optional<std::string> number;
  Draw why = Draw::TryAgain;
  int error = 0;
  // A DataBase folder that cannot be reached fails the lock, the reads and the counter's write
  // (and gives back nothing of the lock: it goes with the client), and is told in its one box.
  const FolderLostKept kept;
  {
    CounterLock lock;
    if (lock.held) why = draw_locked(number, error);
  }
  if (!number && tell_lost_folder(HoldOutcome::Held, WorkResult{}, {}, texts().VARNEL)) return number;
  if (!number) {
    const FrameTexts& t = texts();
    const std::string second = why == Draw::Damaged  ? t.NUMBER_DAMAGED
                               : why == Draw::UsedUp ? t.NUMBER_USED_UP
                                                     : try_again_line(error);
    plat::msgbox(t.NUMBER_NOT_DRAWN + "\r" + second, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  }
  return number;
}

StoredEntry SHINSEITRN_READ(std::string_view number) {
  ReadResult r = read_records(SHINSEITRAN, 1, {{"SHINSEINUMBER", key_text(number, ENTRY_NUMBER.width)}});
  StoredEntry out;
  out.outcome = r.outcome;
  out.error = r.error;
  if (r.outcome == ReadOutcome::Records) out.bytes = std::move(r.records.front());
  return out;
}

std::optional<std::string> REGISTER_ENTRY(ShinseiTranRecord entry, const std::string& number,
                                          const std::string& syain_code, const std::string& syain_name,
                                          const std::string& screen_id, const std::string& title, int16_t status) {
  if (!fill_entry(entry, number, syain_code, syain_name, screen_id, title, status)) return std::nullopt;
  return entry.encode();
}

int16_t SHINSEITRN_INSERT(const std::string& number, const std::string& syain_code,
                          const std::string& syain_name, const std::string& screen_id,
                          const std::string& title, int16_t status) {
  // Two forms under one number would each be taken for the other by every screen: a number
  // already registered (or a register that cannot be read to tell) is refused.
  int error = 0;
  if (registered(key_text(number, ENTRY_NUMBER.width), error) != ReadOutcome::None) return 0;
  return write_register(WriteOp::Insert, number, syain_code, syain_name, screen_id, title, status);
}

int16_t SHINSEITRN_UPDATE(const std::string& number, const std::string& syain_code,
                          const std::string& syain_name, const std::string& screen_id,
                          const std::string& title, int16_t status) {
  return write_register(WriteOp::Update, number, syain_code, syain_name, screen_id, title, status);
}

int16_t SHINSEITRN_DELETE(const std::string& number, const std::string& syain_code,
                          const std::string& syain_name, const std::string& screen_id,
                          const std::string& title, int16_t status) {
  return write_register(WriteOp::Delete, number, syain_code, syain_name, screen_id, title, status);
}

}  // namespace app
