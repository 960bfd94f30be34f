// The part of the platform seam that both implementations share: the key queue with its
// function-key strings, the mouse record, the queue of program events, the Env in force and
// the single-instance lock.
#include "platform/env.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>

#include <QLockFile>
#include <QString>

#include "platform/files.h"
#include "platform/folders.h"

namespace plat {

namespace {
Env* current_env = nullptr;
constexpr size_t MAX_FKEY_BYTES = 15;
}  // namespace

Env::Env() {
  for (int n = 1; n <= 12; ++n) fkeys_[n] = std::string{static_cast<char>(KEY_FN_PREFIX), static_cast<char>(KEY_FN_BASE + n)};
}

Env::~Env() {
  if (current_env == this) current_env = nullptr;
}

int Env::read_key() {
  if (keys_.empty()) {
    idle_poll();
    return -1;
  }
  const int b = keys_.front();
  keys_.pop_front();
  return b;
}

void Env::define_function_key(int n, std::string_view bytes) {
  if (n < 1 || n > 12) return;
  fkeys_[n] = std::string(bytes.substr(0, MAX_FKEY_BYTES));
}

const std::string& Env::function_key(int n) const {
  static const std::string none;
  if (n < 1 || n > 12) return none;
  return fkeys_[n];
}

MouseState Env::peek_mouse() const {
  MouseState m = mouse_;
  m.buttons |= latched_buttons_;
  seen_latched_buttons_ |= latched_buttons_;
  return m;
}

MouseState Env::read_mouse() {
  // A loop that only watches the mouse and never sleeps must trip the scripted guard too.
  idle_poll();
  MouseState m = peek_mouse();
  m.dx = mouse_.x - last_mouse_x_;
  m.dy = mouse_.y - last_mouse_y_;
  last_mouse_x_ = mouse_.x;
  last_mouse_y_ = mouse_.y;
  return m;
}

std::optional<ProgramEvent> Env::take_program_event() {
  if (program_events_.empty()) {
    idle_poll();
    return std::nullopt;
  }
  ProgramEvent e = std::move(program_events_.front());
  program_events_.pop_front();
  return e;
}

void Env::push_key_bytes(std::string_view bytes) {
  if (input_blocked_) return;
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void Env::push_function_key(int n) {
  if (n < 1 || n > 12) return;
  push_key_bytes(fkeys_[n]);
}

void Env::set_mouse(int x, int y, int buttons) {
  mouse_.x = x;
  mouse_.y = y;
  // A press given while input is blocked never reaches the screens, nor does its release.
  if (input_blocked_) buttons = 0;
  // A new press is latched, and unseen even if an earlier press of that button was seen.
  const int pressed = buttons & ~mouse_.buttons;
  latched_buttons_ |= pressed;
  seen_latched_buttons_ &= ~pressed;
  mouse_.buttons = buttons;
}

void Env::set_input_blocked(bool blocked) {
  input_blocked_ = blocked;
  if (!blocked) return;
  mouse_.buttons = 0;
  latched_buttons_ = 0;
  seen_latched_buttons_ = 0;
}

void Env::enable_menu(std::string_view name, bool enabled) {
  auto it = std::find(greyed_menus_.begin(), greyed_menus_.end(), name);
  if (enabled && it != greyed_menus_.end()) greyed_menus_.erase(it);
  if (!enabled && it == greyed_menus_.end()) greyed_menus_.emplace_back(name);
}

bool Env::menu_enabled(std::string_view name) const {
  return std::find(greyed_menus_.begin(), greyed_menus_.end(), name) == greyed_menus_.end();
}

const MenuDef* Env::menu_of_item(std::string_view item) const {
  if (item.empty()) return nullptr;
  for (const MenuDef& m : menus_)
    for (const MenuItemDef& i : m.items)
      if (!i.separator && i.name == item) return &m;
  return nullptr;
}

void ignore_break_key() {
  // The terminal's interrupt would end the program in the middle of a write; the program ends
  // only through its own ends.
  std::signal(SIGINT, SIG_IGN);
}

void Env::release_seen_presses() {
  latched_buttons_ &= ~seen_latched_buttons_;
  seen_latched_buttons_ = 0;
}

Env& env() {
  if (current_env == nullptr) throw std::logic_error("no platform Env in force");
  return *current_env;
}

void set_env(Env* e) { current_env = e; }

bool has_env() { return current_env != nullptr; }

namespace {

// Locks held by this process, by file name.
std::map<std::string, std::unique_ptr<QLockFile>>& held_locks() {
  static std::map<std::string, std::unique_ptr<QLockFile>> held;
  return held;
}

std::string lock_file_name(const std::string& name) {
  std::string file;
  for (char c : name) file.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
  return file;
}

}  // namespace

void testing::release_single_instance(const std::string& name) { held_locks().erase(lock_file_name(name)); }

bool acquire_single_instance(const std::string& name) {
  // Held for the life of the process; the lock file names its holder's process, so a lock
  // left behind by a crash is taken over by the next start.
  auto& held = held_locks();
  const std::string file = lock_file_name(name);
  if (held.count(file)) return true;
  const QString lock_path = QString::fromStdString(os_path(temp_folder() + file + ".lock"));
  auto lock = std::make_unique<QLockFile>(lock_path);
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  held.emplace(file, std::move(lock));
  return true;
}

}  // namespace plat
