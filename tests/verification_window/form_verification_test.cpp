// The verification window against the simulated line at 19200 baud: F8 opens it with the points of
// the identified kind, a point in tolerance passes, one out of it fails as found and is mended by
// "Калибровать" (after the warning), an instrument that falls silent halfway leaves the rest of
// the points unmeasured, the saved HTML and JSON carry the figures, and the window keeps off the
// port while the main poll holds it.
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <nlohmann/json.hpp>

#include "link/commands.h"
#include "verification_window/form_verification_fixture.h"

namespace k5861::test {
namespace {

using Column = TFormVerification::Column;

TEST_F(VerificationWindowTest, KeyOpensItWithTheChannelsOfTheIdentifiedKind) {
  StartLine({sim::Instrument::Make('P', 0)});
  IdentifyThenStop();
  OpenByKey();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Поверка"));
  EXPECT_EQ(window->TableKind(), 'P');
  QStringList channels;
  for (int row = 0; row < window->TablePoints->rowCount(); ++row)
    channels << window->TablePoints->item(row, Column::kColChannel)->data(Qt::UserRole).toString();
  EXPECT_EQ(channels, (QStringList{"Ia", "Ib", "Ic", "Ua", "Ub", "Uc", "Pa", "Pb", "Pc", "P", "Qa",
                                   "Qb", "Qc", "Q"}));
  EXPECT_EQ(window->SpinEditSamples->value(), 10);
  EXPECT_FALSE(window->ButtonCalibrate->isEnabled());
  EXPECT_FALSE(window->ButtonSave->isEnabled());
  // The key again raises the same window.
  OpenByKey();
  EXPECT_EQ(form->findChildren<TFormVerification*>().size(), 1);
}

TEST_F(VerificationWindowTest, RefusesWhileThePollHoldsThePort) {
  StartLine({sim::Instrument::Make('U', 0)});
  IdentifyThenStop();
  OpenByKey();
  window->SetReference(0, QStringLiteral("100"));
  form->SpeedButtonStart->click();
  ASSERT_TRUE(WaitUntil([this] { return Running(); }));
  window->ButtonMeasure->click();
  EXPECT_FALSE(window->Running());
  EXPECT_FALSE(window->Record().has_value());
  EXPECT_TRUE(window->LabelState->text().contains(QStringLiteral("Порт занят")))
      << window->LabelState->text().toStdString();
  EXPECT_TRUE(Running());  // the poll goes on undisturbed
  form->SpeedButtonStop->click();
  // Once it is stopped, the same click measures.
  MeasureAndWait();
  ASSERT_TRUE(window->Record().has_value());
  EXPECT_TRUE(window->Record()->points.at(0).asFound.has_value());
}

// A wattmeter whose Ua reads 2 % high and whose Ia is true: Ia passes as found; Ua fails (red),
// is calibrated after the warning with its own command at the reference, and passes as left
// (green), Ia read again passes too.
TEST_F(VerificationWindowTest, PointInTolerancePassesAndCalibrationMendsTheOneOut) {
  sim::Instrument wattmeter = sim::Instrument::Make('P', 0);
  ASSERT_TRUE(wattmeter.SetGainError("Ua", 2.0));
  ASSERT_TRUE(wattmeter.SetApplied("Ua", 230.0));
  ASSERT_TRUE(wattmeter.SetApplied("Ia", 5.0));
  StartLine({wattmeter});
  IdentifyThenStop();
  OpenByKey();
  window->SetReference(RowOf("Ia"), QStringLiteral("5"));
  window->SetReference(RowOf("Ua"), QStringLiteral("230"));
  MeasureAndWait();

  const int ia = RowOf("Ia");
  const int ua = RowOf("Ua");
  EXPECT_EQ(Cell(ia, Column::kColFoundResult), QStringLiteral("годен"));
  EXPECT_EQ(Cell(ia, Column::kColFoundMean), QStringLiteral("5.000"));
  EXPECT_EQ(Cell(ua, Column::kColFoundResult), QStringLiteral("не годен"));
  EXPECT_TRUE(Cell(ua, Column::kColFoundError).startsWith(u'+'));
  EXPECT_NEAR(Cell(ua, Column::kColFoundError).toDouble(), 2.0, 0.01);
  EXPECT_TRUE(Passed(ia, Column::kColFoundResult));
  EXPECT_TRUE(Failed(ua, Column::kColFoundResult));
  EXPECT_TRUE(Cell(RowOf("Ib"), Column::kColFoundResult).isEmpty());  // no reference, no point
  EXPECT_EQ(window->ProgressRun->value(), window->ProgressRun->maximum());
  // The operator was asked before each point, and nothing was calibrated yet.
  EXPECT_EQ(Asked(), 2);
  EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());
  ASSERT_TRUE(window->ButtonCalibrate->isEnabled());

