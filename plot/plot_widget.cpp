/*
 * Draws point series as traces over a shared x axis and a left and a right y axis, with ticks,
 * grid and a legend. The setters store what they are given and ask Qt for a repaint; ranges, ticks
 * and positions are derived anew from that state when they are needed. Painting computes one
 * layout and draws from it, so texts, grid and traces agree on the same scale. The points of a
 * series must be in ascending x: the x range reads just the first and last point, and drawing and
 * trimming use binary searches.
 */
#include "plot/plot_widget.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace k5861 {
namespace {

// Each reads on white (contrast at least 4:1) and lies well apart from every other in colour, so
// that the seventeen readings of a wattmeter never share one; a series past the last is dashed.
constexpr std::array<QRgb, 21> kColours{0x1f4e9c, 0xc62828, 0x2e7d32, 0xb35c00, 0x6a1b9a, 0x00838f,
                                        0xad1457, 0x5d4037, 0x5f7000, 0x3f7fd0, 0x000000, 0x7b5cd6,
                                        0xa0522d, 0x546e7a, 0x008a5e, 0x2962ff, 0xd50000, 0x6200ea,
                                        0x004d40, 0x9c27b0, 0xe91e63};
// Widget pixels. The layout reserves room with these and painting draws with them, so a change
// here moves both together.
constexpr double kTickLength = 4;
constexpr double kPad = 3;
constexpr double kLegendSwatch = 14;

// Gives the multiples of `step` from `low` to `high`. The slack of 1e-9 steps keeps a bound that
// is itself a multiple: 0.3 / 0.1 comes out just below 3 in floating point, and a plain floor
// would lose the tick at 0.3.
std::vector<double> TicksWithStep(double low, double high, double step) {
  std::vector<double> ticks;
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  // Multiplying a counter, rather than adding the step again and again, keeps rounding errors from
  // piling up along the axis.
  for (double k = first; k <= last; ++k) {
    const double value = k * step;
    // The tick at zero may come out as a tiny remainder or as minus zero; it is made a plain 0.
    ticks.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
  }
  return ticks;
}

// False for NaN, infinity, and empty or reversed ranges. The tick functions divide by the span's
// share and take its logarithm, which needs a span above zero.
bool Usable(double low, double high) {
  return std::isfinite(low) && std::isfinite(high) && high > low;
}

}  // namespace

// Picks the smallest step of 1, 2, 5 or 10 times a power of ten that keeps to `maxTicks`. For 0 to
// 7 with 5 ticks, raw is 1.75 and power 1, so the step is 2 and the ticks are 0, 2, 4, 6. An
// unusable range gives no ticks.
std::vector<double> NiceTicks(double low, double high, int maxTicks) {
  if (!Usable(low, high)) return {};
  // With fewer than two ticks the division below would be by zero or negative.
  maxTicks = std::max(maxTicks, 2);
  const double raw = (high - low) / (maxTicks - 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    const double step = factor * power;
    // The tolerance accepts a step equal to raw but for rounding; otherwise the next larger one
    // would be taken and the axis would get too few ticks.
    if (step < raw * (1 - 1e-9)) continue;
    return TicksWithStep(low, high, step);
  }
  return TicksWithStep(low, high, 10 * power);
}

// As NiceTicks, but for seconds, with steps that fall on round clock times. For a span of 600 s
// and 5 ticks, raw is 150 and the step 300. When more than an hour is needed between ticks,
// NiceTicks chooses a decimal step instead.
std::vector<double> TimeTicks(double low, double high, int maxTicks) {
  if (!Usable(low, high)) return {};
  maxTicks = std::max(maxTicks, 2);
  constexpr std::array<double, 13> kSteps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
  const double raw = (high - low) / (maxTicks - 1);
  for (double step : kSteps)
    if (step >= raw) return TicksWithStep(low, high, step);
  return NiceTicks(low, high, maxTicks);
}

// Shows as many decimals as the step needs to tell neighbouring ticks apart: step 0.05 gives 1.3,
// rounded up to 2; step 1 or more gives none. The 1e-9 keeps a step such as 0.01 from getting an
// extra digit through rounding in the logarithm.
QString TickText(double value, double step) {
  int decimals = 0;
  if (step > 0 && step < 1) decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Keeps a remainder near zero from being printed as "-0".
  if (std::abs(value) < step * 1e-9) value = 0;
  return locale.toString(value, 'f', decimals);
}

