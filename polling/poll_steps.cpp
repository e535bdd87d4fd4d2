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

// One half-exchange of a group of value items. A kind with nothing to read in this group skips
// it in this call; an unknown kind does nothing at all. A one-item group neither reads nor
// changes PollSubStep.
void PollGroup(PollContext& ctx, std::span<const PollItem> items) {
  PollState& s = ctx.state;
  if (items.empty()) {
    if (IsKnownKind(ctx.kind)) ++s.PollStage;
    return;
  }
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
    ctx.link.SendRequest(ctx.view.Address(), item.command);  // a failed write shows on the read
    s.AwaitingReply = true;
    return;
  }

  ShowReading(ctx, item, ctx.link.ReadReply());  // a failed item counts as done
  if (index + 1 < items.size()) {
    ++s.PollSubStep;
  } else {
    ++s.PollStage;
    if (items.size() > 1) s.PollSubStep = 0;
  }
  s.AwaitingReply = false;
}

}  // namespace

void PollMeasurements(PollContext& ctx) {
  PollGroup(ctx, MeasurementItems(ctx.kind));
  // Whatever happened, including nothing: the status of the reply buffer as it stands now.
  ctx.view.ShowField(Field::Status, StatusText(ctx.link.ReplyFrame));
}

void PollRatios(PollContext& ctx) { PollGroup(ctx, RatioItems(ctx.kind)); }

void PollSetpoints(PollContext& ctx) { PollGroup(ctx, SetpointItems(ctx.kind)); }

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
