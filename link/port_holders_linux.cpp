/*
 * Finds which other processes have a character device open by walking the numbered directories of
 * a proc tree and the descriptor links in each. Directories that can't be read are passed over, so
 * an empty result doesn't prove that the device is free.
 */
#include "link/port_holders_linux.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <system_error>

namespace k5861::detail {

namespace {

namespace fs = std::filesystem;

// The whole text must be a number: "12" passes, "12a" and "self" don't.
bool ParseNumber(std::string_view text, long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The pseudo-terminal index a master descriptor serves ("tty-index:" in its fdinfo), or -1.
int MasterIndex(const fs::path& fdinfo) {
  std::ifstream in(fdinfo);
  std::string key;
  while (in >> key) {
    if (key == "tty-index:") {
      int index = -1;
      in >> index;
      return index;
    }
    std::string rest;
    std::getline(in, rest);
  }
  return -1;
}

std::string ProcessName(const fs::path& processDir) {
  std::ifstream in(processDir / "comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "?" : name;
}

}  // namespace

int PtyIndexOf(const std::string& canonicalPath) {
  constexpr std::string_view kPts = "/dev/pts/";
  if (canonicalPath.compare(0, kPts.size(), kPts) != 0) return -1;
  long index = -1;
  if (!ParseNumber(std::string_view(canonicalPath).substr(kPts.size()), index)) return -1;
  // A minus sign gets through ParseNumber, so negative values are turned away here, as are those
  // too large for an int.
  return index >= 0 && index <= 0x7fffffff ? static_cast<int>(index) : -1;
}

std::vector<PortHolder> OtherPortHolders(dev_t device, int ptyIndex, const fs::path& procDir,
                                         long selfPid) {
  std::vector<PortHolder> holders;
  std::error_code ec;
  for (fs::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
    long pid = 0;
    if (!ParseNumber(it->path().filename().string(), pid) || pid == selfPid) continue;
    bool holdsDevice = false;
    bool holdsMaster = false;
    std::error_code fdEc;  // processes of other users, and ones that just ended, are skipped
    for (fs::directory_iterator fd(it->path() / "fd", fdEc), fdEnd; !fdEc && fd != fdEnd;
         fd.increment(fdEc)) {
      std::error_code linkEc;
      const fs::path target = fs::read_symlink(fd->path(), linkEc);
      // Sockets, pipes and ordinary files are dropped by their link text, before any stat.
      if (linkEc || target.native().compare(0, 5, "/dev/") != 0) continue;
      // The link reads ptmx whichever terminal the master serves, so the index has to come from
      // fdinfo.
      if (ptyIndex >= 0 && target.filename() == "ptmx") {
        holdsMaster =
            holdsMaster || MasterIndex(it->path() / "fdinfo" / fd->path().filename()) == ptyIndex;
        continue;
      }
      struct stat st {};
      // stat follows the descriptor link to the device itself, whose number is st_rdev.
      if (stat(fd->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
        holdsDevice = true;
    }
    // Decided only after all descriptors are seen, since the master may be listed after the
    // device.
    if (holdsDevice && !holdsMaster) holders.push_back({pid, ProcessName(it->path())});
  }
  return holders;
}

std::string DescribeHolders(const std::vector<PortHolder>& holders) {
  if (holders.empty()) return {};
  return holders.front().name + " (PID " + std::to_string(holders.front().pid) + ")";
}

}  // namespace k5861::detail
