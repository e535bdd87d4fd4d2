// k5861-cli poll: the readings of the instrument, one row per completed cycle.
#include <chrono>
#include <optional>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/poller.h"
#include "readings/csv.h"
#include "cli/service_steps.h"

namespace k5861::cli {
namespace {

class PollCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    auto* count = app.add_option("--count", count_, "Stop after N cycles")
                      ->type_name("N")
                      ->check(CLI::PositiveNumber);
    auto* duration = app.add_option("--duration", duration_, "Stop after S seconds")
                         ->type_name("S")
                         ->check(CLI::PositiveNumber);
    count->excludes(duration);
    app.add_flag("--fast", fast_,
                 "Each exchange back to back, at line speed (default: paced as the window)");
  }

  int Run(Session& session) override {
    const std::uint8_t kind = IdentifyInstrument(session).kind;
    RequireKnownKind(session, kind);
    Link& link = *session.CurrentLink();
    const std::uint8_t address = session.Address();

    auto writer = session.Writer();
    writer->Begin(RecordColumns(kind));
    long cycles = 0;
    Poller poller(link, address, kind, session.Baud(), fast_, [&](const CycleRecord& record) {
      writer->Row(RecordRow(record));
      ++cycles;
    });
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        duration_ ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(*duration_)))
                  : std::nullopt;
    poller.Run([&] {
      return InterruptRequested() || link.PortLost() || (count_ && cycles >= *count_) ||
             (deadline && Clock::now() >= *deadline);
    });
    ThrowIfPortLost(link);
    return kExitDone;
  }

 private:
  std::optional<long> count_;
  std::optional<double> duration_;
  bool fast_ = false;
};

const bool kRegistered = RegisterCommand(
    {"poll", "The readings, one row per poll cycle (paced as the window, or --fast)", 40,
     [] { return std::make_unique<PollCommand>(); }});

}  // namespace
}  // namespace k5861::cli
