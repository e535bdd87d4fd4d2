// The gateway's server over 127.0.0.1, first read by clients nobody here wrote (Debian's mbpoll
// and python3-pymodbus) from a state filled in by the test, then by clients that misbehave: one
// that says nothing, one that sends garbage or an over-long request, one that stops half-way, one
// too many. Every wait is bounded and ends on a condition.
#include "modbus/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modbus/units.h"
#include "readings/cycle_record.h"
#include "support/modbus_clients.h"

namespace k5861::modbus {
namespace {

using test::Numbers;
using test::Output;
using test::Pymodbus;
using test::PymodbusEach;
using test::PymodbusRequest;
using test::RawClient;
using test::ReadRequest;
using test::RunCommand;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The polled state the server answers from, changed by the test while the server runs.
class StateBoard {
 public:
  // The order of the instruments matters: tests reach into this list by index, 0 for unit 3 and 1
  // for unit 7. No unit offset is set, so the tests use the addresses themselves as unit ids.
  StateBoard() {
    lines::LineState line;
    line.name = "bench";
    line.port = "/dev/ttyBENCH";
    line.baud = 19200;
    line.portOpen = true;
    line.instruments = {Instrument(3, 'P', 0.0), Instrument(7, 'U', 200.0),
                        Instrument(9, 'F', 50.0), Instrument(12, 'I', 1.0)};
    line.instruments[3].up = false;  // the silent one
    lines_.push_back(line);
  }

  // Reading i is base + 1.25 * i + 0.5, so unit 3 starts 0.5, 1.75, 3.0 and unit 7 starts at
  // 200.5. These values are exact in a float, which lets the tests compare them without a
  // tolerance.
  static lines::InstrumentState Instrument(std::uint8_t address, std::uint8_t kind, double base) {
    lines::InstrumentState state;
    state.address = address;
    state.kind = kind;
    state.version = 1;
    state.readings = KindReadings(kind);
    for (std::size_t i = 0; i < state.readings.size(); ++i)
      state.readings[i].value = base + 1.25 * static_cast<double>(i) + 0.5;
    state.status = 0x0010;
    state.up = true;
    state.cycles = 42;
    // Stamped once, when the board is built, so the reported age grows while a test runs. The
    // tests of the information block leave that register out.
    state.lastGoodReply = lines::SteadyClock::now();
    return state;
  }

  // The returned function copies the lines while it holds the lock, so an edit made meanwhile
  // shows up whole or not at all in that copy. It keeps a pointer to this board, which therefore
  // has to outlive whoever calls it.
  StateSource Source() {
    return [this] {
      std::lock_guard lock(mutex_);
      return lines_;
    };
  }

  // Runs the edit under the lock that Source and At take. The edit must not call either of them,
  // because std::mutex cannot be locked twice by one thread.
  template <typename Edit>
  void Change(Edit change) {
    std::lock_guard lock(mutex_);
    change(lines_);
  }

  // Returns a copy, so the caller can read it without the lock. An address not found on the first
  // line gives a default state with no readings.
  lines::InstrumentState At(std::uint8_t address) {
    std::lock_guard lock(mutex_);
    for (const auto& instrument : lines_[0].instruments)
      if (instrument.address == address) return instrument;
    return {};
  }

 private:
  std::mutex mutex_;
  std::vector<lines::LineState> lines_;
};

class ModbusServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, which Port then reports, so parallel runs do not
  // collide. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void StartServer(ServerOptions options = {}) {
    options.listen.port = 0;
    std::string error;
    ASSERT_TRUE(server_.Start(options, board_.Source(), &error)) << error;
    port_ = server_.Port();
    ASSERT_GT(port_, 0);
  }