// Qt does not clear the background of an opaque widget before painting, so paintEvent must cover
// the whole rectangle itself.
PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// The returned index is the handle for the other series methods, which throw std::out_of_range for
// one that does not exist. Colours repeat after the table's end: index 21 gets the colour of index
// 0, dashed.
int PlotWidget::AddSeries(const QString& name) {
  const std::size_t index = series_.size();
  PlotSeries series;
  series.name = name;
  series.color = QColor(kColours[index % kColours.size()]);
  series.style = index < kColours.size() ? Qt::SolidLine : Qt::DashLine;
  series_.push_back(std::move(series));
  update();
  return static_cast<int>(index);
}

std::vector<QColor> PlotWidget::Palette() {
  std::vector<QColor> colours;
  for (QRgb rgb : kColours) colours.emplace_back(rgb);
  return colours;
}

void PlotWidget::SetSeriesAxis(int index, YAxis axis) {
  series_.at(static_cast<std::size_t>(index)).axis = axis;
  update();
}

void PlotWidget::SetAxisTitle(YAxis axis, const QString& title) {
  axisTitles_[static_cast<int>(axis)] = title;
  update();
}

QString PlotWidget::AxisTitle(YAxis axis) const { return axisTitles_[static_cast<int>(axis)]; }

// The left axis stays even without series, so the plot keeps its frame. The right one appears as
// soon as a visible series is assigned to it, with or without points.
bool PlotWidget::AxisShown(YAxis axis) const {
  if (axis == YAxis::Left) return true;
  return std::any_of(series_.begin(), series_.end(), [axis](const PlotSeries& series) {
    return series.visible && series.axis == axis;
  });
}

// Indexes handed out before are invalid after this; AddSeries counts from 0 again. The axis titles
// and the x range stay.
void PlotWidget::RemoveAllSeries() {
  series_.clear();
  update();
}

void PlotWidget::SetSeriesVisible(int index, bool visible) {
  series_.at(static_cast<std::size_t>(index)).visible = visible;
  update();
}

// `point` must not lie left of the series' last point, or the binary searches go wrong.
void PlotWidget::AppendPoint(int index, QPointF point) {
  series_.at(static_cast<std::size_t>(index)).points.push_back(point);
  update();  // coalesced: drawn when the event loop next runs
}

// Replaces the series' points; they must come sorted by x, as nothing here sorts them.
void PlotWidget::SetPoints(int index, std::vector<QPointF> points) {
  series_.at(static_cast<std::size_t>(index)).points = std::move(points);
  update();
}

// The series themselves stay, with their names, colours and indexes.
void PlotWidget::ClearPoints() {
  for (PlotSeries& series : series_) series.points.clear();
  update();
}

// A point exactly at `x` is kept. Erasing at the front shifts the rest of the vector, so the cost
// grows with the points that remain.
void PlotWidget::DropPointsBefore(double x) {
  for (PlotSeries& series : series_) {
    const auto first = std::lower_bound(series.points.begin(), series.points.end(), x,
                                        [](const QPointF& p, double v) { return p.x() < v; });
    series.points.erase(series.points.begin(), first);
  }
  update();
}

void PlotWidget::SetXAxis(XAxis axis) {
  xAxis_ = axis;
  update();
}

// Without a value the x axis follows the visible data.
void PlotWidget::SetXRange(std::optional<Range> range) {
  xRange_ = range;
  update();
}

// A usable fixed range wins; otherwise the range spans the first to the last x of the visible
// series.
PlotWidget::Range PlotWidget::XRange() const {
  Range range;
  if (xRange_ && Usable(xRange_->low, xRange_->high)) return *xRange_;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const PlotSeries& series : series_) {
    if (!series.visible || series.points.empty()) continue;
    low = std::min(low, series.points.front().x());
    high = std::max(high, series.points.back().x());
  }
  // No visible points: an unusable fixed range, say 5 to 5, becomes 4.5 to 5.5, so that there is a
  // width to scale by.
  if (!std::isfinite(low)) return xRange_ ? Range{xRange_->low - 0.5, xRange_->low + 0.5} : range;
  // Points at a single x, say 12, get 11.5 to 12.5, since XPixel divides by the range's width.
  if (high <= low) return Range{low - 0.5, low + 0.5};
  return Range{low, high};
}

