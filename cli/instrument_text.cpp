#include "cli/instrument_text.h"

#include <cstdio>
#include <string_view>

#include "cli/language.h"
#include "link/kinds.h"
#include "link/texts.h"
#include "readings/csv.h"
#include "service/identify.h"

namespace k5861::cli {

std::string KindText(std::uint8_t kind) {
  if (kind >= 0x21 && kind < 0x7F) return std::string(1, static_cast<char>(kind));
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", kind);
  return text;
}

std::string KindName(std::uint8_t kind) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr) return {};
  // "Ваттметр TW5861" ("Wattmeter TW5861" in English)
  return SayText(info->name) + " " + std::string(info->model);
}

std::vector<Column> IdentityColumns() {
  return {{"address"}, {"baud"}, {"kind"}, {"name"}, {"version"}, {"status"}};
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
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The table sizes each column to its header and content.
    Column column{names[i], 0, ColumnType::Number};
    if (i == 0 || i == 2) column.type = ColumnType::Text;
    if (i == 3 + readings || i == 4 + readings) column.type = ColumnType::OptionalText;
    if (i == 5 + readings) column = {names[i], 0, ColumnType::List};
    columns.push_back(column);
  }
  return columns;
}

std::string UserTextCell(std::string text, bool raw) {
  if (!raw)
    while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<Cell> RecordRow(const CycleRecord& record, bool rawText) {
  std::vector<std::string> cells = RecordCells(record);
  // time, address, kind, the readings, text, status, failed
  std::string& text = cells[cells.size() - 3];
  text = UserTextCell(std::move(text), rawText);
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
                  "the instrument at address " + std::to_string(session.Options().address) +
                      " names itself " + KindText(kind) + ", a kind this program does not know");
}

void ThrowIfPortLost(const Link& link) {
  if (link.PortLost())
    throw CliError(kExitPortFailed,
                   Say("the port was lost: %1", {SerialErrorReason(link.LastError())}));
}

CliError NoAnswer(const Session& session) {
  return CliError(kExitNoAnswer,
                  "no answer from address " + std::to_string(session.Options().address) + " at " +
                      std::to_string(session.Baud()) + " baud (k5861-cli scan searches the line)");
}

}  // namespace k5861::cli
