// The poll steps of the main cycle: measurements, ratios, setpoints, user text.
//
// Each call does at most one half of one exchange: with AwaitingReply false it writes the
// item's data bytes, sends the request and sets AwaitingReply; with it true it reads the reply,
// shows the value (or the failure mark), moves to the next item or stage, and clears it. A step
// never waits between a request and its reply and never pumps messages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/exchange.h"
#include "link/kinds.h"

namespace k5861 {

// The values of PollStage: the group the next step works on.
inline constexpr std::int32_t kStageMeasurements = 0;
inline constexpr std::int32_t kStageRatios = 1;
inline constexpr std::int32_t kStageSetpoints = 2;
inline constexpr std::int32_t kStageUserText = 3;

// Shared poll state of the main unit (also driven by the cut read).
struct PollState {
  std::int32_t PollStage = kStageMeasurements;  // one of the kStage values above
  std::int32_t PollSubStep = 0;                 // item within the stage
  bool AwaitingReply = false;  // true: the next call reads the reply of the last send
  std::string UserTextBuffer;  // code page 866 bytes gathered during stage 3
  int UserTextFailures = 0;    // characters of UserTextBuffer that were not answered

  void Reset() {
    PollStage = kStageMeasurements;
    PollSubStep = 0;
    AwaitingReply = false;
    UserTextBuffer.clear();
    UserTextFailures = 0;
  }
};

// Where the steps put their texts and whom they address.
class PollView {
 public:
  virtual ~PollView() = default;
  // Shows `text` (UTF-8) in `field`.
  virtual void ShowField(Field field, const std::string& text) = 0;
  // The address box's value now.
  virtual std::uint8_t Address() const = 0;
  // The user's decimal separator (UTF-8).
  virtual std::string DecimalSeparator() const = 0;

  // The numbers behind the texts, for a view that keeps them (a log, a plot, a command line
  // tool); each is called right after the text it belongs to is shown. The default keeps none.
  //
  // An item's reply was read: its value, or none when the exchange failed.
  virtual void ItemRead(const PollItem& item, std::optional<double> value) {
    (void)item;
    (void)value;
  }
  // The user text stage completed: the text as shown, and how many of its characters were not
  // answered (each shows as '?').
  virtual void UserTextRead(const std::string& text, int failedCharacters) {
    (void)text;
    (void)failedCharacters;
  }
  // A measurement reply was read good: its status word. (The status field itself shows the
  // reply buffer after every measurement step, whatever it holds.)
  virtual void StatusRead(std::uint16_t status) { (void)status; }
};

struct PollContext {
  Link& link;
  PollState& state;
  std::uint8_t kind;  // DeviceKind
  PollView& view;
};

void PollMeasurements(PollContext& ctx);
void PollRatios(PollContext& ctx);
void PollSetpoints(PollContext& ctx);
void PollUserText(PollContext& ctx);

// One half-exchange of the cut read: the measurement group of the kind with the cut commands
// (each live-reading code plus kCutCommandOffset), shown in the same fields. PollStage is left
// alone. True when the reply of the group's last item has been read: the walk is done.
bool PollCutReadings(PollContext& ctx);

// Calls the step of ctx.state.PollStage (any other stage value calls nothing).
void RunPollStage(PollContext& ctx);

// The requests of one designed cycle of kind `letter`: its measurements, ratios and setpoints,
// then the user text character by character.
std::size_t DesignedCycleRequests(std::uint8_t letter);

// The status register as four upper-case hexadecimal digits of reply bytes 3 (low) and 4.
std::string StatusText(const ReplyBytes& reply);

}  // namespace k5861
