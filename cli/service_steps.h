// What the service subcommands of k5861-cli share: the identification they start with, the
// checks of the kind before anything is written, and the window-paced walk of a poll group.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "cli/exit_codes.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "service/identify.h"
#include "service/operation.h"

namespace k5861::cli {

// Opens the link and identifies the instrument at the session's address (0x9E with d0 = 0),
// as the dialogs do before they write. Throws NoAnswer when it is silent.
service::Identity IdentifyInstrument(Session& session);

// The kind's English name for a message: "voltmeter"; "instrument of kind X" for another.
std::string KindWord(std::uint8_t kind);

// `x` as the wire carries it (the encoding rounds it to its step). Refuses with exit 2, naming
// `option` and the value as typed (`text`), a value that is not finite, lies outside the wire's
// range, or is not zero yet would arrive as zero.
double ValueToSend(const std::string& option, double x);

// The check of an option that takes a real number: an empty value is none (the parser would take
// it as 0).
CLI::Validator NotEmptyNumber();

// A usage error (exit 2) found once the instrument is known: only the identification went out.
CliError RefusedForKind(const std::string& message);

// A service operation's progress on stderr (none with --quiet, or when `shown` is false); Ctrl+C
// stops it between steps where the operation allows.
class ProgressControl : public service::OperationControl {
 public:
  ProgressControl(Session& session, std::string label, bool shown = true) {
    if (shown) display_.emplace(session, std::move(label));
  }
  void Progress(int done, int total) override {
    if (display_) display_->Update(done, total);
  }
  bool StopRequested() override { return InterruptRequested(); }
  // Takes the bar off the line before data goes to the same screen.
  void Clear() {
    if (display_) display_->Clear();
  }

 private:
  std::optional<ProgressDisplay> display_;
};

}  // namespace k5861::cli
