// Run-time errors: an error with a number and a place ends the program after a box naming
// both. Code raises RuntimeError; the program's top level (run_program) shows the box and
// ends; tests catch the exception and look at it instead.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace plat {

struct RuntimeError : std::runtime_error {
  RuntimeError(int number, std::string place);
  int number;
  std::string place;
};

// Raises run-time error `number` at `place` (a procedure name). Never returns.
[[noreturn]] void raise_error(int number, const std::string& place);

// Ends the program on purpose (the system's own explicit ends: a second instance, the exit
// menu item, the database lock question answered No...). Tests observe it as ProgramExit.
struct ProgramExit {
  int code;
};
[[noreturn]] void end_program(int code = 0);

// Runs body; a RuntimeError shows the fatal-error box ("place" and "number") and returns 1,
// a ProgramExit returns its code. Program main functions wrap their work in it.
int run_program(const std::function<int()>& body);

}  // namespace plat
