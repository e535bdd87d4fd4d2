#include "dialogs/adc_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace k5861 {

AdcPlot::AdcPlot(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void AdcPlot::Clear() {
  samples_.clear();
  min_ = max_ = 0;
  update();
}

void AdcPlot::AddSample(std::int16_t sample) {
  if (samples_.empty()) {
    min_ = max_ = sample;
  } else {
    min_ = std::min<int>(min_, sample);
    max_ = std::max<int>(max_, sample);
  }
  samples_.push_back(sample);
  update();  // coalesced: drawn when the event loop next runs
}

void AdcPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame);

  const QRectF area = QRectF(frame).adjusted(3, 3, -3, -3);
  if (samples_.empty() || area.width() < 2 || area.height() < 2) return;

  // Vertical scale: the span of the samples, widened a little so that a flat line sits in the
  // middle and the extremes do not touch the frame.
  const double span = std::max(1, max_ - min_);
  const double low = min_ - span * 0.05;
  const double high = max_ + span * 0.05;
  auto yOf = [&](double value) { return area.bottom() - (value - low) / (high - low) * area.height(); };

  if (low < 0 && high > 0) {
    painter.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), yOf(0)), QPointF(area.right(), yOf(0)));
  }

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
  const std::size_t n = samples_.size();
  const int columns = static_cast<int>(area.width());
  if (n == 1) {
    painter.drawLine(QPointF(area.left(), yOf(samples_[0])), QPointF(area.right(), yOf(samples_[0])));
    return;
  }
  if (n <= static_cast<std::size_t>(columns)) {
    QPainterPath path;
    for (std::size_t i = 0; i < n; ++i) {
      const QPointF point(area.left() + area.width() * static_cast<double>(i) / (n - 1),
                          yOf(samples_[i]));
      if (i == 0)
        path.moveTo(point);
      else
        path.lineTo(point);
    }
    painter.drawPath(path);
    return;
  }
  // More samples than pixels: each column shows the range of the samples that fall into it,
  // joined to the last sample of the column before so that the trace stays continuous.
  for (int column = 0; column < columns; ++column) {
    const std::size_t first = n * static_cast<std::size_t>(column) / columns;
    const std::size_t last = std::max(first + 1, n * static_cast<std::size_t>(column + 1) / columns);
    const std::size_t from = first > 0 ? first - 1 : first;
    const auto [lo, hi] = std::minmax_element(samples_.begin() + from, samples_.begin() + last);
    const double x = area.left() + column + 0.5;
    painter.drawLine(QPointF(x, yOf(*lo)), QPointF(x, yOf(*hi)));
  }
}

}  // namespace k5861
