#include "cli/output.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli/exit_codes.h"
#include "cli/language.h"
#include "readings/csv.h"

namespace k5861::cli {
namespace {

// Characters on screen of a UTF-8 text: every byte but the continuation bytes.
int DisplayWidth(const std::string& text) {
  int width = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

std::string PlainText(const Cell& cell) {
  if (const auto* number = std::get_if<std::int64_t>(&cell)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&cell)) return NumberText(*real);
  if (const auto* text = std::get_if<std::string>(&cell)) return *text;
  if (const auto* truth = std::get_if<bool>(&cell)) return *truth ? "yes" : "no";
  return {};
}

void Flush(std::ostream& out) { FlushOutput(out); }

// Columns as wide as their content. A whole table (Rows) is measured over its names and all its
// rows before anything is printed. A stream of rows cannot be: its columns start as wide as their
// Column widths say (the widest cell a command can write there), the header waits for the first
// row, and a cell wider still widens its column from that row on, so that no value runs into its
// neighbour.
class TableWriter : public RowWriter {
 public:
  explicit TableWriter(std::ostream& out) : out_(out) {}
  void Begin(std::vector<Column> columns) override {
    widths_.clear();
    names_.clear();
    for (const auto& column : columns) {
      widths_.push_back(std::max(column.width, DisplayWidth(column.name)));
      names_.push_back(column.name);
    }
    headerDue_ = true;
  }
  void Row(const std::vector<Cell>& cells) override { Print({Texts(cells)}); }
  void Rows(const std::vector<std::vector<Cell>>& rows) override {
    // A whole table keeps no room for cells it does not have: its names and cells size it.
    if (headerDue_)
      for (std::size_t i = 0; i < names_.size() && i < widths_.size(); ++i)
        widths_[i] = DisplayWidth(names_[i]);
    std::vector<std::vector<std::string>> texts;
    for (const auto& cells : rows) texts.push_back(Texts(cells));
    Print(texts);
  }

 private:
  static std::vector<std::string> Texts(const std::vector<Cell>& cells) {
    std::vector<std::string> texts;
    for (const Cell& cell : cells) texts.push_back(PlainText(cell));
    return texts;
  }

  // Widens the columns to every row of `rows`, then prints them (after the header, when due).
  void Print(const std::vector<std::vector<std::string>>& rows) {
    for (const auto& texts : rows) {
      if (widths_.size() < texts.size()) widths_.resize(texts.size(), 0);
      for (std::size_t i = 0; i < texts.size(); ++i)
        widths_[i] = std::max(widths_[i], DisplayWidth(texts[i]));
    }
    if (rows.empty()) return;
    std::string lines;
    if (headerDue_) lines = Line(names_);
    headerDue_ = false;
    for (const auto& texts : rows) lines += Line(texts);
    out_ << lines;
    Flush(out_);
  }

  std::string Line(const std::vector<std::string>& texts) const {
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      line += texts[i];
      if (i + 1 == texts.size()) break;
      const int width = i < widths_.size() ? widths_[i] : 0;
      line.append(static_cast<std::size_t>(std::max(0, width - DisplayWidth(texts[i]))), ' ');
      line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + '\n';
  }

  std::ostream& out_;
  std::vector<int> widths_;
  std::vector<std::string> names_;
  bool headerDue_ = false;
};

class CsvWriter : public RowWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}
  void Begin(std::vector<Column> columns) override {
    std::vector<Cell> names;
    for (const auto& column : columns) names.emplace_back(column.name);
    Row(names);
  }
  void Row(const std::vector<Cell>& cells) override {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += ',';
      line += CsvField(PlainText(cells[i]));
    }
    // A row of one empty field would be an empty line, which CSV readers skip as no row.
    if (line.empty()) line = "\"\"";
    out_ << line << '\n';
    Flush(out_);
  }

 private:
  std::ostream& out_;
};

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          json += escape;
        } else {
          json += static_cast<char>(c);
        }
    }
  }
  return json + '"';
}

std::string JsonValue(const Cell& cell, ColumnType type) {
  if (std::holds_alternative<std::monostate>(cell)) return type == ColumnType::List ? "[]" : "null";
  if (const auto* text = std::get_if<std::string>(&cell)) {
    if (type == ColumnType::List) {
      std::string list = "[";
      std::size_t start = 0;
      while (start < text->size()) {
        std::size_t end = text->find(' ', start);
        if (end == std::string::npos) end = text->size();
        if (end > start)
          list += (list.size() > 1 ? "," : "") + JsonString(text->substr(start, end - start));
        start = end + 1;
      }
      return list + "]";
    }
    if (type != ColumnType::Text && text->empty()) return "null";
    if (type == ColumnType::Number)
      return *text == "inf" || *text == "-inf" || *text == "nan" ? "null" : *text;
    return JsonString(*text);
  }
  if (const auto* real = std::get_if<double>(&cell); real && !std::isfinite(*real)) return "null";
  if (const auto* truth = std::get_if<bool>(&cell)) return *truth ? "true" : "false";
  return PlainText(cell);
}

class JsonlWriter : public RowWriter {
 public:
  explicit JsonlWriter(std::ostream& out) : out_(out) {}
  void Begin(std::vector<Column> columns) override {
    keys_.clear();
    types_.clear();
    for (const auto& column : columns) {
      keys_.push_back(JsonString(column.name));
      types_.push_back(column.type);
    }
  }
  void Row(const std::vector<Cell>& cells) override {
    std::string line = "{";
    for (std::size_t i = 0; i < cells.size() && i < keys_.size(); ++i) {
      if (i > 0) line += ',';
      line += keys_[i] + ':' + JsonValue(cells[i], types_[i]);
    }
    out_ << line << "}\n";
    Flush(out_);
  }

 private:
  std::ostream& out_;
  std::vector<std::string> keys_;
  std::vector<ColumnType> types_;
};

}  // namespace

void FlushOutput(std::ostream& out) {
  // The stream keeps no reason; the failed write(2) under it left one in errno: in the write
  // just before (a full buffer is written out then), or in the flush.
  if (out) {
    errno = 0;
    out.flush();
    if (out) return;
  }
  const int code = errno;
  if (code == EPIPE) throw OutputClosed{};
  throw CliError(kExitOutputFailed,
                 Say("cannot write the output: %1", {code != 0 ? std::string(std::strerror(code))
                                                               : Say("the stream refused it")}));
}

std::optional<Format> ParseFormat(const std::string& name) {
  if (name == "table") return Format::Table;
  if (name == "csv") return Format::Csv;
  if (name == "jsonl") return Format::Jsonl;
  return std::nullopt;
}

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::ostream& out) {
  switch (format) {
    case Format::Table:
      return std::make_unique<TableWriter>(out);
    case Format::Csv:
      return std::make_unique<CsvWriter>(out);
    case Format::Jsonl:
      return std::make_unique<JsonlWriter>(out);
  }
  return std::make_unique<CsvWriter>(out);
}

}  // namespace k5861::cli
