// The trend window: the readings of the polled instrument against time, over the last 1, 10 or
// 60 minutes, one series a reading, each shown or hidden by its check box. Each unit has a y axis
// of its own: at most two are shown (left and right); checking a reading of a third unit switches
// off the readings of the unit that was shown longest. It keeps the last
// 60 minutes of what it was given; records come from the main window's poll, one a completed
// cycle, or from AddRecord directly.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/cycle_record.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace k5861 {

class PlotWidget;

class TFormTrend : public QWidget {
  Q_OBJECT

 public:
  explicit TFormTrend(QWidget* parent = nullptr);

  // --- Controls; each objectName is its member name. ---
  QLabel* LabelSource = nullptr;      // the kind and address shown, or that nothing came yet
  QComboBox* ComboBoxSpan = nullptr;  // the span: 1, 10 or 60 minutes
  QWidget* PanelSeries = nullptr;     // one check box a reading, in poll order
  PlotWidget* Plot = nullptr;         // x: seconds since the epoch, shown as the time of day

  // Adds the readings of one completed cycle: a point for each reading (a gap for a failed
  // one). A record of another instrument or kind starts the trend afresh.
  void AddRecord(const CycleRecord& record);
  // The readings stopped coming (the poll was stopped or its line lost): no line is drawn from
  // the last record to the next one, a gap in every series between them.
  void BreakLine();

  // The spans offered, in the order of ComboBoxSpan.
  static constexpr std::chrono::minutes kSpans[] = {
      std::chrono::minutes(1), std::chrono::minutes(10), std::chrono::minutes(60)};
  std::chrono::minutes Span() const;
  // The check boxes of the readings, in poll order (the series of the plot, in the same order).
  const std::vector<QCheckBox*>& SeriesBoxes() const { return boxes_; }
  // The unit on each y axis now (empty: none, or the readings without a unit).
  QString AxisUnit(int axis) const;

 private:
  void StartInstrument(const CycleRecord& record);
  // The x range: the chosen span up to the newest record.
  void ShowSpan();
  // The operator switched reading `series` on or off.
  void SeriesToggled(int series, bool on);
  // The series drawn against each axis follow the units the axes hold.
  void ApplyAxes();

  QVBoxLayout* boxesLayout_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::vector<QCheckBox*> boxes_;
  std::uint8_t kind_ = 0;
  std::uint8_t address_ = 0;
  std::vector<std::string> names_;  // of the readings, to see a record of another layout
  std::vector<std::string> units_;  // of the readings, in the same order
  // The unit each axis holds (left, right), and when it took it (a count of toggles); none while
  // no reading of it is shown.
  std::optional<std::string> axisUnit_[2];
  long axisSince_[2] = {0, 0};
  long toggles_ = 0;
  double newest_ = 0;    // seconds since the epoch of the newest record
  bool broken_ = false;  // BreakLine since the newest record
  bool empty_ = true;
};

}  // namespace k5861
