// The numbers of the main poll: one record a completed cycle, as the window showed them.
#include <QLineEdit>
#include <QToolButton>
#include <vector>

#include "link/commands.h"
#include "readings/cycle_record.h"
#include "support/ui_fixture.h"

namespace k5861::test {
namespace {

class ReadingsTest : public UiFixture {
 protected:
  // Records every cycleCompleted, with the texts the window showed for its readings then.
  void Collect() {
    QObject::connect(form.get(), &TFormMain::cycleCompleted, form.get(),
                     [this](const CycleRecord& record) {
                       records.push_back(record);
                       QStringList texts;
                       for (const Reading& reading : record.readings)
                         texts << form->FieldEdit(reading.field)->text();
                       shown.push_back(texts);
                     });
  }
  std::vector<CycleRecord> records;
  std::vector<QStringList> shown;
};

// A wattmeter whose phase B reactive power does not answer in the first cycle.
TEST_F(ReadingsTest, EachCompletedCycleIsOneRecordOfTheNumbersShown) {
  StartLine({sim::Instrument::Make('P', 0)});
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadReactivePower, .skip = 1});
  Collect();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(WaitUntil([&] { return records.size() >= 2; }, 10s));
  form->StopExchange();
  for (std::size_t cycle : {0u, 1u}) {
    SCOPED_TRACE(cycle);
    const CycleRecord& record = records[cycle];
    EXPECT_EQ(record.kind, 'P');
    EXPECT_EQ(record.address, 0);
    ASSERT_EQ(record.readings.size(), KindReadings('P').size());
    for (std::size_t i = 0; i < record.readings.size(); ++i) {
      const Reading& reading = record.readings[i];
      SCOPED_TRACE(reading.name);
      const QString text = shown[cycle][static_cast<qsizetype>(i)];
      EXPECT_EQ(reading.value.has_value(), !(cycle == 0 && reading.name == "Qb"));
      if (reading.value)
        EXPECT_TRUE(text.contains(QString::asprintf("%.3f", *reading.value))) << text.toStdString();
      else
        EXPECT_TRUE(text.contains("???")) << text.toStdString();
    }
    EXPECT_EQ(record.userText, sim::Instrument::Make('P', 0).UserTextUtf8());
  }
}

}  // namespace
}  // namespace k5861::test
