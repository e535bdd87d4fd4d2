// k5861-cli adc: raw samples of one input of the ADC, as the capture dialog reads them.
#include <optional>
#include <ostream>
#include <string>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/service_steps.h"
#include "link/kinds.h"
#include "service/adc_capture.h"

namespace k5861::cli {
namespace {

// The samples on stdout: one a line, or rows of index and value in the chosen format.
class StdoutSink : public service::SampleSink {
 public:
  // Without `rows` the writer stays null, and Put takes that as the sign to print bare numbers.
  // With it the table heading goes out here, at construction, so build this sink only once nothing
  // can be refused any more.
  StdoutSink(Session& session, bool rows) : out_(session.Out()) {
    if (!rows) return;
    writer_ = session.Writer();
    // As wide as the last index of --count's largest and the lowest sample.
    writer_->Begin({{"index", 6}, {"value", 6}});
  }
  // The index counts from 0, so the largest --count, 1000000, ends at 999999, and the lowest
  // sample is -32768: six characters each. Put has no failing path here, which is why Error has
  // nothing to tell.
  bool Put(std::int16_t sample) override {
    if (writer_) {
      writer_->Row({std::int64_t{index_++}, std::int64_t{sample}});
      return true;
    }
    out_ << sample << '\n';
    FlushOutput(out_);
    return true;
  }
  std::string Error() const override { return {}; }

 private:
  std::ostream& out_;
  std::unique_ptr<RowWriter> writer_;
  std::int64_t index_ = 0;
};

class AdcCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--channel", channel_, "Input 1..7 (the single-channel kinds have input 1 only)")
        ->required()
        ->type_name("C")
        ->check(InRange(service::kFirstAdcChannel, service::kLastAdcChannel));
    app.add_option("--count", count_, "Samples to read, one exchange each")
        ->required()
        ->type_name("N")
        ->check(InRange(1, 1000000));
    app.add_option("--out", out_,
                   "Write the samples to FILE (created or emptied) instead of stdout: one a line "
                   "as the capture dialog's file, or CSV with --format csv")
        ->type_name("FILE");
    app.footer(
        "Without --format: one sample a line. With --format csv (or table, jsonl on "
        "stdout): the index from 0 and the value.");
  }

  // Checks run from the cheapest to the dearest: format and file first, then the identification,
  // then what the kind can do, and only then the capture.
  int Run(Session& session) override {
    const std::string& format = session.Options().format;
    service::FileSampleSink file;
    if (!out_.empty()) {
      if (format == "jsonl")
        throw CliError(kExitUsage, Say("--out writes one sample a line or CSV (--format csv)"));
      // Before anything is sent: a file that cannot be written stops the capture here.
      if (!file.Open(out_, format == "csv" ? service::SampleFileFormat::Csv
                                           : service::SampleFileFormat::Lines))
        throw CliError(kExitOutputFailed, Say("%1: %2; nothing sent", {out_, file.Error()}));
    }

    const service::Identity identity = IdentifyInstrument(session);
    // The pointer is null for a kind the table does not hold, so this test has to stay ahead of
    // the reads of adcCapture and adcChannelChoice.
    const KindInfo* kind = FindKind(identity.kind);
    if (kind == nullptr) throw UnknownKind(session, identity.kind);
    // Refused after the identification only: nothing is captured.
    if (!kind->adcCapture)
      throw CliError(kExitUsage, Say("the %1 has no ADC capture", {KindWord(identity.kind)}));
    // The option check accepts the whole channel range because the kind is not known while
    // parsing; the narrower limit can be applied only here.
    if (!kind->adcChannelChoice && channel_ != service::kFirstAdcChannel)
      throw CliError(kExitUsage,
                     Say("the %1 is sampled on input 1 only", {KindWord(identity.kind)}));

    // Left empty when the samples go to a file, so that no table heading reaches stdout in that
    // case.
    std::optional<StdoutSink> console;
    if (out_.empty()) console.emplace(session, !format.empty());
    // The cast gives both branches the type SampleSink&; without it the two unrelated sink classes
    // have no common type and the expression does not compile.
    service::SampleSink& sink = console ? static_cast<service::SampleSink&>(*console) : file;
    // A bar only while the samples go to a file: on stdout they are the progress.
    ProgressControl progress(session, "adc", !out_.empty());
    const service::CaptureResult result = service::CaptureAdc(session.OpenLink(), session.Address(),
                                                              channel_, count_, sink, progress);
    progress.Clear();
    // Close comes before the results are judged, so an error that shows only on closing also
    // counts as a failed output. With stdout in use the file was not opened and is not closed.
    const bool closed = out_.empty() || file.Close();
    if (result.sinkFailed || !closed)
      throw CliError(kExitOutputFailed, SayCount("%1: %2; the file holds the first %n sample",
                                                 "%1: %2; the file holds the first %n samples",
                                                 result.samples, {out_, file.Error()}));
    if (!out_.empty() && !session.Quiet())
      session.Err() << SayCount("%n sample written to %1", "%n samples written to %1",
                                result.samples, {out_})
                    << '\n';
    // A stop by itself is only a note on stderr: the samples taken so far stand, and the exit code
    // is still kExitDone.
    if (result.stopped && !session.Quiet())
      session.Err() << Say("stopped after %1 of %2 samples",
                           {std::to_string(result.samples), std::to_string(count_)})
                    << '\n';
    // Judged last, after the file is closed and its count reported, so the samples before the
    // failure are kept. With --count 10 and silence after 3, the message says 3 of 10; with none
    // at all the general no-answer error is used.
    if (result.exchangeFailed) {
      if (result.samples == 0) throw NoAnswer(session);
      throw CliError(kExitNoAnswer, Say("no answer after %1 of %2 samples",
                                        {std::to_string(result.samples), std::to_string(count_)}));
    }
    return kExitDone;
  }

 private:
  int channel_ = 1;
  int count_ = 0;
  std::string out_;
};

// The constant exists for its initializer, which registers the command during static
// initialization; the lambda makes a new AdcCommand at each call.
const bool kRegistered = RegisterCommand({"adc", "Reads raw ADC samples of one input", 90,
                                          [] { return std::make_unique<AdcCommand>(); }});

}  // namespace
}  // namespace k5861::cli
