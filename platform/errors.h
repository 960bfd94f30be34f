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

// Ends the program on purpose (the program's deliberate ends: a second instance, the exit
// menu item, the database lock question answered No...). Tests observe it as ProgramExit.
struct ProgramExit {
  int code;
};
[[noreturn]] void end_program(int code = 0);

// Error numbers of the internal-error box for what is thrown without a number of its own.
inline constexpr int ERR_OUT_OF_MEMORY = 7;
inline constexpr int ERR_INTERNAL = 51;

// Runs body and gives the program's exit code: body's result, or the code of a ProgramExit.
// Anything else thrown out of body ends the program with code 1 after the internal-error box:
// a RuntimeError names its place and number; running out of memory is error 7 and any other
// exception error 51, with the exception's own text as the place. Program main functions wrap
// their work in it and return its result.
int run_program(const std::function<int()>& body);

}  // namespace plat
