// Two desktops on one DataBase folder, two processes, save one value at once, many times
// (tests/masters_race_fixture.h): a new department, a department's new approvers, a new employee,
// two new employees of one login name, two stored employees changed to one login name. Both pass
// 確定 and the login name's test and answer the question before either saves; the saves meet in
// the database. Each time one record is stored, the winner's, and the other desktop is refused
// with its screen's words, what it typed kept. Each value's trials are a walk in parts of its own
// (platform/testing/walks.h).
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "platform/testing/walks.h"
#include "tests/masters_race_fixture.h"

namespace {

using masters_race::SameValue;
using scenario::Program;

// Trials of each value, and of a part.
constexpr int64_t TRIALS = 20, PER_PART = 4;

const std::vector<SameValue>& VALUES() {
  static const std::vector<SameValue> r = masters_race::same_values();
  return r;
}

// The records of table t the next start in the working folder `work` finds.
std::vector<std::string> stored_in(const std::string& work, const app::TableDef& t) {
  std::vector<std::string> out;
  Program next;
  next.continue_in(work);
  next.without_login();
  next.then([&] { out = scenario::all_records(t); }).end();
  EXPECT_EQ(next.start(), 0);
  return out;
}

struct Race {
  const SameValue* value;
  testsupport::Part part;
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.value->id << " " << testsupport::part_name(r.part); }

class TwoDesktops : public ::testing::TestWithParam<Race> {};

TEST_P(TwoDesktops, SaveOneValueAtOnceOneIsStoredTheOtherRefused) {
  const SameValue& c = *GetParam().value;
  testsupport::PartWalk walk(GetParam().part);
  std::string seeded_in;
  {
    Program seeded;
    seeded.copy_database(masters_fixture::seeded_office());
    seeded_in = seeded.folder;
  }
  const std::vector<std::string> before = stored_in(seeded_in, *c.master->table);
  for (int64_t trial = walk.part.first; walk.part.holds(trial); ++trial) {
    if (trial > TRIALS) {
      walk.ended(trial);
      break;
    }
    walk.walked(trial);
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string work;
    {
      Program copy;
      copy.copy_database(masters_fixture::seeded_office());
      work = copy.folder;
    }
    const std::string reports = testsupport::new_folder("race");
    const testsupport::Words words;
    std::vector<std::function<int()>> desktops;
    for (int k = 0; k < 2; ++k)
      desktops.push_back([&, k] {
        // Each desktop's temporary files (its transaction files among them) are its own.
        testsupport::make_folders(reports + "/tmp" + std::to_string(k));
        testsupport::set_variable("TEMP", reports + "/tmp" + std::to_string(k));
        return masters_race::desktop(work, words, reports + "/" + std::to_string(k), c, k);
      });
    const std::vector<testsupport::ChildEnd> ends = testsupport::run_in_children(desktops);
    std::array<std::string, 2> outcome;
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(plat::read_whole_file(reports + "/" + std::to_string(k), outcome[static_cast<size_t>(k)]));
      EXPECT_TRUE(ends[static_cast<size_t>(k)].exited && ends[static_cast<size_t>(k)].code == 0)
          << "desktop " << k << ": " << outcome[static_cast<size_t>(k)];
    }
    const int winner = masters_race::outcome_of(outcome[0]) == "won" ? 0 : 1;
    ASSERT_EQ(masters_race::outcome_of(outcome[static_cast<size_t>(winner)]), "won")
        << outcome[0] << "\n" << outcome[1];
    ASSERT_EQ(masters_race::outcome_of(outcome[static_cast<size_t>(1 - winner)]), "refused")
        << outcome[0] << "\n" << outcome[1];
    EXPECT_EQ(masters_race::stored_by_race(c, before, stored_in(work, *c.master->table)),
              std::vector<std::string>{c.marks[static_cast<size_t>(winner)]});
  }
}

std::vector<Race> races() {
  std::vector<Race> out;
  for (const SameValue& r : VALUES())
    for (const testsupport::Part& part : testsupport::even_parts("Trials", TRIALS, PER_PART)) out.push_back({&r, part});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Masters, TwoDesktops, ::testing::ValuesIn(races()),
                         [](const ::testing::TestParamInfo<Race>& i) {
                           return std::string(i.param.value->id) + "_" + testsupport::part_name(i.param.part);
                         });

}  // namespace
