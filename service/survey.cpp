/*
 * Tries an address in two stages: a short Probe passes over silence cheaply, and Identify runs
 * only where something was heard. SurveyLine walks the rates and, within each, the addresses.
 * SurveyAddress returns nothing for silence and for a lost port alike, so SurveyLine tells them
 * apart by link.LastReplyFailure(). A hit copies link.ReplyFrame, so no other exchange may come
 * between Identify and that copy.
 */
#include "service/survey.h"

#include <algorithm>
#include <chrono>

#include "link/baud.h"
#include "link/commands.h"
#include "link/serial_port.h"

namespace k5861::service {

namespace {
constexpr long long kQuietCharacters = 9;  // the request's 8 and the reply's first
}  // namespace

// At 9600 baud the 90 bits take 9.375 ms, rounded up to 10; with a reply wait of 30 the result is
// 40. A negative wait counts as 0.
int SurveyQuietMs(int baud, int replyWaitMs) {
  const auto line =
      std::chrono::ceil<std::chrono::milliseconds>(CharacterTime(baud, kQuietCharacters));
  return static_cast<int>(line.count()) + std::clamp(replyWaitMs, 0, kMaxReplyWaitMs);
}

int DesignedSilentAddressMs(int baud) {
  const SerialTimeouts timeouts = TimeoutsForBaud(baud);
  const int readTotal =
      timeouts.readTotalMultiplier * static_cast<int>(kReplySize) + timeouts.readTotalConstant;
  return TransactWaitMs(baud) + readTotal + SecondReadWaitMs(baud) + readTotal;
}

std::optional<Identity> SurveyAddress(Link& link, std::uint8_t address, int replyWaitMs) {
  link.RequestFrame[kReqD0] = 0;
  const bool heard = link.Probe(address, kCmdReadInfo, SurveyQuietMs(link.Baud(), replyWaitMs)) ||
                     link.LastReplyFailure() != ReplyFailure::TimedOut;
  // A lost port is not a time-out, so it leaves `heard` true; without this return Identify would
  // run on that port.
  if (link.LastReplyFailure() == ReplyFailure::PortLost) return std::nullopt;
  // Something came (a reply, a broken one, or someone else's late one): the search's own
  // exchange decides whether an instrument is there.
  if (!heard || !Identify(link, address)) return std::nullopt;
  return IdentityOf(link.ReplyFrame);
}

SurveyResult SurveyLine(Link& link, LineSettings& line, const SurveyPlan& plan,
                        OperationControl& control,
                        const std::function<void(const SurveyHit&)>& found) {
  SurveyResult result;
  const int first = std::clamp(plan.first, kFirstAddress, kLastAddress);
  const int last = std::clamp(plan.last, kFirstAddress, kLastAddress);
  if (first > last) return result;
  const int perRate = last - first + 1;
  // With no rates the total is 0 and the only report is the closing Progress(0, 0).
  const int total = perRate * static_cast<int>(plan.bauds.size());
  int step = 0;
  for (const int baud : plan.bauds) {
    const int index = BaudIndexOf(baud);
    if (index < 0) {
      step += perRate;  // a rate the line cannot run at answers nowhere
      continue;
    }
    link.ClosePort();
    line.SetBaudIndex(index);
    link.OpenPort();
    // `address` is an int because a std::uint8_t would wrap from 255 to 0 and never pass a `last`
    // of 255.
    for (int address = first; address <= last; ++address, ++step) {
      control.Progress(step, total);
      const auto target = static_cast<std::uint8_t>(address);
      const std::optional<Identity> identity = SurveyAddress(link, target, plan.replyWaitMs);
      if (link.LastReplyFailure() == ReplyFailure::PortLost) {
        result.portLost = true;
        return result;
      }
      if (identity) {
        SurveyHit hit{target, baud, *identity, link.ReplyFrame};
        result.hits.push_back(hit);
        if (found) found(hit);
        if (!plan.all) {
          control.Progress(total, total);
          return result;
        }
      }
      // Asked after a hit is stored, so a stop keeps what this address gave.
      if (control.StopRequested()) {
        result.stopped = true;
        return result;
      }
    }
  }
  control.Progress(total, total);
  return result;
}

}  // namespace k5861::service
