#include "polling/poll_steps.h"

#include <array>
#include <cstdio>

#include "link/commands.h"
#include "link/user_text_frames.h"
#include "polling/reading_text.h"

namespace k5861 {

namespace {

// Shows the reply value of `item`, or the failure mark alone, and tells the view the number.
void ShowReading(PollContext& ctx, const PollItem& item, bool ok) {
  const std::optional<double> value =
      ok ? std::optional<double>(DecodeValue(ctx.link.ReplyFrame)) : std::nullopt;
  ctx.view.ShowField(
      item.field, value ? ReadingText(item.prefix, *value, item.unit, ctx.view.DecimalSeparator())
                        : std::string(kFailedReading));
  ctx.view.ItemRead(item, value);
}

// What one call of PollGroup did.
struct GroupStep {
  bool finished = false;  // the group's last reply was read, or it has nothing to read
  bool readGood = false;  // this call read a good reply
};

// One half-exchange of a group of value items, each command raised by `offset`. Finished when
// this call read the group's last reply, or (for a known kind) the group has nothing to read.
// An unknown kind does nothing at all. A one-item group neither reads nor changes PollSubStep.
GroupStep PollGroup(PollContext& ctx, std::span<const PollItem> items, std::uint8_t offset = 0) {
  PollState& s = ctx.state;
  if (items.empty()) return {IsKnownKind(ctx.kind), false};
  std::size_t index = 0;
  if (items.size() > 1) {
    // Out of range only if the state was tampered with; restart the group then.
    if (s.PollSubStep < 0 || static_cast<std::size_t>(s.PollSubStep) >= items.size())
      s.PollSubStep = 0;
    index = static_cast<std::size_t>(s.PollSubStep);
  }
  const PollItem& item = items[index];

  if (!s.AwaitingReply) {
    if (item.phase != kNoPhase) ctx.link.RequestFrame[kReqD0] = item.phase;
    // A failed write shows on the read.
    ctx.link.SendRequest(ctx.view.Address(), static_cast<std::uint8_t>(item.command + offset));
    s.AwaitingReply = true;
    return {};
  }

  const bool ok = ctx.link.ReadReply();
  ShowReading(ctx, item, ok);  // a failed item counts as done
  s.AwaitingReply = false;
  if (index + 1 < items.size()) {
    ++s.PollSubStep;
    return {false, ok};
  }
  if (items.size() > 1) s.PollSubStep = 0;
  return {true, ok};
}

}  // namespace

void PollMeasurements(PollContext& ctx) {
  const GroupStep step = PollGroup(ctx, MeasurementItems(ctx.kind));
  if (step.finished) ++ctx.state.PollStage;
  // Whatever happened, including nothing: the status of the reply buffer as it stands now.
  ctx.view.ShowField(Field::Status, StatusText(ctx.link.ReplyFrame));
  if (step.readGood) ctx.view.StatusRead(StatusWord(ctx.link.ReplyFrame));
}

void PollRatios(PollContext& ctx) {
  if (PollGroup(ctx, RatioItems(ctx.kind)).finished) ++ctx.state.PollStage;
}

void PollSetpoints(PollContext& ctx) {
  if (PollGroup(ctx, SetpointItems(ctx.kind)).finished) ++ctx.state.PollStage;
}

bool PollCutReadings(PollContext& ctx) {
  return PollGroup(ctx, MeasurementItems(ctx.kind), kCutCommandOffset).finished;
}

void PollUserText(PollContext& ctx) {
  PollState& s = ctx.state;
  if (!s.AwaitingReply) {
    ctx.link.SendRequest(ctx.view.Address(),
                         PrepareUserTextRequest(ctx.link.RequestFrame, s.PollSubStep));
    s.AwaitingReply = true;
    return;
  }
  if (ctx.link.ReadReply()) {
    s.UserTextBuffer += UserTextCharacter(ctx.link.ReplyFrame);  // 0 included
  } else {
    s.UserTextBuffer += '?';
    ++s.UserTextFailures;
  }
  ++s.PollSubStep;
  if (s.PollSubStep >= kUserTextLength) {
    // The text ends at its first zero byte; the field shows only what comes before it.
    const std::string text = UserTextOf(s.UserTextBuffer);
    ctx.view.ShowField(Field::UserText, text);
    ctx.view.UserTextRead(text, s.UserTextFailures);
    s.UserTextFailures = 0;
    s.PollSubStep = 0;
    s.PollStage = kStageMeasurements;
    s.UserTextBuffer.clear();
  }
  s.AwaitingReply = false;
}

void RunPollStage(PollContext& ctx) {
  switch (ctx.state.PollStage) {
    case kStageMeasurements:
      PollMeasurements(ctx);
      break;
    case kStageRatios:
      PollRatios(ctx);
      break;
    case kStageSetpoints:
      PollSetpoints(ctx);
      break;
    case kStageUserText:
      PollUserText(ctx);
      break;
    default:
      break;
  }
}

std::string StatusText(const ReplyBytes& reply) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(StatusWord(reply)));
  return text;
}

std::size_t DesignedCycleRequests(std::uint8_t letter) {
  return MeasurementItems(letter).size() + RatioItems(letter).size() +
         SetpointItems(letter).size() + static_cast<std::size_t>(kUserTextLength);
}

}  // namespace k5861
