// Serial port discovery from a prepared sysfs tree.
#include <gtest/gtest.h>
#include <unistd.h>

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
    if (!driver.empty())
      fs::create_directory_symlink("../../../bus/drivers/" + driver, entry / "device" / "driver");
  }

  fs::path root;
};

TEST_F(PortListTest, RealPortsInFamilyAndNumberOrder) {
  Tty("ttyS10", true, "4");
  Tty("ttyS2", true, "4");
  Tty("ttyS1", true, "0", "serial8250");  // an empty slot of the 8250 driver
  Tty("ttyS0", true, "4", "serial8250");
  Tty("ttyS3", true, "", "serial8250");  // no type attribute, 8250: an empty slot too
  Tty("ttyS4", true, "", "omap_uart");   // no type attribute, another driver: a port
  Tty("ttyS5", false, "4");              // no device behind it
  Tty("rfcomm0", true);
  Tty("ttyXRUSB0", true);
  Tty("ttyAMA0", true);
  Tty("ttyACM0", true);
  Tty("ttyUSB10", true);
  Tty("ttyUSB1", true);
  Tty("ttyUSB2", true);
  Tty("rfcomm1", false);
  Tty("tty0", false);
  Tty("tty1", true);          // a console, not a serial family
  Tty("ttySAC0", true, "4");  // family prefix but not followed by digits only
  Tty("ttyUSB", true);
  Tty("ttyprintk", true);
  Tty("console", false);
  Tty("ptmx", false);

  const std::vector<std::string> expected{"/dev/ttyS0",     "/dev/ttyS2",   "/dev/ttyS4",
                                          "/dev/ttyS10",    "/dev/ttyUSB1", "/dev/ttyUSB2",
                                          "/dev/ttyUSB10",  "/dev/ttyACM0", "/dev/ttyAMA0",
                                          "/dev/ttyXRUSB0", "/dev/rfcomm0"};
  EXPECT_EQ(detail::ListSerialPortsUnder(root), expected);
  EXPECT_EQ(detail::ListSerialPortsUnder(root, "/devices")[0], "/devices/ttyS0");
}

TEST_F(PortListTest, NoPortsGiveAnEmptyList) {
  Tty("tty0", false);
  Tty("ttyS0", true, "0", "serial8250");
  EXPECT_TRUE(detail::ListSerialPortsUnder(root).empty());
  EXPECT_TRUE(detail::ListSerialPortsUnder(root / "missing").empty());
}

TEST_F(PortListTest, UsbAdaptersAreDescribedAndFoundByTheirStableName) {
  // sysfs as a USB adapter lays it out: the tty under an interface of the USB device.
  const fs::path usb = root / "devices" / "usb1" / "1-1";
  const fs::path tty = usb / "1-1:1.0" / "ttyUSB0";
  fs::create_directories(tty);
  const std::pair<const char*, const char*> attributes[] = {{"idVendor", "0403"},
                                                            {"idProduct", "6001"},
                                                            {"manufacturer", "FTDI"},
                                                            {"product", "FT232R USB UART"},
                                                            {"serial", "A50285BI"}};
  for (const auto& [name, value] : attributes) std::ofstream(usb / name) << value << "\n";
  fs::create_directories(root / "class" / "ttyUSB0");
  fs::create_directory_symlink(tty, root / "class" / "ttyUSB0" / "device");
  fs::create_directories(root / "class" / "ttyS0" / "device");
  // The device nodes (plain files will do) and the by-id links.
  fs::create_directories(root / "dev");
  std::ofstream(root / "dev" / "ttyUSB0").put('\0');
  std::ofstream(root / "dev" / "ttyS0").put('\0');
  fs::create_directories(root / "by-id");
  const fs::path stable = root / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  fs::create_symlink(root / "dev" / "ttyUSB0", stable);

  // Reached through its stable name or its plain one, the adapter is the same.
  for (const fs::path& path : {root / "dev" / "ttyUSB0", stable}) {
    SCOPED_TRACE(path.string());
    const PortDetails usbPort =
        detail::DescribePortUnder(path.string(), root / "class", root / "by-id");
    EXPECT_EQ(usbPort.description, "FTDI FT232R USB UART, s/n A50285BI, 0403:6001");
    EXPECT_EQ(usbPort.manufacturer, "FTDI");
    EXPECT_EQ(usbPort.product, "FT232R USB UART");
    EXPECT_EQ(usbPort.vidPid, "0403:6001");
    EXPECT_EQ(usbPort.serialNumber, "A50285BI");
    EXPECT_EQ(usbPort.stablePath, stable.string());
  }
  const PortDetails builtIn =
      detail::DescribePortUnder((root / "dev" / "ttyS0").string(), root / "class", root / "by-id");
  EXPECT_EQ(builtIn.description, "");
  EXPECT_EQ(builtIn.vidPid, "");
  EXPECT_EQ(builtIn.stablePath, "");
  const PortDetails missing = detail::DescribePortUnder((root / "dev" / "ttyUSB9").string(),
                                                        root / "class", root / "by-id");
  EXPECT_EQ(missing.description, "");
}

}  // namespace
}  // namespace k5861
