// The main window: link settings (port, rate, address), the live readings, and the buttons that
// open the service dialogs. It owns all state shared for the whole run: the link, the identified
// kind and version, and the poll state.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/kinds.h"
#include "link/serial_port.h"
#include "main/port_combo_box.h"
#include "main/readings_log_control.h"
#include "polling/poll_steps.h"
#include "readings/cycle_record.h"
#include "sim/start_line.h"
#include "traffic/counters.h"
#include "ui/dialog_host.h"
#include "ui/precise_timer.h"

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;

namespace k5861::sim {
class LineSimulator;
}

namespace k5861 {

class TFormMonitor;
class TFormOverview;
class TFormTrend;

struct MainOptions {
  QStringList extraPorts;            // --port PATH: added to the port list, in order
  std::optional<char> simulateKind;  // --simulate[=KIND]: built-in simulator, instrument at 0
  sim::DemoBench simulateBench;      // --simulate-apply, --simulate-gain-error
  bool listSystemPorts = true;       // tests switch the machine's own ports off
  // The machine's ports, asked at start and each time the port list opens; tests stand in here.
  std::function<std::vector<std::string>()> systemPorts = ListSerialPorts;
  bool openMonitor = false;   // --monitor: the traffic monitor opens with the window
  QString logPath;            // --log FILE: the readings log runs from the start
  bool openTrend = false;     // --trend: the trend window opens with the window
  bool openOverview = false;  // --overview: the line overview opens and surveys at once
};

// How long the status panel says what a write left in the instrument before its own text
// returns.
inline constexpr int kWriteReportMs = 6000;
// How often the wait for a lost device looks whether it is back.
inline constexpr int kReconnectIntervalMs = 500;

// The status line while the line is lost: "Связь потеряна: <port> (<reason>)".
QString LostLinkStatus(const QString& port, const QString& reason);

class TFormMain : public QMainWindow, public PollView, public DialogHost {
  Q_OBJECT

