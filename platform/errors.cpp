#include "errors.h"

#include <cstdio>
#include <new>

#include "cp932.h"
#include "env.h"

namespace plat {

RuntimeError::RuntimeError(int n, std::string p)
    : std::runtime_error("run-time error " + std::to_string(n) + " in " + p), number(n), place(std::move(p)) {}

void raise_error(int number, const std::string& place) { throw RuntimeError(number, place); }

void end_program(int code) { throw ProgramExit{code}; }

namespace {

// The internal-error box; the program ends after it. `place` is CP932.
int tell_internal_error(int number, const std::string& place, const char* what) {
  std::fprintf(stderr, "%s\n", what);
  const std::string text = from_utf8("予期しないエラーが発生しました。") + "\r" + from_utf8("場所: ") +
                           place + "\r" + from_utf8("エラー番号: ") + std::to_string(number);
  if (has_env()) {
    // The program is ending already: a box that fails in turn must not hide the exit code.
    try {
      env().message_box(text, Buttons::Ok, Icon::Stop, "");
    } catch (...) {
    }
  }
  return 1;
}

}  // namespace

int run_program(const std::function<int()>& body) {
  try {
    return body();
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const RuntimeError& e) {
    return tell_internal_error(e.number, e.place, e.what());
  } catch (const std::bad_alloc& e) {
    return tell_internal_error(ERR_OUT_OF_MEMORY, from_utf8(e.what()), e.what());
  } catch (const std::exception& e) {
    return tell_internal_error(ERR_INTERNAL, from_utf8(e.what()), e.what());
  } catch (...) {
    return tell_internal_error(ERR_INTERNAL, "?", "unknown exception");
  }
}

}  // namespace plat
