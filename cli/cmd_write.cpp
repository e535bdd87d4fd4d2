// k5861-cli write: the settings dialog's write (new address, new rate, setpoints, transformer
// ratios), then every written value read back and compared.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/service_steps.h"
#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "readings/csv.h"
#include "service/identify.h"
#include "service/settings_write.h"

namespace k5861::cli {
namespace {

// The stored values, as the options name them.
struct ValueOption {
  service::SettingField field;
  const char* name;     // "max": the option --max and the field's name in the output
  const char* meaning;  // for the help and the messages
};
constexpr ValueOption kValueOptions[] = {
    {service::SettingField::Max, "max", "upper setpoint"},
    {service::SettingField::Min, "min", "lower setpoint"},
    {service::SettingField::Kt, "kt", "current transformer ratio"},
    {service::SettingField::Kn, "kn", "voltage transformer ratio"},
};

// The address and rate the write talks at: the session's, moved by the hand-overs.
class CliLine : public service::LineSettings {
 public:
  explicit CliLine(Session& session) : session_(session), address_(session.Address()) {}
  std::uint8_t Address() const override { return address_; }
  void SetAddress(std::uint8_t address) override { address_ = address; }
  // The write has closed the port; it opens again here at the new rate.
  void SetBaudIndex(int index) override {
    session_.OpenLink(kBaudRates[static_cast<std::size_t>(index)]);
  }

 private:
  Session& session_;
  std::uint8_t address_;
};

// An address and a rate the instrument may answer at.
struct Place {
  int address = 0;
  int baud = 0;
  bool operator==(const Place&) const = default;
};

// One field of the comparison: what was written and what came back.
struct Check {
  std::string field;
  std::string written;
  std::string read;  // empty: nothing came back
  bool same = false;
};

// The fields of `checks` that `pick` holds for, as "max, kt".
template <class Pick>
std::string FieldList(const std::vector<Check>& checks, Pick pick) {
  std::string list;
  for (const Check& check : checks)
    if (pick(check)) list += (list.empty() ? "" : ", ") + check.field;
  return list;
}

class WriteCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    newAddress_ = app.add_option("--new-address", address_, "New line address 0..255")
                      ->type_name("A")
                      ->check(InRange(0, 255));
    newBaud_ = app.add_option("--new-baud", baud_, "New line speed (one of the nine rates)")
                   ->type_name("N")
                   ->check(OneOf(kBaudRates));
    for (std::size_t i = 0; i < std::size(kValueOptions); ++i)
      valueOptions_[i] = app.add_option(std::string("--") + kValueOptions[i].name, values_[i],
                                        std::string("New ") + kValueOptions[i].meaning)
                             ->type_name("X")
                             ->check(NotEmptyNumber());
    app.footer(
        "Each value is written with one request and the 200 ms pause, in the settings dialog's "
        "order, then read back (at the new address and rate when they changed). Exit 3 names "
        "each field that differs. Values are checked before anything is sent.");
  }

