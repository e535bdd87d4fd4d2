#include "sim/factory.h"

#include "link/baud.h"
#include "link/commands.h"
#include "link/kinds.h"

namespace k5861::sim {

Instrument NewInstrument(char kind, std::uint8_t version) {
  Instrument instrument = Instrument::Make(kind, kFactoryAddress, version);
  instrument.baudIndex = BaudIndexOf(kFactoryBaud);
  instrument.params = {};
  // The ratios a kind keeps start at 1: the commands that write them name their slots.
  if (const KindInfo* info = FindKind(static_cast<std::uint8_t>(kind)))
    for (const std::uint8_t command : {info->settings.kt, info->settings.kn})
      if (command != kNoCommand) instrument.params[command - kCmdWriteParam1] = 1.0;
  instrument.userText.fill(' ');
  instrument.cutReadings.clear();
  instrument.cutNumber = 0;
  return instrument;
}

}  // namespace k5861::sim
