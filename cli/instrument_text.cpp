#include "cli/instrument_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/language.h"
#include "link/kinds.h"
#include "link/texts.h"
#include "link/user_text_frames.h"
#include "readings/csv.h"
#include "service/identify.h"

namespace k5861::cli {

std::string KindText(std::uint8_t kind) { return KindByteText(kind); }

std::string KindName(std::uint8_t kind) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr) return {};
  // "Ваттметр TW5861" ("Wattmeter TW5861" in English)
  return SayText(info->name) + " " + std::string(info->model);
}

namespace {

// Display characters of a UTF-8 text.
int TextWidth(std::string_view text) {
  int width = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

// The widest text NumberText makes of a double: 17 significant digits, a sign, the point and a
// three-digit exponent ("-2.2250738585072014e-308").
constexpr int kWidestNumber = 24;
constexpr int kWidestAddress = 3;  // 255
constexpr int kWidestByte = 3;     // a version, 0..255
constexpr int kWidestBaud = 5;     // 19200
constexpr int kWidestKind = 4;     // a kind byte that is no letter: 0x7F

}  // namespace

std::vector<Column> IdentityColumns() {
  // A search prints its rows as it finds them: each column as wide as its widest cell can be.
  int widestName = 0;
  for (const KindInfo& kind : Kinds())
    widestName = std::max(widestName, TextWidth(KindName(kind.letter)));
  const int status = TextWidth(StatusCell(0));
  return {{"address", kWidestAddress}, {"baud", kWidestBaud},    {"kind", kWidestKind},
          {"name", widestName},        {"version", kWidestByte}, {"status", status}};
}

std::vector<Cell> IdentityRow(std::uint8_t address, int baud, const ReplyBytes& reply) {
  const service::Identity identity = service::IdentityOf(reply);
  return {std::int64_t{address},          std::int64_t{baud},
          KindText(identity.kind),        KindName(identity.kind),
          std::int64_t{identity.version}, StatusCell(StatusWord(reply))};
}

std::vector<Column> RecordColumns(std::uint8_t kind) {
  std::vector<Column> columns;
  const std::vector<std::string> names = RecordHeader(kind);
  const std::size_t readings = names.size() - 6;  // time, address, kind ... text, status, failed
  // A poll prints a row a cycle: each column as wide as its widest cell can be (all readings
  // failing names every reading and the text).
  int widestFailed = TextWidth(kUserTextName);
  for (std::size_t i = 3; i < 3 + readings; ++i) widestFailed += 1 + TextWidth(names[i]);
  for (std::size_t i = 0; i < names.size(); ++i) {
    Column column{names[i], kWidestNumber, ColumnType::Number};
    if (i == 0) column = {names[i], TextWidth(TimeText({})), ColumnType::Text};
    if (i == 1) column.width = kWidestAddress;
    if (i == 2) column = {names[i], 1, ColumnType::Text};  // the kind's letter
    if (i == 3 + readings) column = {names[i], kUserTextLength, ColumnType::OptionalText};
    if (i == 4 + readings) column = {names[i], TextWidth(StatusCell(0)), ColumnType::OptionalText};
    if (i == 5 + readings) column = {names[i], widestFailed, ColumnType::List};
    columns.push_back(column);
  }
  return columns;
}

std::string UserTextCell(std::string text, bool raw) {
  return raw ? text : UserTextWithoutPadding(text);
}

std::vector<Cell> RecordRow(const CycleRecord& record, bool rawText) {
  std::vector<std::string> cells = RecordCells(record, rawText ? TextCell::Raw : TextCell::Trimmed);
  std::vector<Cell> row;
  for (std::string& cell : cells) row.emplace_back(std::move(cell));
  return row;
}

void RequireKnownKind(const Session& session, std::uint8_t kind) {
  if (IsKnownKind(kind)) return;
  throw UnknownKind(session, kind);
}

CliError UnknownKind(const Session& session, std::uint8_t kind) {
  return CliError(kExitUnknownKind,
                  Say("the instrument at address %1 names itself %2, a kind this program does not "
                      "know",
                      {std::to_string(session.Options().address), KindText(kind)}));
}

void ThrowIfPortLost(const Link& link) {
  if (link.PortLost())
    throw CliError(kExitPortFailed,
                   Say("the port was lost: %1", {SerialErrorReason(link.LastError())}));
}

CliError NoAnswer(const Session& session) {
  const std::string address = std::to_string(session.Options().address);
  const std::string baud = std::to_string(session.Baud());
  const Link* link = session.CurrentLink();
  switch (link != nullptr ? link->LastReplyFailure() : ReplyFailure::TimedOut) {
    case ReplyFailure::BadChecksum:
      return CliError(kExitNoAnswer, Say("a bad reply from address %1 at %2 baud: its checksum "
                                         "does not hold (--trace shows it)",
                                         {address, baud}));
    case ReplyFailure::Short:
      return CliError(kExitNoAnswer, Say("a bad reply from address %1 at %2 baud: not the 10 "
                                         "bytes of a reply (--trace shows it)",
                                         {address, baud}));
    case ReplyFailure::None:
    case ReplyFailure::TimedOut:
    case ReplyFailure::PortLost:
      break;
  }
  return CliError(kExitNoAnswer,
                  Say("no answer from address %1 at %2 baud (k5861-cli scan searches the line)",
                      {address, baud}));
}

}  // namespace k5861::cli