PlotWidget::Range PlotWidget::YRange(YAxis axis) const { return YRangeWithin(axis, XRange()); }

// Scans the axis's visible series for the extremes of the points inside `x`, so the scale fits
// what is on view. Non-finite values are gaps and do not count; with nothing left the range is 0
// to 1.
PlotWidget::Range PlotWidget::YRangeWithin(YAxis axis, Range x) const {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const PlotSeries& series : series_) {
    if (!series.visible || series.axis != axis) continue;
    for (const QPointF& point : series.points) {
      if (point.x() < x.low || point.x() > x.high || !std::isfinite(point.y())) continue;
      low = std::min(low, point.y());
      high = std::max(high, point.y());
    }
  }
  if (!std::isfinite(low)) return Range{0, 1};
  // A flat line sits in the middle; the extremes keep off the frame.
  if (high == low) {
    // Half the height is 5 % of the value, at least 0.5: a line at 200 gets 190 to 210, one at 0
    // gets -0.5 to 0.5.
    const double half = std::max(0.5, std::abs(low) * 0.05);
    return Range{low - half, high + half};
  }
  const double margin = (high - low) * 0.05;
  return Range{low - margin, high + margin};
}

// Allows a tick per two text lines. The room is an estimate from the widget's height, because the
// real plot height depends on the legend, which is laid out after the y ticks. A height of 300
// with 16 pixel text leaves 259, so 8 intervals and 9 ticks.
int PlotWidget::MaxYTicks() const {
  const double room = height() - 2 * fontMetrics().height() - 3 * kPad;
  return std::max(2, static_cast<int>(room / (fontMetrics().height() * 2.0)) + 1);
}

// Leaves three digits' width between labels, taking the range's ends as the widest. A plot 480
// wide with labels of 50 and digits of 8 holds 6 intervals, so 7 ticks.
int PlotWidget::MaxXTicks(Range x, double plotWidth) const {
  const QFontMetrics metrics = fontMetrics();
  const int widest = xAxis_ == XAxis::TimeOfDay
                         ? metrics.horizontalAdvance(QStringLiteral("00:00:00"))
                         : std::max(metrics.horizontalAdvance(TickText(x.low, 1)),
                                    metrics.horizontalAdvance(TickText(x.high, 1)));
  return std::max(2,
                  static_cast<int>(plotWidth / (widest + metrics.horizontalAdvance(u'0') * 3)) + 1);
}

std::vector<double> PlotWidget::YTicks(YAxis axis) const {
  const Range y = YRange(axis);
  return NiceTicks(y.low, y.high, MaxYTicks());
}

// Needs the whole layout: the number of x ticks depends on the plot's width, and that on the y
// axes' texts.
std::vector<double> PlotWidget::XTicks() const { return ComputeLayout().xTicks; }

namespace {
// Recovers the step from the first two ticks; with fewer than two it is taken as 1, which gives
// texts without decimals.
double StepOf(const std::vector<double>& ticks) {
  return ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
}
std::size_t AxisIndex(YAxis axis) { return static_cast<std::size_t>(axis); }
}  // namespace

// For time of day `value` is in seconds since the epoch, shown in local time. Seconds are left out
// once ticks are a minute or more apart.
QString PlotWidget::XTickTextWithStep(double value, double step) const {
  if (xAxis_ == XAxis::TimeOfDay) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(std::llround(value * 1000));
    return time.toString(step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
  }
  return TickText(value, step);
}

QString PlotWidget::XTickText(double value) const {
  return XTickTextWithStep(value, StepOf(XTicks()));
}

QString PlotWidget::YTickText(double value, YAxis axis) const {
  return TickText(value, StepOf(YTicks(axis)));
}

