// k5861-cli scan: the instruments that answer on the line, at one rate or at each of the nine.
//
// The search is the search dialog's (identification address after address, the same exchange and
// waits); the scan only goes on past the first instrument with --all, and over several rates.
// With --quick it is the survey of the service layer: a silent address costs the request's line
// time and the reply wait, not the exchange's read time-outs; every answer is still confirmed by
// the search's exchange before it is listed.
#include <algorithm>
#include <sstream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/progress.h"
#include "cli/session_rate.h"
#include "link/baud.h"
#include "service/identify.h"
#include "service/survey.h"

namespace k5861::cli {
namespace {

// Tells the display how far the whole scan is, and stops on Ctrl+C.
class ScanControl : public service::OperationControl {
 public:
  ScanControl(ProgressDisplay& display, int from, int before, int total)
      : display_(display), from_(from), before_(before), total_(total) {}
  // The bar runs over all rates together: with addresses 10 to 19 and the second rate (before_ =
  // 10), address 13 shows as 13 of 20.
  void Progress(int address, int) override { display_.Update(before_ + address - from_, total_); }
  bool StopRequested() override { return InterruptRequested(); }

 private:
  ProgressDisplay& display_;
  int from_, before_, total_;
};

class ScanCommand : public Command {
 public:
  // CLI11 refuses --reply-wait without --quick, since only RunQuick uses it. The checks bound each
  // address alone; Run compares the two.
  void AddOptions(CLI::App& app) override {
    app.add_option("--from", from_, "First address (default 0)")->check(InRange(0, 255));
    app.add_option("--to", to_, "Last address (default 255)")->check(InRange(0, 255));
    app.add_option("--bauds", bauds_,
                   "Rates to scan: a list such as 2400,9600, or all (default: the --baud rate)")
        ->type_name("LIST");
    app.add_flag("--all", all_, "Every instrument that answers, not only the first");
    CLI::Option* quick =
        app.add_flag("--quick", quick_,
                     "Move on from a silent address as soon as the line stays quiet (every "
                     "answer is confirmed by the search's exchange)");
    app.add_option("--reply-wait", replyWaitMs_,
                   "With --quick: ms to listen after the request's line time for the reply to "
                   "begin (instrument turnaround, USB adapter latency; default " +
                       std::to_string(service::kDefaultReplyWaitMs) + ")")
        ->type_name("MS")
        ->check(InRange(0, service::kMaxReplyWaitMs))
        ->needs(quick);
  }

  int Run(Session& session) override {
    // Past this check perRate is at least 1, so the totals below are never zero.
    if (from_ > to_)
      throw CliError(kExitUsage, Say("--from %1 is above --to %2",
                                     {std::to_string(from_), std::to_string(to_)}));
    // The list is resolved before a link is opened here, so a bad --bauds ends as a usage error
    // without an exchange by this method.
    const std::vector<int> rates = Rates(session.Baud());
    if (quick_) return RunQuick(session, rates);
    const int perRate = to_ - from_ + 1;
    const int total = perRate * static_cast<int>(rates.size());
    auto writer = session.Writer();
    ProgressDisplay display(session, "scan");
    bool begun = false;
    int found = 0;
    for (std::size_t r = 0; r < rates.size() && !InterruptRequested(); ++r) {
      Link& link = session.OpenLink(rates[r]);
      const int before = static_cast<int>(r) * perRate;
      // The loop has no step of its own: after a hit the search resumes one address further.
      // Addresses are held as int, so a hit at 255 gives 256 and ends the loop instead of wrapping
      // to 0.
      for (int first = from_; first <= to_ && !InterruptRequested();) {
        // The control gets from_, not first, so that progress keeps counting from the start of the
        // range after a hit.
        ScanControl control(display, from_, before, total);
        const service::SearchResult result = service::SearchLine(link, control, first, to_);
        // No address means the rest of the range is done or the search was stopped. Only this rate
        // is left; the outer loop looks at the interrupt itself.
        if (!result.address) break;
        display.Clear();
        // The header waits for the first hit, so a scan that finds nothing prints no empty table.
        if (!begun) writer->Begin(IdentityColumns());
        begun = true;
        // The row is built from the link's reply frame, so it has to come before the next search
        // uses the link again.
        writer->Row(IdentityRow(*result.address, rates[r], link.ReplyFrame));
        ++found;
        if (!all_) {
          display.Update(total, total);
          return kExitDone;
        }
        first = *result.address + 1;
      }
      display.Update(before + perRate, total);
    }
    display.Clear();
    // A scan stopped by Ctrl+C before its first hit ends here too; one stopped after a hit returns
    // kExitDone with the rows it has.
    if (found == 0) throw CliError(kExitNoAnswer, Say("no instrument answered"));
    return kExitDone;
  }

