// libFuzzer target over the sequence reader and the command-text converter.
#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "printutil/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scripted environment is built and installed once per process, and TEMP_FOLDER is set, as
  // run_one requires.
  static plat::ScriptedEnv* env = [] {
    static plat::ScriptedEnv e;
    e.set_idle_limit(INT64_C(1) << 60);
    plat::set_env(&e);
    vmrpr::state().TEMP_FOLDER = plat::temp_folder();
    return &e;
  }();
  env->boxes.clear();
  env->documents_opened.clear();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Odd-sized inputs run with sequence tracing on, so both settings get exercised.
  vmrpr::fuzz::run_one(input, size % 2 == 1);
  return 0;
}
