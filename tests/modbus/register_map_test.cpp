// The register map: float32 words high first, the readings in the readings log's order, NaN for
// a failed reading and past the kind's readings, and the information block at fixed addresses.
#include "modbus/register_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "readings/cycle_record.h"

namespace k5861::modbus {
namespace {

using namespace std::chrono_literals;

// Each case goes both ways, value to words and words to value. The comparison is exact because the
// conversion only moves bits: nothing is rounded, so no tolerance is needed.
TEST(FloatRegisters, KnownVectorsHighWordFirst) {
  // IEEE-754 single precision bit patterns, from the format's definition.
  struct Case {
    float value;
    std::uint16_t high, low;
  };
  // 1.5f has the bit pattern 0x3FC00000, so its high word is 0x3FC0 and its low word 0. The cases
  // 1.0e-3f and 965.59375f have bits set in the low word too, so a conversion that lost that half
  // would fail on them.
  const Case cases[] = {
      {230.0f, 0x4366, 0x0000}, {1.5f, 0x3FC0, 0x0000},    {-1.0f, 0xBF80, 0x0000},
      {0.0f, 0x0000, 0x0000},   {1.0e-3f, 0x3A83, 0x126F}, {965.59375f, 0x4471, 0x6600},
      {-2.5f, 0xC020, 0x0000},
  };
  for (const auto& c : cases) {
    const auto words = FloatRegisters(c.value);
    EXPECT_EQ(words[0], c.high) << c.value;
    EXPECT_EQ(words[1], c.low) << c.value;
    EXPECT_EQ(RegistersFloat(c.high, c.low), c.value);
  }
  // NaN compares unequal even to itself, so the round trip is judged with isnan and no bit pattern
  // is demanded.
  const auto nan = FloatRegisters(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(RegistersFloat(nan[0], nan[1])));
}

// An identified instrument that answered its whole cycle. lastGoodReply stays unset, so a test
// that needs an age has to stamp it.
lines::InstrumentState Wattmeter() {
  lines::InstrumentState state;
  state.address = 3;
  state.kind = 'P';
  state.version = 2;
  state.model = "TW5861";
  state.readings = KindReadings('P');
  // Each reading gets a value of its own (0.5, 10.5, 20.5 and so on), so a value in the wrong slot
  // shows. These values fit a float exactly.
  for (std::size_t i = 0; i < state.readings.size(); ++i) state.readings[i].value = 10.0 * i + 0.5;
  state.status = 0x1234;
  state.up = true;
  // Wider than 16 bits on purpose, so both halves of the counter are nonzero: 0x0001 and 0x2345.
  state.cycles = 0x12345;
  return state;
}

TEST(InstrumentRegisters, WattmeterReadingsInLogOrderThenTheBlock) {
  auto state = Wattmeter();
  state.readings[4].value.reset();  // Ub failed
  const auto now = lines::SteadyClock::now();
  // 3.5 seconds must come out as 3: the age is cut to whole seconds, not rounded.
  state.lastGoodReply = now - 3500ms;
  state.failedLastCycle = {"Ub"};
  const Registers registers = InstrumentRegisters(state, now);

  const auto names = ReadingNames('P');
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names.front(), "Ia");
  EXPECT_EQ(names.back(), "Pmax");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Reading i takes registers 2i and 2i + 1, so the last of the 17 sits in registers 32 and 33.
    const float value = RegistersFloat(registers[2 * i], registers[2 * i + 1]);
    if (i == 4)
      EXPECT_TRUE(std::isnan(value)) << names[i];
    else
      EXPECT_EQ(value, static_cast<float>(10.0 * i + 0.5)) << names[i];
  }
  // Slots beyond this kind's readings must hold NaN. Left at zero they would pass for a measured
  // 0.0.
  for (int slot = 17; slot < kReadingSlots; ++slot)
    EXPECT_TRUE(std::isnan(RegistersFloat(registers[2 * slot], registers[2 * slot + 1]))) << slot;

  EXPECT_EQ(registers[kRegMapVersion], 1);
  EXPECT_EQ(registers[kRegReadingCount], 17);
  EXPECT_EQ(registers[kRegStatus], 0x1234);
  EXPECT_EQ(registers[kRegStatusKnown], 1);
  EXPECT_EQ(registers[kRegKind], 'P');
  EXPECT_EQ(registers[kRegFirmware], 2);
  EXPECT_EQ(registers[kRegAgeSeconds], 3);
  // One failed name is enough to clear this flag, even though the instrument is up and has
  // completed cycles.
  EXPECT_EQ(registers[kRegLastCycleGood], 0);
  EXPECT_EQ(registers[kRegCyclesHigh], 0x0001);
  EXPECT_EQ(registers[kRegCyclesLow], 0x2345);
}

