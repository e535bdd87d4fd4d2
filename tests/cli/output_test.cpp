// The three output formats of k5861-cli: one header and two rows (a failed reading, a text that
// needs quoting, Cyrillic) as each format writes them.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>

#include "cli/exit_codes.h"

namespace k5861::cli {
namespace {

struct FormatCase {
  Format format;
  std::string expected;
};

TEST(OutputTest, EachFormatWritesHeaderNullsNumbersAndTexts) {
  const std::vector<Column> columns{{"time", 4}, {"Ia", 6}, {"Kт", 3}, {"text", 0}};
  const std::vector<std::vector<Cell>> rows{
      {std::string("t1"), 1.5, std::int64_t{100}, std::string("Цех 2, \"A\"")},
      {std::string("t2"), Cell{}, std::int64_t{-3}, std::string("")},
  };
  const FormatCase cases[] = {
      {Format::Csv,
       "time,Ia,Kт,text\n"
       "t1,1.5,100,\"Цех 2, \"\"A\"\"\"\n"
       "t2,,-3,\n"},
      {Format::Jsonl,
       "{\"time\":\"t1\",\"Ia\":1.5,\"Kт\":100,\"text\":\"Цех 2, \\\"A\\\"\"}\n"
       "{\"time\":\"t2\",\"Ia\":null,\"Kт\":-3,\"text\":\"\"}\n"},
      // Columns padded to their width in characters (not bytes), two spaces between them, no
      // trailing blanks.
      {Format::Table,
       "time  Ia      Kт   text\n"
       "t1    1.5     100  Цех 2, \"A\"\n"
       "t2            -3\n"},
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

}  // namespace
}  // namespace k5861::cli
