// k5861-cli poll: the readings of the instrument, one row per completed cycle.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "cli/poller.h"
#include "cli/service_steps.h"
#include "readings/csv.h"

namespace k5861::cli {
namespace {

// Polls one identified instrument and writes a row per completed cycle until a count, a duration,
// Ctrl+C or a lost port ends it. The validator here guards the cycle count at parse time. Run
// builds one stop condition, done, and uses it both for the poller and inside the row callback,
// where the optional interval makes the callback wait before the next cycle can begin.
CLI::Validator WholeAtLeastOne() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        long long n = 0;
        try {
          // stoll stops at the first character it cannot use: for "5x" used is 1 and the size 2,
          // so the text is refused. Text without a leading number, or too large for long long,
          // throws and lands in the catch.
          std::size_t used = 0;
          n = std::stoll(text, &used);
          if (used != text.size()) return Say("'%1' is not a whole number", {text});
        } catch (const std::exception&) {
          return Say("'%1' is not a whole number (1 or more)", {text});
        }
        if (n < 1) return Say("'%1': give 1 or more", {text});
        // An empty string tells the parser that the text is accepted.
        return {};
      },
      "N");
}

class PollCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    auto* count = app.add_option("--count", count_, "Stop after N cycles (1 or more)")
                      ->type_name("N")
                      ->check(WholeAtLeastOne());
    auto* duration = app.add_option("--duration", duration_, "Stop after S seconds (above 0)")
                         ->type_name("S")
                         ->check(SecondsValidator());
    count->excludes(duration);
    app.add_option("--interval", interval_,
                   "One cycle every S seconds (above 0; a cycle longer than that is followed "
                   "at once)")
        ->type_name("S")
        ->check(SecondsValidator());
    app.add_flag("--fast", fast_,
                 "Each exchange back to back, at line speed (default: paced as the window)");
    AddCycleOptions(app, cycle_, true);
  }

  int Run(Session& session) override {
    // Identification comes first: it supplies the kind that sets the columns, and the current link
    // is taken only after it.
    const std::uint8_t kind = IdentifyInstrument(session).kind;
    RequireKnownKind(session, kind);
    Link& link = *session.CurrentLink();
    const std::uint8_t address = session.Address();

    auto writer = session.Writer();
    writer->Begin(RecordColumns(kind));
    long cycles = 0;
    using Clock = std::chrono::steady_clock;
    // Counted from here, so the time spent on identification is not part of --duration.
    const std::optional<Clock::time_point> deadline =
        duration_ ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(*duration_)))
                  : std::nullopt;
    const auto done = [&] {
      return InterruptRequested() || link.PortLost() || (count_ && cycles >= *count_) ||
             (deadline && Clock::now() >= *deadline);
    };
    // With --interval the rows come S seconds apart: after the k-th cycle the poll rests until
    // k intervals after the first one ended (no rest when a cycle took longer).
    std::optional<Clock::time_point> firstEnd;
    CyclePlan plan;  // the designed cycle unless the options say otherwise
    ApplyCycleOptions(cycle_, plan);
    Poller poller(
        link, address, kind, session.Baud(), fast_,
        [&](const CycleRecord& record) {
          writer->Row(RecordRow(record, session.Options().rawText));
          ++cycles;
          if (!interval_) return;
          if (!firstEnd) firstEnd = Clock::now();
          // Measured from the first end, so delays do not add up. With --interval 10 and a first
          // cycle ending at 0 s, a second one ending at 12 s rests until 20 s; had it ended at 23
          // s, it would not rest.
          const auto slot = *firstEnd + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(*interval_ * cycles));
          // Sleeps at most 100 ms at a time so that Ctrl+C or the deadline is noticed during a
          // long interval. After the last cycle of --count, done() is already true and there is no
          // rest.
          while (!done() && Clock::now() < slot)
            std::this_thread::sleep_until(
                std::min(slot, Clock::now() + std::chrono::milliseconds(100)));
        },
        plan);
    poller.Run(done);
    // done also ends the loop on a lost port; this keeps that case from returning as a normal end.
    ThrowIfPortLost(link);
    return kExitDone;
  }

 private:
  // An empty optional means no such limit or pacing; without count and duration the poll runs
  // until interrupted or the port is lost.
  std::optional<long> count_;
  std::optional<double> duration_;
  std::optional<double> interval_;
  bool fast_ = false;
  CycleOptions cycle_;
};

const bool kRegistered = RegisterCommand(
    {"poll", "The readings, one row per poll cycle (paced as the window, or --fast)", 40,
     [] { return std::make_unique<PollCommand>(); }});

}  // namespace
}  // namespace k5861::cli
