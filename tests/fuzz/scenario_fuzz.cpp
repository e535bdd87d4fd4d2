// The simulator's scenario parser on any text: no crash, no undefined behaviour, and a refused
// text names its line and leaves the simulator as it was.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "sim/line_simulator.h"
#include "sim/scenario.h"

using k5861::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  k5861::sim::LineSimulator simulator;  // never started: the parser only fills it
  std::string error;
  if (!k5861::sim::LoadScenario(text, simulator, &error)) {
    Require(error.rfind("line ", 0) == 0, "an error names its line");
    Require(simulator.Instruments().empty(), "a refused scenario adds no instrument");
  }
  return 0;
}
