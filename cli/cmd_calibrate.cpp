// k5861-cli calibrate: the calibration dialog's rows. Tells the instrument at address 0 the true
// value of what is applied to it; refuses without --yes.
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/service_steps.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "readings/csv.h"
#include "service/calibration.h"

namespace k5861::cli {
namespace {

// Turns the given flags and applied values into calibration steps for one identified instrument,
// sends them and prints a row per step. AddOptions binds the options to members. Run first refuses
// what it can judge without asking the instrument, then identifies it, since kind and version
// decide which steps exist. Steps picks the steps and fills in their values from valueX_ and
// voltageX_, which Run has by then replaced with the values to send, so that order must stay.
class CalibrateCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    // The option pointer is kept because valueX_ starts at 0 and cannot tell "not given" from a
    // given 0; count() on the option can.
    value_ = app.add_option("--value", valueX_,
                            "The applied value: the current (the voltage of a voltmeter, the "
                            "frequency of a frequency meter)")
                 ->type_name("X")
                 ->check(NotEmptyNumber());
    voltage_ =
        app.add_option("--voltage", voltageX_, "The applied voltage of a wattmeter or varmeter")
            ->type_name("X")
            ->check(NotEmptyNumber());
    // Each flag writes straight into its member of choice_. The option pointers are collected as
    // well, so that Steps can refuse the whole group on a kind without three phases.
    for (auto [flag, member, help] : {
             std::tuple{"--ia", &choice_.ia, "Wattmeter, varmeter: calibrate Ia (with --value)"},
             std::tuple{"--ib", &choice_.ib, "... Ib (with --value)"},
             std::tuple{"--ic", &choice_.ic, "... Ic (with --value)"},
             std::tuple{"--ua", &choice_.ua, "... Ua (with --voltage)"},
             std::tuple{"--ub", &choice_.ub, "... Ub (with --voltage)"},
             std::tuple{"--uc", &choice_.uc, "... Uc (with --voltage)"},
         })
      threePhaseFlags_.push_back(app.add_flag(flag, *member, help));
    // The first row of an ammeter or voltmeter of version 0: one of three.
    upper_ = app.add_flag("--upper")->description(
        "Ammeter, voltmeter of version 0: at the upper mark (--value)");
    lower_ = app.add_flag("--lower")->description("... at the lower mark (--value)");
    activate_ = app.add_flag("--activate")->description("... activate the calibration");
    // An exclusion works in both directions, so these three calls cover all pairs of the three
    // flags.
    upper_->excludes(lower_)->excludes(activate_);
    lower_->excludes(activate_);
    app.add_flag("--yes", yes_, "The instrument is recalibrated: nothing is sent without it");
    app.footer("Sent to address 0 only, as the calibration dialog does, without any reply.");
  }

  int Run(Session& session) override {
    // Tested before the instrument is identified, so that a run without --yes does not even send a
    // question.
    if (!yes_)
      throw CliError(kExitUsage,
                     Say("the instrument would be recalibrated: add --yes to go on; nothing sent"));
    if (session.Address() != 0)
      throw CliError(kExitUsage, Say("calibration talks to address 0 only; nothing sent"));
    // From here on the values are the ones the wire carries, and so is what is printed.
    if (value_->count() > 0) valueX_ = ValueToSend("--value", valueX_);
    if (voltage_->count() > 0) voltageX_ = ValueToSend("--voltage", voltageX_);
    // Looks at the converted values: one that ValueToSend brought down to 0 is refused just like a
    // typed 0.
    if (!session.Options().force) RefuseNoReference();

    const service::Identity identity = IdentifyInstrument(session);
    // Steps throws on any option that does not fit, so a refusal comes before the first
    // calibration command and not between two of them.
    const std::vector<service::CalibrationStep> steps = Steps(session, identity);

    Link& link = session.OpenLink();
    service::SendCalibration(link, session.Address(), steps);
    auto writer = session.Writer();
    writer->Begin({{"command"}, {"value"}});
    std::vector<std::vector<Cell>> rows;
    // A step that takes no value, such as one with neither input, gets an empty cell. The rows
    // show what was sent, not what the instrument confirmed.
    for (const service::CalibrationStep& step : steps)
      rows.push_back({ByteText(step.command), step.value ? Cell{*step.value} : Cell{}});
    writer->Rows(rows);
    return kExitDone;
  }

