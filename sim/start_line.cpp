/*
 * Puts instruments on a simulator and starts it. The demo variant builds one instrument, applies
 * the bench values and gain errors to it, and then goes through the same start as everyone else.
 */
#include "sim/start_line.h"

namespace k5861::sim {

bool StartLine(LineSimulator& line, std::vector<Instrument> instruments,
               std::optional<int> baudIndex, std::string* error) {
  for (auto& instrument : instruments) {
    // Any negative index is folded to -1: -5 is stored as -1, while 3 stays 3.
    if (baudIndex) instrument.baudIndex = *baudIndex < 0 ? -1 : *baudIndex;
    line.AddInstrument(instrument);
  }
  return line.Start(error);
}

bool StartDemoLine(LineSimulator& line, char kind, const DemoBench& bench, std::string* error) {
  Instrument instrument = Instrument::Make(kind, 0);
  instrument.drift = true;
  const auto refuse = [&](const std::string& channel) {
    if (error != nullptr)
      *error = "kind " + std::string(1, kind) + " measures no channel " + channel;
    return false;
  };
  for (const auto& [channel, value] : bench.applied)
    if (!instrument.SetApplied(channel, value)) return refuse(channel);
  for (const auto& [channel, percent] : bench.gainErrors)
    if (!instrument.SetGainError(channel, percent)) return refuse(channel);
  // Reached only when the instrument took every bench value, so a refusal leaves the line
  // untouched.
  return StartLine(line, {instrument}, std::nullopt, error);
}

}  // namespace k5861::sim