  // Waits (bounded) until the server serves `count` connections.
  bool ConnectionsBecome(int count) {
    // Polls every 10 ms for up to 10 seconds. The count is read once more after the loop, so the
    // result tells how things stand at the end and not merely whether time ran out.
    const auto deadline = Clock::now() + 10s;
    while (server_.Connections() != count && Clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    return server_.Connections() == count;
  }

  // A read of unit 3 by a fresh client gets its answer.
  void ExpectServed() {
    RawClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send(ReadRequest(3, 0, 2, 0x0777));
    const auto response = client.Response();
    // 7 bytes of header, then the function, the byte count and 4 data bytes for two registers. The
    // size is asserted first because the checks below index into the response.
    ASSERT_EQ(response.size(), 13u);
    // The transaction id 0x0777 has to come back unchanged, high byte first.
    EXPECT_EQ(response[0], 0x07);
    EXPECT_EQ(response[1], 0x77);
    EXPECT_EQ(response[7], 0x04);
    // Each register travels high byte first, so bytes 9 and 10 make the high word and 11 and 12
    // the low word of unit 3's first reading.
    EXPECT_EQ(RegistersFloat(response[9] << 8 | response[10], response[11] << 8 | response[12]),
              0.5f);
  }

  StateBoard board_;
  // Declared after board_ and so destroyed before it: the server's state source points into the
  // board.
  ModbusServer server_;
  int port_ = 0;
};

TEST_F(ModbusServerTest, MbpollReadsThreeKindsAsFloatsHighWordFirst) {
  StartServer();
  for (const std::uint8_t address : {3, 7, 9}) {
    const auto instrument = board_.At(address);
    const int count = static_cast<int>(instrument.readings.size());
    for (const char* table : {"3", "4"}) {  // input registers, and the same as holding registers
      // The options ask for one poll (-1), addresses counted from 0 (-0) and floats with the high
      // word first (-B).
      const Output output = RunCommand("mbpoll -m tcp -a " + std::to_string(address) + " -t " +
                                       table + ":float -B -0 -r 0 -c " + std::to_string(count) +
                                       " -1 -p " + std::to_string(port_) + " 127.0.0.1");
      ASSERT_EQ(output.exit, 0) << output.text;
      for (int i = 0; i < count; ++i) {
        // mbpoll labels a value with the address of its first register. A float fills two
        // registers, so value i stands behind [2i]: the third reading is at [4].
        const std::string label = "[" + std::to_string(2 * i) + "]:";
        const auto at = output.text.find(label);
        ASSERT_NE(at, std::string::npos) << label << "\n" << output.text;
        // stod skips the blanks after the label and stops at the first character that is no part
        // of the number, so the rest of the output does no harm.
        EXPECT_DOUBLE_EQ(std::stod(output.text.substr(at + label.size())),
                         static_cast<float>(*instrument.readings[i].value))
            << instrument.readings[i].name << "\n"
            << output.text;
      }
    }
  }
}

TEST_F(ModbusServerTest, MbpollReadsTheBlockAndIsRefusedAWrite) {
  StartServer();
  Output output = RunCommand("mbpoll -m tcp -a 3 -t 3 -0 -r 100 -c 10 -1 -p " +
                             std::to_string(port_) + " 127.0.0.1");
  ASSERT_EQ(output.exit, 0) << output.text;
  // 16 is the status 0x0010 in decimal, and 107 reads 1 because cycles have completed and no
  // reading is listed as failed. Address 106, the age, is left out since it depends on how long
  // the test has been running.
  for (const auto& [address, value] : std::vector<std::pair<int, int>>{
           {100, 1}, {101, 17}, {102, 16}, {103, 1}, {104, 'P'}, {105, 1}, {107, 1}, {109, 42}}) {
    const std::string label = "[" + std::to_string(address) + "]:";
    const auto at = output.text.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << output.text;
    EXPECT_EQ(std::stoi(output.text.substr(at + label.size())), value) << label;
  }

  // The value after the host turns the call into a write, here of 7 to holding register 0. mbpoll
  // must exit with an error and name the exception.
  output =
      RunCommand("mbpoll -m tcp -a 3 -t 4 -0 -r 0 -p " + std::to_string(port_) + " 127.0.0.1 7");
  EXPECT_NE(output.exit, 0) << output.text;
  EXPECT_NE(output.text.find("Illegal function"), std::string::npos) << output.text;
}

TEST_F(ModbusServerTest, PymodbusReadsThreeKindsAndTheBlock) {
  StartServer();
  const std::uint8_t addresses[] = {3, 7, 9};
  // Each request reads the whole map at once. Its 110 registers stay below the 125 that Modbus
  // allows in one read.
  std::vector<PymodbusRequest> requests;
  for (const std::uint8_t address : addresses)
    requests.push_back({address, "read-input", 0, kRegisterCount});
  const std::vector<std::string> answers = PymodbusEach(port_, requests);  // one run of it
  ASSERT_EQ(answers.size(), std::size(addresses));
  for (std::size_t a = 0; a < answers.size(); ++a) {
    const std::uint8_t address = addresses[a];
    const auto instrument = board_.At(address);
    const std::string& text = answers[a];
    // The same registers are looked at twice: in pairs as floats for the readings, and one by one
    // for the block. The pairs that fall inside the block mean nothing as floats and are not
    // checked.
    const auto floats = Numbers(text, "floats");
    const auto words = Numbers(text, "registers");
    ASSERT_EQ(words.size(), static_cast<std::size_t>(kRegisterCount)) << text;
    for (std::size_t i = 0; i < instrument.readings.size(); ++i)
      EXPECT_EQ(floats[i], static_cast<float>(*instrument.readings[i].value))
          << instrument.readings[i].name;
    // The pair right after the last reading must be NaN, which shows where the readings of this
    // kind end.
    EXPECT_TRUE(std::isnan(floats[instrument.readings.size()]));
    EXPECT_EQ(words[kRegMapVersion], 1);
    EXPECT_EQ(words[kRegReadingCount], instrument.readings.size());
    EXPECT_EQ(words[kRegKind], instrument.kind);
    EXPECT_EQ(words[kRegStatus], 0x0010);
    EXPECT_EQ(words[kRegCyclesLow], 42);
  }
}

TEST_F(ModbusServerTest, PymodbusGetsTheExceptions) {
  StartServer();
  struct Case {
    int unit;
    const char* what;
    int address, count;
    int exception;
  };
  // The write to unit 12 gives an illegal function although the unit is down, so the function is
  // judged before the unit. For the address cases, 100 + 11 = 111 runs past the 110 registers, and
  // a read at 110 starts beyond the last one.
  const Case cases[] = {
      {12, "read-input", 0, 2, kGatewayTargetFailed},     // the silent instrument
      {50, "read-input", 0, 2, kGatewayPathUnavailable},  // nobody there
      {3, "write-register", 0, 7, kIllegalFunction},
      {3, "write-coil", 0, 1, kIllegalFunction},
      {12, "write-register", 0, 7, kIllegalFunction},
      {3, "read-input", 100, 11, kIllegalDataAddress},  // one past the map
      {3, "read-holding", 110, 1, kIllegalDataAddress},
      {3, "read-input", 0, 126, kIllegalDataValue},  // more than one read may carry
  };
  // One run of the client for all of them, each on a connection of its own.
  std::vector<PymodbusRequest> requests;
  for (const auto& c : cases) requests.push_back({c.unit, c.what, c.address, c.count});
  const std::vector<std::string> answers = PymodbusEach(port_, requests);
  // Checked before the loop, which pairs each answer with its case by position.
  ASSERT_EQ(answers.size(), std::size(cases));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(answers[i], "exception " + std::to_string(c.exception) + "\n")
        << c.unit << " " << c.what << " " << c.address << " " << c.count;
  }
  const auto counts = server_.Counts();
  // The first five cases are refused by the server's own decision and counted as exceptions. The
  // last three name a live unit and a read function, so they count as answered even though the
  // client receives an exception.
  EXPECT_EQ(counts.exceptions, 8u - 3u);  // libmodbus answers the last three itself
  EXPECT_EQ(counts.answered, 3u);
}

