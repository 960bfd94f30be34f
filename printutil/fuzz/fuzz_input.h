// One fuzz input through the sequence reader and the converter, shared by the seeded loop of
// vmrpr_fuzz_test.cpp and the libFuzzer target. The caller has installed a scripted platform
// (every box is answered) and set TEMP_FOLDER.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "printutil/esctoqpr.h"
#include "printutil/seqreader.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr::fuzz {

inline void run_one(std::string_view data, bool trace) {
  VmrprState& st = state();
  st.TRACE_SEQ_CHECKED = trace;
  const std::string input = st.TEMP_FOLDER + "FUZZIN.QPR";

  // As whatever the first bytes make it: binary, hexadecimal text or command text.
  (void)plat::write_whole_file(input, data);  // a failed write only leaves the reader no input
  std::string name = input;
  QPRGETOPENPRINTER(name);

  // As the lines of a command text, converted and then read.
  (void)plat::write_whole_file(input, "QPR EXTENDSEQUENCECOMMAND\r\n" + std::string(data));
  name = input;
  QPRGETOPENPRINTER(name);

  // The converter alone, on the raw bytes.
  CONVERTESCTOQPR(input, st.TEMP_FOLDER + "FUZZOUT.QPR");
  plat::close_all_files();
}

}  // namespace vmrpr::fuzz
