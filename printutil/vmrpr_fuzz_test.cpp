// A seeded random and mutation loop over the sequence reader and the converter: whatever the
// bytes, a load ends (no crash, no endless loop) and reads nothing past its data (the
// sanitizer build checks that). Deterministic: the same seed gives the same inputs.
#include <random>
#include <vector>

#include "printutil/fuzz/fuzz_input.h"
#include "printutil/test_fixture.h"

namespace vmrpr::testing {
namespace {

std::vector<std::string> seeds() {
  std::string page = B({0, 0x21, 0, 0x22, 0, 1, 0, 2, 0, 0x23, 0, 3, 'a', 'b', 'c'}) +
                     B({0, 0x31, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0x32, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}) +
                     B({0, 6, 0, 0x34, 0, 1, 0, 2, 0, 3, 0, 1, 'f', 0, 0x28, 1, 2, 3}) +
                     B({0, 0x2A, 0, 1, 'F', 0, 0x61, 1, 0, 0x2E});
  return {
      seq(B({0, 0x11, 0, 1, 'D', 0, 0x15, 0, 81, 0, 27, 0, 0x17, 0, 1, 0, 2, 0, 3, 0, 4}) + page +
          page + B({0, 0xFE})),
      std::string("\x00\x1C" "QPRV10", 8) + "0101002100220001000200230003ABC002E00FE",
      "QPR EXTENDSEQUENCECOMMAND\r\nPAGESTART\r\nLOCATE 1,2\r\nPUTSTR \"a b\"\"c\"\r\n"
      "RGB &HFF 0 1.5e1\r\n' comment\r\nDRAWBITMAP 1 2 3 x.bmp\r\nPAGEEND\r\n",
  };
}

// Fragments that make mutations reach deeper than random bytes alone.
const std::vector<std::string> kTokens = {
    std::string("\x00\x21", 2), std::string("\x00\x2E", 2), std::string("\x00\x23\x7F\xFF", 4),
    std::string("\xFF\xFF", 2), std::string("\x00\xFE", 2), std::string("\x1A", 1),
    "\r", "\n", "\"", "\"\"", ",", " ", "&H", "&O", "1E999", "-.5", "LOCATE", "PUTSTR",
    "CIRCLE", "FFFF", "8000", "0022", std::string("\x82", 1), std::string(40, ','),
};

std::string mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
        break;
      case 1:
        s.insert(pick(s.size() + 1), 1, static_cast<char>(rng()));
        break;
      case 2:
        if (!s.empty()) {
          size_t at = pick(s.size());
          s.erase(at, 1 + pick(16));
        }
        break;
      case 3:
        s.insert(pick(s.size() + 1), kTokens[pick(kTokens.size())]);
        break;
      case 4:
        if (!s.empty()) {
          size_t at = pick(s.size());
          s.insert(pick(s.size() + 1), s.substr(at, 1 + pick(32)));
        }
        break;
      case 5:
        s.resize(pick(s.size() + 1));
        break;
    }
  }
  return s;
}

class SequenceFuzz : public VmrprTest {};

TEST_F(SequenceFuzz, SeededMutationsNeverCrashOrHang) {
  env.set_idle_limit(INT64_C(1) << 60);  // inputs may show many boxes
  std::mt19937 rng(20261214);
  std::vector<std::string> pool = seeds();
  for (int i = 0; i < 1500; ++i) {
    std::string input;
    if (i % 10 == 9) {
      input.resize(rng() % 64);
      for (char& c : input) c = static_cast<char>(rng());
    } else {
      input = mutate(pool[rng() % pool.size()], rng);
    }
    env.boxes.clear();
    env.documents_opened.clear();
    fuzz::run_one(input, i % 3 == 0);
    if (pool.size() < 64 && i % 7 == 0) pool.push_back(input);
  }
}

}  // namespace
}  // namespace vmrpr::testing
