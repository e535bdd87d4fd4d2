/*
 * Finds a lost serial device by its old path, its stable name or its serial number, in that order.
 * SeePortsFor stops gathering at the first clue that settles the matter and LostDevicePath tests
 * the clues in the same order, so the two must change together.
 */
#include "link/lost_device.h"

#include <filesystem>
#include <system_error>

namespace k5861 {

std::string LostDevicePath(const std::string& lostPath, const PortDetails& lost,
                           const PortsNow& now) {
  if (now.lostPathBack) return lostPath;
  // The adapter under a new name: its stable name leads there, or its serial number does.
  if (!lost.stablePath.empty() && !now.stableTarget.empty()) return now.stableTarget;
  // Without this, a device with no serial number would match the first port that also has none.
  if (lost.serialNumber.empty()) return {};
  for (const SeenPort& port : now.ports)
    if (port.details.serialNumber == lost.serialNumber) return port.path;
  return {};
}

PortsNow SeePortsFor(const std::string& lostPath, const PortDetails& lost,
                     const std::function<std::vector<std::string>()>& systemPorts) {
  namespace fs = std::filesystem;
  PortsNow now;
  std::error_code ec;
  now.lostPathBack = !lostPath.empty() && fs::exists(lostPath, ec);
  if (now.lostPathBack) return now;
  if (!lost.stablePath.empty() && fs::exists(lost.stablePath, ec)) {
    const fs::path target = fs::canonical(lost.stablePath, ec);
    if (!ec) {
      now.stableTarget = target.string();
      return now;
    }
  }
  if (lost.serialNumber.empty() || !systemPorts) return now;
  // Left for last because each listed port needs its own DescribePort call.
  for (const std::string& path : systemPorts()) now.ports.push_back({path, DescribePort(path)});
  return now;
}

}  // namespace k5861
