// Control values, the form counter and the register (contracts in register.h).
#include "app/register.h"

#include "app/appstate.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrdb/qdb.h"

namespace app {

namespace {

constexpr const char* COUNTER_NAME = "SHINSEINO";
// How long a save waits for another copy that is drawing a number (10 ms steps).
constexpr int COUNTER_LOCK_STEPS = 500;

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

// Writes SHINSEITRAN_REC with the six arguments as one batch of the given kind.
int16_t write_register(WriteOp op, const std::string& number, const std::string& syain_code,
                       const std::string& syain_name, const std::string& screen_id,
                       const std::string& title, int16_t status) {
  if (status < 0 || status > 255) return 0;
  ShinseiTranRecord& r = state().SHINSEITRAN_REC;
  r.SHINSEINUMBER = key_text(number, 8);
  r.SYAINNUMBER = key_text(syain_code, 8);
  r.SYAINNAME = key_text(syain_name, 20);
  r.SHINSEIID = key_text(screen_id, 8);
  r.SHINSEINAIYOU = key_text(title, 30);
  r.SHINSEISTATUS = static_cast<uint8_t>(status);
  return write_records(SHINSEITRAN, op, {r.encode()}) ? -1 : 0;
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
  ReadResult r = read_records(CONTROLMASTER, 1, {{"CONTROLNAME", key_text(name, 32)}});
  out.outcome = r.outcome;
  if (r.outcome != ReadOutcome::Records) return out;
  state().CONTROLMASTER_REC = ControlMasterRecord::decode(r.records.front());
  out.value = plat::trim(state().CONTROLMASTER_REC.CONTROLVALUE);
  return out;
}

int16_t CONTROLMASTER_WRITE(const std::string& name, const std::string& value) {
  // Whether the name is stored decides between rewriting and inserting; an update that fails
  // for another reason must not turn into a second record of the same name.
  const ReadResult stored = read_records(CONTROLMASTER, 1, {{"CONTROLNAME", key_text(name, 32)}});
  if (stored.outcome == ReadOutcome::Failed) return 0;
  ControlMasterRecord& r = state().CONTROLMASTER_REC;
  r.CONTROLNAME = key_text(name, 32);
  r.CONTROLVALUE = key_text(value, 256);
  const WriteOp op = stored.outcome == ReadOutcome::Records ? WriteOp::Update : WriteOp::Insert;
  return write_records(CONTROLMASTER, op, {r.encode()}) ? -1 : 0;
}

std::optional<std::string> DRAW_REQUEST_NUMBER() {
  std::optional<std::string> number;
  {
    CounterLock lock;
    if (lock.held) {
      const ControlValue c = CONTROLMASTER_READ(COUNTER_NAME);
      if (c.outcome != ReadOutcome::Failed) number = next_number(c.value);
      if (number && CONTROLMASTER_WRITE(COUNTER_NAME, *number) != -1) number.reset();
    }
  }
  if (!number)
    plat::msgbox(texts().NUMBER_NOT_DRAWN, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
  return number;
}

int16_t SHINSEITRN_INSERT(const std::string& number, const std::string& syain_code,
                          const std::string& syain_name, const std::string& screen_id,
                          const std::string& title, int16_t status) {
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
