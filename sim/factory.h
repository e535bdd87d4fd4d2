// A new instrument as it leaves the factory: at address 0 and 2400 baud, its transformer ratios
// 1, its setpoints 0 and its user text blank, its readings and ADC samples as Instrument::Make
// gives them. Commissioning moves it to its place on the line and gives it its settings.
#pragma once

#include <cstdint>

#include "sim/instrument.h"

namespace k5861::sim {

inline constexpr std::uint8_t kFactoryAddress = 0;
inline constexpr int kFactoryBaud = 2400;

Instrument NewInstrument(char kind, std::uint8_t version = 1);

}  // namespace k5861::sim
