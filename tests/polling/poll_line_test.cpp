// One wattmeter cycle against the line simulator: over a real port, and over the line that takes
// no time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "link/baud.h"
#include "link/cp866.h"
#include "link/exchange.h"
#include "poll_fakes.h"
#include "polling/reading_text.h"
#include "sim/line_simulator.h"
#include "support/instant_line.h"

namespace k5861::test {
namespace {

// The value as it travels: what the instrument's encoding keeps of its reading.
double OnTheWire(double value) {
  const EncodedValue encoded = EncodeMantissaExponent(value).value();
  return std::ldexp(encoded.mantissa, encoded.exponent);
}

enum class Over { RealPort, InstantLine };

// One whole cycle and the first request of the next; `fault` applies on the line.
void CheckWattmeterCycle(const std::vector<sim::FaultRule>& faults, int baud, Over over) {
  constexpr std::uint8_t kAddress = 7;
  sim::Instrument inst = sim::Instrument::Make('P', kAddress, 1);
  inst.baudIndex = BaudIndexOf(baud);
  inst.status = 0x0102;
  inst.drift = false;

  sim::LineSimulator line;
  line.AddInstrument(inst);
  for (const auto& fault : faults) line.AddFault(fault);
  const bool real = over == Over::RealPort;
  if (real) {
    std::string error;
    ASSERT_TRUE(line.Start(&error)) << error;
  }

  std::size_t written = 0;  // requests the poll has written
  LinkHooks hooks;
  if (real) {
    hooks.portName = [&line] { return line.DevicePath(); };
    hooks.baudRate = [baud] { return baud; };
  } else {
    hooks = InstantLineHooks(line, &baud, std::make_shared<InstantLineLog>());
  }
  hooks.traffic = [&written](const TrafficEvent& event) {
    if (event.kind == TrafficEvent::Kind::Request) ++written;
  };
  Link link(std::move(hooks));
  ASSERT_NO_THROW(link.OpenPort());

  PollState state;
  RecordingView view;
  view.address = kAddress;
  PollContext ctx{link, state, 'P', view};
  // Two ticks an exchange through a whole cycle, and the next cycle's first request.
  const std::size_t cycle = DesignedCycleRequests('P');
  for (std::size_t tick = 0; tick < 2 * cycle + 1; ++tick) {
    RunPollStage(ctx);
    if (!real) continue;  // answered at once
    // In place of the tick: the next half-exchange comes a tick later, and not before the reply
    // to the request just written is logged (the in-process line logs a reply when it is queued,
    // before its bytes are due, so the tick's wait stays).
    if (state.AwaitingReply)
      ASSERT_TRUE(line.WaitForReplies(written, std::chrono::seconds(5))) << "tick " << tick;
    std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs(baud)));
  }
  // The last request is logged once the simulator has taken all of it in.
  ASSERT_TRUE(line.WaitForRequests(cycle + 1, std::chrono::seconds(5)))
      << "the cycle did not reach the wire";
  link.ClosePort();

  // On the wire: fourteen readings with their phase codes, the ratios and the upper setpoint
  // with the '_' left in d0, the 32 characters, then the next cycle's first request.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> expected;
  for (std::uint8_t command : {0x49, 0x55, 0x50, 0x51}) {
    for (std::uint8_t phase : {'a', 'b', 'c'}) expected.emplace_back(command, phase);
    if (command == 0x50 || command == 0x51) expected.emplace_back(command, '_');
  }
  for (std::uint8_t command : {0x91, 0x92, 0x93}) expected.emplace_back(command, '_');
  for (int i = 0; i < 32; ++i) expected.emplace_back(0x9E, i);
  expected.emplace_back(0x49, 'a');

  const std::vector<sim::TrafficEntry> requests = line.Requests();
  ASSERT_EQ(requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::vector<std::uint8_t>& f = requests[i].bytes;
    SCOPED_TRACE("request " + std::to_string(i));
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[1], kAddress);
    EXPECT_EQ(f[2], expected[i].first);
    EXPECT_EQ(f[3], expected[i].second);
    EXPECT_EQ(f[6], static_cast<std::uint8_t>(f[1] + f[2] + f[3] + f[4] + f[5]));
    EXPECT_EQ(requests[i].baud, baud);
  }

  // Every field shows what the instrument holds.
  struct Shown {
    Field field;
    const char* prefix;
    char quantity;
    char phase;
    const char* unit;
  };
  const Shown readings[] = {
      {Field::Ia, "Ia = ", 'I', 'a', "A"},   {Field::Ib, "Ib = ", 'I', 'b', "A"},
      {Field::Ic, "Ic = ", 'I', 'c', "A"},   {Field::Ua, "Ua = ", 'U', 'a', "V"},
      {Field::Ub, "Ub = ", 'U', 'b', "V"},   {Field::Uc, "Uc = ", 'U', 'c', "V"},
      {Field::Pa, "Pa = ", 'P', 'a', "Wt"},  {Field::Pb, "Pb = ", 'P', 'b', "Wt"},
      {Field::Pc, "Pc = ", 'P', 'c', "Wt"},  {Field::P, "P = ", 'P', '_', "Wt"},
      {Field::Qa, "Qa = ", 'Q', 'a', "war"}, {Field::Qb, "Qb = ", 'Q', 'b', "war"},
      {Field::Qc, "Qc = ", 'Q', 'c', "war"}, {Field::Q, "Q = ", 'Q', '_', "war"},
  };
  for (const Shown& s : readings) {
    EXPECT_EQ(view.fields[s.field],
              ReadingText(s.prefix, OnTheWire(inst.readings.at({s.quantity, s.phase})), s.unit));
  }
  EXPECT_EQ(view.fields[Field::Ku], ReadingText("Kн = ", OnTheWire(inst.params[0]), ""));
  EXPECT_EQ(view.fields[Field::Ki], ReadingText("Kт = ", OnTheWire(inst.params[1]), ""));
  EXPECT_EQ(view.fields[Field::Max], ReadingText("Pmax = ", OnTheWire(inst.params[2]), "Wt"));
  EXPECT_EQ(view.fields.count(Field::Min), 0u);
  EXPECT_EQ(view.fields[Field::UserText], inst.UserTextUtf8());
  EXPECT_EQ(view.fields[Field::Status], "0102");
}

TEST(PollOverLine, WattmeterCycleMatchesTheInstrument) {
  CheckWattmeterCycle({}, 9600, Over::InstantLine);
}

// Bytes behind a reply (an instrument that says too much, noise on the line) are dropped before
// the next request: the items after them read right, and none of the fields above turns "???".
// A single stray byte is enough to shift every later read. The stray bytes are in before the next
// request goes out (the cycle waits for each whole reply), so the discard must drop them.
TEST(PollOverLine, StrayBytesAfterAReplyShiftNothing) {
  CheckWattmeterCycle({{.fault = sim::Fault::TrailingGarbage, .command = 0x49, .extraBytes = 2},
                       {.fault = sim::Fault::TrailingGarbage, .command = 0x91, .extraBytes = 1}},
                      19200, Over::RealPort);
}

}  // namespace
}  // namespace k5861::test
