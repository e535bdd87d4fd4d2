/*
 * Times a long run and writes its state to the session's error stream, as a bar or as plain lines.
 * The constructor fixes the mode and the start time; Update then derives the counts, the elapsed
 * time and an estimate from them. A drawn bar is remembered, so that Clear, which the destructor
 * also calls, erases only what is there.
 */
#include "cli/progress.h"

#include <cstdio>
#include <ostream>

#include "cli/language.h"

namespace k5861::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBarWidth = 30;
// Plain lines (to a file or a pipe) come no more often than this.
constexpr auto kLineEvery = std::chrono::seconds(5);

}  // namespace

ProgressDisplay::ProgressDisplay(Session& session, std::string label)
    : session_(session),
      label_(std::move(label)),
      enabled_(!session.Quiet()),
      bar_(session.ErrIsTerminal()),
      start_(Clock::now()) {}

ProgressDisplay::~ProgressDisplay() { Clear(); }

std::string ProgressDisplay::DurationText(Clock::duration duration) {
  // Fractions of a second are cut off. 3725 seconds give "1:02:05" and 65 seconds give "1:05".
  const long seconds =
      static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

void ProgressDisplay::Update(int done, int total) {
  if (!enabled_ || total <= 0) return;
  const auto now = Clock::now();
  const bool last = done >= total;
  // Only plain lines are held back. The first one and the final one go out at once; a zero
  // lastLine_ means none was written yet.
  if (!bar_ && !last && now - lastLine_ < kLineEvery && lastLine_ != Clock::time_point{}) return;
  const auto elapsed = now - start_;
  // Assumes the remaining steps take as long on average as those done: 10 of 50 in 40 s leaves 40
  // * 40 / 10 = 160 s. With no step done there is no average, and "?" is shown.
  const auto left = done > 0 ? elapsed * (total - done) / done : Clock::duration::zero();
  const std::string counts = Say("%1 of %2", {std::to_string(done), std::to_string(total)});
  const std::string times =
      Say("%1 elapsed, %2 left", {DurationText(elapsed), done > 0 ? DurationText(left) : "?"});
  std::ostream& err = session_.Err();
  if (bar_) {
    // Widened before multiplying, so a large count does not overflow int. 7 of 20 fills 30 * 7 /
    // 20 = 10 cells.
    const int filled = static_cast<int>(static_cast<long long>(kBarWidth) * done / total);
    // The return goes back to the line's start, and the closing escape erases what a longer
    // earlier text left behind.
    err << '\r' << label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << counts << ", "
        << times << "\x1b[K";
    drawn_ = true;
  } else {
    err << label_ << ": " << counts << ", " << times << '\n';
  }
  err.flush();
  lastLine_ = now;
}

void ProgressDisplay::Clear() {
  if (!drawn_) return;
  session_.Err() << "\r\x1b[K";
  session_.Err().flush();
  drawn_ = false;
}

}  // namespace k5861::cli
