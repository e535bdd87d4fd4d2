#include "cli/output.h"

#include <cmath>
#include <cstdio>

#include "cli/exit_codes.h"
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
  return {};
}

void Flush(std::ostream& out) {
  out.flush();
  if (!out) throw OutputClosed{};
}

class TableWriter : public RowWriter {
 public:
  explicit TableWriter(std::ostream& out) : out_(out) {}
  void Begin(std::vector<Column> columns) override {
    columns_ = std::move(columns);
    std::vector<Cell> names;
    for (const auto& column : columns_) names.emplace_back(column.name);
    Row(names);
  }
  void Row(const std::vector<Cell>& cells) override {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string text = PlainText(cells[i]);
      line += text;
      if (i + 1 == cells.size()) break;
      const int width = i < columns_.size()
                            ? std::max(columns_[i].width, DisplayWidth(columns_[i].name))
                            : 0;
      line.append(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
      line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out_ << line << '\n';
    Flush(out_);
  }

 private:
  std::ostream& out_;
  std::vector<Column> columns_;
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
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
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
  if (std::holds_alternative<std::monostate>(cell)) return "null";
  if (const auto* text = std::get_if<std::string>(&cell)) {
    if (type != ColumnType::Text && text->empty()) return "null";
    if (type == ColumnType::Number)
      return *text == "inf" || *text == "-inf" || *text == "nan" ? "null" : *text;
    return JsonString(*text);
  }
  if (const auto* real = std::get_if<double>(&cell); real && !std::isfinite(*real)) return "null";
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

std::optional<Format> ParseFormat(const std::string& name) {
  if (name == "table") return Format::Table;
  if (name == "csv") return Format::Csv;
  if (name == "jsonl") return Format::Jsonl;
  return std::nullopt;
}

std::unique_ptr<RowWriter> MakeRowWriter(Format format, std::ostream& out) {
  switch (format) {
    case Format::Table: return std::make_unique<TableWriter>(out);
    case Format::Csv: return std::make_unique<CsvWriter>(out);
    case Format::Jsonl: return std::make_unique<JsonlWriter>(out);
  }
  return std::make_unique<CsvWriter>(out);
}

}  // namespace k5861::cli