 private:
  // Forwards the survey's progress to the display, and stops on Ctrl+C.
  class SurveyControl : public service::OperationControl {
   public:
    explicit SurveyControl(ProgressDisplay& display) : display_(display) {}
    // The survey reports progress over its whole plan, so no offset per rate is added as in
    // ScanControl.
    void Progress(int done, int total) override { display_.Update(done, total); }
    bool StopRequested() override { return InterruptRequested(); }

   private:
    ProgressDisplay& display_;
  };

  int RunQuick(Session& session, const std::vector<int>& rates) {
    service::SurveyPlan plan;
    plan.first = from_;
    plan.last = to_;
    plan.bauds = rates;
    plan.all = all_;
    plan.replyWaitMs = replyWaitMs_;
    auto writer = session.Writer();
    ProgressDisplay display(session, "scan");
    SessionRate line(session);
    // Rates either throws or returns at least one rate, which front() depends on.
    Link& link = session.OpenLink(rates.front());
    SurveyControl control(display);
    bool begun = false;
    // The callback prints each hit as it is reported. The hit carries its own rate and reply, so
    // the row does not depend on what the link holds by then.
    const service::SurveyResult result =
        service::SurveyLine(link, line, plan, control, [&](const service::SurveyHit& hit) {
          display.Clear();
          if (!begun) writer->Begin(IdentityColumns());
          begun = true;
          writer->Row(IdentityRow(hit.address, hit.baud, hit.reply));
        });
    display.Clear();
    // This comes before the test for no hits, so that a lost port is not reported as a line where
    // nothing answered.
    ThrowIfPortLost(link);
    if (result.hits.empty()) throw CliError(kExitNoAnswer, Say("no instrument answered"));
    return kExitDone;
  }

  std::vector<int> Rates(int baud) const {
    if (bauds_.empty()) return {baud};
    if (bauds_ == "all") return {kBaudRates.begin(), kBaudRates.end()};
    std::vector<int> rates;
    std::istringstream list(bauds_);
    std::string item;
    while (std::getline(list, item, ',')) {
      int rate = 0;
      try {
        std::size_t used = 0;
        // stoi stops at the first character that is no digit: "9600x" gives 9600 with used = 4 of
        // 5, and is turned into 0. An empty item, as in "2400,,9600", or a number too large throws
        // and also becomes 0, which the lookup below then refuses.
        rate = std::stoi(item, &used);
        if (used != item.size()) rate = 0;
      } catch (const std::exception&) {
        rate = 0;
      }
      if (BaudIndexOf(rate) < 0)
        throw CliError(kExitUsage, Say("--bauds: '%1' is none of the nine rates", {item}));
      // A repeated rate is dropped and the order given is kept: 9600,2400,9600 scans 9600, then
      // 2400. Without this an instrument could be listed twice.
      if (std::find(rates.begin(), rates.end(), rate) == rates.end()) rates.push_back(rate);
    }
    if (rates.empty()) throw CliError(kExitUsage, Say("--bauds: no rate given"));
    return rates;
  }

  int from_ = service::kFirstAddress;
  int to_ = service::kLastAddress;
  std::string bauds_;
  bool all_ = false;
  bool quick_ = false;
  int replyWaitMs_ = service::kDefaultReplyWaitMs;
};

// The initializer registers the command as a side effect. Nothing outside can name it, so the
// object file has to be linked in for the command to exist.
const bool kRegistered = RegisterCommand(
    {"scan", "The instruments on the line: address, rate, kind, version (progress on stderr)", 30,
     [] { return std::make_unique<ScanCommand>(); }});

}  // namespace
}  // namespace k5861::cli
