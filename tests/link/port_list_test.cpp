// Serial port discovery from a prepared sysfs tree.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/port_list_linux.h"

namespace k5861 {
namespace {

namespace fs = std::filesystem;

class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("k5861-sysfs-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // A tty entry; `driver` empty: no driver link; `type` empty: no type attribute.
  void Tty(const std::string& name, bool device, const std::string& type = "",
           const std::string& driver = "") {
    const fs::path entry = root / name;
    fs::create_directories(entry);
    if (!type.empty()) std::ofstream(entry / "type") << type << "\n";
    if (!device) return;
    fs::create_directories(entry / "device");
    if (!driver.empty()) fs::create_directory_symlink("../../../bus/drivers/" + driver, entry / "device" / "driver");
  }

  fs::path root;
};

TEST_F(PortListTest, RealPortsInFamilyAndNumberOrder) {
  Tty("ttyS10", true, "4");
  Tty("ttyS2", true, "4");
  Tty("ttyS1", true, "0", "serial8250");   // an empty slot of the 8250 driver
  Tty("ttyS0", true, "4", "serial8250");
  Tty("ttyS3", true, "", "serial8250");    // no type attribute, 8250: an empty slot too
  Tty("ttyS4", true, "", "omap_uart");     // no type attribute, another driver: a port
  Tty("ttyS5", false, "4");                // no device behind it
  Tty("rfcomm0", true);
  Tty("ttyXRUSB0", true);
  Tty("ttyAMA0", true);
  Tty("ttyACM0", true);
  Tty("ttyUSB10", true);
  Tty("ttyUSB1", true);
  Tty("ttyUSB2", true);
  Tty("rfcomm1", false);
  Tty("tty0", false);
  Tty("tty1", true);           // a console, not a serial family
  Tty("ttySAC0", true, "4");   // family prefix but not followed by digits only
  Tty("ttyUSB", true);
  Tty("ttyprintk", true);
  Tty("console", false);
  Tty("ptmx", false);

  const std::vector<std::string> expected{
      "/dev/ttyS0",   "/dev/ttyS2",   "/dev/ttyS4",   "/dev/ttyS10",     "/dev/ttyUSB1",
      "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyXRUSB0",
      "/dev/rfcomm0"};
  EXPECT_EQ(detail::ListSerialPortsUnder(root), expected);
  EXPECT_EQ(detail::ListSerialPortsUnder(root, "/devices")[0], "/devices/ttyS0");
}

TEST_F(PortListTest, NoPortsGiveAnEmptyList) {
  Tty("tty0", false);
  Tty("ttyS0", true, "0", "serial8250");
  EXPECT_TRUE(detail::ListSerialPortsUnder(root).empty());
  EXPECT_TRUE(detail::ListSerialPortsUnder(root / "missing").empty());
}

}  // namespace
}  // namespace k5861
