// The quick survey of the line: the identification request at every address of a range at each
// of a list of rates, moving on as soon as the line stays quiet, and every answer confirmed by
// the identification exchange of the search before it counts.
//
// A silent address costs the request's line time, the reply's first character and the reply
// wait (for the instrument's turnaround and a USB adapter's latency), where the search's
// exchange waits out its read time-outs: at 19200 baud some 35 ms in place of 420 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/exchange.h"
#include "link/frame.h"
#include "service/identify.h"
#include "service/operation.h"
#include "service/settings_write.h"

namespace k5861::service {

// The default reply wait, ms: a USB adapter may hold a received byte up to its latency timer
// (16 ms on common FTDI chips), and the instrument takes its turnaround before it answers.
inline constexpr int kDefaultReplyWaitMs = 30;
// The longest reply wait a caller may ask for, ms (the designed exchange's read time-out at
// 110 baud is of this order).
inline constexpr int kMaxReplyWaitMs = 10000;

// How long the survey listens at `baud` after writing the request before it calls the address
// silent: 9 characters of 10 bits (the request's 8 and the reply's first), rounded up to whole
// ms, plus `replyWaitMs`.
int SurveyQuietMs(int baud, int replyWaitMs);

// What the search's identification costs at a silent address at `baud`, ms: the exchange's
// wait after the request, the first read's total time-out, the wait before the second read
// and the second read's total time-out.
int DesignedSilentAddressMs(int baud);

struct SurveyPlan {
  int first = kFirstAddress;  // the addresses first..last, in order
  int last = kLastAddress;
  std::vector<int> bauds;  // the rates, in order (each one of kBaudRates); none: no survey
  bool all = false;        // every instrument at every rate; false: stop at the first one
  int replyWaitMs = kDefaultReplyWaitMs;
};

struct SurveyHit {
  std::uint8_t address = 0;
  int baud = 0;
  Identity identity;
  ReplyBytes reply{};  // the confirming identification reply (status in bytes 3 and 4)
};

struct SurveyResult {
  std::vector<SurveyHit> hits;  // in the order found: rate by rate, address by address
  bool stopped = false;         // the caller stopped the survey before its end
  bool portLost = false;        // the port failed (hang-up): the survey ended there
};

// Surveys the line through `link`. For each rate the port is closed, `line` is moved to the
// rate (SetBaudIndex) and the port opened again (OpenPort throws as it always does). At each
// address one identification request goes out and the line is given SurveyQuietMs; whatever
// answers is confirmed by Identify, the search's exchange, and only a confirmed answer is a
// hit (told to `found` at once, when given). Progress(steps behind, steps in all) comes
// before each address (a step is one address at one rate) and once more at the end;
// StopRequested() is asked after each step. The survey never writes anything to an
// instrument; the address the session talks to is left as it was.
SurveyResult SurveyLine(Link& link, LineSettings& line, const SurveyPlan& plan,
                        OperationControl& control = NoControl(),
                        const std::function<void(const SurveyHit&)>& found = {});

}  // namespace k5861::service
