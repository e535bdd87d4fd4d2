// Rows of data on stdout in one of three formats: an aligned table for a person at a terminal,
// CSV for a spreadsheet or a script, one JSON object per line for log collectors.
//
// Every row is flushed as it is written, so that a pipe sees it at once; when the reader has gone
// (EPIPE), Row throws OutputClosed.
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
// (a user text that was not read) is null too.
enum class ColumnType { Text, Number, OptionalText };

struct Column {
  std::string name;
  int width = 0;  // the table's column width (at least the name's); ignored by the other formats
  ColumnType type = ColumnType::Text;
};

// One cell: nothing (a failed reading: empty in CSV and the table, null in JSON), a number, or a
// text (UTF-8; see ColumnType).
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // Writes the header (the table's and CSV's first line; JSON takes the names as keys).
  virtual void Begin(std::vector<Column> columns) = 0;
  // One row, as many cells as columns.
  virtual void Row(const std::vector<Cell>& cells) = 0;
};

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::ostream& out);

}  // namespace k5861::cli
