// k5861-cli run in-process against the line simulator: its exit code, stdout and stderr, and the
// requests the line saw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/line_simulator.h"
#include "support/instant_line.h"
#include "support/write_pauses.h"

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
  // hold a --lang. The pauses after its writes are noted in `writePauses` instead of waited
  // for: each still waits until `pausesOn` (the fixture's line when null) has taken the request
  // just written.
  CliResult Run(std::vector<std::string> args, const sim::LineSimulator* pausesOn = nullptr);
  // Runs it with --port on the simulated line added.
  CliResult RunOnLine(std::vector<std::string> args);
  // Each request the line has seen as "address command d0 d1 d2" in hex.
  std::vector<std::string> Wire() const;
  // Runs it with --port on `instant`, a line that takes no time (support/instant_line.h): its
  // instruments answer at once, the link's fixed waits are noted in `instantWaits` and the pauses
  // after the writes in `writePauses`. For what goes on the wire and what is printed, where the
  // pacing is not the point.
  CliResult RunInstant(std::vector<std::string> args);
  // Each request `instant` has seen, as Wire() gives them.
  std::vector<std::string> InstantWire() const;

  sim::LineSimulator line;
  sim::SimulatedLine instant;
  std::shared_ptr<k5861::test::InstantLineLog> instantWaits =
      std::make_shared<k5861::test::InstantLineLog>();
  int writePauses = 0;  // noted by the runs so far
};

}  // namespace k5861::cli::test
