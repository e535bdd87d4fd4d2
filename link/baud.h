// The nine line speeds and every time derived from the speed.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

namespace k5861 {

// Index in this list is the baud index that command 0x8D carries (0 = 110 ... 8 = 19200).
inline constexpr std::array<int, 9> kBaudRates{110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};
static_assert(std::is_sorted(kBaudRates.begin(), kBaudRates.end()) && kBaudRates.front() > 0,
              "the rates rise from the slowest, and a missing one would be a 0");
inline constexpr int kDefaultBaudIndex = 5;  // 2400

// One character on the line: start bit, 8 data bits, stop bit.
inline constexpr int kBitsPerCharacter = 10;

// The line time of `characters` characters at `baud`, to the nanosecond below. baud must be > 0.
constexpr std::chrono::nanoseconds CharacterTime(int baud, long long characters = 1) {
  return std::chrono::nanoseconds(characters * kBitsPerCharacter * 1'000'000'000LL / baud);
}

// Position of `baud` in kBaudRates, or -1.
int BaudIndexOf(int baud);

// round(k / baud) in milliseconds, ties to even (37.5 -> 38, 4.5 -> 4). baud must be > 0.
int BaudTimeMs(int k, int baud);

// Port time-out constant c: the line time of 100 bits.
inline int PortTimeoutConstantMs(int baud) { return BaudTimeMs(100000, baud); }
// Wait between request and first read of an exchange: 18 characters.
inline int TransactWaitMs(int baud) { return BaudTimeMs(180000, baud); }
// Wait before the second read of a short reply: 2 characters.
inline int SecondReadWaitMs(int baud) { return BaudTimeMs(20000, baud); }
// Poll timer interval: 110 bits.
inline int PollIntervalMs(int baud) { return BaudTimeMs(110000, baud); }

}  // namespace k5861
