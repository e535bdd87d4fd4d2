// The service operations against the line simulator, with no window: what goes on the wire, in
// which order, what the instruments end up storing, and how progress and stopping work.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/baud.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "polling/poll_steps.h"
#include "service/adc_capture.h"
#include "service/calibration.h"
#include "service/cuts.h"
#include "service/identify.h"
#include "service/settings_write.h"
#include "service/user_text.h"
#include "sim/line_simulator.h"
#include "support/instant_line.h"
#include "support/sim_line.h"
#include "support/write_pauses.h"

namespace k5861::service {
namespace {

using namespace std::chrono_literals;

constexpr int kFast = 8;  // 19200 baud

// A session's address and rate, as a tool would keep them.
class TestLine : public LineSettings {
 public:
  std::uint8_t Address() const override { return address; }
  // Address and rate changes go into one list, so a test can check their order relative to each
  // other.
  void SetAddress(std::uint8_t a) override {
    address = a;
    changes.push_back("address " + std::to_string(a));
  }
  void SetBaudIndex(int index) override {
    baudIndex = index;
    // Notes the rate itself, not its index: index 7 is noted as "baud 9600".
    changes.push_back("baud " + std::to_string(kBaudRates[static_cast<std::size_t>(index)]));
  }
  std::uint8_t address = 0;
  int baudIndex = kFast;
  std::vector<std::string> changes;
};

// Counts the steps and stops after `stopAfter` questions (never when negative).
class Recorder : public OperationControl {
 public:
  explicit Recorder(int stopAfter = -1) : stopAfter_(stopAfter) {}
  void Progress(int done, int total) override { progress.push_back({done, total}); }
  // A negative limit is tested first and never counts. Otherwise the first `stopAfter_` questions
  // get false and the next one true: with 2 the third question stops, with 0 the very first.
  bool StopRequested() override { return stopAfter_ >= 0 && ++asked_ > stopAfter_; }
  std::vector<std::pair<int, int>> progress;

 private:
  int stopAfter_;
  int asked_ = 0;
};

class ServiceTest : public ::testing::Test {
 protected:
  // Sets up the simulated line with its device path. The hooks read the session each time they are
  // called, so a rate set through SetBaudIndex in the middle of an operation applies to what the
  // link does next.
  void Start(std::vector<sim::Instrument> instruments) {
    ASSERT_TRUE(test::StartSimLine(simLine, std::move(instruments), kFast));
    LinkHooks hooks;
    hooks.portName = [this] { return simLine.DevicePath(); };
    hooks.baudRate = [this] { return kBaudRates[static_cast<std::size_t>(session.baudIndex)]; };
    pauses.Attach(hooks, simLine);
    link = std::make_unique<Link>(hooks);
    link->OpenPort();
  }
  // As Start, on the line that answers at once (support/instant_line.h): the link's fixed waits
  // noted in `waits`, the pauses after the writes counted in `pauses`.
  void StartInstant(std::vector<sim::Instrument> instruments) {
    // The instruments are put on the same rate index as `instantBaud`, so that they and the link
    // agree from the first request.
    for (auto& instrument : instruments) {
      instrument.baudIndex = kFast;
      simLine.AddInstrument(instrument);
    }
    LinkHooks hooks = test::InstantLineHooks(simLine, &instantBaud, waits);
    hooks.writePause = [this] { ++pauses.count; };
    link = std::make_unique<Link>(hooks);
    link->OpenPort();
  }

  // Each request as "address command d0 d1 d2" in hex, once `count` have arrived.
  std::vector<std::string> Wire(std::size_t count) {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. After a timeout the list may be short, so tests that index into it check its size
    // first.
    EXPECT_TRUE(simLine.WaitForRequests(count, 2s));
    return test::RequestTexts(simLine);
  }

  // The instrument as the simulator holds it: every request logged so far has been handled (a
  // request is logged once the instruments have taken it).
  sim::Instrument Stored(std::size_t index = 0) { return simLine.Instruments().at(index); }

