// Who else holds a serial device open, as /proc shows it (on Linux).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace k5861::detail {

struct PortHolder {
  long pid = 0;
  std::string name;  // the program's name from /proc/PID/comm
};

// The processes under `procDir` other than `selfPid` with a descriptor open on the character
// device `device` (compared by device number, so any path to it counts). Only the processes this
// user may inspect are seen. A process that also holds the master side of the same
// pseudo-terminal (`ptyIndex` >= 0: the N of /dev/pts/N) is the far end of the line, not a
// competitor, and is left out.
std::vector<PortHolder> OtherPortHolders(dev_t device, int ptyIndex,
                                         const std::filesystem::path& procDir, long selfPid);

// "name (PID n)" of the first holder; empty when there is none.
std::string DescribeHolders(const std::vector<PortHolder>& holders);

// The N of a /dev/pts/N path; -1 for anything else.
int PtyIndexOf(const std::string& canonicalPath);

}  // namespace k5861::detail