  int Run(Session& session) override {
    service::SettingsChange change;
    if (newAddress_->count() > 0) change.newAddress = static_cast<std::uint8_t>(address_);
    if (newBaud_->count() > 0) change.baudIndex = BaudIndexOf(baud_);
    std::optional<double>* members[] = {&change.max, &change.min, &change.kt, &change.kn};
    bool any = change.newAddress || change.baudIndex;
    for (std::size_t i = 0; i < std::size(kValueOptions); ++i) {
      if (valueOptions_[i]->count() == 0) continue;
      // Written, compared and printed as the wire carries it.
      *members[i] = ValueToSend(std::string("--") + kValueOptions[i].name, values_[i]);
      any = true;
    }
    if (!any)
      throw CliError(
          kExitUsage,
          Say("nothing to write: give --new-address, --new-baud, --max, --min, --kt or --kn"));
    if (!session.Options().force) RefusePlainMistakes(change);

    const service::Identity identity = IdentifyInstrument(session);
    const KindInfo* kind = FindKind(identity.kind);
    if (kind == nullptr) throw UnknownKind(session, identity.kind);
    for (std::size_t i = 0; i < std::size(kValueOptions); ++i)
      if (*members[i] && service::SettingCommand(identity.kind, kValueOptions[i].field) == 0)
        throw RefusedForKind(
            Say("the %1 has no %2 (%3)", {KindWord(identity.kind), Say(kValueOptions[i].meaning),
                                          std::string("--") + kValueOptions[i].name}));
    if (change.baudIndex && kind->baudNeedsVersion && identity.version == 0)
      throw RefusedForKind(
          Say("the %1 of version 0 keeps its rate (--new-baud)", {KindWord(identity.kind)}));
    if (!session.Options().force) {
      RefuseCrossedSetpoints(session, identity.kind, change);
      RefuseTakenPlaces(session, change);
    }

    Link& link = session.OpenLink();
    const Place before{session.Address(), session.Baud()};
    CliLine line(session);
    service::WriteSettings(link, line, identity.kind, change);

    std::vector<Check> checks =
        ReadBack(session, {line.Address(), session.Baud()}, before, identity.kind, change);
    auto writer = session.Writer();
    writer->Begin(
        {{"field"}, {"written", 0, ColumnType::Number}, {"read", 0, ColumnType::Number}, {"same"}});
    std::vector<std::vector<Cell>> rows;
    for (const Check& check : checks)
      rows.push_back(
          {check.field, check.written, check.read.empty() ? Cell{} : Cell{check.read}, check.same});
    writer->Rows(rows);
    const std::string differ =
        FieldList(checks, [](const Check& c) { return !c.same && !c.read.empty(); });
    if (!differ.empty() && answersAt_)
      throw CliError(
          kExitMismatch,
          Say("read back differs: %1; the instrument answers at address %2 at %3 baud",
              {differ, std::to_string(answersAt_->address), std::to_string(answersAt_->baud)}));
    if (!differ.empty()) throw CliError(kExitMismatch, Say("read back differs: %1", {differ}));
    const std::string silent = FieldList(checks, [](const Check& c) { return c.read.empty(); });
    if (!silent.empty())
      throw CliError(kExitNoAnswer, Say("no answer when reading back: %1", {silent}));
    return kExitDone;
  }

 private:
  // Values no instrument should be given, refused before anything is sent (--force sends them).
  static void RefusePlainMistakes(const service::SettingsChange& change) {
    const auto refuse = [](const std::string& why) {
      throw CliError(kExitUsage, Say("%1; nothing sent (--force writes it anyway)", {why}));
    };
    if (change.max && change.min && *change.min > *change.max)
      refuse(Say("--min %1 is above --max %2", {NumberText(*change.min), NumberText(*change.max)}));
    for (const auto& [value, name] : {std::pair{&change.kt, "--kt"}, std::pair{&change.kn, "--kn"}})
      if (*value && **value <= 0)
        refuse(Say("%1 %2: a transformer ratio is above 0", {name, NumberText(**value)}));
    if (change.newAddress && *change.newAddress == kRecordCutAddress)
      refuse(Say("--new-address %1 is where every instrument takes the cut record",
                 {std::to_string(kRecordCutAddress)}));
  }

  // A lower setpoint above the upper one, with only one of them given: the other is read from the
  // instrument, since the pair it holds after the write is what counts.
  static void RefuseCrossedSetpoints(Session& session, std::uint8_t kind,
                                     const service::SettingsChange& change) {
    if (change.min.has_value() == change.max.has_value()) return;  // both checked already
    const std::uint8_t maxCommand = service::SettingCommand(kind, service::SettingField::Max);
    const std::uint8_t minCommand = service::SettingCommand(kind, service::SettingField::Min);
    if (maxCommand == kNoCommand || minCommand == kNoCommand) return;
    const bool minGiven = change.min.has_value();
    Link& link = session.OpenLink();
    if (!link.Transact(session.Address(),
                       FindCommand(minGiven ? maxCommand : minCommand)->readBack))
      throw NoAnswer(session);
    const double held = DecodeValue(link.ReplyFrame);
    const double given = minGiven ? *change.min : *change.max;
    if (minGiven ? given <= held : given >= held) return;
    throw CliError(
        kExitUsage,
        Say(minGiven ? "--min %1 is above the upper setpoint %2 the instrument holds; nothing "
                       "written (--force writes it anyway)"
                     : "--max %1 is below the lower setpoint %2 the instrument holds; nothing "
                       "written (--force writes it anyway)",
            {NumberText(given), NumberText(held)}));
  }

