// The three output formats of k5861-cli: one header and two rows (a failed reading, a text that
// needs quoting, Cyrillic) as each format writes them.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "cli/exit_codes.h"
#include "cli/output.h"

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

TEST(OutputTest, AClosedReaderEndsTheWriter) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);  // what a failed write to a closed pipe leaves
  for (const Format format : {Format::Table, Format::Csv, Format::Jsonl}) {
    auto writer = MakeRowWriter(format, out);
    EXPECT_THROW(
        {
          writer->Begin({{"a"}});
          writer->Row({std::int64_t{1}});
        },
        OutputClosed);
  }
}

}  // namespace
}  // namespace k5861::cli
