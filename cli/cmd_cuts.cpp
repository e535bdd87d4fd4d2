// k5861-cli cuts read | cuts record N: the readings an instrument stored in its last cut, and
// the order to every instrument of the line to store one.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/service_steps.h"
#include "link/baud.h"
#include "link/commands.h"
#include "link/kinds.h"
#include "polling/poll_steps.h"
#include "readings/csv.h"
#include "readings/cycle_record.h"
#include "service/cuts.h"

namespace k5861::cli {
namespace {

// Keeps the values of the cut walk; shows nothing.
class CutView : public PollView {
 public:
  explicit CutView(std::uint8_t address) : address_(address) {}
  void ShowField(Field, const std::string&) override {}
  std::uint8_t Address() const override { return address_; }
  std::string DecimalSeparator() const override { return "."; }
  void ItemRead(const PollItem& item, std::optional<double> value) override {
    readings.push_back({ColumnName(item), item.unit, item.field, value});
    if (value) cutNumber = service::CutNumberOf(*reply_);
  }
  void Watch(const ReplyBytes& reply) { reply_ = &reply; }

  std::vector<Reading> readings;
  std::optional<int> cutNumber;  // from the last good reply

 private:
  std::uint8_t address_;
  const ReplyBytes* reply_ = nullptr;
};

class CutsCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.require_subcommand(1, 1);
    read_ = app.add_subcommand("read", "Reads the readings stored in the last cut");
    record_ = app.add_subcommand(
        "record", "Tells every instrument of the line to store its readings as cut N");
    record_->add_option("N", number_, "Cut number 0..255")->required()->check(InRange(0, 255));
  }

  int Run(Session& session) override {
    if (record_->parsed()) {
      // Every instrument takes the record at address 250 and none answers it: the one --address
      // names is identified first (as the cuts dialog identifies the one it shows); without
      // --address there is none to ask.
      if (session.Options().addressGiven) IdentifyInstrument(session);
      service::RecordCut(session.OpenLink(), static_cast<std::uint16_t>(number_));
      if (!session.Quiet())
        session.Err()
            << Say("cut %1 recorded: sent to every instrument (address %2), which do not answer it",
                   {std::to_string(number_), std::to_string(kRecordCutAddress)})
            << '\n';
      return kExitDone;
    }
    return Read(session, IdentifyInstrument(session).kind);
  }

 private:
  // The cut walk as the cuts dialog runs it: the measurement group with the cut commands, one
  // half-exchange per tick of the window's poll timer.
  int Read(Session& session, std::uint8_t kind) {
    RequireKnownKind(session, kind);
    Link& link = session.OpenLink();
    PollState state;
    CutView view(session.Address());
    view.Watch(link.ReplyFrame);
    PollContext ctx{link, state, kind, view};
    const auto tick = std::chrono::milliseconds(PollIntervalMs(session.Baud()));
    while (!PollCutReadings(ctx)) std::this_thread::sleep_for(tick);

    std::vector<Column> columns{{"cut", 3}};
    std::vector<Cell> cells{view.cutNumber ? Cell{std::int64_t{*view.cutNumber}} : Cell{}};
    std::string failed;
    for (const Reading& reading : view.readings) {
      const std::string name = FileColumnName(reading.name);
      columns.push_back({name, 0, ColumnType::Number});
      cells.push_back(reading.value ? Cell{*reading.value} : Cell{});
      if (!reading.value) failed += (failed.empty() ? "" : " ") + name;
    }
    columns.push_back({"failed", 6, ColumnType::List});
    cells.push_back(failed);
    auto writer = session.Writer();
    writer->Begin(columns);
    writer->Row(cells);
    if (!view.cutNumber) throw NoAnswer(session);
    if (!failed.empty()) throw CliError(kExitNoAnswer, Say("no answer for %1", {failed}));
    return kExitDone;
  }

  CLI::App* read_ = nullptr;
  CLI::App* record_ = nullptr;
  int number_ = 0;
};

const bool kRegistered =
    RegisterCommand({"cuts", "Reads the stored cut, or records one on every instrument", 80,
                     [] { return std::make_unique<CutsCommand>(); }});

}  // namespace
}  // namespace k5861::cli
