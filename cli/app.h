// The k5861-cli program as a function: parses `args` (without the program name), runs the chosen
// subcommand and returns its exit code. Data goes to streams.out, errors and progress to
// streams.err. Tests call it in-process; main() calls it with the standard streams.
#pragma once

#include <string>
#include <vector>

#include "cli/session.h"

namespace k5861::cli {

inline constexpr const char* kProgramName = "k5861-cli";

// `hooks`: what the link starts from (tests note the write pause in place of waiting it).
int RunCli(const std::vector<std::string>& args, Streams streams, LinkHooks hooks = {});

}  // namespace k5861::cli
