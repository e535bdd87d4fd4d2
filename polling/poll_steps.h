// The poll steps of the main cycle: measurements, ratios, setpoints, user text.
//
// Each call does at most one half of one exchange: with AwaitingReply false it writes the
// item's data bytes, sends the request and sets AwaitingReply; with it true it reads the reply,
// shows the value (or the failure mark), moves to the next item or stage, and clears it. A step
// never waits between a request and its reply and never pumps messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/exchange.h"

namespace k5861 {

// The fields of the main window the poll cycle writes (the cuts dialog reuses the first 14).
enum class Field : std::uint8_t {
  Ua, Ub, Uc, Ia, Ib, Ic, Pa, Pb, Pc, P, Qa, Qb, Qc, Q,
  Ku, Ki, Min, Max, UserText, Status,
};
inline constexpr int kFieldCount = 20;

// Shared poll state of the main unit (also driven by the cuts dialog).
struct PollState {
  std::int32_t PollStage = 0;     // 0 measurements, 1 ratios, 2 setpoints, 3 user text
  std::int32_t PollSubStep = 0;   // item within the stage
  bool AwaitingReply = false;     // true: the next call reads the reply of the last send
  std::string UserTextBuffer;     // code page 866 bytes gathered during stage 3

  void Reset() {
    PollStage = 0;
    PollSubStep = 0;
    AwaitingReply = false;
    UserTextBuffer.clear();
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
};

struct PollContext {
  Link& link;
  PollState& state;
  std::uint8_t kind;  // DeviceKind
  PollView& view;
};

// One item of a poll group.
struct PollItem {
  std::uint8_t command;
  std::uint8_t phase;  // d0 written before the send; 0: d0 is not written (leftover goes out)
  std::string_view prefix;
  std::string_view unit;
  Field field;
};

// The items a kind reads in each group; empty for a kind that reads nothing there.
std::span<const PollItem> MeasurementItems(std::uint8_t kind);
std::span<const PollItem> RatioItems(std::uint8_t kind);
std::span<const PollItem> SetpointItems(std::uint8_t kind);

// True for 'I', 'U', 'F', 'P', 'Q'.
bool IsKnownKind(std::uint8_t kind);
// True for 'P' and 'Q'.
inline bool IsThreePhase(std::uint8_t kind) { return kind == 'P' || kind == 'Q'; }

void PollMeasurements(PollContext& ctx);
void PollRatios(PollContext& ctx);
void PollSetpoints(PollContext& ctx);
void PollUserText(PollContext& ctx);

// Calls the step of ctx.state.PollStage (any other stage value calls nothing).
void RunPollStage(PollContext& ctx);

// The status register as four upper-case hexadecimal digits of reply bytes 3 (low) and 4.
std::string StatusText(const ReplyBytes& reply);

}  // namespace k5861
