// A port path that can vanish and come back, as a USB adapter pulled out and plugged in again
// does: a symbolic link in the temporary folder to a simulated line's device (POSIX).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace k5861::test {

class PortLink {
 public:
  // The link's name is made of `name` and this process; it does not exist until PointTo.
  explicit PortLink(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("k5861-" + name + "-" + std::to_string(::getpid()) + ".port")) {
    std::filesystem::remove(path_);
  }
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink() { std::filesystem::remove(path_); }

  // The port is now `device`; a link that pointed elsewhere is replaced.
  void PointTo(const std::string& device) {
    std::filesystem::remove(path_);
    std::filesystem::create_symlink(device, path_);
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace k5861::test
