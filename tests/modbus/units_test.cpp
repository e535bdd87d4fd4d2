// Unit ids with the line's offset, their clashes, and the answer each request gets before any
// register is read: the function first (every write is an illegal function), then the unit.
#include "modbus/units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readings/cycle_record.h"

namespace k5861::modbus {
namespace {

// The readings are all address + 0.25, so a value tells which address it came from: 3.25 for
// address 3. The status and the last good reply stay unset.
lines::InstrumentState Instrument(std::uint8_t address, std::uint8_t kind, bool up) {
  lines::InstrumentState state;
  state.address = address;
  state.kind = kind;
  state.readings = KindReadings(kind);
  for (auto& reading : state.readings) reading.value = address + 0.25;
  state.up = up;
  state.cycles = 1;
  return state;
}

// An instrument's unit id is its address plus this offset, so address 3 on a line with offset 100
// is unit 103.
lines::LineState Line(std::string name, int offset,
                      std::vector<lines::InstrumentState> instruments) {
  lines::LineState line;
  line.name = name;
  line.port = "/dev/tty" + name;
  line.unitOffset = offset;
  line.portOpen = true;
  line.instruments = std::move(instruments);
  return line;
}

// Address 3 exists on both lines and only the offset keeps them apart, as units 3 and 103. Unit 12
// is known but down.
std::vector<lines::LineState> TwoLines() {
  return {Line("A", 0, {Instrument(3, 'P', true), Instrument(12, 'U', false)}),
          Line("B", 100, {Instrument(3, 'F', true)})};
}

TEST(UnitIdProblems, ClashesAndIdsOutOfRange) {
  EXPECT_TRUE(UnitIdProblems(TwoLines()).empty());

  auto clash = TwoLines();
  clash[1].unitOffset = 0;  // both lines have address 3
  auto problems = UnitIdProblems(clash);
  ASSERT_EQ(problems.size(), 1u);
  // The clash is reported once, at the later line, and the text names both instruments.
  EXPECT_NE(problems[0].find("line B, address 3: unit id 3 is also that of line A, address 3"),
            std::string::npos)
      << problems[0];

  auto high = TwoLines();
  // Only line B is moved, so its single instrument is the one problem. 255 is the highest id that
  // fits the one-byte unit field.
  high[1].unitOffset = 253;  // 3 + 253 = 256
  problems = UnitIdProblems(high);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("unit id 256"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("outside 0..255"), std::string::npos) << problems[0];

  auto negative = TwoLines();
  // On line A, 3 - 5 = -2 is out of range while 12 - 5 = 7 is still valid, hence one problem and
  // not two.
  negative[0].unitOffset = -5;
  EXPECT_EQ(UnitIdProblems(negative).size(), 1u);
}

TEST(FindUnit, OffsetTellsTwoLinesWithOneAddressApart) {
  const auto lines = TwoLines();
  const auto now = lines::SteadyClock::now();
  const auto first = FindUnit(lines, 3, now);
  ASSERT_EQ(first.state, UnitState::kUp);
  EXPECT_EQ(first.registers[kRegKind], 'P');
  const auto second = FindUnit(lines, 103, now);
  ASSERT_EQ(second.state, UnitState::kUp);
  EXPECT_EQ(second.registers[kRegKind], 'F');
  // Both instruments have address 3 and so the same values; it is the kind above that tells which
  // of them was found.
  EXPECT_EQ(RegistersFloat(second.registers[0], second.registers[1]), 3.25f);
  EXPECT_EQ(FindUnit(lines, 12, now).state, UnitState::kDown);
  // Address 12 is on line A only, so line B's offset of 100 must not make a unit 112 out of it.
  EXPECT_EQ(FindUnit(lines, 112, now).state, UnitState::kUnknown);
  EXPECT_EQ(FindUnit(lines, 4, now).state, UnitState::kUnknown);
}

TEST(FindUnit, DownWhenThePortIsClosedOrTheKindUnknown) {
  auto lines = TwoLines();
  // The instrument itself is still marked up. A closed port alone is enough to make it down, and
  // it must not become unknown, which would give the client a different exception.
  lines[0].portOpen = false;
  EXPECT_EQ(FindUnit(lines, 3, lines::SteadyClock::now()).state, UnitState::kDown);
  lines = TwoLines();
  lines[0].instruments[0].kind = 0;  // never identified
  EXPECT_EQ(FindUnit(lines, 3, lines::SteadyClock::now()).state, UnitState::kDown);
}

// A Modbus TCP request: MBAP header (transaction 0x0102, protocol 0, length) and the PDU.
std::vector<std::uint8_t> Request(std::uint8_t unit, const std::vector<std::uint8_t>& pdu) {
  // The length field counts the unit id and the PDU: a PDU of 5 bytes gives 6, in a request of 12
  // bytes altogether.
  const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
  // The vector starts out zeroed, which already sets the protocol id in bytes 2 and 3 to 0.
  std::vector<std::uint8_t> bytes(7 + pdu.size());
  bytes[0] = 0x01;
  bytes[1] = 0x02;
  bytes[4] = static_cast<std::uint8_t>(length >> 8);
  bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
  bytes[6] = unit;
  std::copy(pdu.begin(), pdu.end(), bytes.begin() + 7);
  return bytes;
}

TEST(DecideRequest, FunctionThenUnit) {
  struct Case {
    const char* name;
    std::uint8_t unit;
    std::vector<std::uint8_t> pdu;
    Action action;
    std::uint8_t exception;
  };
  // The first read asks for 0x6E = 110 registers, the whole map, and the second for 10 registers
  // from 0x64 = 100, the information block. Writes to unit 50 and unit 12 give an illegal function
  // where reads give the gateway exceptions, which pins the order of the two checks.
  const Case cases[] = {
      {"read input registers", 3, {0x04, 0x00, 0x00, 0x00, 0x6E}, Action::kAnswer, 0},
      {"read holding registers", 103, {0x03, 0x00, 0x64, 0x00, 0x0A}, Action::kAnswer, 0},
      {"read of a unit that is down",
       12,
       {0x04, 0x00, 0x00, 0x00, 0x02},
       Action::kException,
       kGatewayTargetFailed},
      {"read of an unknown unit",
       50,
       {0x04, 0x00, 0x00, 0x00, 0x02},
       Action::kException,
       kGatewayPathUnavailable},
      {"write single coil",
       3,
       {0x05, 0x00, 0x00, 0xFF, 0x00},
       Action::kException,
       kIllegalFunction},
      {"write single register",
       3,
       {0x06, 0x00, 0x00, 0x00, 0x01},
       Action::kException,
       kIllegalFunction},
      {"write multiple coils",
       3,
       {0x0F, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01},
       Action::kException,
       kIllegalFunction},
      {"write multiple registers",
       3,
       {0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07},
       Action::kException,
       kIllegalFunction},
      {"mask write register",
       3,
       {0x16, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
       Action::kException,
       kIllegalFunction},
      {"read/write multiple registers",
       3,
       {0x17, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07},
       Action::kException,
       kIllegalFunction},
      {"write to an unknown unit",
       50,
       {0x06, 0x00, 0x00, 0x00, 0x01},
       Action::kException,
       kIllegalFunction},
      {"write to a unit that is down",
       12,
       {0x06, 0x00, 0x00, 0x00, 0x01},
       Action::kException,
       kIllegalFunction},
      {"read coils", 3, {0x01, 0x00, 0x00, 0x00, 0x01}, Action::kException, kIllegalFunction},
      {"read discrete inputs",
       3,
       {0x02, 0x00, 0x00, 0x00, 0x01},
       Action::kException,
       kIllegalFunction},
      {"report server id", 3, {0x11}, Action::kException, kIllegalFunction},
  };
  const auto lines = TwoLines();
  for (const auto& c : cases) {
    const auto request = Request(c.unit, c.pdu);
    const Decision decision = DecideRequest(request, lines, lines::SteadyClock::now());
    EXPECT_EQ(decision.action, c.action) << c.name;
    EXPECT_EQ(decision.exception, c.exception) << c.name;
    // The registers are looked at only for an answer; an exception is described by its code alone.
    if (c.action == Action::kAnswer) {
      EXPECT_EQ(decision.registers[kRegMapVersion], kMapVersion);
    }
  }
}

TEST(DecideRequest, NotModbusTcpIsDropped) {
  const auto good = Request(3, {0x04, 0x00, 0x00, 0x00, 0x02});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto protocol = good;
  // The low byte of the protocol id, which must be 0 for Modbus.
  protocol[3] = 0x01;
  auto longer = good;
  longer[5] += 1;  // the header announces a byte that is not there
  auto shorter = good;
  // Announces 5 bytes where 6 follow, so the last byte would be left over.
  shorter[5] -= 1;
  auto huge = good;
  // Sets the high byte of the length: 0x0106 = 262 instead of 6. A check of the low byte alone
  // would let it through.
  huge[4] = 0x01;
  // The last three are well formed except for the function. An exception reply marks the function
  // with its top bit, so codes from 0x80 up have no exception form of their own, and the request
  // is dropped instead of refused.
  const Case cases[] = {
      {"empty", {}},
      {"header only", {good.begin(), good.begin() + 7}},
      {"protocol id 1", protocol},
      {"length one more", longer},
      {"length one less", shorter},
      {"length 256 more", huge},
      {"function 0", {0, 1, 0, 0, 0, 2, 3, 0x00}},
      {"function 0x80", {0, 1, 0, 0, 0, 2, 3, 0x80}},
      {"function 0xFF", {0, 1, 0, 0, 0, 2, 0xFF, 0xFF}},  // libmodbus would answer it as 0x7F
  };
  const auto lines = TwoLines();
  for (const auto& c : cases)
    EXPECT_EQ(DecideRequest(c.bytes, lines, lines::SteadyClock::now()).action, Action::kDrop)
        << c.name;
  // The undamaged request is answered, so the drops above come from the one thing changed in each
  // copy.
  EXPECT_EQ(DecideRequest(good, lines, lines::SteadyClock::now()).action, Action::kAnswer);
}

}  // namespace
}  // namespace k5861::modbus
