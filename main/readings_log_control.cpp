/*
 * Carries poll cycles into the CSV log and mirrors the log's state in the monitor. Start, Stop and
 * a Write to an open log end in ShowState, which passes on the open flag, path and row count.
 * Failures go to TellError, which defers its box to the event loop. Logging also works with no
 * monitor attached.
 */
#include "main/readings_log_control.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "monitor/form_monitor.h"
#include "ui/dialog_exec.h"
#include "ui/message_box.h"

namespace k5861 {
// The log's texts are the main window's, in its translation context.

void ReadingsLogControl::AttachMonitor(TFormMonitor* monitor) {
  monitor_ = monitor;
  ShowState();
}

bool ReadingsLogControl::Start(const QString& path) {
  std::string error;
  const bool opened = log_.Open(path.toStdString(), &error);
  // Both strings go into one arg call, so a "%2" within the path is not taken for a placeholder.
  if (!opened)
    TellError(QCoreApplication::translate("k5861::TFormMain", "Журнал показаний не открыт: %1 (%2)")
                  .arg(path, QString::fromStdString(error)));
  ShowState();
  return opened;
}

void ReadingsLogControl::Stop() {
  log_.Close();
  ShowState();
}

void ReadingsLogControl::Write(const CycleRecord& record, const std::string& port, int baud) {
  // Cycles arriving while the log is off are dropped silently.
  if (!log_.IsOpen()) return;
  std::string error;
  if (!log_.Write(record, port, baud, &error))
    TellError(QCoreApplication::translate(
                  "k5861::TFormMain",
                  "Журнал показаний остановлен: не удалось записать в %1 (%2). Записано строк: %3")
                  .arg(QString::fromStdString(log_.Path()), QString::fromStdString(error))
                  .arg(log_.Rows()));
  ShowState();
}

void ReadingsLogControl::MonitorToggled(bool on) {
  if (!on) {
    Stop();
    return;
  }
  const QString path =
      ui::AskSaveFileName(monitor_, QCoreApplication::translate("k5861::TFormMain", "CSV(*.csv)"),
                          QStringLiteral("csv"));
  // A cancelled dialog gives an empty path: the log stays as it was, and ShowState brings the
  // switch back in line with it.
  if (path.isEmpty() || !Start(path)) ShowState();
}

void ReadingsLogControl::ShowState() {
  // Null before AttachMonitor and again once the monitor is destroyed, since QPointer clears
  // itself.
  if (!monitor_) return;
  monitor_->ShowLog(log_.IsOpen(), QCoreApplication::translate("k5861::TFormMain", "%1, строк: %2")
                                       .arg(QString::fromStdString(log_.Path()))
                                       .arg(log_.Rows()));
}

void ReadingsLogControl::TellError(const QString& text) {
  std::fprintf(stderr, "k5861: %s\n", text.toLocal8Bit().constData());
  // Not inside a poll step: the box waits for the step to end, and the poll goes on under it.
  QTimer::singleShot(0, window_, [this, text]() {
    // Chosen when the timer fires, because the monitor may have been hidden or destroyed since the
    // error.
    QWidget* over = monitor_ && monitor_->isVisible() ? static_cast<QWidget*>(monitor_) : window_;
    ui::ShowBox(over,
                ui::BoxRequest{QCoreApplication::translate("k5861::TFormMain", "Журнал показаний"),
                               text, ui::BoxIcon::Error, ui::BoxButtons::Ok});
  });
}

}  // namespace k5861
