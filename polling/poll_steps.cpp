#include "polling/poll_steps.h"

#include <array>
#include <cstdio>

#include "link/commands.h"
#include "link/cp866.h"
#include "polling/reading_text.h"

namespace k5861 {

namespace {

// Single-channel kinds and ratio/setpoint reads leave d0 alone: it goes out as the previous
// request left it (0 after identification, 0x1F after the last user-text character, 0x5F after
// the last three-phase measurement).
constexpr std::uint8_t kNoPhase = 0;

constexpr std::array<PollItem, 1> kCurrentItems{{
    {CmdReadCurrent, kNoPhase, "I = ", "A", Field::Ua},
}};
constexpr std::array<PollItem, 1> kVoltageItems{{
    {CmdReadVoltage, kNoPhase, "U = ", "V", Field::Ua},
}};
constexpr std::array<PollItem, 1> kFrequencyItems{{
    {CmdReadFrequency, kNoPhase, "F = ", "Hz", Field::Ua},
}};
// Wattmeter and varmeter read the same fourteen quantities.
constexpr std::array<PollItem, 14> kThreePhaseItems{{
    {CmdReadCurrent, kPhaseA, "Ia = ", "A", Field::Ia},
    {CmdReadCurrent, kPhaseB, "Ib = ", "A", Field::Ib},
    {CmdReadCurrent, kPhaseC, "Ic = ", "A", Field::Ic},
    {CmdReadVoltage, kPhaseA, "Ua = ", "V", Field::Ua},
    {CmdReadVoltage, kPhaseB, "Ub = ", "V", Field::Ub},
    {CmdReadVoltage, kPhaseC, "Uc = ", "V", Field::Uc},
    {CmdReadActivePower, kPhaseA, "Pa = ", "Wt", Field::Pa},
    {CmdReadActivePower, kPhaseB, "Pb = ", "Wt", Field::Pb},
    {CmdReadActivePower, kPhaseC, "Pc = ", "Wt", Field::Pc},
    {CmdReadActivePower, kPhaseTotal, "P = ", "Wt", Field::P},
    {CmdReadReactivePower, kPhaseA, "Qa = ", "war", Field::Qa},
    {CmdReadReactivePower, kPhaseB, "Qb = ", "war", Field::Qb},
    {CmdReadReactivePower, kPhaseC, "Qc = ", "war", Field::Qc},
    {CmdReadReactivePower, kPhaseTotal, "Q = ", "war", Field::Q},
}};

// Ratios carry no unit. 0x91 is the current ratio of the ammeter but the voltage ratio of the
// others; 0x92 is the current ratio of the three-phase kinds only.
constexpr std::array<PollItem, 1> kCurrentRatioItems{{
    {CmdReadParam1, kNoPhase, "Kт = ", "", Field::Ki},
}};
constexpr std::array<PollItem, 1> kVoltageRatioItems{{
    {CmdReadParam1, kNoPhase, "Kн = ", "", Field::Ku},
}};
constexpr std::array<PollItem, 2> kThreePhaseRatioItems{{
    {CmdReadParam1, kNoPhase, "Kн = ", "", Field::Ku},
    {CmdReadParam2, kNoPhase, "Kт = ", "", Field::Ki},
}};

constexpr std::array<PollItem, 2> kCurrentSetpointItems{{
    {CmdReadParam2, kNoPhase, "Imin = ", "A", Field::Min},
    {CmdReadParam3, kNoPhase, "Imax = ", "A", Field::Max},
}};
constexpr std::array<PollItem, 2> kVoltageSetpointItems{{
    {CmdReadParam2, kNoPhase, "Umin = ", "V", Field::Min},
    {CmdReadParam3, kNoPhase, "Umax = ", "V", Field::Max},
}};
constexpr std::array<PollItem, 2> kFrequencySetpointItems{{
    {CmdReadParam2, kNoPhase, "Fmin = ", "Hz", Field::Min},
    {CmdReadParam3, kNoPhase, "Fmax = ", "Hz", Field::Max},
}};
// For the wattmeter 0x92 is a ratio; its only setpoint is the upper one.
constexpr std::array<PollItem, 1> kActivePowerSetpointItems{{
    {CmdReadParam3, kNoPhase, "Pmax = ", "Wt", Field::Max},
}};

constexpr int kUserTextLength = 32;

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

std::span<const PollItem> MeasurementItems(std::uint8_t kind) {
  switch (kind) {
    case 'I': return kCurrentItems;
    case 'U': return kVoltageItems;
    case 'F': return kFrequencyItems;
    case 'P':
    case 'Q': return kThreePhaseItems;
    default: return {};
  }
}

std::span<const PollItem> RatioItems(std::uint8_t kind) {
  switch (kind) {
    case 'I': return kCurrentRatioItems;
    case 'U': return kVoltageRatioItems;
    case 'P':
    case 'Q': return kThreePhaseRatioItems;
    default: return {};  // 'F' has no ratio
  }
}

std::span<const PollItem> SetpointItems(std::uint8_t kind) {
  switch (kind) {
    case 'I': return kCurrentSetpointItems;
    case 'U': return kVoltageSetpointItems;
    case 'F': return kFrequencySetpointItems;
    case 'P': return kActivePowerSetpointItems;
    default: return {};  // 'Q' has no setpoint
  }
}

bool IsKnownKind(std::uint8_t kind) {
  return kind == 'I' || kind == 'U' || kind == 'F' || kind == 'P' || kind == 'Q';
}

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
    ctx.link.SendRequest(ctx.view.Address(), CmdReadInfo);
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
    s.PollStage = 0;
    s.UserTextBuffer.clear();
  }
  s.AwaitingReply = false;
}

void RunPollStage(PollContext& ctx) {
  switch (ctx.state.PollStage) {
    case 0: PollMeasurements(ctx); break;
    case 1: PollRatios(ctx); break;
    case 2: PollSetpoints(ctx); break;
    case 3: PollUserText(ctx); break;
    default: break;
  }
}

std::string StatusText(const ReplyBytes& reply) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(StatusWord(reply)));
  return text;
}

}  // namespace k5861
