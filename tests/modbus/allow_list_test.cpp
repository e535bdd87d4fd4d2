// The gateway's allow list: addresses and networks parsed (IPv4, IPv6 with its short forms and an
// IPv4 tail), what a network holds, IPv4-mapped clients matched as IPv4, and the log's minute.
#include "modbus/allow_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k5861::modbus {
namespace {

using namespace std::chrono_literals;

// Builds the expected address straight from its bytes, so the parser is not checked against
// itself. The v6 flag and the bytes past the fourth keep their defaults.
IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress address;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  return address;
}

// Fills two bytes for each group and has no bounds check, so a caller must not pass more than
// eight groups. Every call here spells out all eight, zeros included, because this helper has no
// short form of its own.
IpAddress V6(std::initializer_list<std::uint16_t> groups) {
  IpAddress address;
  address.v6 = true;
  int i = 0;
  for (const std::uint16_t group : groups) {
    // The high byte goes first, in network order: 0x2001 becomes 0x20, then 0x01.
    address.bytes[2 * i] = static_cast<std::uint8_t>(group >> 8);
    address.bytes[2 * i + 1] = static_cast<std::uint8_t>(group & 0xFF);
    ++i;
  }
  return address;
}

TEST(IpAddressParse, EachFormGivesItsBytes) {
  struct Case {
    const char* text;
    IpAddress address;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", V4(127, 0, 0, 1)},
      {"0.0.0.0", V4(0, 0, 0, 0)},
      {"255.255.255.255", V4(255, 255, 255, 255)},
      {"10.1.20.3", V4(10, 1, 20, 3)},
      {"::", V6({0, 0, 0, 0, 0, 0, 0, 0})},
      {"::1", V6({0, 0, 0, 0, 0, 0, 0, 1})},
      {"fe80::", V6({0xfe80, 0, 0, 0, 0, 0, 0, 0})},
      {"2001:db8::8:800:200c:417a", V6({0x2001, 0xdb8, 0, 0, 8, 0x800, 0x200c, 0x417a})},
      {"2001:DB8:0:0:1:2:3:4", V6({0x2001, 0xdb8, 0, 0, 1, 2, 3, 4})},
      {"1:2:3:4:5:6:7:8", V6({1, 2, 3, 4, 5, 6, 7, 8})},
      {"1::8", V6({1, 0, 0, 0, 0, 0, 0, 8})},
      {"::ffff:192.0.2.1", V6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201})},
      {"64:ff9b::10.0.0.1", V6({0x64, 0xff9b, 0, 0, 0, 0, 0x0a00, 0x0001})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseIpAddress(c.text);
    // Ends the test on a refused text, since the next line dereferences the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.address);
  }
}

TEST(IpAddressParse, WhatIsNoAddressIsRefused) {
  for (const char* text : {"",
                           "1.2.3",
                           "1.2.3.4.5",
                           "256.1.1.1",
                           "01.2.3.4",
                           "1.2.3.4 ",
                           " 1.2.3.4",
                           "1..3.4",
                           "a.b.c.d",
                           "1:2:3:4:5:6:7:8:9",
                           "1:2:3:4:5:6:7",
                           ":1::",
                           "1:::2",
                           "1::2::3",
                           "12345::",
                           "1:2:3:4:5:6:7::8",
                           "g::",
                           "::1.2.3",
                           "1.2.3.4::",
                           "[::1]",
                           "fe80::1%eth0",
                           "::1:"})
    EXPECT_FALSE(ParseIpAddress(text)) << text;
}

TEST(IpNetwork, EachClientIsInTheNetworksItShouldBe) {
  struct Case {
    const char* network;
    const char* peer;
    bool inside;
  };
  const std::vector<Case> cases{
      {"10.1.0.0/16", "10.1.255.7", true},
      {"10.1.0.0/16", "10.2.0.1", false},
      {"10.1.2.3", "10.1.2.3", true},  // a bare address is /32
      {"10.1.2.3", "10.1.2.4", false},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "::1", false},  // IPv4 networks hold no IPv6 client
      {"192.168.4.0/22", "192.168.7.255", true},
      {"192.168.4.0/22", "192.168.8.0", false},
      {"127.0.0.1", "::ffff:127.0.0.1", true},  // an IPv4 client on an IPv6 listener
      {"10.0.0.0/8", "::ffff:10.9.8.7", true},
      {"10.0.0.0/8", "::ffff:11.9.8.7", false},
      {"::ffff:10.0.0.0/104", "10.1.2.3", true},  // a mapped network holds IPv4 clients
      {"fd00::/8", "fd12:3456::1", true},
      {"fd00::/8", "fe80::1", false},
      {"::1", "::1", true},
      {"::1", "127.0.0.1", false},
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/33", "2001:db8:8000::1", false},
      {"::/0", "2001:db8::1", true},
      {"::/0", "10.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.network) + " " + c.peer);
    std::string error;
    const auto network = ParseIpNetwork(c.network, &error);
    ASSERT_TRUE(network) << error;
    const auto peer = ParseIpAddress(c.peer);
    ASSERT_TRUE(peer);
    EXPECT_EQ(Contains(*network, *peer), c.inside);
  }
}

