// The trend window fed with cycle records: its series, check boxes, span and what it keeps.
#include "trend/trend_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <chrono>
#include <cmath>
#include <set>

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

// A stop of the poll between two records is a gap in every series: no line through the time
// without readings. A break before the first record, or twice, is one gap or none.
TEST(TrendWindow, AStopBetweenTwoRecordsIsAGap) {
  struct Row {
    const char* name;
    bool breakBefore;        // BreakLine before the first record
    int breaksBetween;       // BreakLine calls between the records at 0 and 16 s
    std::vector<double> xs;  // of the points, seconds after kStart (a NaN y at 8)
  };
  const Row rows[] = {
      {"no stop", false, 0, {0, 16}},
      {"a stop", false, 1, {0, 8, 16}},
      {"two stops", false, 2, {0, 8, 16}},
      {"a stop before anything", true, 0, {0, 16}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFormTrend trend;
    if (row.breakBefore) trend.BreakLine();
    trend.AddRecord(Record('U', seconds(0), 100));
    for (int i = 0; i < row.breaksBetween; ++i) trend.BreakLine();
    trend.AddRecord(Record('U', seconds(16), 200));
    for (int series = 0; series < trend.Plot->SeriesCount(); ++series) {
      const std::vector<QPointF>& points = trend.Plot->Series(series).points;
      ASSERT_EQ(points.size(), row.xs.size());
      for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_DOUBLE_EQ(points[k].x(), X(seconds(static_cast<int>(row.xs[k]))));
        EXPECT_EQ(std::isnan(points[k].y()), row.xs[k] == 8) << k;
      }
    }
  }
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

// Ia..Ic (about 1.5 A) and Ua (230 V) each on an axis of their own; a third unit gives way to the
// older one.
TEST(TrendWindow, EachUnitHasItsAxisAndAtMostTwoAreShown) {
  TFormTrend trend;
  trend.AddRecord(Record('P', seconds(0), 1));
  trend.AddRecord(Record('P', seconds(2), 2));
  const std::vector<Reading> readings = KindReadings('P');
  const auto indexOf = [&](const char* name) {
    for (std::size_t i = 0; i < readings.size(); ++i)
      if (readings[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << name;
    return 0;
  };
  const int ia = indexOf("Ia"), ua = indexOf("Ua"), p = indexOf("P");
  PlotWidget& plot = *trend.Plot;
  EXPECT_EQ(trend.AxisUnit(0), QStringLiteral("A"));
  EXPECT_FALSE(plot.AxisShown(YAxis::Right));

  trend.SeriesBoxes()[static_cast<std::size_t>(ua)]->click();
  EXPECT_TRUE(plot.Series(ia).visible);
  EXPECT_TRUE(plot.Series(ua).visible);
  EXPECT_EQ(plot.Series(ia).axis, YAxis::Left);
  EXPECT_EQ(plot.Series(ua).axis, YAxis::Right);
  EXPECT_TRUE(plot.AxisShown(YAxis::Right));
  EXPECT_EQ(plot.AxisTitle(YAxis::Left), QStringLiteral("A"));
  EXPECT_EQ(plot.AxisTitle(YAxis::Right), QStringLiteral("V"));
  // Each axis spans its own readings only: the currents are not a flat line under the voltages.
  EXPECT_LT(plot.YRange(YAxis::Left).high, 10.0);
  EXPECT_GT(plot.YRange(YAxis::Right).low, 2.0);

  // A third unit switches off the one that was shown longest (the currents).
  trend.SeriesBoxes()[static_cast<std::size_t>(p)]->click();
  EXPECT_TRUE(plot.Series(p).visible);
  EXPECT_FALSE(plot.Series(ia).visible);
  EXPECT_FALSE(trend.SeriesBoxes()[static_cast<std::size_t>(ia)]->isChecked());
  EXPECT_TRUE(plot.Series(ua).visible);
  EXPECT_EQ(plot.Series(ua).axis, YAxis::Right);
  EXPECT_EQ(plot.Series(p).axis, YAxis::Left);
  std::set<QString> units;
  for (int i = 0; i < plot.SeriesCount(); ++i)
    if (plot.Series(i).visible)
      units.insert(QString::fromUtf8(readings[i].unit.data(), readings[i].unit.size()));
  EXPECT_EQ(units.size(), 2u);

  // Switching the last reading of the left unit off leaves the other on the left alone.
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (readings[i].unit == readings[p].unit && trend.SeriesBoxes()[i]->isChecked())
      trend.SeriesBoxes()[i]->click();
  EXPECT_EQ(plot.Series(ua).axis, YAxis::Left);
  EXPECT_FALSE(plot.AxisShown(YAxis::Right));
}

// Every reading of the largest kind has a colour of its own, readable on white.
TEST(TrendWindow, ThePaletteHasNoRepeatsAndReadsOnWhite) {
  TFormTrend trend;
  trend.AddRecord(Record('P', seconds(0), 1));
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  std::set<QRgb> seen;
  for (int i = 0; i < trend.Plot->SeriesCount(); ++i) {
    const QColor colour = trend.Plot->Series(i).color;
    SCOPED_TRACE(colour.name().toStdString());
    EXPECT_TRUE(seen.insert(colour.rgb()).second) << "repeated";
    EXPECT_GE(1.05 / (luminance(colour) + 0.05), 4.0) << "too pale on white";
    EXPECT_EQ(trend.Plot->Series(i).style, Qt::SolidLine);
  }
  // Apart from each other, not just different.
  const std::vector<QColor> palette = PlotWidget::Palette();
  for (std::size_t i = 0; i < palette.size(); ++i)
    for (std::size_t j = i + 1; j < palette.size(); ++j) {
      const double d =
          std::hypot(palette[i].red() - palette[j].red(), palette[i].green() - palette[j].green(),
                     palette[i].blue() - palette[j].blue());
      EXPECT_GE(d, 45.0) << palette[i].name().toStdString() << " "
                         << palette[j].name().toStdString();
    }
}

}  // namespace
}  // namespace k5861