// pymodbus before; then, each on a connection of its own, our own client (its bytes checked
// whole) while the line is away and once it is back.
TEST_F(ModbusServerTest, KeepsServingWhileTheLineVanishesAndReturns) {
  StartServer();
  const std::string before = Pymodbus(port_, 7, "read-input", 0, 2);
  ASSERT_EQ(Numbers(before, "floats"), std::vector<double>{200.5}) << before;
  // Closing the port takes its instruments down with it. Their state stays on the board, and unit
  // 7 itself is still marked up.
  board_.Change([](auto& lines) { lines[0].portOpen = false; });
  {
    RawClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send(ReadRequest(7, 0, 2, 0x0102));
    // An exception reply is short: the length 3 covers unit, function and code. The function comes
    // back with its top bit set, 0x04 | 0x80 = 0x84.
    EXPECT_EQ(client.Response(),
              (std::vector<std::uint8_t>{0x01, 0x02, 0, 0, 0, 3, 7, 0x84, kGatewayTargetFailed}));
  }
  // The port and the new value change in one edit, so no request can see the line back with the
  // old reading.
  board_.Change([](auto& lines) {
    lines[0].portOpen = true;
    lines[0].instruments[1].readings[0].value = 231.5;
  });
  RawClient client(port_);
  ASSERT_TRUE(client.Connected());
  client.Send(ReadRequest(7, 0, 2, 0x0103));
  const auto after = client.Response();
  ASSERT_EQ(after.size(), 13u);
  // The length 7 covers the unit, the function, the byte count and 4 data bytes; the final 4 is
  // that byte count.
  EXPECT_EQ((std::vector<std::uint8_t>(after.begin(), after.begin() + 9)),
            (std::vector<std::uint8_t>{0x01, 0x03, 0, 0, 0, 7, 7, 0x04, 4}));
  // 231.5 and not the earlier 200.5: the server has to answer from the current state, not from
  // what it served before the line went away.
  EXPECT_EQ(RegistersFloat(after[9] << 8 | after[10], after[11] << 8 | after[12]), 231.5f);
}

