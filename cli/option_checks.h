// Checks of option values whose refusals are said in the run's language (Say), so that a
// refusal reaches the user as the check wrote it: nothing reads CLI11's words back. The help
// describes each as CLI11's own checks of the same kind do.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <vector>

namespace k5861::cli {

// A whole number from `min` to `max` (CLI11's reading of numbers: 0x10 and 010 too).
CLI::Validator InRange(int min, int max);

// One of `values`, compared as text.
CLI::Validator OneOf(std::vector<std::string> values);

// One of `values`, compared as numbers.
CLI::Validator OneOf(std::span<const int> values);

}  // namespace k5861::cli
