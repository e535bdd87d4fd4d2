// The search for a lost device: the decision over a fixed view of the ports, and the gathering.
#include "link/lost_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace k5861 {
namespace {

// Both arguments are strings, so a swapped pair still compiles: the stable path goes first, the
// serial number second. Other fields keep their defaults.
PortDetails Adapter(const std::string& stablePath, const std::string& serialNumber) {
  PortDetails details;
  details.stablePath = stablePath;
  details.serialNumber = serialNumber;
  return details;
}

TEST(LostDevice, PathFromWhatTheSystemShows) {
  const std::string kByIdPath = "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0";
  // Only the last port carries the serial number the cases look for. The first has none, so an
  // empty number compared carelessly would match it.
  const std::vector<SeenPort> kPorts{{"/dev/ttyS0", {}},
                                     {"/dev/ttyUSB3", Adapter("", "OTHER")},
                                     {"/dev/ttyUSB4", Adapter(kByIdPath, "A50285BI")}};
  struct Case {
    const char* what;
    PortDetails lost;
    PortsNow now;
    std::string expected;
  };
  // The first rows offer competing answers to pin the precedence: with the old path back, ttyUSB0
  // wins over the stable target ttyUSB9 and the serial match ttyUSB4; without it, ttyUSB7 wins
  // over ttyUSB4. An empty result means not found.
  const Case cases[] = {
      {"the old path is back",
       Adapter(kByIdPath, "A50285BI"),
       {true, "/dev/ttyUSB9", kPorts},
       "/dev/ttyUSB0"},
      {"the stable name leads to a new path",
       Adapter(kByIdPath, "A50285BI"),
       {false, "/dev/ttyUSB7", kPorts},
       "/dev/ttyUSB7"},
      {"the serial number finds it",
       Adapter(kByIdPath, "A50285BI"),
       {false, "", kPorts},
       "/dev/ttyUSB4"},
      {"the serial number without a stable name",
       Adapter("", "A50285BI"),
       {false, "", kPorts},
       "/dev/ttyUSB4"},
      {"a target without a stable name of its own is not taken",
       Adapter("", "A50285BI"),
       {false, "/dev/ttyUSB7", kPorts},
       "/dev/ttyUSB4"},
      {"another adapter's serial number", Adapter(kByIdPath, "NOTHERE"), {false, "", kPorts}, ""},
      {"no serial number: a port without one is not it", Adapter("", ""), {false, "", kPorts}, ""},
      {"nothing there", Adapter(kByIdPath, "A50285BI"), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LostDevicePath("/dev/ttyUSB0", c.lost, c.now), c.expected);
  }
}

TEST(LostDevice, GathersNoMoreThanTheDecisionNeeds) {
  namespace fs = std::filesystem;
  const fs::path present = fs::temp_directory_path() / "k5861-lost-device-present";
  // The temporary stream closes at the end of this statement, so the file exists before the first
  // lookup. An ordinary file is enough here.
  std::ofstream(present).put('x');
  const std::string absent = (fs::temp_directory_path() / "k5861-lost-device-absent").string();
  // The count runs on through all three lookups and is not reset, so their order matters: 0, 0,
  // then 1.
  int listed = 0;
  const auto systemPorts = [&listed, &present]() {
    ++listed;
    return std::vector<std::string>{present.string()};
  };

  // A serial number is given here, so only the present path can account for the listing being
  // skipped.
  const PortsNow back = SeePortsFor(present.string(), Adapter("", "A50285BI"), systemPorts);
  EXPECT_TRUE(back.lostPathBack);
  EXPECT_EQ(listed, 0) << "the ports are listed although the old path is back";

  const PortsNow noSerial = SeePortsFor(absent, Adapter("", ""), systemPorts);
  EXPECT_FALSE(noSerial.lostPathBack);
  EXPECT_TRUE(noSerial.ports.empty());
  EXPECT_EQ(listed, 0) << "the ports are listed without a serial number to look for";

  // The stable name points to a file that was never created, so it yields no target and the search
  // goes on to list the ports.
  const PortsNow bySerial =
      SeePortsFor(absent, Adapter(absent + "-by-id", "A50285BI"), systemPorts);
  EXPECT_FALSE(bySerial.lostPathBack);
  EXPECT_TRUE(bySerial.stableTarget.empty());
  ASSERT_EQ(bySerial.ports.size(), 1u);
  EXPECT_EQ(bySerial.ports[0].path, present.string());
  EXPECT_EQ(listed, 1);
  fs::remove(present);
}

}  // namespace
}  // namespace k5861