TEST(InstrumentRegisters, BlockAddressesAreTheDocumentedOnes) {
  // The map is versioned: these addresses are published and must not move within version 1.
  EXPECT_EQ(kMapVersion, 1);
  EXPECT_EQ(kRegMapVersion, 100);
  EXPECT_EQ(kRegReadingCount, 101);
  EXPECT_EQ(kRegStatus, 102);
  EXPECT_EQ(kRegStatusKnown, 103);
  EXPECT_EQ(kRegKind, 104);
  EXPECT_EQ(kRegFirmware, 105);
  EXPECT_EQ(kRegAgeSeconds, 106);
  EXPECT_EQ(kRegLastCycleGood, 107);
  EXPECT_EQ(kRegCyclesHigh, 108);
  EXPECT_EQ(kRegCyclesLow, 109);
  // One past the last address, so a new register at the end moves this number and no other.
  EXPECT_EQ(kRegisterCount, 110);
}

TEST(InstrumentRegisters, AgeOfTheLastGoodReply) {
  struct Case {
    std::optional<std::chrono::milliseconds> age;  // none: never answered
    std::uint16_t expected;
  };
  // 65534 seconds is the longest age given as a number. From 65535 on the answer is kAgeUnknown
  // instead of a wrapped value: 100000 cut to 16 bits would read as a believable 34464.
  const Case cases[] = {
      {std::nullopt, kAgeUnknown},
      {0ms, 0},
      {999ms, 0},
      {1000ms, 1},
      {59999ms, 59},
      {-200ms, 0},  // stamped after `now`
      {65534s, 65534},
      {65535s, kAgeUnknown},
      {100000s, kAgeUnknown},
  };
  // The same instant stamps the reply and reads the age, so time spent in the test cannot push 999
  // ms over into the next second.
  const auto now = lines::SteadyClock::now();
  for (const auto& c : cases) {
    auto state = Wattmeter();
    if (c.age) state.lastGoodReply = now - *c.age;
    EXPECT_EQ(InstrumentRegisters(state, now)[kRegAgeSeconds], c.expected)
        << (c.age ? c.age->count() : -1);
  }
}

TEST(InstrumentRegisters, LastCycleGoodAndStatusKnown) {
  struct Case {
    std::uint64_t cycles;
    std::vector<std::string> failed;
    std::optional<std::uint16_t> status;
    std::uint16_t good, status_register, known;
  };
  // With no cycle completed, the empty failure list must not count as a good cycle. A missing
  // status and a status of 0 both read 0 in the status register, so only the known flag tells them
  // apart.
  const Case cases[] = {
      {0, {}, std::nullopt, 0, 0, 0},       // nothing completed yet
      {1, {}, 0x0000, 1, 0, 1},             // all answered, status 0 sent
      {5, {"text"}, 0xFFFF, 0, 0xFFFF, 1},  // the user text failed
      {5, {"Ia", "Ib"}, std::nullopt, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto state = Wattmeter();
    state.cycles = c.cycles;
    state.failedLastCycle = c.failed;
    state.status = c.status;
    const auto registers = InstrumentRegisters(state, lines::SteadyClock::now());
    EXPECT_EQ(registers[kRegLastCycleGood], c.good) << c.cycles << " " << c.failed.size();
    EXPECT_EQ(registers[kRegStatus], c.status_register);
    EXPECT_EQ(registers[kRegStatusKnown], c.known);
  }
}

TEST(InstrumentRegisters, SingleChannelKindsAndAnUnidentifiedInstrument) {
  for (const std::uint8_t kind : {'I', 'U', 'F', 'Q'}) {
    lines::InstrumentState state;
    state.kind = kind;
    state.readings = KindReadings(kind);
    for (auto& reading : state.readings) reading.value = 7.25;
    const auto registers = InstrumentRegisters(state, lines::SteadyClock::now());
    const int count = static_cast<int>(state.readings.size());
    EXPECT_EQ(registers[kRegReadingCount], count) << kind;
    EXPECT_EQ(registers[kRegKind], kind);
    // The last reading ends at register 2 * count - 1 and the next pair must already be NaN. With
    // two readings that would be registers 2 and 3, then 4 and 5.
    EXPECT_EQ(RegistersFloat(registers[2 * count - 2], registers[2 * count - 1]), 7.25f);
    EXPECT_TRUE(std::isnan(RegistersFloat(registers[2 * count], registers[2 * count + 1])));
  }
  // A default state has no kind and no readings. It must still give a full map, with zeros for
  // kind and count and NaN in the first slot.
  const auto blank = InstrumentRegisters({}, lines::SteadyClock::now());
  EXPECT_EQ(blank[kRegReadingCount], 0);
  EXPECT_EQ(blank[kRegKind], 0);
  EXPECT_TRUE(std::isnan(RegistersFloat(blank[0], blank[1])));
}

}  // namespace
}  // namespace k5861::modbus
