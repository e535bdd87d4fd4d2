// Text of the readings for files and pipes: numbers that read back to the same value whatever
// the locale, CSV fields, and the header and row of a cycle record. The window's readings log
// and the command line tool write the same columns through these.
//
// The columns of a record: time, address, kind, one per reading of the kind (ReadingNames),
// text, status, failed. A failed reading, a missing text or status is an empty cell; "failed"
// names what failed, separated by spaces. Lines end with "\n".
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/number_text.h"  // NumberText, for the users of the CSV text
#include "readings/cycle_record.h"

namespace k5861 {

// ISO 8601 in UTC with milliseconds: "2026-12-17T09:15:11.123Z".
std::string TimeText(std::chrono::system_clock::time_point time);

// The status word as the window shows it, marked as hexadecimal: "0x00AB".
std::string StatusCell(std::uint16_t status);

// `field` as one CSV field: quoted (with its quotes doubled) when it holds a comma, a quote, a
// line break, or a space at either end; as it is otherwise.
std::string CsvField(std::string_view field);

// `fields` as one CSV line, "\n" at the end.
std::string CsvLine(std::span<const std::string> fields);

// A reading's name as files and pipes carry it: ASCII, the ratios' Cyrillic н and т (which look
// like Latin letters and trap scripts and spreadsheets) spelled n and t: "Kн" → "Kn".
std::string FileColumnName(std::string_view name);

// How a record's user text goes into its cell: without the spaces that pad it to its 32
// characters (every file and pipe of the program), or as the instrument keeps it (the command
// line's --raw-text).
enum class TextCell { Trimmed, Raw };

// The column names of the records of kind `letter`, and the cells of `record`, in that order
// (names as FileColumnName gives them, in the header and in "failed").
std::vector<std::string> RecordHeader(std::uint8_t letter);
std::vector<std::string> RecordCells(const CycleRecord& record,
                                     TextCell textCell = TextCell::Trimmed);

// CsvLine of RecordHeader and of RecordCells.
std::string CsvHeaderLine(std::uint8_t letter);
std::string CsvRowLine(const CycleRecord& record);

}  // namespace k5861
