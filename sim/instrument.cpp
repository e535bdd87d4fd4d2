#include "sim/instrument.h"

#include <cmath>
#include <numbers>

#include "link/baud.h"
#include "link/commands.h"
#include "link/cp866.h"
#include "link/kinds.h"

namespace k5861::sim {

namespace {

constexpr auto kUserTextSize = static_cast<std::size_t>(kUserTextLength);

// The reading a live or cut command asks for, or nothing when the kind has no such quantity.
// The single-channel kinds ignore d0; the three-phase kinds take it as the phase code.
std::optional<ReadingKey> KeyFor(char kind, char quantity, std::uint8_t d0) {
  if (IsThreePhase(kind)) {
    if (quantity == 'F') return std::nullopt;
    return ReadingKey{quantity, static_cast<char>(d0)};
  }
  if (kind == quantity) return ReadingKey{quantity, 0};
  return std::nullopt;
}

// The quantity letter of a reading command of `group`, or nothing for any other command.
std::optional<char> QuantityOf(std::uint8_t command, CommandGroup group) {
  const CommandInfo* info = FindCommand(command);
  if (info == nullptr || info->group != group) return std::nullopt;
  return info->quantity;
}

bool IsCalibration(std::uint8_t command) {
  const CommandInfo* info = FindCommand(command);
  return info != nullptr && info->group == CommandGroup::Calibration;
}

// A slow wander of a few tenths of a percent, different for every reading so that the phases
// do not move in step.
double Drifted(double value, const ReadingKey& key, double elapsedSeconds) {
  const double offset =
      static_cast<unsigned char>(key.first) * 0.7 + static_cast<unsigned char>(key.second) * 1.3;
  constexpr double kPeriodSeconds = 17.0;
  return value * (1.0 + 0.004 * std::sin(2.0 * std::numbers::pi * elapsedSeconds / kPeriodSeconds +
                                         offset));
}

void SumPhases(std::map<ReadingKey, double>& readings, char quantity) {
  const auto total = readings.find({quantity, '_'});
  if (total == readings.end()) return;
  double sum = 0.0;
  for (char phase : {'a', 'b', 'c'}) {
    const auto it = readings.find({quantity, phase});
    if (it != readings.end()) sum += it->second;
  }
  total->second = sum;
}

// An ammeter or voltmeter of version 0: its calibration at the upper mark takes effect with the
// activation command.
bool TwoStepKind(const Instrument& inst) {
  return (inst.kind == 'I' || inst.kind == 'U') && inst.version == 0;
}

// A calibration of a channel on the bench: the gain that makes it read the reference for what
// is applied (nothing moves while nothing is applied). Version 0 of the ammeter and voltmeter
// keeps the upper mark pending until its activation; its lower mark sets a zero the bench does
// not model.
void CalibrateBench(const Instrument& inst, BenchChannel& channel, std::uint8_t command,
                    std::optional<double> reference) {
  const bool activation =
      command == kCmdActivateCalibrationU || command == kCmdActivateCalibrationI;
  if (TwoStepKind(inst)) {
    if (activation) {
      if (channel.pendingGain) channel.gain = *channel.pendingGain;
      channel.pendingGain.reset();
      return;
    }
    const bool upper = command == kCmdCalibrateUaHigh || command == kCmdCalibrateIaHigh;
    if (upper && reference && channel.applied != 0.0)
      channel.pendingGain = *reference / channel.applied;
    return;
  }
  if (activation || !reference || channel.applied == 0.0) return;
  channel.gain = *reference / channel.applied;
}

// The reading a calibration command addresses for this instrument, or nothing.
std::optional<ReadingKey> CalibratedKey(const Instrument& inst, const CalibrationTarget& target) {
  const char quantity = target.quantity;
  const auto phase = static_cast<int>(target.channel) - static_cast<int>(CalibrationChannel::First);
  if (IsThreePhase(inst.kind)) {
    if (target.channel == CalibrationChannel::Frequency) return std::nullopt;
    return ReadingKey{quantity, static_cast<char>('a' + phase)};
  }
  if (inst.kind == quantity && (target.channel == CalibrationChannel::First ||
                                target.channel == CalibrationChannel::Frequency))
    return ReadingKey{quantity, 0};
  return std::nullopt;
}

// Logs a calibration command and moves the reading it calibrates to the reference value (a
// channel on the bench: its gain, CalibrateBench).
void Calibrate(Instrument& inst, std::uint8_t command, const RequestBytes& request) {
  const CalibrationTarget target = FindCommand(command)->calibration;
  const bool activation = target.stage == CalibrationStage::Activation;
  CalibrationRecord record;
  record.command = command;
  if (!activation) record.value = RequestValue(request);
  inst.calibrations.push_back(record);

  const std::optional<ReadingKey> key = CalibratedKey(inst, target);
  if (!key) return;
  if (const auto bench = inst.bench.find(*key); bench != inst.bench.end()) {
    CalibrateBench(inst, bench->second, command, record.value);
    return;
  }
  if (activation) return;
  const auto it = inst.readings.find(*key);
  if (it == inst.readings.end()) return;

  const double old = it->second;
  it->second = *record.value;
  // A corrected voltage or current of a phase changes that phase's powers in proportion.
  const char quantity = key->first;
  if (IsThreePhase(inst.kind) && (quantity == 'U' || quantity == 'I') && old != 0.0) {
    const double factor = *record.value / old;
    for (char power : {'P', 'Q'}) {
      const auto p = inst.readings.find({power, key->second});
      if (p != inst.readings.end()) p->second *= factor;
      SumPhases(inst.readings, power);
    }
  }
}

}  // namespace

ReplyBytes MakeReply(std::uint8_t address, std::uint8_t command, std::uint16_t status,
                     std::uint8_t b5, std::uint8_t b6, std::uint8_t b7) {
  ReplyBytes reply{};
  reply[0] = kStartByte;
  reply[1] = address;
  reply[2] = command;
  reply[kRepStatusLow] = static_cast<std::uint8_t>(status & 0xFFu);
  reply[kRepStatusHigh] = static_cast<std::uint8_t>(status >> 8);
  reply[kRepMantissaLow] = b5;
  reply[kRepMantissaHigh] = b6;
  reply[kRepExponent] = b7;
  reply[kRepChecksum] = ReplyChecksum(reply);
  reply[9] = kEndByte;
  return reply;
}

ReplyBytes MakeValueReply(std::uint8_t address, std::uint8_t command, std::uint16_t status,
                          double value) {
  // A value the codec cannot carry (not finite, or beyond 2^142) goes out as zero: an
  // instrument has no way to say more.
  const EncodedValue encoded = EncodeMantissaExponent(value).value_or(EncodedValue{});
  const auto m = static_cast<std::uint16_t>(encoded.mantissa);
  return MakeReply(address, command, status, static_cast<std::uint8_t>(m & 0xFFu),
                   static_cast<std::uint8_t>(m >> 8), static_cast<std::uint8_t>(encoded.exponent));
}

Instrument Instrument::Make(char kind, std::uint8_t address, std::uint8_t version) {
  Instrument inst;
  inst.kind = kind;
  inst.address = address;
  inst.version = version;

  switch (kind) {
    case 'I':
      inst.readings[{'I', 0}] = 4.25;
      inst.params = {40.0, 0.5, 5.0};  // 200/5 A transformer; setpoints
      break;
    case 'U':
      inst.readings[{'U', 0}] = 229.8;
      inst.params = {60.0, 180.0, 250.0};  // 6000/100 V transformer; setpoints
      break;
    case 'F':
      inst.readings[{'F', 0}] = 50.02;
      inst.params = {0.0, 49.5, 50.5};  // slot 1 unused by a frequency meter
      break;
    case 'P':
    case 'Q': {
      constexpr double kCurrents[] = {1.5, 1.62, 1.44};
      constexpr double kVoltages[] = {230.0, 229.4, 231.2};
      constexpr double kCosPhi = 0.92;
      const double sinPhi = std::sqrt(1.0 - kCosPhi * kCosPhi);
      const char phases[] = {'a', 'b', 'c'};
      for (int i = 0; i < 3; ++i) {
        const double s = kCurrents[i] * kVoltages[i];
        inst.readings[{'I', phases[i]}] = kCurrents[i];
        inst.readings[{'U', phases[i]}] = kVoltages[i];
        inst.readings[{'P', phases[i]}] = s * kCosPhi;
        inst.readings[{'Q', phases[i]}] = s * sinPhi;
      }
      inst.readings[{'P', '_'}] = 0.0;
      inst.readings[{'Q', '_'}] = 0.0;
      SumPhases(inst.readings, 'P');
      SumPhases(inst.readings, 'Q');
      // Voltage ratio, current ratio, upper setpoint (a varmeter has no setpoint).
      inst.params = {100.0, 5.0, kind == 'P' ? 1000.0 : 0.0};
      break;
    }
    default:
      break;  // an unfamiliar kind: identification and text only
  }

  inst.SetUserText("Цех 3, ввод 1");

  // A cut recorded some time ago: slightly lower than the live readings.
  inst.cutNumber = 1;
  for (const auto& [key, value] : inst.readings) inst.cutReadings[key] = value * 0.98;

  if (IsKnownKind(kind)) {
    constexpr int kSamples = 64;
    for (int channel = 1; channel <= 7; ++channel) {
      std::vector<std::int16_t> samples(kSamples);
      const double amplitude = 4000.0 * channel;
      for (int i = 0; i < kSamples; ++i) {
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / kSamples)));
      }
      inst.adcSamples[channel] = std::move(samples);
    }
  }
  return inst;
}

