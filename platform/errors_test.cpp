// Run-time errors end the program after a box naming the place and the number; the program's
// own ends give their code; tests see both without the process ending.
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/cp932.h"
#include "platform/scripted.h"

namespace plat {
namespace {

TEST(Errors, RunProgramEndsOnAnErrorAfterABoxNamingPlaceAndNumber) {
  ScriptedEnv e;
  set_env(&e);
  bool after = false;
  const int rc = run_program([&after]() -> int {
    raise_error(75, "QCLND_DIALOG");
    after = true;
    return 0;
  });
  set_env(nullptr);
  EXPECT_EQ(rc, 1);
  EXPECT_FALSE(after);
  ASSERT_EQ(e.boxes.size(), 1u);
  const std::string text = to_utf8(e.boxes[0].text);
  EXPECT_NE(text.find("QCLND_DIALOG"), std::string::npos) << text;
  EXPECT_NE(text.find("75"), std::string::npos) << text;
  EXPECT_EQ(e.boxes[0].buttons, Buttons::Ok);
  EXPECT_EQ(e.boxes[0].icon, Icon::Stop);
}

TEST(Errors, RunProgramGivesTheCodeOfAnEndOrOfTheBody) {
  ScriptedEnv e;
  set_env(&e);
  EXPECT_EQ(run_program([]() -> int { end_program(4); }), 4);
  EXPECT_EQ(run_program([] { return 7; }), 7);
  set_env(nullptr);
  EXPECT_TRUE(e.boxes.empty());
  // Tests outside run_program observe the error itself.
  try {
    raise_error(9, "VMR_SETTEXT");
    ADD_FAILURE() << "no error raised";
  } catch (const RuntimeError& err) {
    EXPECT_EQ(err.number, 9);
    EXPECT_EQ(err.place, "VMR_SETTEXT");
  }
}

// Whatever else is thrown out of the body ends the program with a non-zero code after the
// internal-error box, whose place is the exception's own text.
TEST(Errors, RunProgramEndsAnythingElseThrownAfterTheInternalErrorBox) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int number;
    const char* place;  // in the box's text; empty: not checked
  };
  const Case cases[] = {
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 7, "std::bad_alloc"},
      {"logic error", []() -> int { throw std::logic_error("index past the end"); }, 51,
       "index past the end"},
      {"not an exception class", []() -> int { throw 42; }, 51, ""},
  };
  for (const Case& c : cases) {
    ScriptedEnv e;
    set_env(&e);
    const int rc = run_program(c.body);
    set_env(nullptr);
    EXPECT_NE(rc, 0) << c.name;
    ASSERT_EQ(e.boxes.size(), 1u) << c.name;
    const std::string text = to_utf8(e.boxes[0].text);
    EXPECT_NE(text.find("予期しないエラーが発生しました。"), std::string::npos) << text;
    EXPECT_NE(text.find("エラー番号: " + std::to_string(c.number)), std::string::npos) << text;
    EXPECT_NE(text.find(c.place), std::string::npos) << text;
    EXPECT_EQ(e.boxes[0].icon, Icon::Stop) << c.name;
  }
  // Without a platform to show the box the code is the same.
  EXPECT_EQ(run_program([]() -> int { throw std::runtime_error("no box"); }), 1);
}

}  // namespace
}  // namespace plat
