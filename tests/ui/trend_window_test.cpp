// The trend window fed with cycle records: its series, check boxes, span and what it keeps.
#include "trend/trend_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <chrono>
#include <cmath>

#include "plot/plot_widget.h"
#include "readings/cycle_record.h"

namespace k5861 {
namespace {

using std::chrono::seconds;
const std::chrono::system_clock::time_point kStart{seconds(1'800'000'000)};

// A record of kind `kind` at `at` after kStart: reading i has the value base + i, except the
// one at `failed`, which has none.
CycleRecord Record(char kind, seconds at, double base, int failed = -1, std::uint8_t address = 0) {
  CycleRecord record;
  record.time = kStart + at;
  record.kind = static_cast<std::uint8_t>(kind);
  record.address = address;
  record.readings = KindReadings(record.kind);
  for (std::size_t i = 0; i < record.readings.size(); ++i)
    if (static_cast<int>(i) != failed) record.readings[i].value = base + static_cast<double>(i);
  return record;
}

double X(seconds at) {
  return std::chrono::duration<double>((kStart + at).time_since_epoch()).count();
}

TEST(TrendWindow, TwoCyclesMakeTwoPointsInEverySeriesWithAGapForAFailedItem) {
  TFormTrend trend;
  trend.AddRecord(Record('P', seconds(0), 100));
  trend.AddRecord(Record('P', seconds(2), 200, /*failed=*/1));

  const std::vector<Reading> readings = KindReadings('P');
  ASSERT_EQ(trend.Plot->SeriesCount(), static_cast<int>(readings.size()));
  ASSERT_EQ(trend.SeriesBoxes().size(), readings.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    SCOPED_TRACE(readings[i].name);
    const PlotSeries& series = trend.Plot->Series(static_cast<int>(i));
    QString name = QString::fromStdString(readings[i].name);
    if (!readings[i].unit.empty())
      name += ", " + QString::fromUtf8(readings[i].unit.data(), readings[i].unit.size());
    EXPECT_EQ(series.name, name);
    EXPECT_EQ(trend.SeriesBoxes()[i]->text(), name);
    ASSERT_EQ(series.points.size(), 2u);
    EXPECT_DOUBLE_EQ(series.points[0].x(), X(seconds(0)));
    EXPECT_DOUBLE_EQ(series.points[1].x(), X(seconds(2)));
    EXPECT_DOUBLE_EQ(series.points[0].y(), 100.0 + i);
    if (i == 1)
      EXPECT_TRUE(std::isnan(series.points[1].y()));
    else
      EXPECT_DOUBLE_EQ(series.points[1].y(), 200.0 + i);
    // At first the readings that share the first one's unit are shown.
    EXPECT_EQ(trend.SeriesBoxes()[i]->isChecked(), readings[i].unit == readings[0].unit);
    EXPECT_EQ(series.visible, trend.SeriesBoxes()[i]->isChecked());
  }
  EXPECT_EQ(trend.LabelSource->text(), QStringLiteral("Ваттметр, адрес 0"));

  // A check box shows or hides its series.
  QCheckBox* last = trend.SeriesBoxes().back();
  const bool was = last->isChecked();
  last->click();
  EXPECT_EQ(trend.Plot->Series(trend.Plot->SeriesCount() - 1).visible, !was);
}

TEST(TrendWindow, TheSpanEndsAtTheNewestRecord) {
  TFormTrend trend;
  trend.AddRecord(Record('U', seconds(0), 1));
  trend.AddRecord(Record('U', seconds(30), 2));
  for (int index = 0; index < trend.ComboBoxSpan->count(); ++index) {
    trend.ComboBoxSpan->setCurrentIndex(index);
    const double span = std::chrono::duration<double>(TFormTrend::kSpans[index]).count();
    EXPECT_EQ(trend.Plot->XRange(), (PlotWidget::Range{X(seconds(30)) - span, X(seconds(30))}));
  }
  EXPECT_EQ(trend.ComboBoxSpan->count(), 3);
}

TEST(TrendWindow, KeepsAnHourAndStartsAfreshForAnotherInstrument) {
  TFormTrend trend;
  // One record a minute for 62 minutes: the first ones fall out.
  for (int minute = 0; minute <= 62; ++minute)
    trend.AddRecord(Record('I', seconds(60 * minute), minute));
  const std::vector<QPointF>& points = trend.Plot->Series(0).points;
  ASSERT_FALSE(points.empty());
  EXPECT_GE(points.front().x(), X(seconds(60 * 62 - 3600 - 60)));
  EXPECT_DOUBLE_EQ(points.back().x(), X(seconds(60 * 62)));

  // Another address: the series start afresh with the new instrument's readings.
  trend.AddRecord(Record('F', seconds(60 * 63), 50, -1, /*address=*/7));
  EXPECT_EQ(trend.Plot->SeriesCount(), static_cast<int>(KindReadings('F').size()));
  EXPECT_EQ(trend.Plot->Series(0).points.size(), 1u);
  EXPECT_EQ(trend.LabelSource->text(), QStringLiteral("Частотомер, адрес 7"));
}

}  // namespace
}  // namespace k5861
