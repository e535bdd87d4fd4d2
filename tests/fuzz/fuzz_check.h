// What a fuzz target does when a property fails: say which, and stop the process, so that
// libFuzzer keeps the input and the replay run fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace k5861::fuzz {

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

}  // namespace k5861::fuzz
