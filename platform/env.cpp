// The part of the platform seam that both implementations share: the input stream with its
// function-key strings and the pointer as the code has seen it, the file dialog's refusal of a
// name CP932 cannot hold, the Env in force and the single-instance lock.
#include "platform/env.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <QLockFile>
#include <QString>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/signals.h"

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

// Stream rules (see env.h): the code takes inputs from the front; pointer moves are only state,
// so they are taken along with whatever follows them; the left button's release is taken only by
// the code that follows the pointer, so a press stays down for every look of the code until then.

void Env::push(Input in) {
  if (in.kind == Input::MOVE && !input_.empty() && input_.back().kind == Input::MOVE) {
    input_.back() = in;
  } else {
    input_.push_back(std::move(in));
  }
  ++arrivals_;
  input_arrived();
}

void Env::take_front() {
  input_.pop_front();
  ++taken_;
}

void Env::apply_pointer(const Input& in) {
  seen_.x = in.x;
  seen_.y = in.y;
  if (in.kind == Input::PRESS) seen_.double_click = in.second;
  if (in.kind == Input::PRESS && in.button == MOUSE_LEFT) seen_.buttons |= MOUSE_LEFT;
  if (in.kind == Input::RELEASE && in.button == MOUSE_LEFT) seen_.buttons &= ~MOUSE_LEFT;
}

void Env::take_front_moves() {
  while (!input_.empty() && input_.front().kind == Input::MOVE) {
    apply_pointer(input_.front());
    take_front();
  }
}

size_t Env::first_non_move() const {
  size_t i = 0;
  while (i < input_.size() && input_[i].kind == Input::MOVE) ++i;
  return i;
}

int Env::read_key() {
  const size_t i = first_non_move();
  if (i == input_.size() || input_[i].kind != Input::KEY) {
    idle_poll();
    return -1;
  }
  take_front_moves();
  const int b = input_.front().byte;
  take_front();
  return b;
}