 public:
  explicit TFormMain(const MainOptions& options = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  // --- Controls; each objectName is its member name. ---
  QWidget* Panel1 = nullptr;
  PortComboBox* ComboBoxNumCom = nullptr;
  QComboBox* ComboBoxBaudRate = nullptr;
  QSpinBox* SpinEditAdr = nullptr;
  QToolButton* SpeedButtonStart = nullptr;
  QToolButton* SpeedButtonStop = nullptr;
  QPushButton* ButtonSettinds = nullptr;
  QPushButton* ButtonUserMsg = nullptr;
  QPushButton* ButtonCalibr = nullptr;
  QPushButton* ButtonCuts = nullptr;
  QPushButton* ButtonExit = nullptr;
  // The readings' edits in the order of Field, placed from ui::kFieldEdits; the names below are
  // these entries.
  std::array<QLineEdit*, kFieldCount> fieldEdits_{};
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit *&EditUa = fieldEdits_[0], *&EditUb = fieldEdits_[1], *&EditUc = fieldEdits_[2];
  QLineEdit *&EditIa = fieldEdits_[3], *&EditIb = fieldEdits_[4], *&EditIc = fieldEdits_[5];
  QLineEdit *&EditPa = fieldEdits_[6], *&EditPb = fieldEdits_[7], *&EditPc = fieldEdits_[8],
            *&EditP = fieldEdits_[9];
  QLineEdit *&EditQa = fieldEdits_[10], *&EditQb = fieldEdits_[11], *&EditQc = fieldEdits_[12],
            *&EditQ = fieldEdits_[13];
  QGroupBox* GroupBox3 = nullptr;
  QLineEdit *&EditKu = fieldEdits_[14], *&EditKi = fieldEdits_[15];
  QGroupBox* GroupBox2 = nullptr;
  QLineEdit *&EditMin = fieldEdits_[16], *&EditMax = fieldEdits_[17];
  QGroupBox* GroupBox4 = nullptr;
  QLineEdit*& EditUserText = fieldEdits_[18];
  QGroupBox* GroupBox5 = nullptr;
  QLineEdit*& EditStatus = fieldEdits_[19];
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  ui::PreciseTimer* Timer1 = nullptr;  // the poll tick, on time at every rate

  // --- Shared state of the main unit. ---
  Link link;
  std::uint8_t DeviceKind = 0;  // kind letter of the last identification; 0 before any
  std::uint8_t DeviceVersion = 0;
  bool DeviceFound = false;           // set by the search dialog
  PollState Poll;                     // PollStage, PollSubStep, AwaitingReply, UserTextBuffer
  std::function<void()> PollHandler;  // what Timer1 calls: MainPollTick or the cuts' tick
  const void* PollOwner = nullptr;    // who installed PollHandler

  // --- The link with this window's settings. ---
  bool PortOpen() const { return link.PortOpen(); }
  void OpenPort();  // throws OperatorError when the port cannot be opened
  void ClosePort();
  RequestBytes& RequestFrame() { return link.RequestFrame; }
  ReplyBytes& ReplyFrame() { return link.ReplyFrame; }
  int BaudRate() const override;  // the rate ComboBoxBaudRate shows

  // --- Identification and exchange start and stop. ---
  void SpeedButtonStartClick();
  void SpeedButtonStopClick();
  bool IdentifyDevice() override;  // port must be open; true: ReplyFrame holds the reply
  void StopExchange() override;
  // Copies reply bytes 6 and 7 into DeviceKind and DeviceVersion.
  void TakeIdentification() override;

  // --- Poll scheduler. ---
  void Timer1Timer();
  void MainPollTick();

  // --- The traffic monitor (F12), a window of its own made at its first opening. ---
  void OpenMonitor();
  TFormMonitor* Monitor() const;  // none before the first opening
  // Counts of every request and reply since the start (or the monitor's reset).
  const TrafficCounters& Counters() const { return counters_; }

  // --- The readings log (--log FILE, or the monitor's switch): a CSV row a completed cycle. ---
  // Opens `path` (appending) for the cycles from now on; false after telling the operator why
  // it cannot be opened.
  bool StartLog(const QString& path) { return log_.Start(path); }
  void StopLog() { log_.Stop(); }
  const ReadingsLog& Log() const { return log_.Log(); }

  // --- The trend (F11), a window of its own, fed from the start, shown by OpenTrend. ---
  void OpenTrend();
  TFormTrend* Trend() const;

  // --- Handlers. ---
  void FormCreate();
  void FormKeyDown(QKeyEvent* event);
  void ComboBoxNumComChange();
  void ComboBoxBaudRateChange();
  void SpinEditAdrChange();
  void ButtonSettindsClick();
  void ButtonUserMsgClick();
  void ButtonCalibrClick();
  void ButtonCutsClick();
  void ButtonExitClick();

  // --- PollView. ---
  void ShowField(Field field, const std::string& text) override;
  void ItemRead(const PollItem& item, std::optional<double> value) override;
  void UserTextRead(const std::string& text, int failedCharacters) override;
  void StatusRead(std::uint16_t status) override;
  std::uint8_t Address() const override;
  std::string DecimalSeparator() const override;
  QLineEdit* FieldEdit(Field field) const;

  // --- DialogHost: what the service dialogs see of this window. ---
  QWidget* HostWindow() override { return this; }
  Link& HostLink() override { return link; }
  std::uint8_t Kind() const override { return DeviceKind; }
  std::uint8_t Version() const override { return DeviceVersion; }
  int BaudIndex() const override;
  QString UserTextShown() const override;
  void SetAddress(std::uint8_t address) override;  // its change handler stops the exchange
  void SetBaudIndex(int index) override;
  PollState& SharedPoll() override { return Poll; }
  QObject* PollTimer() override { return Timer1; }
  void StartPollTicks(std::function<void()> tick, const void* owner) override;
  void ReleasePollTicks(const void* owner) override;
  void ReportWrite(const QString& text) override;

  // --- Readings you can trust. ---
  // True while `field` shows a value that is not from the running cycle (after "Стоп", a failed
  // identification, another address, a failed item): it is drawn greyed, its text unchanged.
  bool FieldStale(Field field) const;
  // The status panel's own text (what it returns to after a write's report).
  QString DesignedStatus() const { return designedStatus_; }
  // How long a write's report stays before the panel's own text returns, ms: kWriteReportMs;
  // tests that do not look at this time itself shorten it.
  int WriteReportMs() const;
  void SetWriteReportMs(int ms);
  // The time between poll ticks: 110 bit times of the baud box's rate (PollIntervalMs) unless
  // a test that does not look at the pacing sets its own here (ms > 0; 0 returns to the
  // rate's). Takes effect at the next start of the ticks.
  void SetPollIntervalMs(int ms) { pollIntervalMs_ = ms > 0 ? ms : 0; }
  // How often the wait for a lost device looks whether it is back, ms (kReconnectIntervalMs);
  // tests that do not look at this time itself shorten it.
  int ReconnectIntervalMs() const;
  void SetReconnectIntervalMs(int ms);

  // --- The line overview (F9), a window of its own made at its first opening. ---
  void OpenOverview();
  TFormOverview* Overview() const;  // none before the first opening
  // True while this window's poll, its wait for a lost device or a dialog holds the port.
  bool PortBusy() const;

  // --- F1: the help window with the version, the keys, where the README and logs are. ---
  void OpenHelp();

 signals:
  // A cycle of the main poll completed (measurements, ratios, setpoints, user text): the
  // numbers it read, for the windows and files that keep them.
  void cycleCompleted(const k5861::CycleRecord& record);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  void ApplyKindView();
  // The status panel's own text; ends a write's report that is showing.
  void ShowStatus(const QString& text);
  // Puts a window of its own (monitor, trend, overview) beside this one, inside the screen, at
  // its first opening; later openings leave it where the operator put it.
  void PlaceBeside(QWidget* window);
  void SetFieldStale(Field field, bool stale);
  void MarkAllStale();
  // Polls the identified instrument from now on.
  void StartPolling();
  // Every entry for the port list: the machine's ports, --port paths, the simulator's.
  std::vector<PortEntry> PortEntries() const;
  // The open port hung up during the exchange: closes it, says so, and waits for the device.
  void LoseConnection();
  // A tick of the wait for the lost device: reopen, identify afresh and poll on when it is back.
  void ReconnectTick();

  MainOptions options_;
  // Line times in the monitor count from here.
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  QPointer<TFormMonitor> monitor_;
  QPointer<TFormOverview> overview_;
  // The main poll's numbers, one record a cycle, told by cycleCompleted.
  CycleCollector collector_{[this](const CycleRecord& record) { emit cycleCompleted(record); }};
  TrafficCounters counters_;
  ReadingsLogControl log_{this};
  // Every event of the link goes to each of these (the monitor, the counters).
  void FanOutTraffic(const TrafficEvent& event);
  TFormTrend* trend_ = nullptr;  // a child window of this one
  bool trendPlaced_ = false;
  // Placed before this window had its frame: placed again when it is first shown.
  std::vector<QPointer<QWidget>> placedEarly_;
  bool shownOnce_ = false;
  std::unique_ptr<sim::LineSimulator> simulator_;
  // The port of the running exchange, as it was when the exchange started.
  std::string exchangePort_;
  PortDetails exchangeDetails_;
  // Runs while a lost device is awaited; any stop of the exchange ends the wait.
  QTimer* reconnectTimer_ = nullptr;
  QWidget* client_ = nullptr;  // the designed client area, inside a scroll area
  // Ends a write's report in the status panel.
  QTimer* reportTimer_ = nullptr;
  int pollIntervalMs_ = 0;  // 0: the baud box's rate sets the poll interval
  QString designedStatus_;
  // The key press seen last by the key preview, and where (its propagation is not a new press).
  const QEvent* lastKeyEvent_ = nullptr;
  QPointer<QWidget> lastKeyReceiver_;
};

}  // namespace k5861
