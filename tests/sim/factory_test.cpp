// A new instrument as it leaves the factory, and the moves it takes as a real one does: the
// address at once, the rate unless a single-channel instrument of version 0 keeps its own.
#include "sim/factory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "link/baud.h"
#include "link/commands.h"
#include "sim/line_simulator.h"
#include "sim/request_frames.h"
#include "sim/scenario.h"

namespace k5861::sim {
namespace {

TEST(NewInstrument, StandsAtTheFactoryPlaceWithRatiosOfOneAndABlankText) {
  struct Case {
    char kind;
    std::array<double, 3> params;  // slots 1..3
  };
  const Case cases[] = {
      {'I', {1, 0, 0}}, {'U', {1, 0, 0}}, {'F', {0, 0, 0}}, {'P', {1, 1, 0}}, {'Q', {1, 1, 0}},
  };
  for (const Case& c : cases) {
    const Instrument instrument = NewInstrument(c.kind, 3);
    EXPECT_EQ(instrument.address, kFactoryAddress) << c.kind;
    EXPECT_EQ(kBaudRates[static_cast<std::size_t>(instrument.baudIndex)], kFactoryBaud) << c.kind;
    EXPECT_EQ(instrument.version, 3) << c.kind;
    EXPECT_EQ(instrument.params, c.params) << c.kind;
    EXPECT_EQ(instrument.UserTextUtf8(), std::string(32, ' ')) << c.kind;
    // Readings as any other instrument of its kind.
    EXPECT_EQ(instrument.readings, Instrument::Make(c.kind).readings) << c.kind;
  }
}

TEST(NewInstrument, MovesAsARealInstrument) {
  struct Case {
    char kind;
    std::uint8_t version;
    int baudAfter;  // after a rate write of 9600
  };
  const Case cases[] = {
      {'I', 1, 9600}, {'U', 0, 2400}, {'F', 0, 2400},
      {'I', 0, 2400}, {'P', 0, 9600}, {'Q', 0, 9600},
  };
  for (const Case& c : cases) {
    Instrument instrument = NewInstrument(c.kind, c.version);
    EXPECT_FALSE(instrument.Handle(
        MakeRequest(0, kCmdWriteBaudRate, static_cast<std::uint8_t>(BaudIndexOf(9600))), 0));
    EXPECT_EQ(kBaudRates[static_cast<std::size_t>(instrument.baudIndex)], c.baudAfter)
        << c.kind << int(c.version);
    EXPECT_FALSE(instrument.Handle(MakeRequest(0, kCmdWriteAddress, 17), 0));
    EXPECT_EQ(instrument.address, 17);
    // It answers at the new address from the next request on.
    const auto reply = instrument.Handle(MakeRequest(17, kCmdReadInfo), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], 17);  // the reply names its sender
  }
}

TEST(NewInstrument, ScenarioAndItsAddress) {
  LineSimulator sim;
  std::string error;
  ASSERT_TRUE(
      LoadScenario("instrument kind=U new=1\ninstrument kind=I new=1 address=4\n", sim, &error))
      << error;
  const auto instruments = sim.Instruments();
  ASSERT_EQ(instruments.size(), 2u);
  EXPECT_EQ(instruments[0].address, kFactoryAddress);
  EXPECT_EQ(instruments[0].params[0], 1.0);
  EXPECT_EQ(instruments[1].address, 4);
  EXPECT_EQ(kBaudRates[static_cast<std::size_t>(instruments[1].baudIndex)], kFactoryBaud);
  EXPECT_EQ(instruments[1].UserTextUtf8(), std::string(32, ' '));
}

}  // namespace
}  // namespace k5861::sim
