// The helpers of the shared test main: see platform/testing/testsupport.h.
#pragma once

#include "platform/testing/testsupport.h"