// Width to reserve beside the plot: the widest tick text, the tick, a pad on both sides, and for a
// title one text height, as it is drawn turned. Text of 30 and a title 16 high need 30 + 4 + 6 +
// 19 = 59.
double PlotWidget::AxisRoom(YAxis axis, const std::vector<double>& ticks) const {
  const QFontMetrics metrics = fontMetrics();
  int widest = 0;
  for (double tick : ticks)
    widest = std::max(widest, metrics.horizontalAdvance(TickText(tick, StepOf(ticks))));
  const double title = AxisTitle(axis).isEmpty() ? 0 : metrics.height() + kPad;
  return widest + kTickLength + 2 * kPad + title;
}

// Uses the same condition as the legend in ComputeLayout; change both together.
QStringList PlotWidget::LegendNames() const {
  QStringList names;
  for (const PlotSeries& series : series_)
    if (series.visible && !series.name.isEmpty() && !series.points.empty()) names << series.name;
  return names;
}

QRectF PlotWidget::PlotArea() const { return ComputeLayout().area; }

double PlotWidget::Layout::XPixel(double value) const {
  return area.left() + (value - x.low) / (x.high - x.low) * area.width();
}

// Pixels grow downwards, so values are measured up from the bottom edge: with a range of 0 to 10,
// a height of 100 and the bottom at 200, 2.5 lands on 175.
double PlotWidget::Layout::YPixel(double value, YAxis axis) const {
  const Range& range = y[AxisIndex(axis)];
  return area.bottom() - (value - range.low) / (range.high - range.low) * area.height();
}

// The order matters: the x range selects the points for the y ranges, their ticks set the side
// margins, those decide where the legend wraps, and its lines set the top. The x ticks come last,
// since they need the final width.
PlotWidget::Layout PlotWidget::ComputeLayout() const {
  Layout layout;
  const QFontMetrics metrics = fontMetrics();
  const double line = metrics.height();
  layout.x = XRange();
  for (const YAxis axis : {YAxis::Left, YAxis::Right}) {
    const std::size_t index = AxisIndex(axis);
    layout.axisShown[index] = AxisShown(axis);
    layout.y[index] = YRangeWithin(axis, layout.x);
    layout.yTicks[index] = NiceTicks(layout.y[index].low, layout.y[index].high, MaxYTicks());
  }
  // Left and right: each y axis's tick texts and title; bottom: one line of x tick texts; top:
  // the legend's lines.
  const double left = AxisRoom(YAxis::Left, layout.yTicks[AxisIndex(YAxis::Left)]);
  // Without a right axis a digit's width stays free, as the last x label is centred on its tick
  // and may reach past the plot.
  const double right =
      layout.axisShown[AxisIndex(YAxis::Right)]
          ? width() - 1 - AxisRoom(YAxis::Right, layout.yTicks[AxisIndex(YAxis::Right)])
          : width() - 1 - metrics.horizontalAdvance(QStringLiteral("00")) / 2.0;
  // Legend entries flow in lines above the plot, in the order of the series.
  double x = left;
  int lines = 1;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    const PlotSeries& series = series_[i];
    if (!series.visible || series.name.isEmpty() || series.points.empty()) continue;
    const double entry = kLegendSwatch + kPad + metrics.horizontalAdvance(series.name) + 3 * kPad;
    // An entry that is first on its line stays there even if it is too wide; wrapping it would
    // only leave an empty line.
    if (x + entry > right && x > left) {
      ++lines;
      x = left;
    }
    layout.legend.push_back({i, QPointF(x, kPad + (lines - 1) * line), entry});
    x += entry;
  }
  // Even without a legend half a text line is kept, for the upper half of a y label at the plot's
  // top.
  const double top = layout.legend.empty() ? kPad + line / 2 : kPad + lines * line + kPad;
  const double bottom = height() - 1 - line - kTickLength - kPad;
  // At least one pixel each way in a tiny widget, so that the area never turns inside out.
  layout.area =
      QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
  const int maxXTicks = MaxXTicks(layout.x, layout.area.width());
  layout.xTicks = xAxis_ == XAxis::TimeOfDay ? TimeTicks(layout.x.low, layout.x.high, maxXTicks)
                                             : NiceTicks(layout.x.low, layout.x.high, maxXTicks);
  return layout;
}

