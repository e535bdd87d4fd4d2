// Serial port discovery on Linux from /sys/class/tty.
#include "link/port_list_linux.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "link/serial_port.h"

namespace k5861 {

namespace detail {

namespace {

namespace fs = std::filesystem;

// The device families that can carry the line, in the order they are listed.
constexpr std::array<std::string_view, 6> kFamilies{"ttyS",   "ttyUSB",   "ttyACM",
                                                    "ttyAMA", "ttyXRUSB", "rfcomm"};

struct PortName {
  std::size_t family;
  unsigned long number;
  std::string name;
};

// Family and number of a name such as ttyUSB3; false when it is no family name followed by
// digits only (ttySAC0, ttyprintk and the virtual consoles are not ours).
bool ParseName(const std::string& name, PortName& out) {
  for (std::size_t f = 0; f < kFamilies.size(); ++f) {
    const std::string_view prefix = kFamilies[f];
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    out = PortName{f, std::stoul(digits), name};
    return true;
  }
  return false;
}

// A ttyS entry exists for every port slot the 8250 driver reserves, hardware or not; an empty
// slot reports UART type 0 (unknown). So a ttyS is a port when its `type` reads non-zero. Where
// the attribute cannot be read, the entry is trusted unless the 8250 driver owns it, since only
// that driver creates such empty slots.
bool IsRealUart(const fs::path& entry) {
  std::ifstream typeFile(entry / "type");
  long type = 0;
  if (typeFile >> type) return type != 0;
  std::error_code ec;
  const fs::path driver = fs::read_symlink(entry / "device" / "driver", ec);
  return ec || driver.filename() != "serial8250";
}

}  // namespace

std::vector<std::string> ListSerialPortsUnder(const fs::path& ttyClassDir, const fs::path& devDir) {
  std::vector<PortName> found;
  std::error_code ec;
  for (fs::directory_iterator it(ttyClassDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    PortName port;
    if (!ParseName(entry.filename().string(), port)) continue;
    // Only ttys backed by a device; virtual ones have no `device` link.
    std::error_code linkEc;
    if (!fs::exists(fs::symlink_status(entry / "device", linkEc)) || linkEc) continue;
    if (kFamilies[port.family] == "ttyS" && !IsRealUart(entry)) continue;
    found.push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(), [](const PortName& a, const PortName& b) {
    return std::tie(a.family, a.number, a.name) < std::tie(b.family, b.number, b.name);
  });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const auto& port : found) paths.push_back((devDir / port.name).string());
  return paths;
}

namespace {

std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

}  // namespace

PortDetails DescribePortUnder(const std::string& path, const fs::path& ttyClassDir,
                              const fs::path& byIdDir) {
  PortDetails details;
  std::error_code ec;
  const fs::path device = fs::canonical(path, ec);
  if (ec) return details;
  // The USB device is the nearest ancestor of the tty's device that carries a vendor id (the
  // tty hangs off an interface of it).
  fs::path usb = fs::canonical(ttyClassDir / device.filename() / "device", ec);
  for (int up = 0; !ec && up < 4 && !usb.empty() && !fs::exists(usb / "idVendor"); ++up)
    usb = usb.parent_path();
  if (!ec && fs::exists(usb / "idVendor")) {
    details.vidPid = ReadAttribute(usb / "idVendor") + ":" + ReadAttribute(usb / "idProduct");
    details.serialNumber = ReadAttribute(usb / "serial");
    details.manufacturer = ReadAttribute(usb / "manufacturer");
    details.product = ReadAttribute(usb / "product");
    std::string text = details.manufacturer;
    if (!details.product.empty()) text += (text.empty() ? "" : " ") + details.product;
    if (!details.serialNumber.empty())
      text += (text.empty() ? "s/n " : ", s/n ") + details.serialNumber;
    text += (text.empty() ? "" : ", ") + details.vidPid;
    details.description = text;
  }
  std::error_code listEc;
  for (fs::directory_iterator it(byIdDir, listEc), end; !listEc && it != end;
       it.increment(listEc)) {
    std::error_code linkEc;
    if (fs::canonical(it->path(), linkEc) == device && !linkEc) {
      details.stablePath = it->path().string();
      break;
    }
  }
  return details;
}

}  // namespace detail

std::vector<std::string> ListSerialPorts() {
  return detail::ListSerialPortsUnder("/sys/class/tty");
}

PortDetails DescribePort(const std::string& path) {
  return detail::DescribePortUnder(path, "/sys/class/tty", "/dev/serial/by-id");
}

}  // namespace k5861
