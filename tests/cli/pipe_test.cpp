// k5861-cli as a separate program in a shell pipeline: `poll | head -n 2` ends cleanly when head
// has what it wants (exit 0, nothing on stderr), however long the poll would have run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_fixture.h"
#include "link/baud.h"
#include "sim/line_simulator.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

TEST(PipeTest, PollIntoHeadEndsCleanlyWhenHeadHasItsLines) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 0, 1)}, 8));
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("k5861-cli-pipe-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(reinterpret_cast<std::uintptr_t>(&line)));
  std::filesystem::create_directories(dir);
  const auto err = dir / "err", rc = dir / "rc";
  // No --count: only the closed pipe ends the poll.
  const std::string command =
      "{ '" K5861_CLI_PATH "' poll --fast --baud 19200 --format csv --port '" + line.DevicePath() +
      "' 2>'" + err.string() + "'; echo $? >'" + rc.string() + "'; } | head -n 2";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out.rfind("time,address,kind,U,Kn,Umin,Umax,text,status,failed\n", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  EXPECT_EQ(ReadText(rc), "0\n");
  EXPECT_EQ(ReadText(err), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace k5861::cli::test
