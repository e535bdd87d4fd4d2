// The shared plot: tick positions and texts, the ranges it draws, the legend, and what reaches
// the screen for sparse, gapped and dense series.
#include "plot/plot_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace k5861 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlotTicks, RoundStepsWithinTheRangeAndNoMoreThanAsked) {
  struct Case {
    double low, high;
    int maxTicks;
    bool time;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {0, 10, 6, false, {0, 2, 4, 6, 8, 10}},
      {1, 4, 5, false, {1, 2, 3, 4}},
      {-0.37, 0.81, 5, false, {0, 0.5}},
      {-32768 * 1.05, 32767 * 1.05, 5, false, {-20000, 0, 20000}},
      {99999000, 100001000, 5, false, {99999000, 99999500, 100000000, 100000500, 100001000}},
      {0, 60, 7, true, {0, 10, 20, 30, 40, 50, 60}},
      {100, 3700, 7, true, {600, 1200, 1800, 2400, 3000, 3600}},  // 10 min, not 500 s
      {5, 65, 3, true, {30, 60}},
      {1, 1, 5, false, {}},
      {kNaN, 1, 5, false, {}},
      {2, 1, 5, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high << " max " << c.maxTicks);
    const std::vector<double> ticks =
        c.time ? TimeTicks(c.low, c.high, c.maxTicks) : NiceTicks(c.low, c.high, c.maxTicks);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9);
  }
}

TEST(PlotTicks, TextHasTheDecimalsOfTheStep) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Russian));
  EXPECT_EQ(TickText(0.5, 0.5), QStringLiteral("0,5"));
  QLocale::setDefault(QLocale(QLocale::English));
  const std::pair<std::pair<double, double>, const char*> rows[] = {
      {{0.5, 0.5}, "0.5"},    {{2, 0.2}, "2.0"},
      {{0.15, 0.05}, "0.15"}, {{1234567, 500000}, "1234567"},
      {{-1e-17, 0.1}, "0.0"}, {{-20000, 20000}, "-20000"},
  };
  for (const auto& [input, text] : rows) EXPECT_EQ(TickText(input.first, input.second), text);
  QLocale::setDefault(saved);
}

// How many pixels of `image` are close to `colour`.
int PixelsNear(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <
          60)
        ++count;
    }
  return count;
}

TEST(PlotWidget, RangesCoverTheVisibleSeriesAndSkipGapsAndHiddenOnes) {
  PlotWidget plot;
  plot.resize(300, 200);
  const int a = plot.AddSeries(QStringLiteral("Ia, A"));
  const int b = plot.AddSeries(QStringLiteral("Ua, V"));
  plot.AddSeries(QStringLiteral("P, W"));  // no points: no legend entry
  plot.SetPoints(a, {{0, 1}, {1, kNaN}, {2, 3}});
  plot.SetPoints(b, {{1, 100}, {3, 300}});
  EXPECT_NE(plot.Series(a).color, plot.Series(b).color);
  EXPECT_EQ(plot.LegendNames(), (QStringList{"Ia, A", "Ua, V"}));
  EXPECT_EQ(plot.XRange(), (PlotWidget::Range{0, 3}));
  // The points' span widened by a twentieth of it at each end.
  EXPECT_DOUBLE_EQ(plot.YRange().low, 1 - 299 * 0.05);
  EXPECT_DOUBLE_EQ(plot.YRange().high, 300 + 299 * 0.05);

  plot.SetSeriesVisible(b, false);
  EXPECT_EQ(plot.LegendNames(), QStringList{"Ia, A"});
  EXPECT_EQ(plot.XRange(), (PlotWidget::Range{0, 2}));
  const PlotWidget::Range y = plot.YRange();
  EXPECT_LT(y.low, 1);
  EXPECT_GT(y.high, 3);
  EXPECT_LT(y.high, 4) << "the gap and the hidden series stay out of the range";

  // A fixed x range: points outside it count for nothing.
  plot.SetXRange(PlotWidget::Range{1.5, 3});
  EXPECT_EQ(plot.XRange(), (PlotWidget::Range{1.5, 3}));
  EXPECT_GT(plot.YRange().low, 1);
  EXPECT_LT(plot.YRange().low, 3);
  for (double tick : plot.XTicks()) {
    EXPECT_GE(tick, 1.5);
    EXPECT_LE(tick, 3);
  }
  // A flat line sits inside the range, not on its edge.
  plot.SetPoints(b, {{2, 7}, {3, 7}});
  plot.SetSeriesVisible(a, false);
  plot.SetSeriesVisible(b, true);
  EXPECT_LT(plot.YRange().low, 7);
  EXPECT_GT(plot.YRange().high, 7);
}

TEST(PlotWidget, DrawsTheVisibleSeriesTheirTicksAndTheirLegend) {
  PlotWidget plot;
  plot.resize(320, 220);
  const int a = plot.AddSeries(QStringLiteral("Ia"));
  const int b = plot.AddSeries(QStringLiteral("Ib"));
  plot.SetPoints(a, {{0, 0}, {10, 10}});
  plot.SetPoints(b, {{0, 10}, {10, 0}});
  plot.SetSeriesVisible(b, false);
  const QImage image = plot.grab().toImage();
  EXPECT_GT(PixelsNear(image, plot.Series(a).color), 100);
  EXPECT_EQ(PixelsNear(image, plot.Series(b).color), 0);
  // The plot leaves room for the tick texts at the left and the legend at the top.
  const QRectF area = plot.PlotArea();
  const double line = plot.fontMetrics().height();
  EXPECT_GT(area.left(), plot.fontMetrics().horizontalAdvance(QStringLiteral("10")));
  // Left of the plot: the widest y tick text, a pad each side of it and the ticks.
  int widest = 0;
  for (double tick : plot.YTicks())
    widest = std::max(widest, plot.fontMetrics().horizontalAdvance(plot.YTickText(tick)));
  EXPECT_DOUBLE_EQ(area.left(), widest + 4 + 2 * 3);
  // One legend line with a pad above and below; one line of x tick texts under their ticks.
  EXPECT_DOUBLE_EQ(area.top(), 3 + line + 3);
  EXPECT_DOUBLE_EQ(area.bottom(), plot.height() - 1 - line - 4 - 3);
  EXPECT_FALSE(plot.YTicks().empty());
  EXPECT_FALSE(plot.XTicks().empty());
}

TEST(PlotWidget, DenseSeriesKeepsEveryExtremeOfItsColumns) {
  // 50 000 samples on 200 columns: a single spike must still reach the top of the plot.
  PlotWidget plot;
  plot.resize(200, 150);
  const int s = plot.AddSeries(QString());
  std::vector<QPointF> points;
  for (int i = 0; i < 50000; ++i) points.emplace_back(i, i == 31234 ? 1000 : (i % 7));
  plot.SetPoints(s, std::move(points));
  const QImage image = plot.grab().toImage();
  const QRectF area = plot.PlotArea();
  const QColor colour = plot.Series(s).color;
  int topRow = image.height();
  for (int y = 0; y < image.height() && topRow == image.height(); ++y)
    for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.right()); ++x)
      if (PixelsNear(image.copy(x, y, 1, 1), colour) == 1) {
        topRow = y;
        break;
      }
  EXPECT_LT(topRow, area.top() + area.height() * 0.1) << "the spike was lost";
  EXPECT_TRUE(plot.LegendNames().isEmpty());
}

}  // namespace
}  // namespace k5861
