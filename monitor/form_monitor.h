// The traffic monitor, "Монитор обмена": every request and reply of the link as a line, failures
// in colour; pause, clear, save as text; the counts of the traffic per command and in all; the
// switch of the readings log.
//
// The link tells the monitor of each event on the poll's own thread, in the middle of a tick:
// Take only copies the event into a queue. A timer moves the queue into the view in batches, so
// the poll never waits for a widget.
#pragma once

#include <QWidget>
#include <chrono>
#include <deque>

#include "link/exchange.h"
#include "monitor/traffic_lines_model.h"
#include "traffic/counters.h"
#include "traffic/traffic_record.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTableWidget;
class QTimer;

namespace k5861 {

class TFormMonitor : public QWidget {
  Q_OBJECT

 public:
  // How often the lines that came are shown.
  static constexpr std::chrono::milliseconds kBatchInterval{250};
  // How often the counts are shown again when they changed.
  static constexpr std::chrono::milliseconds kCountsInterval{1000};

  // `start`: the moment the line times count from (the program's start). `counters`: the counts
  // this window shows and resets; they outlive it.
  TFormMonitor(std::chrono::steady_clock::time_point start, TrafficCounters& counters,
               QWidget* parent = nullptr);

  // One event of the link. Cheap and never touches a widget; safe to call in a poll tick.
  void Take(const TrafficEvent& event);
  // Shows what came since the last batch (the timer calls it; so may a test). Paused, nothing
  // moves: the lines wait, up to the ring's size, and show when the pause ends.
  void Flush();
  // A line of the window's own among the traffic, at the time it comes (a write's result).
  void Note(const QString& text);

  // The lines shown, oldest first.
  int LineCount() const { return model_->rowCount(); }
  QString LineText(int row) const;
  bool LineFailed(int row) const { return IsFailure(model_->Record(row)); }

  // Writes every line shown to `path` (UTF-8 text, one line each). False with `error` set
  // when the file cannot be written; a file that was there then stays as it was.
  bool SaveLines(const QString& path, QString* error) const;

  // Shows the counts as they are now.
  void ShowCounts();

  // Shows the state of the readings log: on with its `text`, or off.
  void ShowLog(bool on, const QString& text);

  // --- Controls; each objectName is its member name. ---
  QPushButton* ButtonPause = nullptr;  // checkable
  QPushButton* ButtonClear = nullptr;
  QPushButton* ButtonSave = nullptr;
  QListView* ListLines = nullptr;
  // A row per command seen and the total last; the columns are kCountColumns.
  QTableWidget* TableCounts = nullptr;
  QPushButton* ButtonResetCounts = nullptr;
  QCheckBox* CheckBoxLog = nullptr;
  QLabel* LabelLog = nullptr;

 signals:
  // The operator switched the readings log on or off.
  void logToggled(bool on);

 private:
  void ButtonSaveClick();
  void ButtonClearClick();

  std::chrono::steady_clock::time_point start_;
  TrafficRecorder recorder_;
  std::deque<TrafficLine> pending_;
  TrafficLinesModel* model_ = nullptr;
  QTimer* batchTimer_ = nullptr;
  TrafficCounters& counters_;
  TrafficCounts shownTotal_;  // the total as last shown
  bool countsShown_ = false;
};

}  // namespace k5861