TEST_F(ModbusServerTest, FailedReadingIsNaN) {
  StartServer();
  board_.Change([](auto& lines) { lines[0].instruments[0].readings[1].value.reset(); });
  // Six registers hold three floats, so the failed reading lies between two good ones and any
  // shift would show.
  const std::string text = Pymodbus(port_, 3, "read-input", 0, 6);
  const auto floats = Numbers(text, "floats");
  ASSERT_EQ(floats.size(), 3u) << text;
  EXPECT_EQ(floats[0], 0.5);
  EXPECT_TRUE(std::isnan(floats[1])) << text;
  EXPECT_EQ(floats[2], 3.0);
}

TEST_F(ModbusServerTest, PipelinedRequestsAreAnsweredInOrder) {
  StartServer();
  RawClient client(port_);
  ASSERT_TRUE(client.Connected());
  // Both requests leave in a single send, so the server may find the second one behind the first
  // in the same read. It must neither lose it nor take it for part of the first.
  auto both = ReadRequest(3, 0, 2, 1);
  // Unit 50 does not exist, so the second reply is an exception of 9 bytes against 13 for the
  // first. With their different transaction ids the two cannot be mistaken for each other.
  const auto second = ReadRequest(50, 0, 2, 2);
  both.insert(both.end(), second.begin(), second.end());
  client.Send(both);
  const auto first = client.Response();
  ASSERT_EQ(first.size(), 13u);
  EXPECT_EQ(first[1], 1);
  const auto exception = client.Response();
  ASSERT_EQ(exception.size(), 9u);
  EXPECT_EQ(exception[1], 2);
  EXPECT_EQ(exception[7], 0x84);
  EXPECT_EQ(exception[8], kGatewayPathUnavailable);
}

TEST_F(ModbusServerTest, BadClientsAreDroppedAndOthersServed) {
  // Both timeouts are cut to a fraction of a second, so clients that stop short are dropped while
  // the test waits.
  ServerOptions options;
  options.idleTimeout = 300ms;
  options.byteTimeout = 200ms;
  StartServer(options);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;  // empty: says nothing at all
  };
  std::vector<std::uint8_t> overLong = {0, 1, 0, 0, 0x01, 0x07, 3, 0x10, 0, 0, 0, 0x7F, 0xFE};
  // The frame now has 13 + 254 = 267 bytes, more than the 260 that a Modbus TCP frame may have.
  overLong.resize(overLong.size() + 254, 0x55);  // write multiple registers, 254 bytes of data
  const std::string http = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
  // The HTTP text fails as a header: its third and fourth bytes, "T" and a space, stand where the
  // protocol id must be 0. The half request announces 6 bytes after the length field and sends
  // only the unit id.
  const Case cases[] = {
      {"silent", {}},
      {"half a request", {0, 1, 0, 0, 0, 6, 3}},
      {"HTTP", {http.begin(), http.end()}},
      {"protocol id 0x5555", {0, 1, 0x55, 0x55, 0, 6, 3, 0x04, 0, 0, 0, 1}},
      {"length 250 on a short read", {0, 1, 0, 0, 0, 250, 3, 0x04, 0, 0, 0, 1}},
      {"longer than Modbus allows", overLong},
  };
  // All of them at once: a good client is served among them, and each is dropped.
  std::vector<std::unique_ptr<RawClient>> bad;
  // The clients are kept in the vector until the test ends. If they went out of scope here, they
  // would close the connections themselves and there would be nothing left for the server to drop.
  for (const auto& c : cases) {
    bad.push_back(std::make_unique<RawClient>(port_));
    ASSERT_TRUE(bad.back()->Connected()) << c.name;
    if (!c.bytes.empty()) bad.back()->Send(c.bytes);
  }
  ExpectServed();
  for (std::size_t i = 0; i < bad.size(); ++i)
    EXPECT_TRUE(bad[i]->ClosedByServer()) << cases[i].name;
  // The good client has hung up as well, but the server may notice that a little later, hence the
  // bounded wait.
  EXPECT_TRUE(ConnectionsBecome(0));
  // Exactly one for each bad client. The good one, which left by itself, must not be counted as
  // dropped.
  EXPECT_EQ(server_.Counts().dropped, std::size(cases));
}