TEST(IpNetwork, ABadNetworkIsRefusedWithItsReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"10.1.0.0/", "the prefix after the / is a number of bits"},
      {"10.1.0.0/x", "the prefix after the / is a number of bits"},
      {"10.1.0.0/016", "the prefix after the / is a number of bits"},
      {"10.1.0.0/33", "a prefix of 32 bits at most"},
      {"fd00::/129", "a prefix of 128 bits at most"},
      {"10.1.2.3/16", "bits are set past the prefix"},
      {"fd00::1/8", "bits are set past the prefix"},
      {"plant.example/24", "an IPv4 or IPv6 address is expected before the /"},
      {"", "an IPv4 or IPv6 address is expected before the /"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseIpNetwork(c.text, &error)) << c.text;
    // Compares the whole message, so a change to its wording or quoting must be made here as well.
    EXPECT_EQ(error, "'" + std::string(c.text) + "' is no network (" + c.reason + ")");
  }
}

TEST(AllowList, AnEmptyListLetsEveryoneInAndAListOnlyItsNetworks) {
  EXPECT_TRUE(AllowList().Allows(*ParseIpAddress("203.0.113.1")));
  std::vector<IpNetwork> networks;
  for (const char* text : {"10.1.0.0/16", "127.0.0.1", "fd00::/8"})
    networks.push_back(*ParseIpNetwork(text, nullptr));
  const AllowList list(networks);
  for (const char* allowed : {"10.1.3.4", "127.0.0.1", "::ffff:127.0.0.1", "fd00::5"})
    EXPECT_TRUE(list.Allows(*ParseIpAddress(allowed))) << allowed;
  for (const char* refused : {"10.2.3.4", "127.0.0.2", "::1", "fe80::1", "::ffff:10.2.0.1"})
    EXPECT_FALSE(list.Allows(*ParseIpAddress(refused))) << refused;
}

// Refused returns 0 when the refusal is to stay quiet, otherwise the number of refusals the line
// stands for, its own included. The time is passed in, so the test never waits.
TEST(RefusalLog, OneLineAMinuteAnAddressWithTheRefusalsKeptQuietInIt) {
  RefusalLog log;
  const RefusalLog::Clock::time_point start{};
  struct Step {
    std::chrono::milliseconds at;
    const char* address;
    std::uint64_t reported;
  };
  const std::vector<Step> steps{
      {0ms, "10.0.0.1", 1},      {10ms, "10.0.0.1", 0},    {20ms, "10.0.0.2", 1},
      {59999ms, "10.0.0.1", 0},  {60000ms, "10.0.0.1", 3},  // itself and the two kept quiet
      {60019ms, "10.0.0.2", 0},  {60020ms, "10.0.0.2", 2}, {61000ms, "10.0.0.1", 0},
      {200000ms, "10.0.0.1", 2},
  };
  for (const Step& step : steps)
    EXPECT_EQ(log.Refused(step.address, start + step.at), step.reported)
        << step.address << " at " << step.at.count();
}

TEST(RefusalLog, AFloodOfAddressesIsForgottenOldestFirst) {
  RefusalLog log;
  const RefusalLog::Clock::time_point start{};
  EXPECT_EQ(log.Refused("first", start), 1u);
  // With "first" this makes one address more than the log remembers. The flood comes 1 ms later,
  // which leaves "first" the oldest and the one to go.
  for (std::size_t i = 0; i < RefusalLog::kRemembered; ++i)
    EXPECT_EQ(log.Refused("flood " + std::to_string(i), start + 1ms), 1u);
  // "first" was forgotten to make room: logged again within its minute.
  EXPECT_EQ(log.Refused("first", start + 2ms), 1u);
  // The newest are still remembered.
  EXPECT_EQ(log.Refused("flood " + std::to_string(RefusalLog::kRemembered - 1), start + 3ms), 0u);
}

}  // namespace
}  // namespace k5861::modbus
