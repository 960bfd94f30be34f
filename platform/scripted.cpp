// The scripted platform of the tests: nothing here touches a window, a clock or a process (but
// the real time that sleeps let pass, when asked).
#include "platform/scripted.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/png.h"

namespace plat {

namespace {

constexpr int64_t MAX_SPINS = 1000000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string last_component(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

ScriptedEnv::ScriptedEnv(int w, int h) { surface_.resize(w, h); }

ScriptedEnv::~ScriptedEnv() = default;

void ScriptedEnv::at(int64_t tick, std::function<void()> action) {
  if (tick <= tick_) {
    action();
    return;
  }
  actions_.emplace(tick, std::move(action));
}

void ScriptedEnv::keys(std::string_view cp932_bytes) { push_key_bytes(cp932_bytes); }

void ScriptedEnv::keys_utf8(std::string_view utf8) { push_key_bytes(from_utf8(utf8)); }

void ScriptedEnv::fkey(int n) { push_function_key(n); }

void ScriptedEnv::mouse_move(int x, int y) {
  pointer_x_ = x;
  pointer_y_ = y;
  push_move(x, y);
}

void ScriptedEnv::mouse_buttons(int buttons) {
  for (int b : {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE}) {
    if ((buttons & b) != 0 && (buttons_ & b) == 0) push_press(b, pointer_x_, pointer_y_);
    if ((buttons & b) == 0 && (buttons_ & b) != 0) push_release(b, pointer_x_, pointer_y_);
  }
  buttons_ = buttons;
}

void ScriptedEnv::click(int x, int y, int button) {
  mouse_move(x, y);
  mouse_buttons(buttons_ | button);
  actions_.emplace(tick_ + 2, [this, button] { mouse_buttons(buttons_ & ~button); });
}

void ScriptedEnv::double_click(int x, int y) {
  mouse_move(x, y);
  for (bool second : {false, true}) {
    push_press(MOUSE_LEFT, x, y, second);
    push_release(MOUSE_LEFT, x, y);
  }
  buttons_ &= ~MOUSE_LEFT;
}

void ScriptedEnv::window_manager_resize(int w, int h) {
  surface_.resize(w, h);
  note_area_change();
}

// As on the desktop, a helper program up makes the menu bar unusable and the close box do nothing.
bool ScriptedEnv::choose_menu(std::string_view item) {
  const MenuDef* menu = menu_of_item(item);
  if (menu == nullptr || !menu_enabled(menu->name) || !menu_bar_usable() || form_open || helper_running_) return false;
  post_program_event(ProgramEvent{ProgramEvent::Menu, std::string(item)});
  return true;
}

bool ScriptedEnv::close_main_window() {
  if (form_open || helper_running_) return false;
  post_program_event(ProgramEvent{ProgramEvent::Close, ""});
  return true;
}

bool ScriptedEnv::save_window_png(const std::string& path) { return save_surface_png(surface_, path); }

bool ScriptedEnv::window_rect(int& x, int& y, int& w, int& h) {
  if (!positions_known) return false;
  x = window_x;
  y = window_y;
  outer_size(w, h);
  return true;
}

// The form stays open, with the clock running and the script acting, until the script
// presses its button or closes it; the guard ends a form that nothing closes.
void ScriptedEnv::show_modal_form(const FormDef& form, const FormPainter& paint) {
  auto image = std::make_unique<FormImage>(form.width, form.height);
  paint(*image);
  last_form = std::move(image);
  forms_shown.push_back(form.caption);
  form_open = true;
  form_closing_ = false;
  form_pressed_ = false;
  try {
    while (!form_closing_) {
      tick();
      if (form_pressed_) {
        form_pressed_ = false;
        if (!form.button.on_press || form.button.on_press()) form_closing_ = true;
      }
    }
  } catch (...) {
    form_open = false;
    throw;
  }
  form_open = false;
  form_closing_ = false;
}

void ScriptedEnv::answer_boxes(std::vector<int> answers) {
  box_answers_.insert(box_answers_.end(), answers.begin(), answers.end());
}

void ScriptedEnv::answer_file_dialogs(std::vector<std::optional<std::string>> answers) {
  for (std::optional<std::string>& a : answers) dialog_answers_.push_back({std::move(a), false});
}

void ScriptedEnv::answer_file_dialogs_utf8(std::vector<std::optional<std::string>> system_paths) {
  for (std::optional<std::string>& a : system_paths) dialog_answers_.push_back({std::move(a), true});
}

void ScriptedEnv::fake_program(const std::string& program, FakeProgram fn) {
  programs_[program] = std::move(fn);
}

// The script still runs while an action is to come, or while the code takes the inputs it
// holds. Input that the code leaves unread is no progress: a loop that waits for something else
// (a button held with no release to come) would otherwise wait for ever.
bool ScriptedEnv::script_moving() {
  const bool taken = taken_ != seen_taken_;
  seen_taken_ = taken_;
  return taken || !actions_.empty();
}

void ScriptedEnv::count_idle() {
  if (script_moving()) {
    idle_ticks_ = 0;
    return;
  }
  if (++idle_ticks_ > idle_limit_)
    throw ScriptExhausted("the script is used up or its input lies unread, and the code keeps waiting (tick " +
                          std::to_string(tick_) + ")");
}

void ScriptedEnv::tick() {
  ++tick_;
  spins_ = 0;
  while (!actions_.empty() && actions_.begin()->first <= tick_) {
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
  // An end signal raised by a step (or sent to the test process) reaches the code as on the desktop.
  note_end_signal();
  count_idle();
}

void ScriptedEnv::idle_poll() {
  if (++spins_ > MAX_SPINS)
    throw ScriptExhausted("the code polls without ever sleeping (tick " + std::to_string(tick_) + ")");
}

void ScriptedEnv::block_for_input(uint64_t since, int timeout_ms) {
  const int64_t limit = timeout_ms < 0 ? -1 : (timeout_ms + 9) / 10;
  if (limit == 0) idle_poll();
  for (int64_t t = 0; arrivals_ == since && !area_changed_; ++t) {
    if (limit >= 0 && t >= limit) return;
    tick();
  }
}

void ScriptedEnv::sleep10(int n) {
  if (n <= 0) {
    idle_poll();
    return;
  }
  if (real_time_sleeps_) {
    // The clock moves by the real time that passed, as the desktop's does, so that a wait
    // measured by it lasts as long as it says however long each sleep took. The steps that fall
    // due meanwhile run at the next tick, as the program waits for input.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * n));
    real_ms_ += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    tick_ += real_ms_ / 10;
    real_ms_ %= 10;
    return;
  }
  for (int i = 0; i < n; ++i) tick();
}

LocalTime ScriptedEnv::now() {
  const LocalTime& s = clock_start;
  int64_t secs = days_from_civil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 +
                 s.second + tick_ / 100;
  const int64_t days = (secs >= 0 ? secs : secs - 86399) / 86400;
  const int64_t rest = secs - days * 86400;
  LocalTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return t;
}

void ScriptedEnv::maximize_window() {
  maximized = true;
  surface_.resize(max_w, max_h);
}

void ScriptedEnv::outer_size(int& w, int& h) {
  w = surface_.width() + frame_w;
  h = surface_.height() + frame_h;
}

void ScriptedEnv::drawing_area_size(int& w, int& h) {
  w = surface_.width();
  h = surface_.height();
}

void ScriptedEnv::resize_drawing_area(int w, int h) {
  maximized = false;
  surface_.resize(w, h);
}

int ScriptedEnv::answer_with_keys(Buttons buttons) {
  std::vector<int> order;  // the buttons as the box shows them
  switch (buttons) {
    case Buttons::Ok: order = {ANSWER_OK}; break;
    case Buttons::OkCancel: order = {ANSWER_OK, ANSWER_CANCEL}; break;
    case Buttons::YesNo: order = {ANSWER_YES, ANSWER_NO}; break;
    case Buttons::YesNoCancel: order = {ANSWER_YES, ANSWER_NO, ANSWER_CANCEL}; break;
  }
  auto has = [&order](int a) { return std::find(order.begin(), order.end(), a) != order.end(); };
  const int way_out = has(ANSWER_CANCEL) ? ANSWER_CANCEL : has(ANSWER_NO) ? ANSWER_NO : ANSWER_OK;
  for (int t = 0; t < box_arrival_; ++t) tick();
  size_t focus = 0;
  for (;;) {
    const std::optional<WindowKey> key = take_key_for_window();
    if (!key) {
      tick();
      continue;
    }
    if (key->function_key != 0 || key->bytes.size() != 1) continue;
    switch (key->bytes[0]) {
      case KEY_ENTER:
      case ' ':
        return order[focus];
      case KEY_ESC:
        return way_out;
      case KEY_TAB:
      case KEY_RIGHT:
        focus = (focus + 1) % order.size();
        break;
      case KEY_LEFT:
        focus = (focus + order.size() - 1) % order.size();
        break;
      default:
        break;
    }
  }
}

int ScriptedEnv::message_box(std::string_view text, Buttons buttons, Icon icon,
                             std::string_view caption) {
  const bool scripted = !box_answers_.empty();
  int answer;
  if (scripted) {
    answer = box_answers_.front();
    box_answers_.erase(box_answers_.begin());
  } else if (box_arrival_ >= 0) {
    answer = answer_with_keys(buttons);
    boxes.push_back(BoxShown{std::string(text), std::string(caption), buttons, icon, answer});
    return answer;
  } else {
    answer = (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? ANSWER_YES : ANSWER_OK;
  }
  boxes.push_back(BoxShown{std::string(text), std::string(caption), buttons, icon, answer});
  // Boxes answered by default after the script is over count as waiting: a loop that shows
  // the same box for ever must fail too.
  if (!scripted) count_idle();
  return answer;
}

std::optional<std::string> ScriptedEnv::file_dialog(const FileDialogRequest& request) {
  file_dialogs.push_back(request);
  for (;;) {
    if (dialog_answers_.empty()) {
      count_idle();
      return std::nullopt;
    }
    DialogAnswer answer = std::move(dialog_answers_.front());
    dialog_answers_.erase(dialog_answers_.begin());
    if (!answer.system || !answer.path) return answer.path;
    if (std::optional<std::string> path = chosen_path(*answer.path)) return path;
    // As the desktop: the box over the dialog, which stays open.
    (void)message_box(from_utf8(refused_name_text(*answer.path)), Buttons::Ok, Icon::Stop, request.title);
  }
}

int ScriptedEnv::run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> entry{program};
  entry.insert(entry.end(), args.begin(), args.end());
  started.push_back(std::move(entry));
  // As on the desktop: nothing but a full path is started.
  const std::string path = os_path(program);
  if (path.empty() || path.front() != '/') return -1;
  auto it = programs_.find(program);
  if (it == programs_.end()) it = programs_.find(last_component(program));
  if (it == programs_.end()) return -1;
  // As on the desktop, the keys in the stream and those given while the helper runs are the
  // helper's, and presses given meanwhile are dropped.
  auto hand_over = [this] {
    while (const std::optional<WindowKey> k = take_key_for_window())
      handed_keys.push_back(k->function_key != 0 ? function_key(k->function_key) : k->bytes);
  };
  hand_over();
  set_input_blocked(true, true);
  helper_running_ = true;
  int code;
  try {
    code = it->second(args);
  } catch (...) {
    set_input_blocked(false);
    helper_running_ = false;
    throw;
  }
  hand_over();
  set_input_blocked(false);
  helper_running_ = false;
  return code;
}

bool ScriptedEnv::open_document(const std::string& path, bool wait, PathKind kind) {
  documents_opened.emplace_back(os_path(path, kind), wait);
  return document_opener;
}

}  // namespace plat
