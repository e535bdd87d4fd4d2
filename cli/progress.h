// Progress of a long subcommand on stderr: N of M steps, the time elapsed and the time left; a
// bar redrawn in place on a terminal, a plain line now and then otherwise, nothing with --quiet.
#pragma once

#include <chrono>
#include <string>

#include "cli/session.h"

namespace k5861::cli {

class ProgressDisplay {
 public:
  ProgressDisplay(Session& session, std::string label);
  ~ProgressDisplay();  // clears the bar
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // `done` of `total` steps are behind.
  void Update(int done, int total);
  // Takes the bar off the terminal's line (before a row of data goes to the same screen); the
  // next Update draws it again.
  void Clear();

  // "m:ss" (or "h:mm:ss") of a duration.
  static std::string DurationText(std::chrono::steady_clock::duration duration);

 private:
  Session& session_;
  std::string label_;
  bool enabled_;
  bool bar_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastLine_{};
};

}  // namespace k5861::cli
