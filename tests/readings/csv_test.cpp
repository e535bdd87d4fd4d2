// The text of readings for files: numbers, times, CSV fields, and a record's header and row.
#include "readings/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "readings/readings_log.h"

namespace k5861 {
namespace {

// Spelling and exactness are checked apart: the first table fixes how chosen values are written,
// the second loop only asks that the text parse back to the same double.
TEST(Csv, NumberTextIsShortestAndReadsBackExactly) {
  // Whole numbers stay plain while that is short (99999744), 1e20 turns to exponent form, and
  // negative zero keeps its sign.
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},
      {-75, "-75"},
      {0.1, "0.1"},
      {1e20, "1e+20"},
      {99999744, "99999744"},
      {4.75e-5, "4.75e-05"},
      {-0.0, "-0"},
      {0, "0"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text) << text;
  EXPECT_EQ(NumberText(std::nan("")), "nan");
  // Values that a fixed number of digits would spoil: 5e-324 is the smallest subnormal,
  // 1.7976931348623157e308 the largest finite double, and 0.3 - 0.1 is not the same double as 0.2.
  for (double value : {1.0 / 3, 2.0 / 3 * 1e-300, 5e-324, 1.7976931348623157e308, 0.3 - 0.1}) {
    const std::string text = NumberText(value);
    // Plain equality, not a tolerance: one lost bit must fail.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // A decimal comma would split the number into two CSV fields.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
}

TEST(Csv, TimeTextIsIsoUtcWithMilliseconds) {
  using namespace std::chrono;
  // The last row shows that the part below a millisecond is cut, not rounded: 999 microseconds
  // give .000, not .001. The second row falls on a leap day.
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {system_clock::time_point(milliseconds(1797498911123)), "2026-12-17T09:15:11.123Z"},
      {system_clock::time_point(milliseconds(951782400500)), "2000-02-29T00:00:00.500Z"},
      {system_clock::time_point(microseconds(999)), "1970-01-01T00:00:00.000Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(TimeText(time), text);
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  // A comma, a quote, CR, LF, or a space at either end forces quotes. An inner space or Cyrillic
  // letters do not, and a quote inside is doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Тест 42", "Тест 42"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"padded  ", "\"padded  \""},
      {" lead", "\" lead\""},
  };
  for (const auto& [field, quoted] : cases) EXPECT_EQ(CsvField(field), quoted) << field;
  const std::vector<std::string> line{"x", "", "a,b"};
  // The empty middle field stays as nothing between two commas, so later columns keep their
  // places.
  EXPECT_EQ(CsvLine(line), "x,,\"a,b\"\n");
}

// In UTF-8 each byte of a non-ASCII character has its top bit set, so testing 0x80 byte by byte is
// enough.
TEST(Csv, FileColumnNamesAreAscii) {
  // Every kind's header is plain ASCII; only the ratios' Cyrillic letters change.
  for (const char kind : {'I', 'U', 'F', 'P', 'Q'})
    for (const std::string& name : RecordHeader(static_cast<std::uint8_t>(kind)))
      for (const char c : name) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << name;
  struct Row {
    const char* name;
    const char* file;
  };
  for (const Row& row :
       {Row{"Kн", "Kn"}, Row{"Kт", "Kt"}, Row{"Ia", "Ia"}, Row{"Pmax", "Pmax"}, Row{"", ""}})
    EXPECT_EQ(FileColumnName(row.name), row.file);
}

TEST(Csv, HeaderAndRowOfAWattmeterRecord) {
  CycleRecord record;
  record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797498911123));
  record.address = 42;
  record.kind = 'P';
  record.readings = KindReadings('P');
  // Each value gives away its index: reading 9, P, must appear as 4.5, so a shifted column shows
  // at once.
  for (std::size_t i = 0; i < record.readings.size(); ++i)
    record.readings[i].value = 0.5 * static_cast<double>(i);
  record.readings[3].value.reset();   // Ua
  record.readings[15].value.reset();  // Kт
  record.userText = "Цех 3, \"А\"";
  record.status = 0x00AB;