  const std::size_t boxesBefore = boxes.size();
  window->ButtonCalibrate->click();
  ASSERT_TRUE(WaitForRun());
  // The calibration dialog's warning came first.
  ASSERT_GT(boxes.size(), boxesBefore);
  EXPECT_EQ(boxes[boxesBefore].text,
            QStringLiteral("      Внимание!\r\nПрибор будет перекалиброван"));
  EXPECT_EQ(boxes[boxesBefore].buttons, ui::BoxButtons::YesNo);
  EXPECT_TRUE(boxes[boxesBefore].noByDefault);
  const auto calibrations = line.Instruments().at(0).calibrations;
  ASSERT_EQ(calibrations.size(), 1u);
  EXPECT_EQ(calibrations[0].command, kCmdCalibrateUa);
  ASSERT_TRUE(calibrations[0].value.has_value());
  EXPECT_NEAR(*calibrations[0].value, 230.0, 0.2);
  EXPECT_EQ(Cell(ua, Column::kColFoundResult), QStringLiteral("не годен"));  // as found stays
  EXPECT_EQ(Cell(ua, Column::kColCalibration), QStringLiteral("выполнена"));
  EXPECT_EQ(Cell(ua, Column::kColLeftResult), QStringLiteral("годен"));
  EXPECT_TRUE(Passed(ua, Column::kColLeftResult));
  EXPECT_TRUE(Passed(ia, Column::kColLeftResult));
  ASSERT_TRUE(window->Record().has_value());
  EXPECT_TRUE(window->Record()->Passed());
  EXPECT_TRUE(window->LabelState->text().contains(QStringLiteral("Прибор годен")))
      << window->LabelState->text().toStdString();
}

// Declining the warning sends nothing; an address other than 0 is refused with the main
// window's box before anything is asked.
TEST_F(VerificationWindowTest, CalibrationDeclinedOrAtAnotherAddressSendsNothing) {
  struct Case {
    std::uint8_t address;
    bool confirm;
    const char* caption;  // of the box that ends it
  };
  const Case cases[] = {
      {0, false, "Предупреждение"},
      {3, true, "  Калибровка невозможна!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.address));
    TearDown();
    SetUp();
    sim::Instrument voltmeter = sim::Instrument::Make('U', c.address);
    ASSERT_TRUE(voltmeter.SetGainError("U", 3.0));
    ASSERT_TRUE(voltmeter.SetApplied("U", 100.0));
    StartLine({voltmeter});
    form->SetAddress(c.address);
    IdentifyThenStop();
    OpenByKey();
    window->SetReference(0, QStringLiteral("100"));
    MeasureAndWait();
    ASSERT_TRUE(window->ButtonCalibrate->isEnabled());
    if (!c.confirm) AnswerNextBox(ui::BoxAnswer::No);
    const std::size_t boxesBefore = boxes.size();
    window->ButtonCalibrate->click();
    if (window->Running()) {
      ASSERT_TRUE(WaitForRun());
    }
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().caption, QString::fromUtf8(c.caption));
    EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());
    EXPECT_TRUE(Cell(0, Column::kColLeftResult).isEmpty());
  }
}

// The instrument falls silent as the second point is applied: the first keeps its figures, the
// second says that none of its samples answered, the third was never read; nothing is calibrated.
TEST_F(VerificationWindowTest, SilentInstrumentHalfwayLeavesTheRestUnmeasured) {
  sim::Instrument wattmeter = sim::Instrument::Make('P', 0);
  for (const char* channel : {"Ia", "Ib", "Ic"}) ASSERT_TRUE(wattmeter.SetApplied(channel, 5.0));
  StartLine({wattmeter});
  IdentifyThenStop();
  OpenByKey();
  for (const char* channel : {"Ia", "Ib", "Ic"}) window->SetReference(RowOf(channel), "5");
  ui::SetBoxHandler([this](const ui::BoxRequest& request) {
    boxes.push_back(request);
    if (boxes.size() == 2) {
      sim::FaultRule silent;
      silent.fault = sim::Fault::Silent;
      silent.count = -1;
      line.AddFault(silent);
    }
    return ui::BoxAnswer::Yes;
  });
  MeasureAndWait();

  ASSERT_TRUE(window->Record().has_value());
  EXPECT_TRUE(window->Record()->silent);
  EXPECT_EQ(Cell(RowOf("Ia"), Column::kColFoundResult), QStringLiteral("годен"));
  EXPECT_EQ(Cell(RowOf("Ib"), Column::kColFoundResult),
            QStringLiteral("не измерено: ответов 0 из 3"));
  EXPECT_TRUE(Cell(RowOf("Ib"), Column::kColFoundMean).isEmpty());
  EXPECT_TRUE(Failed(RowOf("Ib"), Column::kColFoundResult));
  EXPECT_EQ(Cell(RowOf("Ic"), Column::kColFoundResult), QStringLiteral("не измерено"));
  EXPECT_TRUE(Cell(RowOf("Ic"), Column::kColFoundMean).isEmpty());
  EXPECT_EQ(boxes.size(), 2u);  // the third point was never asked for
  EXPECT_FALSE(window->ButtonCalibrate->isEnabled());
  EXPECT_TRUE(window->LabelState->text().contains(QStringLiteral("перестал отвечать")))
      << window->LabelState->text().toStdString();
}

