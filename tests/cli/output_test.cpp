// The three output formats of k5861-cli: one header and two rows (a failed reading, a text that
// needs quoting, Cyrillic) as each format writes them.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>

#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "readings/cycle_record.h"

namespace k5861::cli {
namespace {

struct FormatCase {
  Format format;
  std::string expected;
};

TEST(OutputTest, EachFormatWritesHeaderNullsNumbersAndTexts) {
  const std::vector<Column> columns{
      {"time", 4}, {"Ia", 6}, {"Kт", 3}, {"text", 0}, {"read", 0, ColumnType::Number}, {"ok", 0}};
  const std::vector<std::vector<Cell>> rows{
      {std::string("t1"), 1.5, std::int64_t{100}, std::string("Цех 2, \"A\""), std::string("260"),
       true},
      {std::string("t2"), Cell{}, std::int64_t{-3}, std::string(""), Cell{}, false},
  };
  const FormatCase cases[] = {
      {Format::Csv,
       "time,Ia,Kт,text,read,ok\n"
       "t1,1.5,100,\"Цех 2, \"\"A\"\"\",260,yes\n"
       "t2,,-3,,,no\n"},
      // Numbers and truths as JSON's own, whatever the cell holds them as.
      {Format::Jsonl,
       "{\"time\":\"t1\",\"Ia\":1.5,\"Kт\":100,\"text\":\"Цех 2, \\\"A\\\"\",\"read\":260,"
       "\"ok\":true}\n"
       "{\"time\":\"t2\",\"Ia\":null,\"Kт\":-3,\"text\":\"\",\"read\":null,\"ok\":false}\n"},
      // Columns padded to their width in characters (not bytes), two spaces between them, no
      // trailing blanks.
      {Format::Table,
       "time  Ia      Kт   text        read  ok\n"
       "t1    1.5     100  Цех 2, \"A\"  260   yes\n"
       "t2            -3                     no\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    std::ostringstream out;
    auto writer = MakeRowWriter(c.format, out);
    writer->Begin(columns);
    for (const auto& row : rows) writer->Row(row);
    EXPECT_EQ(out.str(), c.expected);
  }
}

// An empty line is no row to a CSV reader: a row of one empty field is quoted, in a column of
// text and of a failed reading alike; the other formats show it as they show any empty cell.
TEST(OutputTest, ARowOfOneEmptyFieldIsStillARow) {
  const FormatCase cases[] = {
      {Format::Csv, "text\n\"\"\n\"\"\nx\n"},
      {Format::Jsonl, "{\"text\":\"\"}\n{\"text\":null}\n{\"text\":\"x\"}\n"},
      {Format::Table, "text\n\n\nx\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    std::ostringstream out;
    auto writer = MakeRowWriter(c.format, out);
    writer->Begin({{"text"}});
    writer->Row({std::string()});
    writer->Row({Cell{}});
    writer->Row({std::string("x")});
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(OutputTest, JsonEscapesControlCharactersAndWritesNonFiniteAsNull) {
  std::ostringstream out;
  auto writer = MakeRowWriter(Format::Jsonl, out);
  writer->Begin({{"a"}, {"b"}});
  writer->Row({std::string("x\\y\n\x01"), std::numeric_limits<double>::infinity()});
  EXPECT_EQ(out.str(), "{\"a\":\"x\\\\y\\n\\u0001\",\"b\":null}\n");
}

// A stream whose every write fails the way the system failed it: errno set, nothing taken.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(int code) : code_(code) {}

 protected:
  int overflow(int) override {
    errno = code_;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = code_;
    return 0;
  }
  int sync() override {
    errno = code_;
    return -1;
  }

 private:
  int code_;
};

TEST(OutputTest, AClosedReaderEndsQuietlyAndAnyOtherWriteFailureIsAnError) {
  for (const Format format : {Format::Table, Format::Csv, Format::Jsonl}) {
    SCOPED_TRACE(static_cast<int>(format));
    FailingBuffer closed(EPIPE);
    std::ostream pipe(&closed);
    auto toPipe = MakeRowWriter(format, pipe);
    EXPECT_THROW(
        {
          toPipe->Begin({{"a"}});  // CSV writes its header here, the others with the first row
          toPipe->Row({std::int64_t{1}});
        },
        OutputClosed);

    FailingBuffer fullDisk(ENOSPC);
    std::ostream full(&fullDisk);
    auto toFull = MakeRowWriter(format, full);
    try {
      toFull->Begin({{"a"}});
      toFull->Row({std::int64_t{1}});
      ADD_FAILURE() << "a write that failed went unnoticed";
    } catch (const CliError& error) {
      EXPECT_EQ(error.Code(), kExitOutputFailed);
      EXPECT_NE(std::string(error.what()).find(std::strerror(ENOSPC)), std::string::npos)
          << error.what();
    }
  }
}

// A whole table is measured over all its rows before the first is printed: a later row wider
// than the first widens its column from the header on. The other formats write the rows as Row
// does.
TEST(OutputTest, AWholeTableIsSizedToItsWidestRowFromTheFirstLineOn) {
  const std::vector<std::vector<Cell>> rows{
      {std::string("max"), 100.0, std::string("yes")},
      {std::string("min"), 1.44000244140625, std::string("yes")},
      {std::string("Kn"), Cell{}, std::string("no")},
  };
  const FormatCase cases[] = {
      {Format::Table,
       "field  written           same\n"
       "max    100               yes\n"
       "min    1.44000244140625  yes\n"
       "Kn                       no\n"},
      {Format::Csv, "field,written,same\nmax,100,yes\nmin,1.44000244140625,yes\nKn,,no\n"},
      {Format::Jsonl,
       "{\"field\":\"max\",\"written\":100,\"same\":\"yes\"}\n"
       "{\"field\":\"min\",\"written\":1.44000244140625,\"same\":\"yes\"}\n"
       "{\"field\":\"Kn\",\"written\":null,\"same\":\"no\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    std::ostringstream out;
    auto writer = MakeRowWriter(c.format, out);
    writer->Begin({{"field"}, {"written", 0, ColumnType::Number}, {"same"}});
    writer->Rows(rows);
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(OutputTest, TableColumnsAreAsWideAsTheirContent) {
  std::ostringstream out;
  auto writer = MakeRowWriter(Format::Table, out);
  writer->Begin({{"Ia", 3}, {"Ib", 3}, {"failed", 0}});
  writer->Row({1.6197509765625, 1.5, std::string("")});
  writer->Row({1.5, 1.44000244140625, std::string("Ua")});  // wider than Ib's column so far
  writer->Row({1.5, 1.5, std::string("")});
  EXPECT_EQ(out.str(),
            "Ia               Ib   failed\n"
            "1.6197509765625  1.5\n"
            "1.5              1.44000244140625  Ua\n"
            "1.5              1.5\n");
}

// The text of `line` from its `column`-th display character on.
std::string FromColumn(const std::string& line, std::size_t column) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (seen++ == column) break;
  }
  return line.substr(std::min(at, line.size()));
}

// Where each name of a header line (names without spaces) starts, in display characters.
std::vector<std::size_t> NameStarts(const std::string& header) {
  std::vector<std::size_t> starts;
  std::size_t column = 0;
  bool inName = false;
  for (const unsigned char c : header) {
    if ((c & 0xC0) == 0x80) continue;
    if (c != ' ' && !inName) starts.push_back(column);
    inName = c != ' ';
    ++column;
  }
  return starts;
}

// Streams of rows (a poll's cycles, a search's finds) keep every cell under its header from the
// first row on, however wide a later cell is: the columns start as wide as their widest cell can
// be. Each case's first row is narrow and its later ones the widest the command can write.
TEST(OutputTest, StreamedCommandTablesStayAlignedFromTheFirstRow) {
  struct StreamCase {
    const char* what;
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
  };
  std::vector<StreamCase> cases;
  for (const char kind : {'I', 'U', 'F', 'P', 'Q'}) {
    CycleRecord narrow;
    narrow.address = 2;
    narrow.kind = static_cast<std::uint8_t>(kind);
    narrow.readings = KindReadings(static_cast<std::uint8_t>(kind));
    for (Reading& reading : narrow.readings) reading.value = 1.5;
    narrow.userText = "A";
    narrow.status = 0xAB;
    CycleRecord widest = narrow;
    widest.address = 255;
    for (Reading& reading : widest.readings) reading.value = -2.2250738585072014e-308;
    widest.userText = "";
    for (int i = 0; i < kUserTextLength; ++i) *widest.userText += "Щ";
    widest.status = 0xFFFF;
    CycleRecord failed = narrow;
    for (Reading& reading : failed.readings) reading.value.reset();
    failed.userText.reset();
    cases.push_back({"poll",
                     RecordColumns(static_cast<std::uint8_t>(kind)),
                     {RecordRow(narrow), RecordRow(widest), RecordRow(failed)}});
  }
  StreamCase scan{"scan", IdentityColumns(), {}};
  const auto reply = [](std::uint8_t kind, std::uint8_t version) {
    ReplyBytes bytes{};
    bytes[kRepMantissaHigh] = kind;
    bytes[kRepExponent] = version;
    bytes[kRepStatusLow] = 0xFF;
    bytes[kRepStatusHigh] = 0xFF;
    return bytes;
  };
  scan.rows.push_back(IdentityRow(0, 110, reply('F', 1)));
  for (const KindInfo& kind : Kinds())
    scan.rows.push_back(IdentityRow(255, 19200, reply(kind.letter, 255)));
  scan.rows.push_back(IdentityRow(255, 19200, reply(0x7F, 255)));
  cases.push_back(scan);
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    auto writer = MakeRowWriter(Format::Table, out);
    writer->Begin(c.columns);
    for (const auto& row : c.rows) writer->Row(row);
    std::istringstream in(out.str());
    std::string header;
    std::getline(in, header);
    const std::vector<std::size_t> starts = NameStarts(header);
    ASSERT_EQ(starts.size(), c.columns.size()) << header;
    for (const auto& row : c.rows) {
      std::string line;
      std::getline(in, line);
      for (std::size_t i = 0; i < row.size(); ++i) {
        std::ostringstream cell;
        auto one = MakeRowWriter(Format::Csv, cell);
        one->Row({row[i]});
        std::string text = cell.str();
        text.pop_back();  // the line's end
        if (!text.empty() && text.front() == '"') text = text.substr(1, text.size() - 2);
        if (i > 0 && !text.empty()) {  // a line ends after its last cell
          EXPECT_EQ(FromColumn(line, starts[i] - 2).substr(0, 2), "  ") << c.columns[i].name << "\n"
                                                                        << out.str();
        }
        EXPECT_EQ(FromColumn(line, starts[i]).rfind(text, 0), 0u) << c.columns[i].name << "\n"
                                                                  << out.str();
      }
    }
  }
}

}  // namespace
}  // namespace k5861::cli
