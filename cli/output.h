// Rows of data on stdout in one of three formats: an aligned table for a person at a terminal,
// CSV for a spreadsheet or a script, one JSON object per line for log collectors.
//
// Every row is flushed as it is written, so that a pipe sees it at once; when the reader has gone
// (EPIPE), Row throws OutputClosed, and on any other failure (a full disk, /dev/full, an I/O
// error) CliError(kExitOutputFailed) with the system's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace k5861::cli {

enum class Format { Table, Csv, Jsonl };

// "table", "csv" or "jsonl"; nullopt for anything else.
std::optional<Format> ParseFormat(const std::string& name);

// What a column holds, for JSON: a text cell of a Number column is written as the number it
// spells, and an empty one (a failed reading) as null; an empty cell of an OptionalText column
// (a user text that was not read) is null too. A List cell holds names separated by spaces: a
// JSON array of them ([] when empty), the text as it is in CSV and the table.
enum class ColumnType { Text, Number, OptionalText, List };

struct Column {
  std::string name;
  // The table's least column width: for rows written one by one (a stream), as wide as the
  // column's widest possible cell, so that the columns stay aligned from the first row on (the
  // name and a wider cell still widen it); ignored by the other formats.
  int width = 0;
  ColumnType type = ColumnType::Text;
};

// One cell: nothing (a failed reading: empty in CSV and the table, null in JSON), a number, a
// text (UTF-8; see ColumnType), or a truth ("yes" or "no" in CSV and the table, true or false in
// JSON).
using Cell = std::variant<std::monostate, std::int64_t, double, std::string, bool>;

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // Writes the header (the table's and CSV's first line; JSON takes the names as keys).
  virtual void Begin(std::vector<Column> columns) = 0;
  // One row, as many cells as columns, written at once (a stream of rows).
  virtual void Row(const std::vector<Cell>& cells) = 0;
  // A whole table, every row known: the table sizes each column to its name and its widest cell
  // over all of them (Column::width, a stream's, does not count) before the first is printed;
  // the other formats write them as Row does.
  virtual void Rows(const std::vector<std::vector<Cell>>& rows) {
    for (const auto& cells : rows) Row(cells);
  }
};

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::ostream& out);

// Flushes `out` (stdout) and checks it: OutputClosed when the reader has gone (EPIPE),
// CliError(kExitOutputFailed) naming the reason when the write failed otherwise.
void FlushOutput(std::ostream& out);

}  // namespace k5861::cli