TEST_F(ModbusServerTest, ClientStuckMidRequestHoldsUpNobody) {
  ServerOptions options;
  options.byteTimeout = 20s;  // far longer than the reads below wait
  StartServer(options);
  RawClient stuck(port_);
  ASSERT_TRUE(stuck.Connected());
  // Nine bytes of a request that needs twelve, so the server is left waiting for the remainder.
  stuck.Send({0, 1, 0, 0, 0, 6, 3, 0x04, 0});  // the rest never comes
  // Each round is a new connection that must be accepted and answered while the stuck one is still
  // open.
  for (int i = 0; i < 3; ++i) ExpectServed();
  const std::string text = Pymodbus(port_, 9, "read-input", 0, 2);
  EXPECT_EQ(Numbers(text, "floats"), std::vector<double>{50.5}) << text;
}

TEST_F(ModbusServerTest, ConnectionCap) {
  ServerOptions options;
  options.maxConnections = 2;
  StartServer(options);
  RawClient first(port_), second(port_);
  // An answer proves that the server has taken the connection. A successful connect alone does
  // not, as the kernel completes it before the program accepts. Both places are therefore surely
  // filled before the third client arrives.
  for (RawClient* client : {&first, &second}) {
    client->Send(ReadRequest(3, 0, 2));
    ASSERT_EQ(client->Response().size(), 13u);
  }
  RawClient third(port_);
  // The third client sends nothing; it is closed merely for being one too many.
  EXPECT_TRUE(third.ClosedByServer());
  EXPECT_EQ(server_.Counts().refused, 1u);
  first.Send(ReadRequest(3, 0, 2));  // the two served still are
  EXPECT_EQ(first.Response().size(), 13u);
}

TEST_F(ModbusServerTest, StopEndsConnectedClients) {
  StartServer();
  RawClient client(port_);
  client.Send(ReadRequest(3, 0, 2));
  // Makes sure that the connection is being served when Stop is called, rather than still waiting
  // to be accepted.
  ASSERT_EQ(client.Response().size(), 13u);
  server_.Stop();
  EXPECT_TRUE(client.ClosedByServer());
  // Read without waiting: by the time Stop returns, no connection may be left in the count.
  EXPECT_EQ(server_.Connections(), 0);
}

TEST(ModbusServerStart, RefusesBadOptionsAndATakenPort) {
  StateBoard board;
  ModbusServer first;
  ServerOptions options;
  options.listen.port = 0;
  std::string error;
  ASSERT_TRUE(first.Start(options, board.Source(), &error)) << error;

  ModbusServer second;
  // The first server is still running and holds this port, so the second cannot bind it. The
  // message is compared whole, with the address and the system's reason.
  options.listen.port = first.Port();
  EXPECT_FALSE(second.Start(options, board.Source(), &error));
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(first.Port()) + " (" +
                       std::strerror(EADDRINUSE) + ")");

  // Back to a free port, so the connection cap is the only thing left to refuse. The same object
  // is used again: a failed Start must not prevent another try.
  options.listen.port = 0;
  options.maxConnections = 0;
  EXPECT_FALSE(second.Start(options, board.Source(), &error));
  EXPECT_NE(error.find("connection cap"), std::string::npos) << error;
}

