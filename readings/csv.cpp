/*
 * Turns poll cycle records into CSV text. RecordHeader and RecordCells build matching lists of
 * cells, and CsvLine joins either list, quoting through CsvField where needed. The two lists must
 * keep the same column order, since nothing here checks one against the other.
 */
#include "readings/csv.h"

#include <cstdio>

#include "link/user_text_frames.h"

namespace k5861 {

std::string TimeText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Flooring, unlike truncation, keeps the clock part non-negative before 1970: 1 ms before the
  // epoch gives the previous day at 23:59:59.999.
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{ms - day};
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

// Zero-padded to four digits, so 0xA5 gives "0x00A5"; six characters and the terminator fit the
// buffer.
std::string StatusCell(std::uint16_t status) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status));
  return text;
}

std::string CsvField(std::string_view field) {
  // Outer spaces are quoted too, so that a reader which trims bare fields keeps them.
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvLine(std::span<const std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  line += '\n';
  return line;
}

std::string FileColumnName(std::string_view name) {
  std::string ascii;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::string_view rest = name.substr(i);
    if (rest.starts_with("н")) {
      ascii += 'n';
      // Skips the letter's remaining bytes; the loop's own increment accounts for the last one.
      i += std::string_view("н").size() - 1;
    } else if (rest.starts_with("т")) {
      ascii += 't';
      i += std::string_view("т").size() - 1;
    } else {
      // Other bytes pass through unchanged, non-ASCII ones included.
      ascii += name[i];
    }
  }
  return ascii;
}

std::vector<std::string> RecordHeader(std::uint8_t letter) {
  std::vector<std::string> header{"time", "address", "kind"};
  for (const std::string& name : ReadingNames(letter)) header.push_back(FileColumnName(name));
  header.insert(header.end(), {std::string(kUserTextName), "status", "failed"});
  return header;
}

std::vector<std::string> RecordCells(const CycleRecord& record, TextCell textCell) {
  std::vector<std::string> cells{TimeText(record.time), std::to_string(record.address),
                                 std::string(1, static_cast<char>(record.kind))};
  // A reading without a value still takes an empty cell, otherwise later cells would shift under
  // the wrong headings.
  for (const Reading& reading : record.readings)
    cells.push_back(reading.value ? NumberText(*reading.value) : std::string());
  // An absent text and an empty one both give an empty cell.
  const std::string text = record.userText.value_or(std::string());
  cells.push_back(textCell == TextCell::Raw ? text : UserTextWithoutPadding(text));
  cells.push_back(record.status ? StatusCell(*record.status) : std::string());
  std::string failed;
  for (const std::string& name : FailedNames(record)) {
    if (!failed.empty()) failed += ' ';
    // Converted as in the header, so a failed name matches its column heading.
    failed += FileColumnName(name);
  }
  cells.push_back(failed);
  return cells;
}

std::string CsvHeaderLine(std::uint8_t letter) { return CsvLine(RecordHeader(letter)); }

std::string CsvRowLine(const CycleRecord& record) { return CsvLine(RecordCells(record)); }

}  // namespace k5861
