#include "polling/poll_steps.h"

#include <array>
#include <cstdio>

#include "link/commands.h"
#include "link/cp866.h"
#include "polling/reading_text.h"

namespace k5861 {

namespace {

// Shows the reply value of `item`, or the failure mark alone.
void ShowReading(PollContext& ctx, const PollItem& item, bool ok) {
  ctx.view.ShowField(item.field,
                     ok ? ReadingText(item.prefix, DecodeValue(ctx.link.ReplyFrame), item.unit,
                                      ctx.view.DecimalSeparator())
                        : std::string(kFailedReading));
}

// One half-exchange of a group of value items, each command raised by `offset`. True when this
// call finished the group: its last reply was read, or (for a known kind) it has nothing to
// read. An unknown kind does nothing at all. A one-item group neither reads nor changes
// PollSubStep.
bool PollGroup(PollContext& ctx, std::span<const PollItem> items, std::uint8_t offset = 0) {
  PollState& s = ctx.state;
  if (items.empty()) return IsKnownKind(ctx.kind);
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
    return false;
  }

  ShowReading(ctx, item, ctx.link.ReadReply());  // a failed item counts as done
  s.AwaitingReply = false;
  if (index + 1 < items.size()) {
    ++s.PollSubStep;
    return false;
  }
  if (items.size() > 1) s.PollSubStep = 0;
  return true;
}

}  // namespace

void PollMeasurements(PollContext& ctx) {
  if (PollGroup(ctx, MeasurementItems(ctx.kind))) ++ctx.state.PollStage;
  // Whatever happened, including nothing: the status of the reply buffer as it stands now.
  ctx.view.ShowField(Field::Status, StatusText(ctx.link.ReplyFrame));
}

void PollRatios(PollContext& ctx) {
  if (PollGroup(ctx, RatioItems(ctx.kind))) ++ctx.state.PollStage;
}

void PollSetpoints(PollContext& ctx) {
  if (PollGroup(ctx, SetpointItems(ctx.kind))) ++ctx.state.PollStage;
}

bool PollCutReadings(PollContext& ctx) {
  return PollGroup(ctx, MeasurementItems(ctx.kind), kCutCommandOffset);
}

void PollUserText(PollContext& ctx) {
  PollState& s = ctx.state;
  if (!s.AwaitingReply) {
    ctx.link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(s.PollSubStep & 0xFF);
    ctx.link.SendRequest(ctx.view.Address(), kCmdReadInfo);
    s.AwaitingReply = true;
    return;
  }
  if (ctx.link.ReadReply())
    s.UserTextBuffer += static_cast<char>(ctx.link.ReplyFrame[kRepMantissaLow]);  // 0 included
  else
    s.UserTextBuffer += '?';
  ++s.PollSubStep;
  if (s.PollSubStep >= kUserTextLength) {
    // The text ends at its first zero byte; the field shows only what comes before it.
    ctx.view.ShowField(Field::UserText, Cp866ToUtf8(s.UserTextBuffer));
    s.PollSubStep = 0;
    s.PollStage = kStageMeasurements;
    s.UserTextBuffer.clear();
  }
  s.AwaitingReply = false;
}

void RunPollStage(PollContext& ctx) {
  switch (ctx.state.PollStage) {
    case kStageMeasurements: PollMeasurements(ctx); break;
    case kStageRatios: PollRatios(ctx); break;
    case kStageSetpoints: PollSetpoints(ctx); break;
    case kStageUserText: PollUserText(ctx); break;
    default: break;
  }
}

std::string StatusText(const ReplyBytes& reply) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(StatusWord(reply)));
  return text;
}

}  // namespace k5861