  sim::LineSimulator simLine;
  TestLine session;
  // Declared after `simLine` and `session`, which its hooks reach through the fixture, so the link
  // is destroyed before them.
  std::unique_ptr<Link> link;
  test::WritePauses pauses;
  std::shared_ptr<test::InstantLineLog> waits = std::make_shared<test::InstantLineLog>();
  int instantBaud = kBaudRates[kFast];
};

TEST_F(ServiceTest, SearchFindsTheFirstAnsweringAddressAndStopsWhenAsked) {
  StartInstant({sim::Instrument::Make('F', 2, 2)});
  Recorder progress;
  const SearchResult found = SearchLine(*link, progress);
  ASSERT_TRUE(found.address.has_value());
  EXPECT_EQ(*found.address, 2);
  EXPECT_FALSE(found.stopped);
  // One report for each address tried, the last being the one that answered; nothing is reported
  // or sent beyond address 2.
  EXPECT_EQ(progress.progress, (std::vector<std::pair<int, int>>{{0, 255}, {1, 255}, {2, 255}}));
  EXPECT_EQ(Wire(3),
            (std::vector<std::string>{"00 9E 00 00 00", "01 9E 00 00 00", "02 9E 00 00 00"}));
  // The answer that ended the search is still in the reply frame, so kind and version are read
  // without another exchange.
  const Identity identity = IdentityOf(link->ReplyFrame);
  EXPECT_EQ(identity.kind, 'F');
  EXPECT_EQ(identity.version, 2);
  // The search's exchange at each address: its wait after the request and, where the first read
  // brought nothing, the wait before the second.
  const int wait = TransactWaitMs(19200), second = SecondReadWaitMs(19200);
  // Addresses 0 and 1 are silent and cost two waits each; address 2 answers at the first read and
  // costs one, which makes five.
  EXPECT_EQ(waits->sleeps, (std::vector<int>{wait, second, wait, second, wait}));

  // Without this the three requests of the first search would be counted with those of the second.
  simLine.ClearTraffic();
  Recorder stopper(0);  // stops when first asked, after the first silent address
  const SearchResult stopped = SearchLine(*link, stopper, 0, 2);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.address.has_value());
  EXPECT_EQ(Wire(1).size(), 1u);
}

// Each handover must take effect before the next write: an instrument that has changed its address
// or rate no longer hears the old one.
TEST_F(ServiceTest, SettingsGoInOrderWithAddressAndRateHandOver) {
  Start({sim::Instrument::Make('U', 1)});
  session.address = 1;
  SettingsChange change;
  change.newAddress = 9;
  change.baudIndex = 7;  // 9600
  change.max = 250.0;
  change.min = 180.0;
  change.kt = 5.0;  // a voltmeter has no current ratio: not sent
  change.kn = 60.0;
  Recorder progress;
  EXPECT_FALSE(WriteSettings(*link, session, 'U', change, progress).has_value());
  // Six fields are set but the total is 5, because the current ratio is dropped before the steps
  // are counted.
  EXPECT_EQ(progress.progress,
            (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

  const std::vector<std::string> wire = Wire(5);
  ASSERT_EQ(wire.size(), 5u);
  EXPECT_EQ(wire[0], "01 80 09 00 00");  // the new address, sent to the old one
  EXPECT_EQ(wire[1], "09 8D 07 00 00");  // the new rate, at the new address and the old rate
  // Only address and command are compared here; the values carried by these three writes are
  // checked below in what the instrument stored.
  EXPECT_EQ(wire[2].substr(0, 5), "09 83");
  EXPECT_EQ(wire[3].substr(0, 5), "09 82");
  EXPECT_EQ(wire[4].substr(0, 5), "09 81");
  const auto requests = simLine.Requests();
  // The request that changes the rate, requests[1], still travels at 19200; the one after it is
  // the first at 9600.
  EXPECT_EQ(requests[1].baud, 19200);
  EXPECT_EQ(requests[2].baud, 9600);
  EXPECT_EQ(session.changes, (std::vector<std::string>{"address 9", "baud 9600"}));
  EXPECT_EQ(pauses.count, 5);

  const sim::Instrument stored = Stored();
  EXPECT_EQ(stored.address, 9);
  EXPECT_EQ(stored.baudIndex, 7);
  // Stored as ratio, minimum, maximum, which is not the order in which the fields were assigned
  // above.
  EXPECT_EQ(stored.params, (std::array<double, 3>{60.0, 180.0, 250.0}));
}

TEST_F(ServiceTest, SettingsThatCannotTravelSendNothing) {
  Start({sim::Instrument::Make('P', 0)});
  struct Case {
    const char* name;
    std::uint8_t kind;
    SettingsChange change;
    std::optional<SettingField> refused;
  };
  // The address and the maximum could be sent, only the ratio cannot. Refusing it must also hold
  // back the other two, so the whole change is checked before the first write.
  SettingsChange tooLarge;
  tooLarge.newAddress = 4;
  tooLarge.max = 1.0;
  tooLarge.kt = 1e300;
  SettingsChange forUnknown;
  forUnknown.newAddress = 4;
  forUnknown.max = 1.0;
  // An unknown kind returns no refused field, just as a successful write does. The return value
  // cannot tell the two apart, which is why the session and the wire are checked as well.
  const Case cases[] = {
      {"value beyond the codec", 'P', tooLarge, SettingField::Kt},
      {"unknown kind", 'Z', forUnknown, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteSettings(*link, session, c.kind, c.change), c.refused);
    EXPECT_TRUE(session.changes.empty());
  }
  // A write to an answering instrument would be logged by now; an identification shows the
  // line is alive and is the only request.
  link->RequestFrame[kReqD0] = 0;
  ASSERT_TRUE(link->Transact(0, kCmdReadInfo));
  EXPECT_EQ(Wire(1), (std::vector<std::string>{"00 9E 00 00 00"}));
  EXPECT_EQ(pauses.count, 0);
}

TEST_F(ServiceTest, CalibrationRowsFollowKindVersionAndChoice) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t version;
    CalibrationChoice choice;
    std::vector<int> commands;
  };
  // The phase flags also serve the single-channel kinds at version 0: `ia` picks the upper mark
  // (0xA5 on the ammeter) and `ic` the activation (0xA3 on the voltmeter). At version 1 the
  // ammeter ignores `ia` and sends its one step only when the first edit has changed.
  CalibrationChoice upper;
  upper.ia = true;
  CalibrationChoice activate;
  activate.ic = true;
  CalibrationChoice edited;
  edited.firstChanged = true;
  // `firstChanged` stays false, yet both current steps are expected: on the wattmeter the phase
  // flags alone decide. Currents come before voltages, whatever the order in which the flags were
  // set.
  CalibrationChoice phases;
  phases.ia = phases.ic = phases.ub = true;
  phases.secondChanged = true;
  const Case cases[] = {
      {"ammeter v0 upper mark", 'I', 0, upper, {0xA5}},
      {"voltmeter v0 activation", 'U', 0, activate, {0xA3}},
      {"ammeter v1 needs an edit", 'I', 1, upper, {}},
      {"ammeter v1 edited", 'I', 1, edited, {0xA5}},
      {"frequency meter", 'F', 4, edited, {0xD1}},
      {"wattmeter phases", 'P', 1, phases, {0xA4, 0xC4, 0xB1}},
      {"unknown kind", 'Z', 1, phases, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> commands;
    for (const CalibrationStep& step : CalibrationSteps(c.kind, c.version, c.choice))
      commands.push_back(step.command);
    EXPECT_EQ(commands, c.commands);
  }
  // Of these three, only the single-channel kind at version 0 has an exclusive first row; a later
  // version or a three-phase kind does not.
  EXPECT_TRUE(FirstRowExclusive('U', 0));
  EXPECT_FALSE(FirstRowExclusive('U', 1));
  EXPECT_FALSE(FirstRowExclusive('P', 0));
}

// Where each step's value comes from: the current and the single-channel kinds' quantity from
// the first edit, the three-phase voltage from the second, an activation from none.
TEST_F(ServiceTest, CalibrationStepsTakeTheirValuesFromTheirEdits) {
  using In = CalibrationInput;
  // With everything chosen and edited, each kind yields its longest list, so the table also shows
  // which steps a kind or version lacks: the voltmeter has three at version 0 and one at version
  // 3.
  CalibrationChoice all;
  all.ia = all.ib = all.ic = all.ua = all.ub = all.uc = true;
  all.firstChanged = all.secondChanged = true;
  const struct {
    std::uint8_t kind, version;
    std::vector<std::pair<int, In>> steps;
  } cases[] = {
      {'Q',
       2,
       {{0xA4, In::First},
        {0xB4, In::First},
        {0xC4, In::First},
        {0xA1, In::Second},
        {0xB1, In::Second},
        {0xC1, In::Second}}},
      {'I', 0, {{0xA5, In::First}, {0xA4, In::First}, {0xA6, In::None}}},
      {'U', 0, {{0xA2, In::First}, {0xA1, In::First}, {0xA3, In::None}}},
      {'U', 3, {{0xA2, In::First}}},
      {'F', 0, {{0xD1, In::First}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::pair<int, In>> steps;
    for (const CalibrationStep& step : CalibrationSteps(c.kind, c.version, all))
      steps.emplace_back(step.command, step.input);
    // Comparing whole vectors checks the order of the steps as well as the pairing of command and
    // input.
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(ServiceTest, CalibrationSendsValuesAndActivationsWithPauses) {
  Start({sim::Instrument::Make('P', 0)});
  CalibrationChoice choice;
  choice.ia = choice.ua = true;
  choice.firstChanged = choice.secondChanged = true;
  std::vector<CalibrationStep> steps = CalibrationSteps('P', 1, choice);
  ASSERT_EQ(steps.size(), 2u);
  // CalibrationSteps only chooses the commands; the caller fills in the values before sending.
  steps[0].value = 1.25;
  steps[1].value = 230.5;
  std::vector<CalibrationStep> bad = steps;
  // Only the second value cannot be encoded, yet no pause is counted: all values are checked
  // before the first step goes out.
  bad[1].value = 1e300;
  EXPECT_FALSE(SendCalibration(*link, 0, bad));
  EXPECT_EQ(pauses.count, 0);
  // The first question gets false and the second true, so one of the two steps is sent. A stop is
  // not a failure: the call still returns true.
  Recorder stopAfterOne(1);
  ASSERT_TRUE(SendCalibration(*link, 0, steps, stopAfterOne));
  EXPECT_EQ(stopAfterOne.progress, (std::vector<std::pair<int, int>>{{1, 2}}));
  ASSERT_EQ(Wire(1).size(), 1u);
  simLine.ClearTraffic();
  // Drops the calibration stored by the stopped run, so that the list checked below holds only the
  // two steps of the full run.
  simLine.WithInstruments([](auto& instruments) { instruments[0].calibrations.clear(); });
  ASSERT_TRUE(SendCalibration(*link, 0, steps));
  ASSERT_EQ(Wire(2).size(), 2u);
  // The counter is not reset between runs: one write from the stopped run and two from the full
  // one.
  EXPECT_EQ(pauses.count, 3);
  ASSERT_TRUE(simLine.WaitForRequests(2, 1s));
  const auto calibrations = Stored().calibrations;
  ASSERT_EQ(calibrations.size(), 2u);
  EXPECT_EQ(calibrations[0].command, kCmdCalibrateIa);
  // 1.25 and 230.5 are exact binary fractions, so plain equality can be asked for.
  EXPECT_EQ(calibrations[0].value, 1.25);
  EXPECT_EQ(calibrations[1].command, kCmdCalibrateUa);
  EXPECT_EQ(calibrations[1].value, 230.5);
}

TEST_F(ServiceTest, UserTextIsPaddedCutAndSentOneCharacterEach) {
  StartInstant({sim::Instrument::Make('I', 2)});
  Recorder progress;
  WriteUserText(*link, 2, "Щит 4 — ввод 2, фидер с очень длинным названием", progress);
  const std::vector<std::string> wire = Wire(kUserTextLength);
  ASSERT_EQ(wire.size(), static_cast<std::size_t>(kUserTextLength));
  // d0 is the position in the text and d1 the character's byte.
  EXPECT_EQ(wire[0], "02 8E 00 99 00");  // 'Щ' in code page 866, d2 as left (0)
  // Position 31 (1F) is the last one: the rest of the longer text is never sent.
  EXPECT_EQ(wire[31].substr(0, 8), "02 8E 1F");
  EXPECT_EQ(pauses.count, kUserTextLength);
  EXPECT_EQ(progress.progress.back(), std::make_pair(kUserTextLength, kUserTextLength));
  // The long dash has no place in code page 866 and arrives as a question mark; it still takes one
  // position, so the cut falls after 32 characters.
  EXPECT_EQ(Stored().UserTextUtf8(), "Щит 4 ? ввод 2, фидер с очень дл");

  simLine.ClearTraffic();
  WriteUserText(*link, 2, "Цех");
  // Called for its wait alone: all 32 writes must have been handled before the stored text is
  // looked at.
  Wire(kUserTextLength);
  // A short text is filled up with 29 spaces, which overwrites what was left of the longer one.
  EXPECT_EQ(Stored().UserTextUtf8(), "Цех" + std::string(29, ' '));
}

// Shows the readings the cut walk reads, by field.
class FieldsSeen : public PollView {
 public:
  // A field shown twice overwrites itself, so the size of the map is the number of different
  // fields.
  void ShowField(Field field, const std::string& text) override { shown[field] = text; }
  std::uint8_t Address() const override { return 0; }
  std::string DecimalSeparator() const override { return ","; }
  std::map<Field, std::string> shown;
};

TEST_F(ServiceTest, CutRecordTriggersEveryInstrumentAndTheWalkReadsTheStoredReadings) {
  StartInstant({sim::Instrument::Make('P', 0)});
  RecordCut(*link, 0x0102);
  // The cut number goes low byte first: 0x0102 becomes 02 in d0 and 01 in d1. The request goes to
  // address FA, not to the instrument's own address 0.
  EXPECT_EQ(Wire(1), (std::vector<std::string>{"FA 77 02 01 00"}));
  EXPECT_EQ(pauses.count, 1);

  simLine.ClearTraffic();
  PollState state;
  FieldsSeen view;
  PollContext ctx{*link, state, 'P', view};
  int calls = 0;
  // Only calls that return false are counted, since a true result ends the condition before the
  // increment. The 28 steps therefore give 27, and the limit of 100 keeps a walk that never ends
  // from hanging the test.
  while (!PollCutReadings(ctx) && ++calls < 100) {
  }
  EXPECT_EQ(calls, 27);  // 14 requests and 14 replies
  // The walk leaves the state at the start of the measurements, so the ordinary poll can begin
  // from there.
  EXPECT_EQ(state.PollStage, kStageMeasurements);
  EXPECT_EQ(state.PollSubStep, 0);
  EXPECT_EQ(view.shown.size(), 14u);
  // The reply gives back only the low byte of the cut number 0x0102.
  EXPECT_EQ(CutNumberOf(link->ReplyFrame), 0x02);
  const std::vector<std::string> wire = Wire(14);
  ASSERT_EQ(wire.size(), 14u);
  EXPECT_EQ(wire[0], "00 69 61 01 00");   // cut current, phase a; d1 left by the trigger
  EXPECT_EQ(wire[13], "00 71 5F 01 00");  // cut reactive power, total
  EXPECT_EQ(view.shown[Field::Ia].substr(0, 5), "Ia = ");
}

class Collect : public SampleSink {
 public:
  bool Put(std::int16_t sample) override {
    // Checked before storing: with a limit of 1 the first sample is kept and the second refused,
    // so `samples` never holds a refused one.
    if (refuseAfter >= 0 && static_cast<int>(samples.size()) >= refuseAfter) return false;
    samples.push_back(sample);
    return true;
  }
  std::string Error() const override { return "refused"; }
  std::vector<std::int16_t> samples;
  int refuseAfter = -1;
};

TEST_F(ServiceTest, AdcCaptureEndsAtCountStopRefusalOrSilence) {
  sim::Instrument wattmeter = sim::Instrument::Make('P', 0);
  // Three samples for input 3, which the simulator hands out in a circle: a fourth read gives -5
  // again.
  wattmeter.adcSamples[3] = {-5, 7, 300};
  StartInstant({wattmeter});
  struct Case {
    const char* name;
    std::uint8_t address;
    int count;
    int stopAfter;
    int refuseAfter;
    std::vector<std::int16_t> samples;
    CaptureResult expected;
  };
  // The order of the rows matters, because the instrument goes on from where the row before left
  // it. The first row reads four samples and ends on -5, so the second starts at 7 and the third
  // at -5 again.
  const Case cases[] = {
      {"all", 0, 4, -1, -1, {-5, 7, 300, -5}, {4, false, false, false}},
      {"stopped", 0, 4, 2, -1, {7, 300}, {2, false, false, true}},
      {"refused", 0, 4, -1, 1, {-5}, {1, false, true, false}},
      {"silent", 5, 4, -1, -1, {}, {0, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop at the end checks every logged request, so the log must hold this row's alone.
    simLine.ClearTraffic();
    Collect sink;
    sink.refuseAfter = c.refuseAfter;
    Recorder control(c.stopAfter);
    const CaptureResult result = CaptureAdc(*link, c.address, 3, c.count, sink, control);
    EXPECT_EQ(sink.samples, c.samples);
    EXPECT_EQ(result.samples, c.expected.samples);
    EXPECT_EQ(result.exchangeFailed, c.expected.exchangeFailed);
    EXPECT_EQ(result.sinkFailed, c.expected.sinkFailed);
    EXPECT_EQ(result.stopped, c.expected.stopped);
    // Progress is reported only for samples the sink accepted: the refused one adds no report.
    EXPECT_EQ(static_cast<int>(control.progress.size()), c.expected.samples);
    for (const auto& entry : simLine.Requests()) EXPECT_EQ(entry.bytes[3], 3);  // d0: the input
  }
}

TEST(FileSampleSink, WritesEachSampleThroughAndReportsFailures) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k5861_sink_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "samples.txt").string();
  {
    FileSampleSink sink;
    ASSERT_TRUE(sink.Open(path)) << sink.Error();
    EXPECT_TRUE(sink.Put(-12));
    EXPECT_TRUE(sink.Put(32767));
    // The sink is still open here, so the text can only be complete if each Put reached the file
    // by itself.
    std::ifstream seen(path, std::ios::binary);  // written through before the next sample
    std::stringstream text;
    text << seen.rdbuf();
    EXPECT_EQ(text.str(), "-12\r\n32767\r\n");
    EXPECT_TRUE(sink.Close());
  }
  FileSampleSink missing;
  // Open does not create missing folders; it fails and leaves a reason in Error.
  EXPECT_FALSE(missing.Open((dir / "no such folder" / "x.txt").string()));
  EXPECT_FALSE(missing.Error().empty());
  std::filesystem::remove_all(dir);
}

TEST(FileSampleSink, CsvHasAHeaderAndTheIndexOfEachSample) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k5861_sink_csv_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "samples.csv").string();
  FileSampleSink sink;
  ASSERT_TRUE(sink.Open(path, SampleFileFormat::Csv)) << sink.Error();
  // The lowest 16-bit value is included to show that the sign and all digits are written.
  for (std::int16_t sample : {-32768, 0, 17}) EXPECT_TRUE(sink.Put(sample));
  EXPECT_TRUE(sink.Close());
  std::ifstream seen(path, std::ios::binary);
  std::stringstream text;
  text << seen.rdbuf();
  // The index counts from 0, and the header ends in CR LF like the rows.
  EXPECT_EQ(text.str(), "index,value\r\n0,-32768\r\n1,0\r\n2,17\r\n");
  seen.close();  // Windows removes no file that is open
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace k5861::service