std::optional<ReadingKey> Instrument::ChannelKey(std::string_view name) const {
  const PollItem* item = FindChannel(static_cast<std::uint8_t>(kind), name);
  if (item == nullptr) return std::nullopt;
  const CommandInfo* info = FindCommand(item->command);
  if (info == nullptr) return std::nullopt;
  return ReadingKey{info->quantity, static_cast<char>(item->phase)};
}

bool Instrument::SetApplied(std::string_view channel, double applied) {
  const auto key = ChannelKey(channel);
  if (!key) return false;
  bench[*key].applied = applied;
  return true;
}

bool Instrument::SetGainError(std::string_view channel, double percent) {
  const auto key = ChannelKey(channel);
  if (!key) return false;
  bench[*key].gain = 1.0 + percent / 100.0;
  return true;
}

void Instrument::SetUserText(const std::string& utf8) {
  const std::string oem = Utf8ToCp866(utf8);
  userText.fill(' ');
  for (std::size_t i = 0; i < kUserTextSize && i < oem.size(); ++i)
    userText[i] = static_cast<std::uint8_t>(oem[i]);
}

std::string Instrument::UserTextUtf8() const {
  return Cp866ToUtf8(std::string(userText.begin(), userText.end()));
}

std::optional<ReplyBytes> Instrument::Handle(const RequestBytes& request, double elapsedSeconds) {
  const std::uint8_t command = request[kReqCommand];
  const std::uint8_t d0 = request[kReqD0];
  const std::uint8_t d1 = request[kReqD1];
  const bool known = IsKnownKind(kind);

  // Writes: every kind takes them, an unfamiliar one included. None is answered.
  switch (command) {
    case kCmdWriteAddress:
      address = d0;
      return std::nullopt;
    case kCmdWriteBaudRate:
      // A single-channel instrument of version 0 keeps the rate it was made with.
      if (d0 < kBaudRates.size() && !(version == 0 && known && FindKind(kind)->baudNeedsVersion))
        baudIndex = d0;
      return std::nullopt;
    case kCmdWriteTextChar:
      userText[d0 & (kUserTextSize - 1)] = d1;
      return std::nullopt;
    case kCmdWriteParam1:
    case kCmdWriteParam2:
    case kCmdWriteParam3:
      params[command - kCmdWriteParam1] = RequestValue(request);
      return std::nullopt;
    case kCmdRecordCut:
      for (const auto& [key, value] : readings)
        cutReadings[key] = drift ? Drifted(value, key, elapsedSeconds) : value;
      cutNumber = static_cast<std::uint16_t>(d0 | (d1 << 8));
      return std::nullopt;
    default:
      break;
  }
  if (IsCalibration(command)) {
    Calibrate(*this, command, request);
    return std::nullopt;
  }

  if (command == kCmdReadInfo) {
    return MakeReply(address, command, status, userText[d0 & (kUserTextSize - 1)],
                     static_cast<std::uint8_t>(kind), version);
  }
  if (!known) return std::nullopt;

  if (const auto quantity = QuantityOf(command, CommandGroup::LiveReading)) {
    const auto key = KeyFor(kind, *quantity, d0);
    if (!key) return std::nullopt;
    if (const auto b = bench.find(*key); b != bench.end())
      return MakeValueReply(address, command, status, b->second.applied * b->second.gain);
    const auto it = readings.find(*key);
    if (it == readings.end()) return std::nullopt;
    const double value = drift ? Drifted(it->second, *key, elapsedSeconds) : it->second;
    return MakeValueReply(address, command, status, value);
  }
  if (const auto quantity = QuantityOf(command, CommandGroup::CutReading)) {
    const auto key = KeyFor(kind, *quantity, d0);
    if (!key) return std::nullopt;
    const auto it = cutReadings.find(*key);
    if (it == cutReadings.end()) return std::nullopt;
    return MakeValueReply(address, command, cutNumber, it->second);
  }
  switch (command) {
    case kCmdReadParam1:
    case kCmdReadParam2:
    case kCmdReadParam3:
      return MakeValueReply(address, command, status, params[command - kCmdReadParam1]);
    case kCmdReadAdcSample: {
      const auto it = adcSamples.find(d0);
      if (it == adcSamples.end() || it->second.empty()) return std::nullopt;
      std::size_t& next = adcNext[d0];
      const auto sample = static_cast<std::uint16_t>(it->second[next % it->second.size()]);
      next = (next + 1) % it->second.size();
      return MakeReply(address, command, status, static_cast<std::uint8_t>(sample & 0xFFu),
                       static_cast<std::uint8_t>(sample >> 8), 0);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace k5861::sim