QSize PlotWidget::minimumSizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return QSize(metrics.horizontalAdvance(QStringLiteral("-0000 00:00:00")), metrics.height() * 6);
}

// Draws the points within the x range, ends included, and relies on the caller to set the clip.
// Non-finite y values break the line.
void PlotWidget::DrawSeries(QPainter& painter, const PlotSeries& series,
                            const Layout& layout) const {
  const QRectF& area = layout.area;
  const Range x = layout.x;
  const auto xOf = [&](double value) { return layout.XPixel(value); };
  const auto yOf = [&](double value) { return layout.YPixel(value, series.axis); };
  const std::vector<QPointF>& points = series.points;
  const auto begin = std::lower_bound(points.begin(), points.end(), x.low,
                                      [](const QPointF& p, double v) { return p.x() < v; });
  const auto end = std::upper_bound(points.begin(), points.end(), x.high,
                                    [](double v, const QPointF& p) { return v < p.x(); });
  QPen pen(series.color, 1.5, series.style);
  painter.setPen(pen);
  const auto count = end - begin;
  if (count == 0) return;
  // A line needs two points, so a single one is drawn as a dot.
  if (count == 1) {
    if (std::isfinite(begin->y())) {
      const QPointF point(xOf(begin->x()), yOf(begin->y()));
      painter.setBrush(series.color);
      painter.drawEllipse(point, 2.0, 2.0);
      // The painter goes on to the next series, whose path would be filled if the brush stayed.
      painter.setBrush(Qt::NoBrush);
    }
    return;
  }

  QPainterPath path;
  bool open = false;  // the path has a point the next one joins
  // More than two points per pixel column: for a plot 600 wide, above 1200 points.
  const bool dense = count > 2 * static_cast<long>(area.width());
  if (!dense) {
    for (auto it = begin; it != end; ++it) {
      if (!std::isfinite(it->y())) {
        open = false;
        continue;
      }
      const QPointF point(xOf(it->x()), yOf(it->y()));
      if (open) {
        path.lineTo(point);
      } else {
        // A point standing alone between gaps is still seen.
        const bool alone = (it + 1 == end || !std::isfinite((it + 1)->y()));
        if (alone) path.addEllipse(point, 1.0, 1.0);
        path.moveTo(point);
      }
      open = true;
    }
    painter.drawPath(path);
    return;
  }
  // More points than pixels: each column is drawn as the range of its points, entered at its
  // first point and left at its last, so the trace stays continuous.
  auto it = begin;
  // Takes one pixel column per pass, adding at most four vertices however many points it holds.
  // Points at y 50, 20, 90, 60 become a stroke entering at 50, going to 20, then 90, and leaving
  // at 60, so short peaks stay visible.
  while (it != end) {
    const double column = std::floor(xOf(it->x()));
    double first = std::numeric_limits<double>::quiet_NaN(), last = first;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    bool gap = false;
    for (; it != end && std::floor(xOf(it->x())) == column; ++it) {
      if (!std::isfinite(it->y())) {
        gap = true;
        continue;
      }
      const double y = yOf(it->y());
      if (std::isnan(first)) first = y;
      last = y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
    // The column held nothing but gaps, so the next one starts a new line.
    if (std::isnan(first)) {
      open = false;
      continue;
    }
    const double px = column + 0.5;
    // A gap anywhere in the column cuts the join to the column before; the column's own stroke is
    // still drawn.
    if (open && !gap)
      path.lineTo(px, first);
    else
      path.moveTo(px, first);
    path.lineTo(px, low);
    path.lineTo(px, high);
    path.lineTo(px, last);
    open = true;
  }
  painter.drawPath(path);
}

// Paints from back to front: background and frame, grid and axes, traces, legend. The layout is
// computed once and shared by all of them.
void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  const Layout layout = ComputeLayout();
  const QRectF& area = layout.area;
  // Too small for a plot; the background and frame are all that is shown.
  if (area.width() < 4 || area.height() < 4) return;
  const QFontMetrics metrics = fontMetrics();
  const QColor text = palette().color(QPalette::Text);
  const QPen grid(palette().color(QPalette::Midlight), 1, Qt::DotLine);

  // Axes with their ticks, values and a light grid (the grid of the left axis only).
  for (const YAxis axis : {YAxis::Left, YAxis::Right}) {
    if (!layout.axisShown[AxisIndex(axis)]) continue;
    const bool leftSide = axis == YAxis::Left;
    const std::vector<double>& ticks = layout.yTicks[AxisIndex(axis)];
    const double edge = leftSide ? area.left() : area.right();
    const double outward = leftSide ? -1 : 1;
    const double titleRoom = AxisTitle(axis).isEmpty() ? 0 : metrics.height() + kPad;
    for (double tick : ticks) {
      const double py = layout.YPixel(tick, axis);
      if (leftSide) {
        painter.setPen(grid);
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
      }
      painter.setPen(text);
      painter.drawLine(QPointF(edge + outward * kTickLength, py), QPointF(edge, py));
      const QString label = TickText(tick, StepOf(ticks));
      const QRectF box =
          leftSide
              ? QRectF(titleRoom, py - metrics.height() / 2.0,
                       area.left() - kTickLength - kPad - titleRoom, metrics.height())
              : QRectF(area.right() + kTickLength + kPad, py - metrics.height() / 2.0,
                       width() - area.right() - kTickLength - kPad - titleRoom, metrics.height());
      painter.drawText(box, (leftSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, label);
    }
    if (!AxisTitle(axis).isEmpty()) {
      // The unit along the axis, read upwards, at the window's edge.
      painter.save();
      const double cx =
          leftSide ? kPad + metrics.height() / 2.0 : width() - 1 - kPad - metrics.height() / 2.0;
      // The origin moves to the title's centre before the turn, so the text rectangle below is
      // centred on zero and its width runs along the plot's height.
      painter.translate(cx, area.center().y());
      painter.rotate(-90);
      painter.setPen(text);
      painter.drawText(
          QRectF(-area.height() / 2, -metrics.height() / 2.0, area.height(), metrics.height()),
          Qt::AlignCenter, AxisTitle(axis));
      painter.restore();
    }
    painter.setPen(text);
    painter.drawLine(QPointF(edge, area.bottom()), QPointF(edge, area.top()));
  }
  const double xStep = StepOf(layout.xTicks);
  for (double tick : layout.xTicks) {
    const double px = layout.XPixel(tick);
    painter.setPen(grid);
    painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    painter.setPen(text);
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + kTickLength));
    const QString label = XTickTextWithStep(tick, xStep);
    const double half = metrics.horizontalAdvance(label) / 2.0;
    // Centred under the tick, but pushed back inside the widget: at width 400, a label 50 wide for
    // a tick at 390 starts at 349 instead of 365.
    const double left = std::clamp(px - half, 0.0, width() - 2 * half - 1);
    painter.drawText(QRectF(left, area.bottom() + kTickLength, 2 * half + 1, metrics.height()),
                     Qt::AlignCenter, label);
  }
  painter.setPen(text);
  painter.drawLine(area.bottomLeft(), area.bottomRight());
  painter.drawLine(area.bottomLeft(), area.topLeft());

  painter.save();
  // The two extra pixels keep dots and line widths at the edge whole. The save and restore around
  // this keep the clip and the antialiasing from the legend.
  painter.setClipRect(area.adjusted(-2, -2, 2, 2));
  painter.setRenderHint(QPainter::Antialiasing);
  for (const PlotSeries& series : series_)
    if (series.visible) DrawSeries(painter, series, layout);
  painter.restore();

  // The legend above the plot, where the layout put it.
  for (const Layout::LegendEntry& entry : layout.legend) {
    const PlotSeries& series = series_[entry.series];
    const double lx = entry.topLeft.x();
    const double ly = entry.topLeft.y();
    const double mid = ly + metrics.height() / 2.0;
    painter.setPen(QPen(series.color, 2, series.style));
    painter.drawLine(QPointF(lx, mid), QPointF(lx + kLegendSwatch, mid));
    painter.setPen(text);
    // The entry's width also counts swatch and pads, so the box is wider than the name and does
    // not cut it.
    painter.drawText(QRectF(lx + kLegendSwatch + kPad, ly, entry.width, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, series.name);
  }
}

}  // namespace k5861
