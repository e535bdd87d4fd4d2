// The line simulator started for a test, and its request log as text. Header-only and free of
// the window toolkit: the service tests, the command line tests and the window fixture share it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"

namespace k5861::test {

// Adds `instruments` to `line`, each listening at kBaudRates[baudIndex] (a negative index: at
// any rate), and starts it. Use as ASSERT_TRUE(StartSimLine(...)).
inline ::testing::AssertionResult StartSimLine(sim::LineSimulator& line,
                                               std::vector<sim::Instrument> instruments,
                                               int baudIndex) {
  std::string error;
  if (!sim::StartLine(line, std::move(instruments), baudIndex, &error))
    return ::testing::AssertionFailure() << "the line did not start: " << error;
  return ::testing::AssertionSuccess();
}

// Each request logged so far as "address command d0 d1 d2" in upper-case hex: "2A 9E 00 00 00".
inline std::vector<std::string> RequestTexts(const sim::SimulatedLine& line) {
  std::vector<std::string> texts;
  for (const auto& entry : line.Requests()) {
    if (entry.bytes.size() < 6) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", entry.bytes[1], entry.bytes[2],
                  entry.bytes[3], entry.bytes[4], entry.bytes[5]);
    texts.push_back(text);
  }
  return texts;
}

}  // namespace k5861::test
