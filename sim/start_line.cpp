#include "sim/start_line.h"

namespace k5861::sim {

bool StartLine(LineSimulator& line, std::vector<Instrument> instruments,
               std::optional<int> baudIndex, std::string* error) {
  for (auto& instrument : instruments) {
    if (baudIndex) instrument.baudIndex = *baudIndex < 0 ? -1 : *baudIndex;
    line.AddInstrument(instrument);
  }
  return line.Start(error);
}

bool StartDemoLine(LineSimulator& line, char kind, std::string* error) {
  Instrument instrument = Instrument::Make(kind, 0);
  instrument.drift = true;
  return StartLine(line, {instrument}, std::nullopt, error);
}

}  // namespace k5861::sim