// "Стоп" while the first point is asked for: the run ends before its first sample, the protocol
// says it was ended, and nothing was invented for the points.
TEST_F(VerificationWindowTest, StopEndsTheRunWithNothingInvented) {
  StartLine({sim::Instrument::Make('U', 0)});
  IdentifyThenStop();
  OpenByKey();
  window->SetReference(0, QStringLiteral("100"));
  ui::SetBoxHandler([this](const ui::BoxRequest& request) {
    boxes.push_back(request);
    EXPECT_TRUE(window->ButtonStop->isEnabled());
    window->ButtonStop->click();
    return ui::BoxAnswer::Yes;
  });
  MeasureAndWait();
  ASSERT_TRUE(window->Record().has_value());
  EXPECT_TRUE(window->Record()->stopped);
  EXPECT_FALSE(window->Record()->Passed());
  EXPECT_TRUE(Cell(0, Column::kColFoundMean).isEmpty());
  EXPECT_EQ(Cell(0, Column::kColFoundResult), QStringLiteral("не измерено: ответов 0 из 3"));
  EXPECT_TRUE(window->LabelState->text().contains(QStringLiteral("Поверка прервана")))
      << window->LabelState->text().toStdString();
  EXPECT_TRUE(window->ButtonMeasure->isEnabled());
  EXPECT_FALSE(window->ButtonStop->isEnabled());
}

// The saved HTML page and JSON record carry the operator's fields and the figures of the run.
TEST_F(VerificationWindowTest, SavedHtmlAndJsonCarryTheFigures) {
  MeasureVoltmeterOnePercentHigh();
  const QString html = dir.filePath(QStringLiteral("протокол поверки.html"));  // any letters
  const QString json = dir.filePath(QStringLiteral("record.json"));
  ASSERT_TRUE(window->SaveProtocol(html));
  ASSERT_TRUE(window->SaveProtocol(json));

  const QString page = ReadAll(html);
  for (const char* shown : {"Иванов И. И.", "Калибратор К-1", "0042", "101.000", "+1.000",
                            "не годен", "Прибор не годен"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;

  const auto record = nlohmann::json::parse(ReadAll(json).toStdString());
  EXPECT_EQ(record["operator"], "Иванов И. И.");
  EXPECT_EQ(record["serial"], "0042");
  EXPECT_EQ(record["instrument"]["kind"], "U");
  EXPECT_EQ(record["samples"], 3);
  ASSERT_EQ(record["points"].size(), 1u);
  const auto& point = record["points"][0];
  EXPECT_EQ(point["channel"], "U");
  EXPECT_DOUBLE_EQ(point["reference"].get<double>(), 100.0);
  EXPECT_NEAR(point["as_found"]["mean"].get<double>(), 101.0, 0.01);
  EXPECT_NEAR(point["as_found"]["error_percent"].get<double>(), 1.0, 0.01);
  EXPECT_EQ(point["as_found"]["pass"], false);

  // A name without a known ending is refused, and nothing is written.
  const QString other = dir.filePath(QStringLiteral("protocol.txt"));
  EXPECT_FALSE(window->SaveProtocol(other));
  EXPECT_FALSE(QFile::exists(other));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().icon, ui::BoxIcon::Error);
}

// A reference that is not a number, or zero, is refused before the port is touched.
TEST_F(VerificationWindowTest, ReferenceThatIsNoNumberIsRefused) {
  StartLine({sim::Instrument::Make('U', 0)});
  IdentifyThenStop();
  OpenByKey();
  for (const char* text : {"abc", "0", "1,2,3"}) {
    SCOPED_TRACE(text);
    window->SetReference(0, QString::fromUtf8(text));
    line.ClearTraffic();
    window->ButtonMeasure->click();
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(window->LabelState->text().contains(QStringLiteral("Строка 1")))
        << window->LabelState->text().toStdString();
  }
  EXPECT_TRUE(line.Requests().empty());
}

}  // namespace
}  // namespace k5861::test