  EXPECT_EQ(CsvHeaderLine('P'),
            "time,address,kind,Ia,Ib,Ic,Ua,Ub,Uc,Pa,Pb,Pc,P,Qa,Qb,Qc,Q,Kn,Kt,Pmax,text,status,"
            "failed\n");
  // A reading without a value gives an empty cell and puts its name in the last column, in the
  // header's spelling (Kt) and separated by spaces. The status is padded to four hex digits.
  EXPECT_EQ(CsvRowLine(record),
            "2026-12-17T09:15:11.123Z,42,P,0,0.5,1,,2,2.5,3,3.5,4,4.5,5,5.5,6,6.5,7,,8,"
            "\"Цех 3, \"\"А\"\"\",0x00AB,Ua Kt\n");

  // A missing text is listed among the failures as "text"; a missing status only leaves its cell
  // empty.
  record.userText.reset();
  record.status.reset();
  const std::vector<std::string> cells = RecordCells(record);
  ASSERT_EQ(cells.size(), RecordHeader('P').size());
  EXPECT_EQ(cells[cells.size() - 3], "");
  EXPECT_EQ(cells[cells.size() - 2], "");
  EXPECT_EQ(cells.back(), "Ua Kt text");
}

// The user text's cell: every file the program writes (the window's readings log as the command
// line's CSV) leaves out the padding to 32 characters; only the command line's --raw-text keeps it.
TEST(Csv, TheUserTextCellIsTrimmedUnlessAskedRaw) {
  struct Row {
    std::string text;
    TextCell cell;
    std::string expected;
  };
  // Seven characters and 25 spaces make the full 32. The count is in characters, as the Cyrillic
  // letters take two bytes each.
  const std::string padded = "Насос 2" + std::string(25, ' ');
  const Row rows[] = {
      {padded, TextCell::Trimmed, "Насос 2"},
      {padded, TextCell::Raw, padded},
      {"  внутри  пробелы" + std::string(15, ' '), TextCell::Trimmed, "  внутри  пробелы"},
      {std::string(32, ' '), TextCell::Trimmed, ""},
      {"Цех", TextCell::Trimmed, "Цех"},
  };
  // Only the right end is trimmed: leading and inner spaces survive, and a text of 32 spaces
  // becomes an empty cell.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CycleRecord record;
    record.kind = 'U';
    record.readings = KindReadings('U');
    record.userText = row.text;
    const std::vector<std::string> cells = RecordCells(record, row.cell);
    ASSERT_EQ(cells.size(), RecordHeader('U').size());
    // The last three cells are text, status and failed, whatever number of readings the kind has.
    EXPECT_EQ(cells[cells.size() - 3], row.expected);
  }
}

// The window's readings log writes the trimmed cell too.
TEST(Csv, TheReadingsLogLeavesThePaddingOut) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("k5861_log_text_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ".csv");
  std::filesystem::remove(path);
  CycleRecord record;
  record.kind = 'U';
  record.address = 7;
  record.readings = KindReadings('U');
  record.userText = "Насос 2" + std::string(25, ' ');
  {
    // The inner scope destroys the log before the file is read back.
    ReadingsLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path.string(), &error)) << error;
    ASSERT_TRUE(log.Write(record, "/dev/ttyS0", 19200, &error)) << error;
  }
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(path);
  // Skips the header line, so both searches look at the data row alone.
  const std::string row = text.substr(text.find('\n') + 1);
  // The comma straight after the 2 shows that the cell ends there; the next check would catch even
  // one space of padding.
  EXPECT_NE(row.find(",Насос 2,"), std::string::npos) << row;
  EXPECT_EQ(row.find("Насос 2 "), std::string::npos) << row;
}

}  // namespace
}  // namespace k5861
