// The record as files: the JSON read back for its types and values, the protocol page for what it
// must show, and the log of points appended run after run.
#include "verification/protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "link/commands.h"
#include "link/texts.h"

namespace k5861::verification {
namespace {

using Json = nlohmann::json;

// Figures exist only when as many values arrived as were asked for. One value of two keeps its
// place in the record but leaves the figures empty, and the writers have to show that as not
// measured.
Measurement Reading(std::vector<double> values, double reference, double tolerance, int asked) {
  Measurement m;
  m.asked = asked;
  m.values = std::move(values);
  // The count comes from the member because the parameter has already been moved from. The cast
  // avoids comparing a signed number with an unsigned one.
  if (static_cast<int>(m.values.size()) == asked)
    m.figures = Summarise(m.values, reference, tolerance);
  return m;
}

// A wattmeter: Ua out (2 %) and mended, Ia in tolerance, Ib answered 1 sample of 2, Ic never read
// (the instrument fell silent).
Record Sample() {
  Record r;
  // The ampersand and angle brackets are here so that the protocol page has something to escape.
  // The comma in the reference standard below likewise forces a quoted cell in the log.
  r.instrument = {3, 9600, 'P', 2, std::string("Щит 1 & <ввод>")};
  r.fields = {"Иванов И. И.", "Калибратор К-1, № 77", "SN-0042"};
  r.options.samples = 2;
  r.options.tolerancePercent = 0.5;
  r.options.calibrate = true;
  // A sys_days time is UTC, so the expected text 2026-12-18T09:57:00.000Z does not depend on the
  // time zone of the machine running the tests.
  r.started = std::chrono::sys_days{std::chrono::year{2026} / 12 / 18} + std::chrono::hours{9} +
              std::chrono::minutes{57};
  PointResult ua(Point{"Ua", 230.0});
  // The error is (234.6 - 230) / 230 = 2 %, beyond the 0.5 % tolerance, so the point fails as
  // found.
  ua.asFound = Reading({234.6, 234.6}, 230.0, 0.5, 2);
  ua.calibration = CalibrationOutcome::Sent;
  ua.commands = {kCmdCalibrateUa};
  // The mean is 230.125, an error of 0.125 / 230 = about 0.054 %, which passes. The two unequal
  // values also give a standard deviation that is not zero.
  ua.asLeft = Reading({230.0, 230.25}, 230.0, 0.5, 2);
  PointResult ia(Point{"Ia", 5.0});
  ia.asFound = Reading({5.0, 5.01}, 5.0, 0.5, 2);
  ia.asLeft = Reading({5.0, 5.0}, 5.0, 0.5, 2);
  PointResult ib(Point{"Ib", 5.0});
  ib.asFound = Reading({4.0}, 5.0, 0.5, 2);
  // With no reading set at all, this point differs from one that was asked and answered too few
  // samples. The JSON and the log each keep the two cases apart.
  PointResult ic(Point{"Ic", 5.0});
  // The tests pick points and log rows by position, so this order is part of what they expect.
  r.points = {ua, ia, ib, ic};
  r.calibrated = true;
  r.silent = true;
  return r;
}

TEST(RecordJsonTest, NumbersAndBooleansAreJsonNumbersAndBooleans) {
  // Lookups go through at(), which throws on a missing key, so a renamed or dropped field fails
  // the test.
  const Json j = Json::parse(RecordJson(Sample()));
  const Json& inst = j.at("instrument");
  EXPECT_EQ(inst.at("address"), 3);
  EXPECT_EQ(inst.at("rate"), 9600);
  EXPECT_EQ(inst.at("kind"), "P");
  EXPECT_EQ(inst.at("model"), "TW5861");
  EXPECT_EQ(inst.at("firmware"), 2);
  EXPECT_EQ(inst.at("text"), "Щит 1 & <ввод>");
  EXPECT_EQ(j.at("operator"), "Иванов И. И.");
  EXPECT_EQ(j.at("reference_standard"), "Калибратор К-1, № 77");
  EXPECT_EQ(j.at("serial"), "SN-0042");
  EXPECT_EQ(j.at("time"), "2026-12-18T09:57:00.000Z");
  EXPECT_EQ(j.at("pass"), false);
  EXPECT_EQ(j.at("silent"), true);

  const Json& points = j.at("points");
  // An ASSERT, because the indexing below must not go past the end of a shorter array.
  ASSERT_EQ(points.size(), 4u);
  const Json& ua = points[0];
  EXPECT_EQ(ua.at("channel"), "Ua");
  EXPECT_TRUE(ua.at("reference").is_number());
  EXPECT_EQ(ua.at("reference"), 230.0);
  const Json& found = ua.at("as_found");
  for (const char* key : {"mean", "min", "max", "stdev", "error_percent"})
    EXPECT_TRUE(found.at(key).is_number()) << key;
  EXPECT_DOUBLE_EQ(found.at("mean").get<double>(), 234.6);
  // Compared with a margin because the division is not exact in binary: the log row below carries
  // the same figure as 1.9999999999999976.
  EXPECT_NEAR(found.at("error_percent").get<double>(), 2.0, 1e-9);
  EXPECT_TRUE(found.at("pass").is_boolean());
  EXPECT_EQ(found.at("pass"), false);
  EXPECT_EQ(ua.at("as_left").at("pass"), true);
  EXPECT_DOUBLE_EQ(ua.at("as_left").at("max").get<double>(), 230.25);
  EXPECT_EQ(ua.at("calibration"), "sent");
  EXPECT_EQ(ua.at("calibration_commands"), Json::array({"0xA1"}));

  // Nothing invented: the half-answered point has counts and no figures; the unread one is null.
  const Json& ib = points[2].at("as_found");
  EXPECT_EQ(ib.at("measured"), false);
  EXPECT_EQ(ib.at("answered"), 1);
  EXPECT_EQ(ib.at("samples"), 2);
  EXPECT_FALSE(ib.contains("mean"));
  EXPECT_TRUE(points[3].at("as_found").is_null());
  // A missing second reading is left out as a key, whereas a missing first reading is present as
  // null.
  EXPECT_FALSE(points[3].contains("as_left"));
}

TEST(ProtocolHtmlTest, ShowsTheInstrumentTheFieldsThePointsAndTheVerdict) {
  const std::string html = ProtocolHtml(Sample());
  // Each entry is one substring to find. Neighbouring literals without a comma join, so the five
  // figure cells are checked as one unbroken run, which fixes their order and their decimals.
  for (const char* expected :
       {"Протокол поверки", "Ваттметр TW5861", "SN-0042", "Иванов И. И.", "Калибратор К-1, № 77",
        "2026-12-18T09:57:00.000Z", "Щит 1 &amp; &lt;ввод&gt;",
        "<td>Ua</td><td class=\"num\">230</td>",
        // As found: mean, min, max, stdev, error; as left after the calibration sent.
        "<td class=\"num\">234.600</td><td class=\"num\">234.600</td><td "
        "class=\"num\">234.600</td><td class=\"num\">0.0000</td><td class=\"num\">+2.000</td>",
        "выполнена (0xA1)", "<td class=\"num\">230.125</td>", "+0.054",
        "не измерено: ответов 1 из 2", "не измерено", "До калибровки", "После калибровки",
        "Поверка не завершена: прибор перестал отвечать", "Подпись"}) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<ввод>"), std::string::npos);  // the text is escaped
}

TEST(ProtocolHtmlTest, IsSaidInTheRunsLanguage) {
  // Texts the translator does not know come back unchanged, so the rest of the page stays as
  // written.
  SetTextTranslator([](std::string_view text) -> std::string {
    if (text == "Протокол поверки") return "Verification protocol";
    if (text == "Прибор годен") return "The instrument passes";
    return std::string(text);
  });
  Record r = Sample();
  r.silent = false;
  // The braced list copies the point before the vector is replaced. Only Ia remains, in tolerance
  // in both readings, and with the silence cleared the verdict can be a pass.
  r.points = {r.points[1]};
  const std::string html = ProtocolHtml(r);
  // The translator outlives this call, so it is taken out again to keep later tests on the
  // untranslated texts.
  SetTextTranslator(nullptr);
  EXPECT_NE(html.find("<h1>Verification protocol</h1>"), std::string::npos);
  EXPECT_NE(html.find("The instrument passes"), std::string::npos);
  EXPECT_EQ(html.find("Протокол поверки"), std::string::npos);
}

TEST(ProtocolHtmlTest, WithoutCalibrationHasNoAsLeftColumns) {
  Record r = Sample();
  r.calibrated = false;
  r.silent = false;
  r.points = {r.points[1]};
  // The copied point still carries its second reading, which a record without calibration would
  // not have.
  r.points[0].asLeft.reset();
  const std::string html = ProtocolHtml(r);
  EXPECT_EQ(html.find("После калибровки"), std::string::npos);
  EXPECT_NE(html.find("Прибор годен"), std::string::npos);
}

TEST(VerificationLogTest, AppendsOneRowAPointAndTheHeaderOnce) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("k5861_verification_log_" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".csv");
  // A file left by an earlier run would add rows and upset the count below. Removing a file that
  // does not exist is not an error.
  std::filesystem::remove(path);
  std::string error;
  ASSERT_TRUE(AppendToLog(path.string(), Sample(), &error)) << error;
  // The second append meets a file that already has its header and must add only rows.
  ASSERT_TRUE(AppendToLog(path.string(), Sample(), &error)) << error;
  std::vector<std::string> lines;
  {
    std::ifstream in(path);  // closed before the file is removed (Windows refuses an open one)
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::filesystem::remove(path);

  // One header and two runs of four points make 9 lines.
  ASSERT_EQ(lines.size(), 1u + 2u * 4u);
  // getline drops the line end, so it is put back before comparing.
  EXPECT_EQ(lines[0] + "\n", LogHeaderLine());
  EXPECT_TRUE(lines[0].starts_with("time,address,rate,kind,model,firmware,serial,operator,"));
  // Ua: as found 234.6 (fail), calibration sent, as left 230.125 (pass).
  EXPECT_EQ(lines[1],
            "2026-12-18T09:57:00.000Z,3,9600,P,TW5861,2,SN-0042,Иванов И. И.,"
            "\"Калибратор К-1, № 77\",Ua,230,2,0.5,2,234.6,234.6,234.6,0,1.9999999999999976,false,"
            "sent,2,230.125,230,230.25,0.1767766952966369,0.05434782608695652,true,true");
  // Ib: one sample of two, no figures; Ic: never read.
  EXPECT_NE(lines[3].find(",Ib,5,2,0.5,1,,,,,,false,none,,,,,,,,false"), std::string::npos)
      << lines[3];
  // The count of answers is blank here, where Ib has 1, and so is the as-found verdict, where Ib
  // has false.
  EXPECT_NE(lines[4].find(",Ic,5,2,0.5,,,,,,,,none,,,,,,,,false"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], lines[1]);
}

TEST(VerificationLogTest, UnwritablePlaceIsReported) {
  std::string error;
  // The parent folder does not exist, so the file cannot be opened, and the call must return false
  // with a message.
  EXPECT_FALSE(AppendToLog("/nonexistent-folder-k5861/log.csv", Sample(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteTextFile("/nonexistent-folder-k5861/p.html", "x", &error));
}

}  // namespace
}  // namespace k5861::verification
