// The main window's readings log (--log FILE, or the monitor's switch): opens and closes the CSV
// file, writes a row per completed poll cycle, keeps the monitor's switch and line showing the
// log's state, and tells the operator why the log could not open or stopped.
#pragma once

#include <QPointer>
#include <QString>
#include <string>

#include "readings/cycle_record.h"
#include "readings/readings_log.h"

class QWidget;

namespace k5861 {

class TFormMonitor;

class ReadingsLogControl {
 public:
  // Errors are told over `window` (or over the monitor while it is shown); `window` outlives
  // this control.
  explicit ReadingsLogControl(QWidget* window) : window_(window) {}

  // The monitor whose switch and line show the log's state; shown at once.
  void AttachMonitor(TFormMonitor* monitor);

  // Opens `path` (appending) for the cycles from now on; false after telling the operator why
  // it cannot be opened.
  bool Start(const QString& path);
  void Stop();
  // Writes the row of `record` (polled at `baud` on `port`) when the log is on; a write error
  // stops the log and tells the operator.
  void Write(const CycleRecord& record, const std::string& port, int baud);
  // The operator switched the log in the monitor: off stops it, on asks for the file first.
  void MonitorToggled(bool on);

  const ReadingsLog& Log() const { return log_; }

 private:
  // Shows the log's state in the monitor, if it is there.
  void ShowState();
  // Told on stderr at once and in a box once the current step is over.
  void TellError(const QString& text);

  QWidget* window_;
  QPointer<TFormMonitor> monitor_;
  ReadingsLog log_;
};

}  // namespace k5861
