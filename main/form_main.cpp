#include "main/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "dialogs/calibr.h"
#include "dialogs/cuts.h"
#include "dialogs/find_apparat.h"
#include "dialogs/read_adc.h"
#include "dialogs/settings.h"
#include "dialogs/user_text.h"
#include "link/baud.h"
#include "link/precise_timing.h"
#include "main/built_in_line.h"
#include "main/key_preview.h"
#include "main/main_keys.h"
#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "sim/line_simulator.h"
#include "trend/trend_window.h"
#include "ui/dialog_exec.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/precise_timer.h"
#include "verification_window/form_verification.h"

namespace k5861 {
namespace {

QString NotFoundText() {
  const QStringList lines{
      TFormMain::tr("            Прибор не найден."),
      TFormMain::tr("            Возможные причины:"),
      TFormMain::tr("- не включен прибор;"),
      TFormMain::tr("- неправильно или не подключен кабель;"),
      TFormMain::tr("- неправильно установлен СОМ-порт;"),
      TFormMain::tr("- неправильно установлена скорость обмена."),
  };
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

TFormMain::TFormMain(const MainOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options) {
  RequestPreciseWakeups();  // the poll timer runs on this thread, down to 6 ms a tick
  layout_ = std::make_unique<MainLayout>(this, static_cast<MainControls&>(*this));
  readings_ = std::make_unique<ReadingsPanel>(layout_->Client(), exchange_.Poll(), collector_,
                                              [this]() { return Address(); });
  layout_->AddReadings(*readings_);
  status_ = std::make_unique<StatusPanel>(layout_->MakeStatusPanel());
  layout_->AddStatus(*status_);
  ticks_ = std::make_unique<ui::PollTicks>(this);
  Timer1 = ticks_->Timer();
  // Never blocks: each tick only looks whether the device is back.
  lookTimer_ = new QTimer(this);
  lookTimer_->setInterval(kReconnectIntervalMs);
  layout_->PlaceWindow();
  ConnectHandlers();
  SetLinkHooks();

  if (options.simulateKind)
    simulator_ = StartBuiltInLine(*options.simulateKind, options.simulateBench);

  // The trend gathers from the start, so that it has the cycles before it is first shown.
  sideWindows_ = std::make_unique<SideWindows>(
      this,
      SideWindows::Makers{[this]() { return MakeMonitor(); }, [this]() { return MakeOverview(); },
                          [this]() { return MakeVerification(); }});
  connect(this, &TFormMain::cycleCompleted, Trend(), &TFormTrend::AddRecord);

  FormCreate();
  keyPreview_ = std::make_unique<KeyPreview>(
      this, [this](QKeyEvent* key) { ui::Guarded(this, [this, key]() { FormKeyDown(key); }); });
  connect(this, &TFormMain::cycleCompleted, this,
          [this](const CycleRecord& record) { log_.Write(record, exchange_.Port(), BaudRate()); });
  if (!options.logPath.isEmpty()) StartLog(options.logPath);
  if (options.openMonitor) OpenMonitor();
  if (options.openTrend) OpenTrend();
  if (options.openOverview) {
    OpenOverview();
    Overview()->StartSurvey();
  }
}

TFormMain::~TFormMain() {
  keyPreview_.reset();
  ticks_->Pause();
  // The widgets the hooks reach go away with this window: close the port without them.
  link_.Hooks() = LinkHooks{};
  link_.ClosePort();
  simulator_.reset();
  // Gone before the dialogs that are children of this window: a cut read's dialog sees by its
  // guarded pointer to the timer that the window is going and leaves it alone.
  ticks_.reset();
  Timer1 = nullptr;
}

void TFormMain::ConnectHandlers() {
  // Each runs under the operator's error box.
  const auto guard = [this](void (TFormMain::*handler)()) {
    return [this, handler]() { ui::Guarded(this, [this, handler]() { (this->*handler)(); }); };
  };
  connect(SpeedButtonStart, &QToolButton::clicked, this, [this]() {
    // A start that ends in the open error leaves the exchange stopped, and shows it so.
    if (!ui::Guarded(this, [this]() { SpeedButtonStartClick(); }) && !PortOpen())
      SpeedButtonStop->setChecked(true);
  });
  connect(SpeedButtonStop, &QToolButton::clicked, this, guard(&TFormMain::SpeedButtonStopClick));
  // Only the operator's choice counts as a change, as with the list boxes' change event.
  connect(ComboBoxNumCom, &QComboBox::activated, this, guard(&TFormMain::ComboBoxNumComChange));
  connect(ComboBoxBaudRate, &QComboBox::activated, this, guard(&TFormMain::ComboBoxBaudRateChange));
  // Every change of the address counts, also one made by a dialog.
  connect(SpinEditAdr, &QSpinBox::valueChanged, this, guard(&TFormMain::SpinEditAdrChange));
  connect(ButtonSettinds, &QPushButton::clicked, this, guard(&TFormMain::ButtonSettindsClick));
  connect(ButtonUserMsg, &QPushButton::clicked, this, guard(&TFormMain::ButtonUserMsgClick));
  connect(ButtonCalibr, &QPushButton::clicked, this, guard(&TFormMain::ButtonCalibrClick));
  connect(ButtonCuts, &QPushButton::clicked, this, guard(&TFormMain::ButtonCutsClick));
  connect(ButtonExit, &QPushButton::clicked, this, guard(&TFormMain::ButtonExitClick));
  connect(Timer1, &ui::PreciseTimer::timeout, this, guard(&TFormMain::Timer1Timer));
  connect(lookTimer_, &QTimer::timeout, this,
          [this]() { ui::Guarded(this, [this]() { exchange_.LookTick(); }); });
}

void TFormMain::SetLinkHooks() {
  LinkHooks& hooks = link_.Hooks();
  hooks.portName = [this]() { return SelectedPort(); };
  hooks.baudRate = [this]() { return BaudRate(); };
  hooks.stopTimer = [this]() { ticks_->Pause(); };
  hooks.portClosed = [this]() { SpeedButtonStop->setChecked(true); };
  hooks.activity = [this](int position) { status_->ShowActivity(position); };
  hooks.pumpMessages = []() { QCoreApplication::processEvents(); };
  hooks.traffic = [this](const TrafficEvent& event) { FanOutTraffic(event); };
  hooks.openFailed = [](const std::string& message) {
    std::fprintf(stderr, "k5861: %s\n", message.c_str());
  };
}

std::string TFormMain::SelectedPort() const {
  return ComboBoxNumCom->currentIndex() < 0 ? std::string()
                                            : ComboBoxNumCom->currentText().toStdString();
}

int TFormMain::BaudRate() const {
  const int index = ComboBoxBaudRate->currentIndex();
  return index >= 0 && index < static_cast<int>(kBaudRates.size())
             ? kBaudRates[static_cast<std::size_t>(index)]
             : 0;
}

template <class Dialog>
void TFormMain::StopAndRun() {
  StopExchange();
  Dialog dialog(this);
  ui::ExecDialog(&dialog);
}

// --- The exchange's life, as this window shows it. ---

std::optional<std::uint8_t> TFormMain::SearchLine() {
  TFormFindApparat search(link_, this);
  ui::ExecDialog(&search);
  return search.FoundAddress();
}

void TFormMain::ShowNotFound() {
  ui::ShowBox(this, ui::BoxRequest{QString(19, u' ') + tr("Ошибка!"), NotFoundText(),
                                   ui::BoxIcon::None, ui::BoxButtons::Ok});
}

void TFormMain::ShowPortHeld() { SpeedButtonStart->setChecked(true); }

void TFormMain::PollingStarted() {
  readings_->MarkAllStale();          // what the window shows is from before: each turns fresh anew
  if (FindKind(Kind()) != nullptr) {  // an unknown letter leaves the window as it is
    status_->ShowKind(Kind(), Version());
    readings_->ShowKind(Kind());
  }
  collector_.Start(Address(), Kind());
}

void TFormMain::StartFailed() {
  readings_->MarkAllStale();
  status_->ShowNotFound();
}

void TFormMain::ExchangeStopped() {
  readings_->MarkAllStale();
  Trend()->BreakLine();  // no reading meanwhile: no line through the stop
}

void TFormMain::ConnectionLost(const std::string& port, const SerialError& error) {
  status_->ShowLost(port, error);
  Trend()->BreakLine();
}

void TFormMain::SelectPort(const std::string& path) {
  ComboBoxNumCom->SelectPath(QString::fromStdString(path));
}

int TFormMain::ReconnectIntervalMs() const { return lookTimer_->interval(); }

void TFormMain::SetReconnectIntervalMs(int ms) { lookTimer_->setInterval(ms); }

bool TFormMain::PortBusy() const {
  return PortOpen() || exchange_.State() == ExchangeState::Lost ||
         QApplication::activeModalWidget() != nullptr;
}

void TFormMain::ReportWrite(const QString& text) {
  status_->ReportWrite(text);
  if (Monitor() != nullptr) Monitor()->Note(text);
}

void TFormMain::InstrumentChanged(const InstrumentChange& change) {
  if (Overview() != nullptr) Overview()->InstrumentChanged(change);
}

// --- Poll ticks. ---

void TFormMain::RunPollTicks() {
  StartPollTicks([this]() { MainPollTick(); }, &exchange_);
}

void TFormMain::StartPollTicks(std::function<void()> tick, const void* owner) {
  const int baud = BaudRate();
  ticks_->Start(std::move(tick), owner,
                pollIntervalMs_ > 0
                    ? pollIntervalMs_
                    : PollIntervalMs(baud > 0 ? baud : kBaudRates[kDefaultBaudIndex]));
}

void TFormMain::ReleasePollTicks(const void* owner) {
  if (!ticks_ || !ticks_->HeldBy(owner)) return;  // a later start has replaced it
  if (ticks_->Running()) StopExchange();
  ticks_->Release();
}

// --- The port list. ---

void TFormMain::FormCreate() {
  ComboBoxNumCom->setCurrentIndex(-1);
  ComboBoxNumCom->SetPorts(PortEntries());
  if (simulator_) {
    ComboBoxNumCom->SelectPath(QString::fromStdString(simulator_->DevicePath()));
  } else if (!options_.extraPorts.isEmpty()) {
    ComboBoxNumCom->SelectPath(options_.extraPorts.back());  // the last --port given
  } else {
    ComboBoxNumCom->setCurrentIndex(
        DefaultPortIndex(static_cast<std::size_t>(ComboBoxNumCom->count())));
  }
  ComboBoxNumCom->lister = [this] { return PortEntries(); };
}

std::vector<PortEntry> TFormMain::PortEntries() const {
  std::vector<std::string> paths;
  if (options_.listSystemPorts && options_.systemPorts) paths = options_.systemPorts();
  for (const QString& path : options_.extraPorts) paths.push_back(path.toStdString());
  if (simulator_) paths.push_back(simulator_->DevicePath());
  return PortEntriesOf(paths);
}

// --- The windows of their own. ---

void TFormMain::FanOutTraffic(const TrafficEvent& event) {
  counters_.Count(event);
  if (Monitor() != nullptr) Monitor()->Take(event);
}

TFormMonitor* TFormMain::MakeMonitor() {
  auto* monitor = new TFormMonitor(started_, counters_, this);
  connect(monitor, &TFormMonitor::logToggled, this, [this](bool on) { log_.MonitorToggled(on); });
  log_.AttachMonitor(monitor);
  return monitor;
}

TFormOverview* TFormMain::MakeOverview() {
  OverviewHost host;
  host.portName = [this]() { return SelectedPort(); };
  host.baudIndex = [this]() { return ComboBoxBaudRate->currentIndex(); };
  // The verification's run holds the port as the main poll does: the overview waits for it too.
  host.portBusy = [this]() { return PortBusy() || VerificationRunning(); };
  host.traffic = [this](const TrafficEvent& event) { FanOutTraffic(event); };
  host.startAt = [this](std::uint8_t address, int baudIndex) {
    ui::Guarded(this, [&]() {
      StopExchange();
      SetBaudIndex(baudIndex);
      SetAddress(address);
      raise();
      activateWindow();
      if (!SpeedButtonStart->isChecked()) SpeedButtonStart->click();
    });
  };
  return new TFormOverview(std::move(host), this);
}

TFormVerification* TFormMain::MakeVerification() {
  VerificationHost host;
  host.portName = [this]() { return SelectedPort(); };
  host.baudRate = [this]() { return BaudRate(); };
  host.address = [this]() { return Address(); };
  host.kind = [this]() { return Kind(); };
  host.version = [this]() { return Version(); };
  host.portBusy = [this]() { return PortBusy(); };
  host.traffic = [this](const TrafficEvent& event) { FanOutTraffic(event); };
  return new TFormVerification(std::move(host), this);
}

bool TFormMain::VerificationRunning() const {
  return Verification() != nullptr && Verification()->Running();
}

void TFormMain::OpenHelp() {
  ui::HelpWindow help(this);
  ui::ExecDialog(&help);
}

// --- Keys. ---

void TFormMain::FormKeyDown(QKeyEvent* event) {
  switch (MainKeyActionOf(event->key(), event->modifiers(), event->nativeVirtualKey())) {
    case MainKeyAction::None:
      return;
    case MainKeyAction::OpenHelp:
      OpenHelp();
      return;
    // The speed buttons by key: pressed as the mouse presses them, so each does what its click
    // does.
    case MainKeyAction::Start:
      if (!SpeedButtonStart->isChecked()) SpeedButtonStart->click();
      return;
    case MainKeyAction::Stop:
      SpeedButtonStop->click();
      return;
    case MainKeyAction::OpenOverview:
      OpenOverview();
      return;
    case MainKeyAction::OpenVerification:
      OpenVerification();
      return;
    case MainKeyAction::OpenTrend:
      OpenTrend();
      return;
    // The exchange runs on, so the monitor shows it.
    case MainKeyAction::OpenMonitor:
      OpenMonitor();
      return;
    case MainKeyAction::AdcCapture: {
      if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
      const KindInfo* kind = FindKind(Kind());
      if (kind == nullptr || !kind->adcCapture) return;
      StopAndRun<TFormReadADC>();
      return;
    }
  }
}

// --- The handlers that stop the exchange. ---

void TFormMain::ComboBoxNumComChange() { StopExchange(); }
void TFormMain::ComboBoxBaudRateChange() { StopExchange(); }
void TFormMain::SpinEditAdrChange() { StopExchange(); }

void TFormMain::ButtonSettindsClick() { StopAndRun<TFormSettings>(); }

void TFormMain::ButtonUserMsgClick() { StopAndRun<TFormUserText>(); }

void TFormMain::ButtonCalibrClick() {
  StopExchange();
  if (SpinEditAdr->value() != 0) {
    ui::ShowBox(this, TFormCalibr::RefusedBox(SpinEditAdr->value()));
    return;
  }
  StopAndRun<TFormCalibr>();
}

void TFormMain::ButtonCutsClick() { StopAndRun<TFormCuts>(); }

void TFormMain::ButtonExitClick() {
  ticks_->Pause();
  link_.ClosePort();
  close();
}

// --- DialogHost. ---

std::uint8_t TFormMain::Address() const { return static_cast<std::uint8_t>(SpinEditAdr->value()); }

int TFormMain::BaudIndex() const { return ComboBoxBaudRate->currentIndex(); }

QString TFormMain::UserTextShown() const { return EditUserText->text(); }

void TFormMain::SetAddress(std::uint8_t address) { SpinEditAdr->setValue(address); }

void TFormMain::SetBaudIndex(int index) { ComboBoxBaudRate->setCurrentIndex(index); }

// --- Events. ---

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    layout_->WindowShown();
    sideWindows_->MainShown();
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closing by the frame leaves the port to the system; only the poll stops.
  ticks_->Pause();
  event->accept();
}

}  // namespace k5861
