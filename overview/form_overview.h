// "Обзор линии" (F9, or --overview): what is on the line. A survey finds the instruments at the
// main window's rate (or at every rate), then each one found is polled in turn through the poll
// steps of the main cycle (its user text once, then its measurement group), one row each:
// address, rate, kind and model, firmware, user text, the main readings, the status register,
// the age of its last good reply, failures in red. It uses a link of its own on the main
// window's port, opened for one exchange at a time, and never while the main poll or a dialog
// holds the port. A double click hands a row's address and rate to the main window and presses
// "Старт" there.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "polling/poll_steps.h"
#include "service/identify.h"
#include "ui/dialog_host.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace k5861 {

// Whether an instrument answers at `address` on the open `link`, and who it is. The survey
// asks it once for each address at each rate: by default the quick survey of the line
// (OverviewSurveyProbe: the request, the line's quiet time, any answer confirmed by the designed
// identification), which leaves a silent address as soon as the line stays quiet.
using SurveyProbe =
    std::function<std::optional<service::Identity>(Link& link, std::uint8_t address)>;
std::optional<service::Identity> OverviewSurveyProbe(Link& link, std::uint8_t address);
// The kind column of a letter the kind table does not know.
QString OverviewUnknownKind(std::uint8_t letter);

// What the overview needs of the main window.
struct OverviewHost {
  std::function<std::string()> portName;  // the port selected there
  std::function<int()> baudIndex;         // the rate selected there (index into kBaudRates)
  // True while the main poll or a dialog holds the port: the overview waits.
  std::function<bool()> portBusy;
  // Every request and reply of the overview's link (the traffic monitor, the counts).
  std::function<void(const TrafficEvent&)> traffic;
  // A double click: the main window takes this address and rate and presses "Старт".
  std::function<void(std::uint8_t address, int baudIndex)> startAt;
};

class TFormOverview : public QWidget {
  Q_OBJECT

 public:
  // Columns of TableInstruments.
  enum Column {
    kColAddress,
    kColBaud,
    kColKind,
    kColVersion,
    kColText,
    kColReadings,
    kColStatus,
    kColAge,
    kColumnCount
  };

  TFormOverview(OverviewHost host, QWidget* parent = nullptr);
  ~TFormOverview() override;

  // --- Controls; each objectName is its member name. ---
  QSpinBox* SpinEditFrom = nullptr;       // the addresses surveyed, first ..
  QSpinBox* SpinEditTo = nullptr;         // .. last
  QCheckBox* CheckBoxAllRates = nullptr;  // every rate, or the main window's only
  QPushButton* ButtonSurvey = nullptr;    // "Искать": a survey afresh
  QPushButton* ButtonPause = nullptr;  // checkable: "Стоп" holds the work, released it goes on
  QTableWidget* TableInstruments = nullptr;
  QLabel* LabelState = nullptr;

  // Starts a survey afresh (the rows go), on the main window's port.
  void StartSurvey();
  // Holds or continues the work (survey or poll).
  void SetPaused(bool paused);
  // One step of the work: one address surveyed, or one item of one instrument polled. The timer
  // calls it; so may a test. Does nothing while paused or while the port is the main window's.
  void Step();
  // The age column and the colours, as they are now (a timer calls it every second).
  void RefreshAges();
  // A write through the main window's dialogs changed an instrument: its row (the one at the
  // change's old place) shows where it answers now and the text it holds, its failures of the
  // old place forgotten.
  void InstrumentChanged(const DialogHost::InstrumentChange& change);

  // The probe of the survey (tests, a quicker survey).
  void SetProbe(SurveyProbe probe) { probe_ = std::move(probe); }
  // For tests only: the hooks of the overview's own link, e.g. ports that give up sooner on a
  // silent instrument (openPort) or fixed waits noted instead of slept (sleepMs). The overview
  // sets portName, baudRate and traffic itself; left alone, the others keep their designed
  // defaults (the system's serial port with the designed time-outs, real waits).
  LinkHooks& HooksForTests() { return link_.Hooks(); }
  // The time between two steps, ms (a few by design); tests that do not look at the pacing
  // shorten it. Takes effect at once.
  int StepIntervalMs() const;
  void SetStepIntervalMs(int ms);

  // What a row shows, for tests and the window's own use.
  struct ListedInstrument {
    std::uint8_t address = 0;
    int baudIndex = 0;
    service::Identity identity;
    PollState poll;
    std::vector<std::string> readings;  // the measurement group's texts, in poll order
    std::string userText;
    std::string status;   // four hexadecimal digits
    int failedItems = 0;  // of the last complete group
    int failingNow = 0;   // of the group being read
    int cycles = 0;       // measurement groups completed
    std::optional<std::chrono::steady_clock::time_point> lastGood;
  };
  const std::vector<ListedInstrument>& Instruments() const { return instruments_; }
  bool Surveying() const { return surveying_; }
  // The row of an instrument shows a failure: red.
  bool RowFailed(int row) const;

 signals:
  void surveyFinished();

 private:
  class RowView;
  void SurveyStep();
  void PollStep();
  void ShowRow(int row);
  void CellDoubleClicked(int row);
  void OpenAt(int baudIndex);  // the port at that rate; false-like: throws OperatorError

  OverviewHost host_;
  SurveyProbe probe_ = OverviewSurveyProbe;
  Link link_;
  int linkBaud_ = 0;
  QTimer* stepTimer_ = nullptr;
  QTimer* ageTimer_ = nullptr;
  std::vector<ListedInstrument> instruments_;
  bool surveying_ = false;
  std::vector<int> surveyRates_;  // indices into kBaudRates
  std::size_t surveyRate_ = 0;
  int surveyAddress_ = 0;
  std::size_t polled_ = 0;  // the instrument being polled
};

}  // namespace k5861
