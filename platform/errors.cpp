#include "errors.h"

#include <cstdio>

#include "cp932.h"
#include "env.h"

namespace plat {

RuntimeError::RuntimeError(int n, std::string p)
    : std::runtime_error("run-time error " + std::to_string(n) + " in " + p), number(n), place(std::move(p)) {}

void raise_error(int number, const std::string& place) { throw RuntimeError(number, place); }

void end_program(int code) { throw ProgramExit{code}; }

int run_program(const std::function<int()>& body) {
  try {
    return body();
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const RuntimeError& e) {
    // The place is a procedure name (ASCII); the box names it and the error number.
    std::string text = from_utf8("予期しないエラーが発生しました。") + "\r" + from_utf8("場所: ") +
                       e.place + "\r" + from_utf8("エラー番号: ") + std::to_string(e.number);
    std::fprintf(stderr, "%s\n", e.what());
    if (has_env()) {
      try {
        env().message_box(text, Buttons::Ok, Icon::Stop, "");
      } catch (...) {
      }
    }
    return 1;
  }
}

}  // namespace plat