  // One identification at each place the instrument is moved through (the new address at the
  // old rate, then at the new rate; the old address at the new rate): one that answers there
  // is another instrument, and the move would leave two on one place.
  static void RefuseTakenPlaces(Session& session, const service::SettingsChange& change) {
    const int oldBaud = session.Baud();
    const std::uint8_t oldAddress = session.Address();
    const std::uint8_t address = change.newAddress.value_or(oldAddress);
    const int baud =
        change.baudIndex ? kBaudRates[static_cast<std::size_t>(*change.baudIndex)] : oldBaud;
    std::vector<std::pair<std::uint8_t, int>> places;
    if (address != oldAddress) places.emplace_back(address, oldBaud);
    if (baud != oldBaud) places.emplace_back(address, baud);
    for (const auto& [where, rate] : places) {
      Link& link = session.OpenLink(rate);
      if (service::Identify(link, where)) {
        session.OpenLink(oldBaud);
        throw CliError(kExitUsage,
                       Say("address %1 at %2 baud answers already (%3); nothing written (--force "
                           "moves it there anyway)",
                           {std::to_string(where), std::to_string(rate),
                            KindText(service::IdentityOf(link.ReplyFrame).kind)}));
      }
    }
    session.OpenLink(oldBaud);
  }

  // Where the instrument answers after a move: where it was sent or, when a hand-over was lost,
  // at the other of its old and new addresses and rates (the rate lost first, then the address,
  // then both). The link is left at the rate found; nullopt when it answers at none of them.
  static std::optional<Place> FindAfterMove(Session& session, const Place& sent,
                                            const Place& before) {
    std::vector<Place> places{sent};
    for (const Place& place :
         {Place{sent.address, before.baud}, Place{before.address, sent.baud}, before})
      if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    for (const Place& place : places)
      if (service::Identify(session.OpenLink(place.baud), place.address)) return place;
    return std::nullopt;
  }

  // Reads back what `change` wrote to the instrument, sent from `before` to `sent` (the same
  // place without a move). After a move whose hand-over cannot be confirmed where it was sent,
  // the instrument is looked for (FindAfterMove) and read where it answers; answersAt_ says
  // where that is when it is not where it was sent.
  std::vector<Check> ReadBack(Session& session, const Place& sent, const Place& before,
                              std::uint8_t kind, const service::SettingsChange& change) {
    std::vector<Check> checks;
    Place at = sent;
    if (change.newAddress || change.baudIndex) {
      const std::optional<Place> found = FindAfterMove(session, sent, before);
      const auto read = [&](int Place::*member) {
        return found ? std::to_string((*found).*member) : std::string();
      };
      if (change.newAddress)
        checks.push_back({"address", std::to_string(*change.newAddress), read(&Place::address),
                          found && found->address == *change.newAddress});
      if (change.baudIndex)
        checks.push_back({"baud", std::to_string(sent.baud), read(&Place::baud),
                          found && found->baud == sent.baud});
      if (!found) return checks;
      if (!(*found == sent)) answersAt_ = found;
      at = *found;
    }
    Link& link = session.OpenLink(at.baud);
    const std::optional<double>* values[] = {&change.max, &change.min, &change.kt, &change.kn};
    for (std::size_t i = 0; i < std::size(kValueOptions); ++i) {
      const std::uint8_t command = service::SettingCommand(kind, kValueOptions[i].field);
      if (!*values[i] || command == 0) continue;
      // The value as the wire carries it: the encoding rounds.
      const auto encoded = EncodeMantissaExponent(**values[i]);
      const double expected = std::ldexp(encoded->mantissa, encoded->exponent);
      Check check{kValueOptions[i].name, NumberText(expected), "", false};
      if (link.Transact(static_cast<std::uint8_t>(at.address), FindCommand(command)->readBack)) {
        const double got = DecodeValue(link.ReplyFrame);
        check.read = NumberText(got);
        check.same = got == expected;
      }
      checks.push_back(check);
    }
    return checks;
  }

  std::optional<Place> answersAt_;
  CLI::Option* newAddress_ = nullptr;
  CLI::Option* newBaud_ = nullptr;
  CLI::Option* valueOptions_[4] = {};
  int address_ = 0;
  int baud_ = 0;
  double values_[4] = {};
};

const bool kRegistered =
    RegisterCommand({"write", "Writes a new address, rate, setpoints or ratios and reads them back",
                     60, [] { return std::make_unique<WriteCommand>(); }});

}  // namespace
}  // namespace k5861::cli
