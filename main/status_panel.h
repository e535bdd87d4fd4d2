// The main window's status panel (Panel2): the status text (Label1) with the kind and version
// of the polled instrument or why there is none, the activity bar (ProgressBar1), and for a
// while after a write the report of what the write left in the instrument. A text too long for
// the room left of the activity bar is shown over it (the bar hidden meanwhile), and whole in
// the label's tool tip; the last report stays in the tool tip after it ends, and a click on the
// label shows it again.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QObject;
class QProgressBar;
class QTimer;

namespace k5861 {

struct SerialError;

// How long the status panel says what a write left in the instrument before its own text
// returns.
inline constexpr int kWriteReportMs = 6000;

// The status line while the line is lost: "Связь потеряна: <port> (<reason>)".
QString LostLinkStatus(const QString& port, const QString& reason);

class StatusPanel {
 public:
  // Fills `panel` (a framed panel of the window, which owns what is made here); the status text
  // starts as that of no instrument found.
  explicit StatusPanel(QFrame* panel);
  ~StatusPanel();
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;

  QLabel* Label() const { return label_; }
  QProgressBar* Activity() const { return activity_; }

  // The panel's own text; ends a write's report that is showing.
  void ShowStatus(const QString& text);
  // The own text for an instrument of the kind `letter` (one of the kind table) and `version`,
  // and for none found.
  void ShowKind(std::uint8_t letter, std::uint8_t version);
  void ShowNotFound();
  // The own text while the device at `port` is lost for `error`.
  void ShowLost(const std::string& port, const SerialError& error);
  // The panel's own text (what it returns to after a write's report).
  QString DesignedStatus() const { return designed_; }
  // Shows `text` in place of the panel's own text for ReportMs, then the own text again.
  void ReportWrite(const QString& text);
  // The last report (empty before the first), and it shown again for ReportMs (a click on the
  // label does this).
  QString LastReport() const { return lastReport_; }
  void ShowLastReport();
  // How long a write's report stays, ms: kWriteReportMs; tests that do not look at this time
  // itself shorten it.
  int ReportMs() const;
  void SetReportMs(int ms);
  // The activity bar at `position`, drawn with the next paint of the window.
  void ShowActivity(int position);

 private:
  void ShowText(const QString& text);

  QLabel* label_ = nullptr;
  QProgressBar* activity_ = nullptr;
  QTimer* reportTimer_ = nullptr;  // ends a write's report
  QString designed_;
  QString lastReport_;
  std::unique_ptr<QObject> clicks_;  // on the label: the last report again
};

}  // namespace k5861