 private:
  // The rows the options choose for this instrument, values filled in; refuses options the
  // kind does not have and rows whose value was not given.
  std::vector<service::CalibrationStep> Steps(const Session& session,
                                              const service::Identity& identity) const {
    const KindInfo* kind = FindKind(identity.kind);
    if (kind == nullptr) throw UnknownKind(session, identity.kind);
    const std::string who =
        Say("the %1 (version %2)", {KindWord(identity.kind), std::to_string(identity.version)});
    const bool exclusive = service::FirstRowExclusive(identity.kind, identity.version);
    // Names the first given option of the list in its message. The checks below use it before any
    // step is built, so an option foreign to the kind is an error and is not silently ignored.
    const auto refuseGiven = [&](const std::vector<CLI::Option*>& options) {
      for (const CLI::Option* option : options)
        if (option->count() > 0)
          throw RefusedForKind(Say("%1 has no %2 calibration", {who, option->get_name()}));
    };
    if (!kind->threePhase) refuseGiven(threePhaseFlags_);
    if (!kind->threePhase) refuseGiven({voltage_});
    if (!exclusive) refuseGiven({upper_, lower_, activate_});

    // A copy, because this method is const and the lines below change the choice for this
    // instrument.
    service::CalibrationChoice choice = choice_;
    // The three one-of-three flags travel in the ia, ib and ic members: --lower alone gives false,
    // true, false. On a kind without three phases the flags --ia, --ib and --ic were refused
    // above, so no given choice is overwritten.
    if (exclusive) {
      choice.ia = upper_->count() > 0;
      choice.ib = lower_->count() > 0;
      choice.ic = activate_->count() > 0;
    }
    choice.firstChanged = value_->count() > 0;
    choice.secondChanged = voltage_->count() > 0;
    std::vector<service::CalibrationStep> steps =
        service::CalibrationSteps(identity.kind, identity.version, choice);
    bool usesFirst = false, usesSecond = false;
    // By reference, since the loop writes each value into the step that is returned.
    for (service::CalibrationStep& step : steps) {
      if (step.input == service::CalibrationInput::First) {
        if (!choice.firstChanged)
          throw RefusedForKind(
              Say("%1 needs the applied value (--value)", {ByteText(step.command)}));
        step.value = valueX_;
        usesFirst = true;
      } else if (step.input == service::CalibrationInput::Second) {
        if (!choice.secondChanged)
          throw RefusedForKind(
              Say("%1 needs the applied voltage (--voltage)", {ByteText(step.command)}));
        step.value = voltageX_;
        usesSecond = true;
      }
    }
    // Comes before the two unused-value checks, so that a choice without rows gets the usage hint
    // for its kind.
    if (steps.empty())
      throw RefusedForKind(Say("nothing to calibrate on %1: %2", {who, Usage(*kind, exclusive)}));
    // If --value 5 is given but each chosen step takes the second input, usesFirst stays false and
    // the run is refused instead of dropping the 5 unnoticed.
    if (choice.firstChanged && !usesFirst)
      throw RefusedForKind(Say("%1 is used by none of the chosen rows", {"--value"}));
    if (choice.secondChanged && !usesSecond)
      throw RefusedForKind(Say("%1 is used by none of the chosen rows", {"--voltage"}));
    return steps;
  }

  // An applied value of 0 or below is a slip (a sign, a missing digit): the instrument would take
  // it as its reference all the same. Refused like a ratio of 0 or below (--force sends it).
  void RefuseNoReference() const {
    // The count test is needed because an option that was not given still holds 0 here. A given -5
    // or 0 is refused, 0.5 passes.
    for (const auto& [option, value] : {std::pair{value_, valueX_}, std::pair{voltage_, voltageX_}})
      if (option->count() > 0 && value <= 0)
        throw CliError(kExitUsage,
                       Say("%1 %2: an applied value is above 0; nothing sent (--force sends it "
                           "anyway)",
                           {option->get_name(), NumberText(value)}));
  }

  static std::string Usage(const KindInfo& kind, bool exclusive) {
    // Tested in this order, a three-phase kind gets its own hint whatever the value of exclusive.
    if (kind.threePhase)
      return Say("give --ia, --ib, --ic with --value, --ua, --ub, --uc with --voltage");
    if (exclusive) return Say("give --upper or --lower with --value, or --activate");
    return Say("give --value");
  }

  // The option pointers are set by AddOptions and belong to the CLI app; Run and its helpers
  // dereference them without a null test, so AddOptions must have run first.
  CLI::Option* value_ = nullptr;
  CLI::Option* voltage_ = nullptr;
  std::vector<CLI::Option*> threePhaseFlags_;
  CLI::Option* upper_ = nullptr;
  CLI::Option* lower_ = nullptr;
  CLI::Option* activate_ = nullptr;
  double valueX_ = 0;
  double voltageX_ = 0;
  // Filled by the parser with the three-phase flags only; the rest is set on the copy in Steps.
  service::CalibrationChoice choice_;
  bool yes_ = false;
};

// Initialising this constant is what registers the command; nothing reads the value here.
const bool kRegistered =
    RegisterCommand({"calibrate", "Calibrates the instrument at address 0 (needs --yes)", 100,
                     [] { return std::make_unique<CalibrateCommand>(); }});

}  // namespace
}  // namespace k5861::cli
