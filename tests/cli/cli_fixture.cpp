/*
 * Runs the command-line program in-process with string streams as its stdout and stderr, against
 * either the fixture's simulated line or the one that takes no time. The language and the port are
 * appended to the arguments, and hooks catch the pauses after writes. The exit code and both texts
 * come back together, while the pause count and the requests seen add up over the runs of a test.
 */
#include "cli_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/app.h"
#include "support/sim_line.h"

namespace k5861::cli::test {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void CliTest::StartLine(const std::vector<sim::Instrument>& instruments) {
  for (const auto& instrument : instruments) line.AddInstrument(instrument);
  std::string error;
  // A failed ASSERT leaves only this function: the calling test is marked as failed but goes on.
  ASSERT_TRUE(line.Start(&error)) << error;
}

CliResult CliTest::Run(std::vector<std::string> args, const sim::LineSimulator* pausesOn) {
  // English unless a test asks for a language: the machine's locale must not change the texts.
  if (!args.empty() && std::find(args.begin(), args.end(), "--lang") == args.end())
    args.insert(args.end(), {"--lang", "en"});
  std::ostringstream out, err;
  CliResult result;
  k5861::test::WritePauses pauses;
  LinkHooks hooks;
  pauses.Attach(hooks, pausesOn != nullptr ? *pausesOn : line);
  result.code = RunCli(args, {out, err, false, false}, std::move(hooks));
  // Each run counts with a WritePauses of its own, so its count is added to the total.
  writePauses += pauses.count;
  result.out = out.str();
  result.err = err.str();
  return result;
}

CliResult CliTest::RunOnLine(std::vector<std::string> args) {
  args.push_back("--port");
  args.push_back(line.DevicePath());
  return Run(args);
}

CliResult CliTest::RunInstant(std::vector<std::string> args) {
  if (std::find(args.begin(), args.end(), "--lang") == args.end())
    args.insert(args.end(), {"--lang", "en"});
  args.insert(args.end(), {"--port", "instant"});
  std::ostringstream out, err;
  CliResult result;
  LinkHooks hooks = k5861::test::InstantLineHooks(instant, nullptr, instantWaits);
  hooks.writePause = [this] { ++writePauses; };
  result.code = RunCli(args, {out, err, false, false}, std::move(hooks));
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::vector<std::string> CliTest::InstantWire() const { return k5861::test::RequestTexts(instant); }

std::vector<std::string> CliTest::Wire() const { return k5861::test::RequestTexts(line); }

}  // namespace k5861::cli::test
