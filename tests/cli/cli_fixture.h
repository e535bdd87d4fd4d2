// k5861-cli run in-process against the line simulator: its exit code, stdout and stderr, and the
// requests the line saw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/line_simulator.h"

namespace k5861::cli::test {

// The whole text of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  // Starts the line with `instruments` (each keeps its own rate).
  void StartLine(const std::vector<sim::Instrument>& instruments);
  // Runs k5861-cli with `args` (stdout and stderr are not terminals), in English unless `args`
  // hold a --lang.
  CliResult Run(std::vector<std::string> args);
  // Runs it with --port on the simulated line added.
  CliResult RunOnLine(std::vector<std::string> args);
  // Each request the line has seen as "address command d0 d1 d2" in hex.
  std::vector<std::string> Wire() const;

  sim::LineSimulator line;
};

}  // namespace k5861::cli::test
