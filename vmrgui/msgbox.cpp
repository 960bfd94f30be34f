// The library's own message box: a modal dialog level centred on the screen, the text's lines
// centred in it, and one button "確認" or the two buttons "はい" and "いいえ".
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

using vmrgui::state;

namespace {

constexpr size_t MAX_LINES = 11;

std::function<void(const plat::ProgramEvent&)>& event_handler() {
  static std::function<void(const plat::ProgramEvent&)> handler;
  return handler;
}

// The box takes the look of the dialog it covers, without a close box.
int16_t box_style(int current) {
  switch (current) {
    case 1:
    case 6:
      return 1;
    case 2:
    case 7:
      return 2;
    case 3:
    case 8:
      return 3;
    default:
      return 0;
  }
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const size_t cr = text.find('\r');
    if (cr == std::string_view::npos) break;
    lines.emplace_back(text.substr(0, cr));
    text.remove_prefix(cr + 1);
  }
  lines.emplace_back(text);
  if (lines.size() > MAX_LINES) lines.resize(MAX_LINES);
  return lines;
}

}  // namespace

namespace vmrgui {

void set_program_event_handler(std::function<void(const plat::ProgramEvent&)> handler) {
  event_handler() = std::move(handler);
}

}  // namespace vmrgui

float VMR_MESSAGEBOX(std::string_view title, std::string_view text, int16_t kind) {
  static const std::string ok = plat::from_utf8("確認"), yes = plat::from_utf8("はい"),
                           no = plat::from_utf8("いいえ");
  auto& st = state();
  plat::Env& env = plat::env();
  if (kind != 1) kind = 0;  // a box without a button could never be closed

  const int16_t style = box_style(st.OBJECT_TABLE[0].STYLE);
  const std::vector<std::string> lines = split_lines(text);
  int w = 0;
  for (const auto& l : lines)
    if (static_cast<int>(l.size()) + 6 > w) w = static_cast<int>(l.size()) + 6;
  if (static_cast<int>(title.size()) + 6 > w) w = static_cast<int>(title.size()) + 6;
  if (w < 40) w = 40;
  const auto n = static_cast<int16_t>(lines.size());

  VMR_CREATEDIALOG(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(n + 5), 15, 15, style,
                   title);
  VMR_DELETE_EVENT();
  VMR_DELETE_EVENT();
  VMR_SETDIALOGMODAL(2);
  env.beep();

  int16_t r = static_cast<int16_t>(n + 3);
  if (kind == 0) {
    int16_t c = static_cast<int16_t>(vmrgui::round_even(w / 2.0 - 4));
    VMR_CREATE_BUTTON(1, c, r, 8, COLOUR_WHITE, COLOUR_BLACK, BOX_ROUNDED_DOUBLE + BUTTON_TALLER_EIGHTH, ok);
  } else {
    int16_t c1 = static_cast<int16_t>(vmrgui::round_even(w / 2.0 - 10));
    int16_t c2 = static_cast<int16_t>(vmrgui::round_even(w / 2.0 + 2));
    VMR_CREATE_BUTTON(1, c1, r, 8, COLOUR_WHITE, COLOUR_BLACK, BOX_ROUNDED_DOUBLE + BUTTON_TALLER_EIGHTH, yes);
    r = static_cast<int16_t>(n + 3);
    VMR_CREATE_BUTTON(2, c2, r, 8, COLOUR_WHITE, COLOUR_BLACK, BOX_ROUNDED + BUTTON_TALLER_EIGHTH, no);
  }
  for (int16_t i = 0; i < n; ++i) {
    const auto len = static_cast<int16_t>(lines[i].size());
    int16_t c = static_cast<int16_t>(vmrgui::round_away((w - len) / 2.0));
    int16_t row = static_cast<int16_t>(i + 2);
    VMR_CREATE_LABEL(static_cast<int16_t>(100 + i), c, row, len, COLOUR_WHITE, COLOUR_RED, lines[i]);
  }

  // Program events that come due meanwhile are run by the application's handler, or kept and
  // posted again once the box is gone; either way the loop goes on waiting for a button.
  std::deque<plat::ProgramEvent> kept;
  float result = 0;
  for (;;) {
    VMR_INPUT();
    if (VMR_GETEVENTCODE() == VMR_EV_CLICK && VMR_GETEVENTFIELD() == 1) {
      result = 1;
      break;
    }
    if (VMR_GETEVENTCODE() == VMR_EV_CLICK && VMR_GETEVENTFIELD() == 2) {
      result = 2;
      break;
    }
    // A press outside the box comes back on every round until its release is taken.
    if (VMR_GETEVENTCODE() == 0 || VMR_GETEVENTCODE() == VMR_EV_LOSTFOCUS) vmrgui::wait_left_button_up();
    while (env.program_event_pending()) {
      std::optional<plat::ProgramEvent> e = env.take_program_event();
      if (!e) break;
      if (event_handler()) {
        event_handler()(*e);
      } else {
        kept.push_back(std::move(*e));
      }
    }
  }
  VMR_DESTROYWINDOW(VMR_GETHWND());
  for (auto& e : kept) env.post_program_event(std::move(e));
  return result;
}
