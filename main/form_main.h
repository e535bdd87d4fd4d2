// The main window: link settings (port, rate, address), the live readings, and the buttons that
// open the service dialogs. Widgets and wiring: the exchange's life is the state machine of
// lifecycle/, the designed layout, the readings, the status panel and the side windows are units
// of their own, and the poll tick with its holder is ui::PollTicks.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lifecycle/exchange_lifecycle.h"
#include "link/exchange.h"
#include "link/kinds.h"
#include "link/serial_port.h"
#include "main/main_layout.h"
#include "main/port_combo_box.h"
#include "main/readings_log_control.h"
#include "main/readings_panel.h"
#include "main/side_windows.h"
#include "main/status_panel.h"
#include "readings/cycle_record.h"
#include "sim/start_line.h"
#include "traffic/counters.h"
#include "ui/dialog_host.h"
#include "ui/poll_ticks.h"
#include "ui/precise_timer.h"

class QKeyEvent;

namespace k5861::sim {
class LineSimulator;
}

namespace k5861 {

class KeyPreview;
class TFormMonitor;
class TFormOverview;
class TFormTrend;
class TFormVerification;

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

// How often the wait for a lost device looks whether it is back.
inline constexpr int kReconnectIntervalMs = 500;

class TFormMain : public QMainWindow,
                  public MainControls,
                  public DialogHost,
                  private ExchangeOwner {
  Q_OBJECT

 public:
  explicit TFormMain(const MainOptions& options = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  // --- The exchange: where its life stands, the identified kind and version, the poll state. ---
  const ExchangeLifecycle& Exchange() const { return exchange_; }
  bool PortOpen() const { return link_.PortOpen(); }
  int BaudRate() const override;  // the rate ComboBoxBaudRate shows

  // --- Handlers. ---
  void SpeedButtonStartClick() { exchange_.Start(); }
  void SpeedButtonStopClick() { StopExchange(); }
  // The poll tick: calls the handler installed in the ticks.
  void Timer1Timer() { ticks_->Tick(); }
  void MainPollTick() { exchange_.PollTick(); }  // the main cycle's tick
  // The poll ticks and who holds them now.
  const ui::PollTicks& Ticks() const { return *ticks_; }
  void FormKeyDown(QKeyEvent* event);
  void ComboBoxNumComChange();
  void ComboBoxBaudRateChange();
  void SpinEditAdrChange();
  void ButtonSettindsClick();
  void ButtonUserMsgClick();
  void ButtonCalibrClick();
  void ButtonCutsClick();
  void ButtonExitClick();

  // --- The readings (greyed while not from the running cycle) and the status panel. ---
  ReadingsPanel& Readings() { return *readings_; }
  QLineEdit* FieldEdit(Field field) const { return readings_->FieldEdit(field); }
  bool FieldStale(Field field) const { return readings_->FieldStale(field); }
  // The status panel's own text (what it returns to after a write's report).
  QString DesignedStatus() const { return status_->DesignedStatus(); }
  // How long a write's report stays, ms (kWriteReportMs); tests that do not look at this time
  // itself shorten it.
  int WriteReportMs() const { return status_->ReportMs(); }
  void SetWriteReportMs(int ms) { status_->SetReportMs(ms); }
  // The time between poll ticks: 110 bit times of the baud box's rate (PollIntervalMs) unless
  // a test that does not look at the pacing sets its own here (ms > 0; 0 returns to the
  // rate's). Takes effect at the next start of the ticks.
  void SetPollIntervalMs(int ms) { pollIntervalMs_ = ms > 0 ? ms : 0; }
  // How often the wait for a lost device looks whether it is back, ms (kReconnectIntervalMs);
  // tests that do not look at this time itself shorten it.
  int ReconnectIntervalMs() const;
  void SetReconnectIntervalMs(int ms);

  // --- The windows of their own: traffic monitor (F12), trend (F11), line overview (F9),
  // verification (F8). ---
  void OpenMonitor() { sideWindows_->OpenMonitor(); }
  TFormMonitor* Monitor() const { return sideWindows_->Monitor(); }  // none before opening
  void OpenTrend() { sideWindows_->OpenTrend(); }
  TFormTrend* Trend() const { return sideWindows_->Trend(); }
  void OpenOverview() { sideWindows_->OpenOverview(); }
  TFormOverview* Overview() const { return sideWindows_->Overview(); }  // none before opening
  void OpenVerification() { sideWindows_->OpenVerification(); }
  TFormVerification* Verification() const {  // none before opening
    return sideWindows_->Verification();
  }
  // True while this window's poll, its wait for a lost device or a dialog holds the port.
  bool PortBusy() const;
  // True while the verification window's run holds the port.
  bool VerificationRunning() const;
  // Counts of every request and reply since the start (or the monitor's reset).
  const TrafficCounters& Counters() const { return counters_; }

  // --- The readings log (--log FILE, or the monitor's switch): a CSV row a completed cycle. ---
  // Opens `path` (appending) for the cycles from now on; false after telling the operator why
  // it cannot be opened.
  bool StartLog(const QString& path) { return log_.Start(path); }
  void StopLog() { log_.Stop(); }
  const ReadingsLog& Log() const { return log_.Log(); }

  // --- F1: the help window with the version, the keys, where the README and logs are. ---
  void OpenHelp();

  // --- DialogHost: what the service dialogs see of this window. ---
  QWidget* HostWindow() override { return this; }
  Link& HostLink() override { return link_; }
  std::uint8_t Kind() const override { return exchange_.Kind(); }
  std::uint8_t Version() const override { return exchange_.Version(); }
  int BaudIndex() const override;
  QString UserTextShown() const override;
  std::string DecimalSeparator() const override { return readings_->DecimalSeparator(); }
  std::uint8_t Address() const override;
  void SetAddress(std::uint8_t address) override;  // its change handler stops the exchange
  void SetBaudIndex(int index) override;
  bool IdentifyDevice() override { return exchange_.Identify(); }
  void TakeIdentification() override { exchange_.TakeIdentification(); }
  void StopExchange() override { exchange_.Stop(); }
  PollState& SharedPoll() override { return exchange_.Poll(); }
  QObject* PollTimer() override { return Timer1; }
  void StartPollTicks(std::function<void()> tick, const void* owner) override;
  void ReleasePollTicks(const void* owner) override;
  void ReportWrite(const QString& text) override;
  void InstrumentChanged(const InstrumentChange& change) override;

 signals:
  // A cycle of the main poll completed (measurements, ratios, setpoints, user text): the
  // numbers it read, for the windows and files that keep them.
  void cycleCompleted(const k5861::CycleRecord& record);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // --- ExchangeOwner: what the exchange's life asks of this window. ---
  std::uint8_t ExchangeAddress() const override { return Address(); }
  PollView& ExchangeView() override { return *readings_; }
  std::optional<std::uint8_t> SearchLine() override;
  void MoveToAddress(std::uint8_t address) override { SetAddress(address); }
  void ShowNotFound() override;
  void ShowPortHeld() override;
  void RunPollTicks() override;
  void PausePollTicks() override { ticks_->Pause(); }
  void ResumePollTicks() override { ticks_->Resume(); }
  void StartLookTicks() override { lookTimer_->start(); }
  void StopLookTicks() override { lookTimer_->stop(); }
  void PollingStarted() override;
  void StartFailed() override;
  void ExchangeStopped() override;
  void ConnectionLost(const std::string& port, const SerialError& error) override;
  void SelectPort(const std::string& path) override;

  void ConnectHandlers();
  // Stops the exchange and runs the modal `Dialog` over this window.
  template <class Dialog>
  void StopAndRun();
  void SetLinkHooks();
  // Fills the port list and selects the port to start with.
  void FormCreate();
  // Every entry for the port list: the machine's ports, --port paths, the simulator's.
  std::vector<PortEntry> PortEntries() const;
  // The port selected now; empty when none is.
  std::string SelectedPort() const;
  // Every event of the link goes to each of these (the monitor, the counters).
  void FanOutTraffic(const TrafficEvent& event);
  TFormMonitor* MakeMonitor();
  TFormOverview* MakeOverview();
  TFormVerification* MakeVerification();

  MainOptions options_;
  Link link_;
  ExchangeLifecycle exchange_{link_, *this, options_.systemPorts};
  // Line times in the monitor count from here.
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  // The main poll's numbers, one record a cycle, told by cycleCompleted.
  CycleCollector collector_{[this](const CycleRecord& record) { emit cycleCompleted(record); }};
  TrafficCounters counters_;
  ReadingsLogControl log_{this};
  std::unique_ptr<MainLayout> layout_;
  std::unique_ptr<ReadingsPanel> readings_;
  std::unique_ptr<StatusPanel> status_;
  std::unique_ptr<ui::PollTicks> ticks_;
  std::unique_ptr<SideWindows> sideWindows_;
  std::unique_ptr<KeyPreview> keyPreview_;
  std::unique_ptr<sim::LineSimulator> simulator_;
  // Runs while a lost device is awaited; any stop of the exchange ends the wait.
  QTimer* lookTimer_ = nullptr;
  int pollIntervalMs_ = 0;  // 0: the baud box's rate sets the poll interval
  bool shownOnce_ = false;
};

}  // namespace k5861