bool Env::key_pending() const {
  return std::any_of(input_.begin(), input_.end(), [](const Input& in) { return in.kind == Input::KEY; });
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

MouseState Env::peek_mouse() {
  if ((seen_.buttons & MOUSE_LEFT) == 0) take_front_moves();
  MouseState m = seen_;
  m.dx = m.dy = 0;
  return m;
}

int Env::take_press() {
  for (;;) {
    const size_t i = first_non_move();
    if (i == input_.size()) break;
    const Input& in = input_[i];
    const bool stray_release = in.kind == Input::RELEASE && (seen_.buttons & in.button) == 0;
    if (in.kind != Input::PRESS && !stray_release) break;
    take_front_moves();
    const Input taken = input_.front();
    apply_pointer(taken);
    take_front();
    if (taken.kind == Input::PRESS) return taken.button;
  }
  idle_poll();
  return 0;
}

void Env::follow_pointer() {
  const bool was_down = (seen_.buttons & MOUSE_LEFT) != 0;
  size_t i = 0;
  while (i < input_.size()) {
    const Input in = input_[i];
    if (in.kind == Input::PRESS && in.button == MOUSE_LEFT) break;
    if (in.kind != Input::MOVE && in.kind != Input::RELEASE) {
      ++i;
      continue;
    }
    apply_pointer(in);
    take_at(i);
    if (was_down && (seen_.buttons & MOUSE_LEFT) == 0) break;
  }
}

MouseState Env::read_mouse() {
  // A loop that only watches the mouse and never waits must trip the scripted guard too.
  idle_poll();
  follow_pointer();
  MouseState m = seen_;
  m.dx = m.x - last_read_x_;
  m.dy = m.y - last_read_y_;
  last_read_x_ = m.x;
  last_read_y_ = m.y;
  return m;
}

void Env::take_at(size_t i) {
  input_.erase(input_.begin() + static_cast<std::ptrdiff_t>(i));
  ++taken_;
}

std::optional<Env::WindowKey> Env::take_key_for_window() {
  size_t i = 0;
  while (i < input_.size() && input_[i].kind != Input::KEY) {
    const Input in = input_[i];
    if (in.kind == Input::PROGRAM) {
      ++i;
      continue;
    }
    // The main window's pointer under the window in front: a release still ends a press the code
    // has seen; a press does nothing.
    if (in.kind != Input::PRESS) apply_pointer(in);
    take_at(i);
  }
  if (i == input_.size()) {
    idle_poll();
    return std::nullopt;
  }
  // How many key bytes stand from i on, in one run.
  size_t run = 0;
  while (i + run < input_.size() && input_[i + run].kind == Input::KEY) ++run;
  WindowKey key;
  size_t length = 1;
  for (int n = 1; n <= 12; ++n) {
    const std::string& f = fkeys_[n];
    if (f.empty()) continue;
    size_t m = 0;
    while (m < f.size() && m < run && input_[i + m].byte == static_cast<uint8_t>(f[m])) ++m;
    if (m == f.size()) {
      key.function_key = n;
      length = f.size();
      break;
    }
    if (m == run) {
      idle_poll();
      return std::nullopt;  // the stream ends inside this function key's string: the rest is to come
    }
  }
  if (key.function_key == 0 && is_lead_byte(input_[i].byte)) {
    if (run < 2) {
      idle_poll();
      return std::nullopt;  // the second byte is still to come
    }
    length = 2;
  }
  for (size_t k = 0; k < length; ++k) {
    key.bytes.push_back(static_cast<char>(input_[i].byte));
    take_at(i);
  }
  return key;
}

bool Env::program_event_pending() const {
  const size_t i = first_non_move();
  return i < input_.size() && input_[i].kind == Input::PROGRAM;
}

std::optional<ProgramEvent> Env::take_program_event() {
  if (!program_event_pending()) {
    idle_poll();
    return std::nullopt;
  }
  take_front_moves();
  ProgramEvent e = std::move(input_.front().event);
  take_front();
  return e;
}

void Env::note_end_signal() {
  if (end_posted_ || !end_requested()) return;
  end_posted_ = true;
  Input in;
  in.kind = Input::PROGRAM;
  in.event = ProgramEvent{ProgramEvent::End, ""};
  // Before what the user gave: the program is to end, not to act on it first.
  input_.push_front(std::move(in));
  ++arrivals_;
  input_arrived();
}

void Env::post_program_event(ProgramEvent e) {
  Input in;
  in.kind = Input::PROGRAM;
  in.event = std::move(e);
  push(std::move(in));
}

bool Env::take_area_change() {
  const bool changed = area_changed_;
  area_changed_ = false;
  return changed;
}

void Env::note_area_change() {
  area_changed_ = true;
  input_arrived();
}

void Env::push_key_bytes(std::string_view bytes) {
  if (input_blocked_ && !keys_kept_) return;
  for (char c : bytes) {
    Input in;
    in.byte = static_cast<uint8_t>(c);
    push(in);
  }
}

void Env::push_function_key(int n) {
  if (n < 1 || n > 12) return;
  push_key_bytes(fkeys_[n]);
}

void Env::push_press(int button, int x, int y, bool second) {
  if (input_blocked_) return;
  Input in;
  in.kind = Input::PRESS;
  in.button = button;
  in.second = second;
  in.x = x;
  in.y = y;
  push(in);
}

void Env::push_release(int button, int x, int y) {
  // The right and middle buttons act at their press; nothing waits for their release.
  if (input_blocked_ || button != MOUSE_LEFT) return;
  Input in;
  in.kind = Input::RELEASE;
  in.button = button;
  in.x = x;
  in.y = y;
  push(in);
}

void Env::push_move(int x, int y) {
  if (input_blocked_) return;
  Input in;
  in.kind = Input::MOVE;
  in.x = x;
  in.y = y;
  push(in);
}

void Env::set_input_blocked(bool blocked, bool keep_keys) {
  input_blocked_ = blocked;
  keys_kept_ = blocked && keep_keys;
  // A press the code saw before the helper started ends here: its release goes to the helper.
  if (blocked) seen_.buttons = 0;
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

namespace {

// The code of a whole UTF-8 character (utf8_char_length); U+FFFD for a lone byte above 7Fh.
char32_t utf8_code(std::string_view c) {
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(c[i])); };
  switch (c.size()) {
    case 1: return b(0) < 0x80 ? b(0) : 0xFFFD;
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

}  // namespace

std::string refused_name_text(std::string_view system_path) {
  constexpr size_t MOST_NAMED = 8;
  const size_t slash = system_path.rfind('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  bool in_name = false, in_folder = false;
  std::vector<std::string_view> lacked;
  bool more = false;
  for (size_t at = 0, n = 0; at < system_path.size(); at += n) {
    // A byte that starts no UTF-8 character (a name that is no UTF-8) is a character of its own.
    n = std::max<size_t>(1, utf8_char_length(system_path, at));
    const std::string_view c = system_path.substr(at, n);
    // One character at a time: CP932 keeps no state from one character to the next, so the
    // characters that fail alone are those that make the whole path fail.
    if (chosen_path(c)) continue;
    (at < name_at ? in_folder : in_name) = true;
    if (std::find(lacked.begin(), lacked.end(), c) != lacked.end()) continue;
    if (lacked.size() == MOST_NAMED) {
      more = true;
      continue;
    }
    lacked.push_back(c);
  }
  std::string text;
  if (in_folder && in_name) {
    text = "ファイル名とフォルダ名に、このシステムで扱えない文字があるため、この名前と場所は使えません。";
  } else if (in_folder) {
    text = "フォルダ名に、このシステムで扱えない文字があるため、この場所は使えません。";
  } else {
    text = "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。";
  }
  text += "\r扱えない文字：";
  for (size_t i = 0; i < lacked.size(); ++i) {
    const char32_t code = utf8_code(lacked[i]);
    char shown[32];
    std::snprintf(shown, sizeof shown, "（U+%04X）", static_cast<unsigned>(code));
    if (i > 0) text += "、";
    // A byte that is no character is shown as the replacement character.
    text += code == 0xFFFD && lacked[i].size() == 1 ? std::string("\uFFFD") : std::string(lacked[i]);
    text += shown;
  }
  if (more) text += "ほか";
  text += "\r名前には、シフトJISで表せる文字だけを使ってください。";
  return text;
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
