/*
 * Checks that masking keeps blanks and length and masks each byte of a two-byte character.
 */
#include "vmrgui/input/password.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {

TEST(Password, EveryByteButTheBlankIsMasked) {
  EXPECT_EQ(VMR_MAKEPASSWORD("ab c"), "** *");
  EXPECT_EQ(VMR_MAKEPASSWORD(""), "");
  // The two bytes of あ give two stars, and the three blanks stay blank.
  EXPECT_EQ(VMR_MAKEPASSWORD(plat::from_utf8("あ ") + "  "), "**   ");
  EXPECT_EQ(VMR_MAKEPASSWORD(plat::from_utf8("　")), "**");  // the full-width blank too
}

}  // namespace
