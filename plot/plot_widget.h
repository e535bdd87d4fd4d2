// A light plot: one or more series of points against a common x axis, with tick values on both
// axes and a legend of the series shown. No dependency beyond Qt Widgets.
//
// The y axis spans the points in sight, widened a little; the x axis spans the points too, or
// a range set with SetXRange (points outside it are not drawn). More points than pixel columns
// are drawn as each column's range, so 50 000 samples cost one pass over them per paint.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace k5861 {

// Tick positions from `low` to `high`: multiples of a round step (1, 2 or 5 times a power of
// ten), at most `maxTicks` of them (at least one step), all within [low, high].
std::vector<double> NiceTicks(double low, double high, int maxTicks);
// The same for seconds since the epoch: steps of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min
// or 1 h, on whole multiples of the step.
std::vector<double> TimeTicks(double low, double high, int maxTicks);
// The text of a tick value for ticks `step` apart: as many decimals as the step needs, the
// user's decimal separator, no group separators.
QString TickText(double value, double step);

// The two y axes: every series is drawn against one of them.
enum class YAxis { Left, Right };

struct PlotSeries {
  QString name;  // in the legend; a series without a name has no legend entry
  QColor color;
  YAxis axis = YAxis::Left;
  Qt::PenStyle style = Qt::SolidLine;
  bool visible = true;
  std::vector<QPointF> points;  // x ascending; a NaN y is a gap in the line
};

class PlotWidget : public QWidget {
  Q_OBJECT

 public:
  enum class XAxis { Numbers, TimeOfDay };  // TimeOfDay: x in seconds since the epoch
  struct Range {
    double low = 0;
    double high = 1;
    bool operator==(const Range&) const = default;
  };

  explicit PlotWidget(QWidget* parent = nullptr);

  // Adds an empty series and returns its index. Colours come from a fixed set in order, each
  // dark enough to read on white and unlike the others; past the set they repeat dashed.
  int AddSeries(const QString& name);
  // The colours of the series in the order they are given.
  static std::vector<QColor> Palette();
  // The axis `index` is drawn against (the left one at first). The right axis shows when a
  // visible series uses it.
  void SetSeriesAxis(int index, YAxis axis);
  // The text beside an axis (its unit); none at first.
  void SetAxisTitle(YAxis axis, const QString& title);
  QString AxisTitle(YAxis axis) const;
  // True when a visible series is drawn against `axis` (the left axis is always drawn).
  bool AxisShown(YAxis axis) const;
  void RemoveAllSeries();
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  const PlotSeries& Series(int index) const { return series_.at(static_cast<std::size_t>(index)); }
  void SetSeriesVisible(int index, bool visible);
  void AppendPoint(int index, QPointF point);
  void SetPoints(int index, std::vector<QPointF> points);
  // Every series keeps its name and colour but loses its points.
  void ClearPoints();
  // Every series loses its points left of `x`.
  void DropPointsBefore(double x);

  void SetXAxis(XAxis axis);
  // A fixed x range; without one the x axis spans the points.
  void SetXRange(std::optional<Range> range);

  // --- The layout at the current size, as drawn. ---
  Range XRange() const;
  // Of the visible series' points on `axis` within the x range.
  Range YRange(YAxis axis = YAxis::Left) const;
  std::vector<double> XTicks() const;
  std::vector<double> YTicks(YAxis axis = YAxis::Left) const;
  QString XTickText(double value) const;
  QString YTickText(double value, YAxis axis = YAxis::Left) const;
  QRectF PlotArea() const;  // inside the axes, in widget coordinates
  // The names in the legend, in order: the visible series that have a name and points.
  QStringList LegendNames() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a paint draws, worked out once at its start and used by every drawing step: the plot
  // area, the ranges and ticks, and where each legend entry goes. The accessors above read it too.
  struct Layout {
    struct LegendEntry {
      std::size_t series;  // index into series_
      QPointF topLeft;
      double width;
    };
    QRectF area;
    Range x;
    std::array<Range, 2> y;  // by YAxis
    std::array<bool, 2> axisShown{};
    std::vector<double> xTicks;
    std::array<std::vector<double>, 2> yTicks;
    std::vector<LegendEntry> legend;

    double XPixel(double value) const;
    double YPixel(double value, YAxis axis) const;
  };
  Layout ComputeLayout() const;

  Range YRangeWithin(YAxis axis, Range x) const;
  int MaxXTicks(Range x, double plotWidth) const;
  int MaxYTicks() const;
  QString XTickTextWithStep(double value, double step) const;
  void DrawSeries(class QPainter& painter, const PlotSeries& series, const Layout& layout) const;

  std::vector<PlotSeries> series_;
  XAxis xAxis_ = XAxis::Numbers;
  std::optional<Range> xRange_;
  QString axisTitles_[2];

  // The room a y axis with `ticks` takes beside the plot: its tick texts, ticks and title.
  double AxisRoom(YAxis axis, const std::vector<double>& ticks) const;
};

}  // namespace k5861
