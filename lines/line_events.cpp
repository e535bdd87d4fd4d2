/*
 * Turns the events told by the lines' threads and the service layer into log lines in the run's
 * language. LineLog::Write is the entry: it asks IsWarning whether the line gets the warning mark,
 * has SayLineEvent fill the sentence for the event's kind, and puts the result on the stream. The
 * wording is done before the mutex is taken; the stream is the one thing it guards.
 */
#include "lines/line_events.h"

#include "link/texts.h"

namespace k5861::lines {
namespace {

// "3" or "40 (boiler)": the address, with the instrument's name where it has one.
std::string Who(const LineEvent& event) {
  std::string who = event.address ? std::to_string(int{*event.address}) : std::string("?");
  if (!event.instrument.empty()) who += " (" + event.instrument + ")";
  return who;
}

// Only visible ASCII is shown as it is: 0x49 gives "I", while 0 (no identity yet), a space or a
// control byte gives "?" and cannot break the log line.
std::string Letter(std::uint8_t kind) {
  return kind >= 0x21 && kind < 0x7F ? std::string(1, static_cast<char>(kind)) : "?";
}

}  // namespace

bool IsWarning(LineEventKind kind) {
  // There is no default label, so a compiler can warn when a new kind is not sorted into one of
  // the two groups.
  switch (kind) {
    case LineEventKind::PortOpened:
    case LineEventKind::Answers:
    case LineEventKind::ConfigReloaded:
    case LineEventKind::PortUnavailable:
    case LineEventKind::PortHeld:
    case LineEventKind::PortLost:
    case LineEventKind::Silent:
    case LineEventKind::NeverAnswered:
    case LineEventKind::MqttConnected:
    case LineEventKind::MqttLost:
    case LineEventKind::MqttRefused:
      return false;
    case LineEventKind::BadChecksums:
    case LineEventKind::KindChanged:
    case LineEventKind::StraysRefused:
    case LineEventKind::ConfigRejected:
    case LineEventKind::ClientRefused:
      return true;
  }
  // A value outside the enumerators counts as a warning rather than passing unmarked.
  return true;
}

std::string SayLineEvent(const LineEvent& e) {
  const std::string who = Who(e);
  switch (e.kind) {
    case LineEventKind::PortOpened:
      return SayText("line %1: port %2 open at %3 baud", {e.line, e.port, std::to_string(e.baud)});
    case LineEventKind::PortUnavailable:
      return SayText("line %1: port %2 cannot be opened (%3); trying again",
                     {e.line, e.port, e.reason});
    case LineEventKind::PortHeld:
      return SayText("line %1: port %2 is in use by %3; trying again", {e.line, e.port, e.reason});
    case LineEventKind::PortLost:
      return SayText("line %1: port %2 lost (%3); trying again", {e.line, e.port, e.reason});
    case LineEventKind::Answers:
      return SayText("line %1, address %2: answers (%3 %4, version %5)",
                     {e.line, who, Letter(e.kindLetter), e.model, std::to_string(e.version)});
    case LineEventKind::Silent:
      // The 64 is written into the sentence; it has to follow kMaxBackoffRounds in line_engine.h
      // when that changes, here and under NeverAnswered.
      return SayText(
          "line %1, address %2: does not answer; asked again after 1, 2, 4 ... 64 rounds",
          {e.line, who});
    case LineEventKind::NeverAnswered:
      return SayText(
          "line %1, address %2: has never answered; asked again after 1, 2, 4 ... 64 rounds",
          {e.line, who});
    case LineEventKind::BadChecksums:
      return SayText("line %1, address %2: answers with bad checksums only", {e.line, who});
    case LineEventKind::KindChanged:
      // The new identity fills %3 to %5 and the old one %6 to %8; swapping them would turn the
      // message round.
      return SayText(
          "line %1, address %2: now answers as %3 %4, version %5 (was %6 %7, version %8)",
          {e.line, who, Letter(e.kindLetter), e.model, std::to_string(e.version),
           Letter(e.previousKind), e.previousModel, std::to_string(e.previousVersion)});
    case LineEventKind::StraysRefused:
      return SayText(
          "line %1, address %2: %3 replies of another instrument refused (the last "
          "from address %4)",
          {e.line, who, std::to_string(e.count),
           e.from ? std::to_string(*e.from) : std::string("?")});
    case LineEventKind::ConfigReloaded:
      return SayText("%1 read again: its lines are polled now", {e.path});
    case LineEventKind::ConfigRejected:
      return SayText("%1 read again is not valid, the lines stay as they were: %2",
                     {e.path, e.reason});
    case LineEventKind::ClientRefused:
      // A single refusal, with a count of 1, is told without a number.
      return e.count > 1 ? SayText("Modbus client %1 refused %2 times: not in the allow list",
                                   {e.reason, std::to_string(e.count)})
                         : SayText("Modbus client %1 refused: not in the allow list", {e.reason});
    case LineEventKind::MqttConnected:
      return SayText("MQTT: connected to %1", {e.path});
    case LineEventKind::MqttLost:
      return SayText("MQTT: connection to %1 lost (%2); trying again in %3 s",
                     {e.path, e.reason, std::to_string(e.count)});
    case LineEventKind::MqttRefused:
      return SayText("MQTT: no connection to %1 (%2); trying again in %3 s",
                     {e.path, e.reason, std::to_string(e.count)});
  }
  return {};
}

void LineLog::Write(const LineEvent& event) {
  const std::string text =
      prefix_ + (IsWarning(event.kind) ? SayText("warning: ") : "") + SayLineEvent(event);
  // The lock is held for the whole line, so the lines of two threads do not mix; std::endl
  // flushes, and each event leaves at once.
  std::lock_guard lock(mutex_);
  out_ << text << std::endl;
}

}  // namespace k5861::lines