TEST(ParseListenAddress, Forms) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  // The brackets keep the colons of an IPv6 address apart from the one before the port. Without a
  // host, as in ":1503" or "1504", the address is 127.0.0.1. Port 70000 is above 65535, and "12x"
  // has a character left over after the number.
  const Case cases[] = {
      {"127.0.0.1:1502", true, "127.0.0.1", 1502},
      {"0.0.0.0:502", true, "0.0.0.0", 502},
      {"[::1]:1502", true, "::1", 1502},
      {":1503", true, "127.0.0.1", 1503},
      {"1504", true, "127.0.0.1", 1504},
      {"host:70000", false, "", 0},
      {"host:", false, "", 0},
      {"host:12x", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto address = ParseListenAddress(c.text, &error);
    // Fatal on a mismatch, because the checks after the loop's early exit dereference the result.
    ASSERT_EQ(address.has_value(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("is no HOST:PORT"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
  EXPECT_TRUE(IsLoopback("127.0.0.1"));
  EXPECT_TRUE(IsLoopback("::1"));
  EXPECT_FALSE(IsLoopback("0.0.0.0"));
}

// The events the server told, kept for the test.
class EventRecord {
 public:
  // The lock lets the server report events from another thread while the test reads them.
  lines::LineEventSink Sink() {
    return [this](const lines::LineEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  // Hands out a copy made under the lock, so later events do not disturb the test's checks.
  std::vector<lines::LineEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<lines::LineEvent> events_;
};

// Every text must be a valid network: the result of the parse is dereferenced unchecked, and no
// error text is asked for.
AllowList Allow(std::initializer_list<const char*> networks) {
  std::vector<IpNetwork> parsed;
  for (const char* text : networks) parsed.push_back(*ParseIpNetwork(text, nullptr));
  return AllowList(std::move(parsed));
}

TEST_F(ModbusServerTest, AClientOutsideTheAllowListIsClosedAtOnceCountedAndLoggedOnce) {
  EventRecord record;
  ServerOptions options;
  options.allow = Allow({"10.0.0.0/8", "fd00::/8"});
  options.events = record.Sink();
  StartServer(options);
  for (int i = 0; i < 3; ++i) {
    RawClient client(port_);
    ASSERT_TRUE(client.Connected());  // the connection is taken, then closed unanswered
    EXPECT_TRUE(client.ClosedByServer());
  }
  const Output output = RunCommand("mbpoll -m tcp -a 3 -t 3 -0 -r 100 -c 1 -1 -p " +
                                   std::to_string(port_) + " 127.0.0.1");
  // A real client must fail as well and print no register value.
  EXPECT_NE(output.exit, 0) << output.text;
  EXPECT_EQ(output.text.find("[100]:"), std::string::npos) << output.text;
  const ServerCounts counts = server_.Counts();
  // Three raw clients and mbpoll make four. Only a lower bound is asked for, so a second attempt
  // by mbpoll would not fail the test.
  EXPECT_GE(counts.notAllowed, 4u);
  // Refused clients appear in notAllowed alone and do not count as accepted.
  EXPECT_EQ(counts.accepted, 0u);
  EXPECT_EQ(counts.answered, 0u);
  // One line for the address within its minute, however many times it came.
  const auto events = record.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, lines::LineEventKind::ClientRefused);
  EXPECT_EQ(events[0].reason, "127.0.0.1");
  // The event is told at the first refusal, so it stands for one client and not for those that
  // followed.
  EXPECT_EQ(events[0].count, 1u);
  EXPECT_EQ(lines::SayLineEvent(events[0]),
            "Modbus client 127.0.0.1 refused: not in the allow list");
}

TEST_F(ModbusServerTest, AClientInTheAllowListIsServed) {
  EventRecord record;
  ServerOptions options;
  // An entry may be a plain address without a prefix length. Matching one entry is enough; the
  // first one here does not match.
  options.allow = Allow({"10.0.0.0/8", "127.0.0.1"});
  options.events = record.Sink();
  StartServer(options);
  ExpectServed();
  const Output output = RunCommand("mbpoll -m tcp -a 3 -t 3 -0 -r 104 -c 1 -1 -p " +
                                   std::to_string(port_) + " 127.0.0.1");
  ASSERT_EQ(output.exit, 0) << output.text;
  EXPECT_NE(output.text.find("[104]: \t80"), std::string::npos) << output.text;  // 'P'
  EXPECT_EQ(server_.Counts().notAllowed, 0u);
  EXPECT_TRUE(record.Events().empty());
}

}  // namespace
}  // namespace k5861::modbus
