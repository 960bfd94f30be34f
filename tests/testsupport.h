// What the shared test main offers every test.
#pragma once

#include <string>

namespace testsupport {

// The project's source folder (fixtures live under tests/fixtures/ and beside the code).
std::string source_dir();
// Where tests save screenshots for a person to look at: <build>/screenshots.
std::string screenshot_dir();
// The fresh folder of this test process (its "work" folder is the working directory, its
// "tmp" folder is TEMP).
std::string fresh_dir();

// Sets (or, with an empty value, removes) an environment variable of this test process.
void set_variable(const std::string& name, const std::string& value);

}  // namespace testsupport
