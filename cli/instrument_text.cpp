#include "cli/instrument_text.h"

#include <cstdio>
#include <string_view>

#include "link/kinds.h"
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
  return std::string(info->name) + " " + std::string(info->model);  // "Ваттметр TW5861"
}

std::vector<Column> IdentityColumns() {
  return {{"address", 7}, {"baud", 5}, {"kind", 4}, {"name", 24}, {"version", 7}, {"status", 6}};
}

std::vector<Cell> IdentityRow(std::uint8_t address, int baud, const ReplyBytes& reply) {
  const service::Identity identity = service::IdentityOf(reply);
  return {std::int64_t{address}, std::int64_t{baud}, KindText(identity.kind),
          KindName(identity.kind), std::int64_t{identity.version}, StatusCell(StatusWord(reply))};
}

std::vector<Column> RecordColumns(std::uint8_t kind) {
  std::vector<Column> columns;
  const std::vector<std::string> names = RecordHeader(kind);
  const std::size_t readings = names.size() - 6;  // time, address, kind ... text, status, failed
  for (std::size_t i = 0; i < names.size(); ++i) {
    Column column{names[i], 9, ColumnType::Number};
    if (i == 0) column = {names[i], 24, ColumnType::Text};
    if (i == 1) column.width = 7;
    if (i == 2) column = {names[i], 4, ColumnType::Text};
    if (i == 3 + readings) column = {names[i], kUserTextLength, ColumnType::OptionalText};
    if (i == 4 + readings) column = {names[i], 6, ColumnType::OptionalText};
    if (i == 5 + readings) column = {names[i], 0, ColumnType::Text};
    columns.push_back(column);
  }
  return columns;
}

std::vector<Cell> RecordRow(const CycleRecord& record) {
  std::vector<Cell> row;
  for (std::string& cell : RecordCells(record)) row.emplace_back(std::move(cell));
  return row;
}

void RequireKnownKind(const Session& session, std::uint8_t kind) {
  if (IsKnownKind(kind)) return;
  throw CliError(kExitNoAnswer, "the instrument at address " +
                                    std::to_string(session.Options().address) + " names itself " +
                                    KindText(kind) + ", a kind this program does not poll");
}

void ThrowIfPortLost(const Link& link) {
  if (link.PortLost())
    throw CliError(kExitNoAnswer, "the port was lost: " + SerialErrorReason(link.LastError()));
}

CliError NoAnswer(const Session& session) {
  return CliError(kExitNoAnswer, "no answer from address " +
                                     std::to_string(session.Options().address) + " at " +
                                     std::to_string(session.Baud()) +
                                     " baud (k5861-cli scan searches the line)");
}

}  // namespace k5861::cli
