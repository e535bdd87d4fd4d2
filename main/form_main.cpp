#include "main/form_main.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "dialogs/calibr.h"
#include "dialogs/cuts.h"
#include "dialogs/find_apparat.h"
#include "dialogs/read_adc.h"
#include "dialogs/settings.h"
#include "dialogs/user_text.h"
#include "link/baud.h"
#include "link/commands.h"
#include "link/lost_device.h"
#include "link/precise_timing.h"
#include "link/serial_port.h"
#include "main/main_keys.h"
#include "main/wide_value_tip.h"
#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "service/identify.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "trend/trend_window.h"
#include "ui/field_edits.h"
#include "ui/help_window.h"
#include "ui/language.h"
#include "ui/ui_services.h"

namespace k5861 {
namespace {

constexpr int kDesignWidth = 701;
constexpr int kDesignHeight = 487;
constexpr int kDesignLeft = 204;
constexpr int kDesignTop = 312;
constexpr int kPanel1Height = 31;
constexpr int kPanel2Height = 27;

const char* const kNotFoundStatus = QT_TRANSLATE_NOOP("k5861::TFormMain", "Прибор не найден");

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

// A panel with a single border; its children are placed inside the border.
QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  return panel;
}

}  // namespace

TFormMain::TFormMain(const MainOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options) {
  RequestPreciseWakeups();  // the poll timer runs on this thread, down to 6 ms a tick
  BuildLayout();

  LinkHooks& hooks = link.Hooks();
  hooks.portName = [this]() {
    return ComboBoxNumCom->currentIndex() < 0 ? std::string()
                                              : ComboBoxNumCom->currentText().toStdString();
  };
  hooks.baudRate = [this]() { return BaudRate(); };
  hooks.stopTimer = [this]() { Timer1->stop(); };
  hooks.portClosed = [this]() { SpeedButtonStop->setChecked(true); };
  hooks.activity = [this](int position) {
    // A progress bar repaints at once on every change; the activity is drawn with the edits in
    // the next paint instead, so that a poll step does not wait for it.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(position);
    ProgressBar1->setUpdatesEnabled(true);  // schedules the paint
  };
  hooks.pumpMessages = []() { QCoreApplication::processEvents(); };
  hooks.traffic = [this](const TrafficEvent& event) { FanOutTraffic(event); };
  hooks.openFailed = [](const std::string& message) {
    std::fprintf(stderr, "k5861: %s\n", message.c_str());
  };

  if (options.simulateKind) {
    simulator_ = std::make_unique<sim::LineSimulator>();
    std::string reason;
    if (!sim::StartDemoLine(*simulator_, *options.simulateKind, options.simulateBench, &reason)) {
      simulator_.reset();
      const QString text =
          tr("Имитатор линии не запущен: ") +
          (reason.empty() ? tr("причина неизвестна") : QString::fromStdString(reason));
      std::fprintf(stderr, "k5861: %s\n", text.toLocal8Bit().constData());
      ui::ShowBox(nullptr, ui::BoxRequest{QString::fromUtf8(ui::kAppTitle), text,
                                          ui::BoxIcon::Warning, ui::BoxButtons::Ok});
    }
  }

  // The trend gathers from the start, so that it has the cycles before it is first shown.
  trend_ = new TFormTrend(this);
  connect(this, &TFormMain::cycleCompleted, trend_, &TFormTrend::AddRecord);

  FormCreate();
  qApp->installEventFilter(this);
  connect(this, &TFormMain::cycleCompleted, this,
          [this](const CycleRecord& record) { log_.Write(record, exchangePort_, BaudRate()); });
  if (!options.logPath.isEmpty()) StartLog(options.logPath);
  if (options.openMonitor) OpenMonitor();
  if (options.openTrend) OpenTrend();
  if (options.openOverview) {
    OpenOverview();
    overview_->StartSurvey();
  }
}

TFormMain::~TFormMain() {
  qApp->removeEventFilter(this);
  Timer1->stop();
  // The widgets the hooks reach go away with this window: close the port without them.
  link.Hooks() = LinkHooks{};
  link.ClosePort();
  simulator_.reset();
  // Gone before the dialogs that are children of this window: a cut read's dialog sees by its
  // guarded pointer to the timer that the window is going and leaves it alone.
  delete Timer1;
  Timer1 = nullptr;
}

void TFormMain::BuildLayout() {
  setWindowTitle(QString::fromUtf8(ui::kAppTitle));
  setFont(ui::DesignFont());

  // The client area never gets smaller than designed: on a screen too small for it, it scrolls
  // instead of hiding controls.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ClientScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* client = new QWidget;
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setMinimumSize(ui::Scaled(kDesignWidth), ui::Scaled(kDesignHeight));
  scroll->setWidget(client);
  setCentralWidget(scroll);
  client_ = client;
  client->installEventFilter(this);  // keeps the aligned panels at the client's edges

  // --- Panel1: the link settings and the buttons. ---
  Panel1 = MakePanel(client, "Panel1");
  const int inset1 = static_cast<QFrame*>(Panel1)->frameWidth();

  ComboBoxNumCom = new PortComboBox(tr("Номер СОМ-порта"), Panel1);
  ComboBoxNumCom->setObjectName(QStringLiteral("ComboBoxNumCom"));
  ui::Place(ComboBoxNumCom, 0, 0, 81, 24, inset1);

  ComboBoxBaudRate = new QComboBox(Panel1);
  ComboBoxBaudRate->setObjectName(QStringLiteral("ComboBoxBaudRate"));
  ComboBoxBaudRate->setToolTip(tr("Скорость обмена"));
  for (int rate : kBaudRates) ComboBoxBaudRate->addItem(QString::number(rate));
  ComboBoxBaudRate->setCurrentIndex(kDefaultBaudIndex);
  ui::Place(ComboBoxBaudRate, 80, 0, 65, 24, inset1);

  SpinEditAdr = new QSpinBox(Panel1);
  SpinEditAdr->setObjectName(QStringLiteral("SpinEditAdr"));
  SpinEditAdr->setToolTip(tr("Адрес прибора"));
  SpinEditAdr->setRange(0, 255);
  SpinEditAdr->setValue(0);
  ui::Place(SpinEditAdr, 144, 0, 81, 26, inset1);

  const auto makeSpeedButton = [&](const char* name, const char* caption, const char* hint) {
    auto* button = new QToolButton(Panel1);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(tr(caption));
    button->setToolTip(tr(hint));
    button->setCheckable(true);
    return button;
  };
  SpeedButtonStart =
      makeSpeedButton("SpeedButtonStart", QT_TR_NOOP("Старт"), QT_TR_NOOP("Старт обмена"));
  ui::Place(SpeedButtonStart, 224, 1, 65, 25, inset1);
  SpeedButtonStop =
      makeSpeedButton("SpeedButtonStop", QT_TR_NOOP("Стоп"), QT_TR_NOOP("Стоп обмена"));
  ui::Place(SpeedButtonStop, 288, 1, 65, 25, inset1);
  // The keys follow the designed hints, so that the operator finds them where he points.
  SpeedButtonStart->setToolTip(SpeedButtonStart->toolTip() + QStringLiteral(" (F5)"));
  SpeedButtonStop->setToolTip(SpeedButtonStop->toolTip() + QStringLiteral(" (Esc, Shift+F5)"));
  auto* speedGroup = new QButtonGroup(this);
  speedGroup->setObjectName(QStringLiteral("SpeedButtonGroup1"));
  speedGroup->setExclusive(true);
  speedGroup->addButton(SpeedButtonStart);
  speedGroup->addButton(SpeedButtonStop);
  SpeedButtonStop->setChecked(true);

  const auto makeButton = [&](const char* name, const char* caption, const char* hint) {
    auto* button = new QPushButton(tr(caption), Panel1);
    button->setObjectName(QString::fromLatin1(name));
    if (hint != nullptr) button->setToolTip(tr(hint));
    button->setAutoDefault(false);
    return button;
  };
  ButtonSettinds =
      makeButton("ButtonSettinds", QT_TR_NOOP("Установки"),
                 QT_TR_NOOP("Адрес, скорость обмена, уставки и коэффициены трансформации"));
  ui::Place(ButtonSettinds, 355, 1, 80, 25, inset1);
  ButtonUserMsg =
      makeButton("ButtonUserMsg", QT_TR_NOOP("Текст"), QT_TR_NOOP("Ввод пользовательских данных"));
  ui::Place(ButtonUserMsg, 435, 1, 48, 25, inset1);
  ButtonCalibr =
      makeButton("ButtonCalibr", QT_TR_NOOP("Калибровка"), QT_TR_NOOP("Калибровка прибора"));
  ui::Place(ButtonCalibr, 483, 1, 94, 25, inset1);
  ButtonCuts = makeButton("ButtonCuts", QT_TR_NOOP("Срезы"), nullptr);
  ui::Place(ButtonCuts, 577, 1, 57, 25, inset1);
  ButtonExit = makeButton("ButtonExit", QT_TR_NOOP("Выход"), QT_TR_NOOP("Выход"));
  ui::Place(ButtonExit, 632, 1, 57, 25, inset1);

  // --- The reading groups. ---
  const auto makeGroup = [&](const char* name, const char* caption, int left, int top, int width,
                             int height) {
    auto* group = new QGroupBox(tr(caption), client);
    group->setObjectName(QString::fromLatin1(name));
    ui::Place(group, left, top, width, height);
    return group;
  };
  // Each group's edits, in the order of the table (which is the designed tab order).
  const auto makeEdits = [&](QGroupBox* group, ui::EditGroup which) {
    for (const ui::FieldEditPlace& place : ui::kFieldEdits) {
      if (place.group != which) continue;
      auto* edit = new QLineEdit(group);
      edit->setObjectName(QString::fromLatin1(place.name));
      edit->setReadOnly(true);
      ui::Place(edit, place.left, place.top, place.width, 24);
      fieldEdits_[static_cast<std::size_t>(place.field)] = edit;
    }
  };

  GroupBox1 = makeGroup("GroupBox1", QT_TR_NOOP("Измерения"), 32, 32, 633, 209);
  makeEdits(GroupBox1, ui::EditGroup::Measurements);
  GroupBox3 = makeGroup("GroupBox3", QT_TR_NOOP("Коэффициенты трансформации"), 32, 256, 321, 57);
  makeEdits(GroupBox3, ui::EditGroup::Ratios);
  GroupBox2 = makeGroup("GroupBox2", QT_TR_NOOP("Уставки"), 360, 256, 305, 57);
  makeEdits(GroupBox2, ui::EditGroup::Setpoints);
  GroupBox4 = makeGroup("GroupBox4", QT_TR_NOOP("Пользовательские данные"), 32, 336, 321, 57);
  makeEdits(GroupBox4, ui::EditGroup::UserText);
  GroupBox5 = makeGroup("GroupBox5", QT_TR_NOOP("Регистр состояния"), 360, 336, 305, 57);
  makeEdits(GroupBox5, ui::EditGroup::Status);

  // --- Panel2: the status panel. ---
  Panel2 = MakePanel(client, "Panel2");
  const int inset2 = static_cast<QFrame*>(Panel2)->frameWidth();
  designedStatus_ = tr(kNotFoundStatus);
  Label1 = new QLabel(designedStatus_, Panel2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(inset2, inset2);
  Label1->adjustSize();
  ProgressBar1 = new QProgressBar(Panel2);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, kActivityMax);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ui::Place(ProgressBar1, 384, 0, 289, 17, inset2);

  Timer1 = new ui::PreciseTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  // Never blocks: each tick only looks whether the device is back.
  reconnectTimer_ = new QTimer(this);
  reconnectTimer_->setInterval(kReconnectIntervalMs);
  reportTimer_ = new QTimer(this);
  reportTimer_->setSingleShot(true);
  reportTimer_->setInterval(kWriteReportMs);
  connect(reportTimer_, &QTimer::timeout, this, [this]() { ShowStatus(designedStatus_); });

  // The designed bounds where they fit the screen, fitted into it where they do not.
  const QRect available = ui::AvailableGeometry(this);
  setMinimumSize(ui::MinimumWithin(client->minimumSize(), available.size()));
  ui::SetFrame(this, ui::FitInto(QRect(kDesignLeft, kDesignTop, ui::Scaled(kDesignWidth),
                                       ui::Scaled(kDesignHeight)),
                                 available));

  // --- Handlers; each runs under the operator's error box. ---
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
  connect(reconnectTimer_, &QTimer::timeout, this, guard(&TFormMain::ReconnectTick));
}

// --- The link with this window's settings. ---

void TFormMain::OpenPort() { link.OpenPort(); }
void TFormMain::ClosePort() { link.ClosePort(); }

int TFormMain::BaudRate() const {
  const int index = ComboBoxBaudRate->currentIndex();
  return index >= 0 && index < static_cast<int>(kBaudRates.size())
             ? kBaudRates[static_cast<std::size_t>(index)]
             : 0;
}

// --- Identification and exchange start and stop. ---

void TFormMain::SpeedButtonStartClick() {
  if (PortOpen()) return;  // an exchange is already running
  reconnectTimer_->stop();
  Poll.Reset();
  OpenPort();
  if (!IdentifyDevice()) {
    ClosePort();
    MarkAllStale();
    ShowStatus(tr(kNotFoundStatus));
    return;
  }
  StartPolling();
}

void TFormMain::StartPolling() {
  MarkAllStale();  // what the window shows is from before: each reading turns fresh as it comes
  TakeIdentification();
  ApplyKindView();
  collector_.Start(Address(), DeviceKind);
  exchangePort_ = link.Hooks().portName ? link.Hooks().portName() : std::string();
  exchangeDetails_ = DescribePort(exchangePort_);
  StartPollTicks([this]() { MainPollTick(); }, this);
  SpeedButtonStart->setChecked(true);
}

QString LostLinkStatus(const QString& port, const QString& reason) {
  return TFormMain::tr("Связь потеряна: %1 (%2)").arg(port, reason);
}

void TFormMain::LoseConnection() {
  const QString reason = QString::fromStdString(SerialErrorReason(link.LastError()));
  StopExchange();
  ShowStatus(LostLinkStatus(QString::fromStdString(exchangePort_), reason));
  reconnectTimer_->start();
}

void TFormMain::ReconnectTick() {
  const std::string path =
      LostDevicePath(exchangePort_, exchangeDetails_,
                     SeePortsFor(exchangePort_, exchangeDetails_, options_.systemPorts));
  if (path.empty()) return;
  ComboBoxNumCom->SelectPath(QString::fromStdString(path));
  Poll.Reset();
  try {
    link.OpenPort();
  } catch (const OperatorError&) {
    return;  // there but not ready (permissions being set, another holder): the next tick
  }
  // A fresh identification, as after "Старт", but no search: nobody is there to answer it.
  if (!service::Identify(link, Address())) {
    link.ClosePort();
    return;
  }
  reconnectTimer_->stop();
  StartPolling();
}

void TFormMain::SpeedButtonStopClick() { StopExchange(); }

bool TFormMain::IdentifyDevice() {
  if (service::Identify(link, Address())) return true;

  DeviceFound = false;
  std::optional<std::uint8_t> found;
  {
    TFormFindApparat search(link, this);
    ui::ExecDialog(&search);
    found = search.FoundAddress();
  }
  if (found) {
    DeviceFound = true;
    // A new address stops the exchange and closes the port; the same one changes nothing.
    SpinEditAdr->setValue(*found);
    if (!PortOpen()) OpenPort();
    SpeedButtonStart->setChecked(true);
    return true;
  }

  ui::ShowBox(this, ui::BoxRequest{QString(19, u' ') + tr("Ошибка!"), NotFoundText(),
                                   ui::BoxIcon::None, ui::BoxButtons::Ok});
  ClosePort();
  return false;
}

void TFormMain::StopExchange() {
  reconnectTimer_->stop();
  Timer1->stop();
  ClosePort();
  MarkAllStale();
}

void TFormMain::ShowStatus(const QString& text) {
  designedStatus_ = text;
  reportTimer_->stop();
  Label1->setText(text);
  Label1->adjustSize();
}

int TFormMain::WriteReportMs() const { return reportTimer_->interval(); }

void TFormMain::SetWriteReportMs(int ms) { reportTimer_->setInterval(ms); }

int TFormMain::ReconnectIntervalMs() const { return reconnectTimer_->interval(); }

void TFormMain::SetReconnectIntervalMs(int ms) { reconnectTimer_->setInterval(ms); }

void TFormMain::ReportWrite(const QString& text) {
  Label1->setText(text);
  Label1->adjustSize();
  Label1->setToolTip(text);
  reportTimer_->start();
  if (monitor_) monitor_->Note(text);
}

namespace {
constexpr const char* kStaleProperty = "stale";
}

bool TFormMain::FieldStale(Field field) const {
  const QLineEdit* edit = FieldEdit(field);
  return edit != nullptr && edit->property(kStaleProperty).toBool();
}

void TFormMain::SetFieldStale(Field field, bool stale) {
  QLineEdit* edit = FieldEdit(field);
  if (edit == nullptr || edit->property(kStaleProperty).toBool() == stale) return;
  edit->setProperty(kStaleProperty, stale);
  // Greyed as a disabled edit's text, which every style makes readable but plainly not live.
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Active, QPalette::Text,
                   stale ? palette.color(QPalette::Disabled, QPalette::Text)
                         : QApplication::palette(edit).color(QPalette::Active, QPalette::Text));
  palette.setColor(QPalette::Inactive, QPalette::Text,
                   stale ? palette.color(QPalette::Disabled, QPalette::Text)
                         : QApplication::palette(edit).color(QPalette::Inactive, QPalette::Text));
  edit->setPalette(palette);
}

void TFormMain::MarkAllStale() {
  for (int i = 0; i < kFieldCount; ++i) SetFieldStale(static_cast<Field>(i), true);
}

void TFormMain::TakeIdentification() {
  const service::Identity identity = service::IdentityOf(ReplyFrame());
  DeviceKind = identity.kind;
  DeviceVersion = identity.version;
}

void TFormMain::ApplyKindView() {
  const KindInfo* kind = FindKind(DeviceKind);
  if (kind == nullptr) return;  // an unknown letter leaves the window as it is
  ShowStatus(ui::CoreText(kind->statusText) + QString::number(DeviceVersion));
  for (const ui::FieldEditPlace& place : ui::kFieldEdits)
    if (place.withKind) FieldEdit(place.field)->setVisible(KindReadsField(DeviceKind, place.field));
}

// --- Poll scheduler. ---

void TFormMain::Timer1Timer() {
  if (PollHandler) PollHandler();
}

void TFormMain::MainPollTick() {
  if (!PortOpen()) return;
  Timer1->stop();
  PollContext context{link, Poll, DeviceKind, *this};
  RunPollStage(context);
  if (link.PortLost()) {
    LoseConnection();
    return;
  }
  Timer1->start();  // the interval counts from the end of this step
}

// --- Handlers. ---

void TFormMain::FormCreate() {
  DeviceFound = false;  // the port starts closed: the link is new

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
  std::vector<PortEntry> entries;
  for (const std::string& path : paths) {
    const QString name = QString::fromStdString(path);
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const PortEntry& entry) { return entry.path == name; });
    if (!listed) entries.push_back({name, QString::fromStdString(DescribePort(path).description)});
  }
  return entries;
}

void TFormMain::FanOutTraffic(const TrafficEvent& event) {
  counters_.Count(event);
  if (monitor_) monitor_->Take(event);
}

TFormMonitor* TFormMain::Monitor() const { return monitor_.data(); }

void TFormMain::OpenMonitor() {
  if (!monitor_) {
    monitor_ = new TFormMonitor(started_, counters_, this);
    connect(monitor_, &TFormMonitor::logToggled, this,
            [this](bool on) { log_.MonitorToggled(on); });
    log_.AttachMonitor(monitor_);
    PlaceBeside(monitor_);
  }
  monitor_->show();
  monitor_->raise();
  monitor_->activateWindow();
}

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
    case MainKeyAction::OpenTrend:
      OpenTrend();
      return;
    // The exchange runs on, so the monitor shows it.
    case MainKeyAction::OpenMonitor:
      OpenMonitor();
      return;
    case MainKeyAction::AdcCapture: {
      if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
      const KindInfo* kind = FindKind(DeviceKind);
      if (kind == nullptr || !kind->adcCapture) return;
      StopExchange();
      TFormReadADC dialog(this);
      ui::ExecDialog(&dialog);
      return;
    }
  }
}

void TFormMain::PlaceBeside(QWidget* window) {
  const QRect available = ui::AvailableGeometry(this);
  const QMargins margins = ui::FrameMargins(this);
  // Never smaller than its controls need, nor larger than the screen.
  window->setMinimumSize(
      ui::MinimumWithin(window->minimumSizeHint(), available.size().shrunkBy(margins)));
  QSize size = window->frameGeometry().size();
  if (ui::FrameMargins(window).isNull()) size = size.grownBy(margins);
  ui::SetFrame(
      window,
      ui::BesideOf(frameGeometry(), size, available, window->minimumSize().grownBy(margins)),
      margins);
  if (!shownOnce_) placedEarly_.push_back(window);
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Now the system's frame is known: the whole frame inside the screen, and the windows opened
  // with this one beside it.
  const QRect available = ui::AvailableGeometry(this);
  setMinimumSize(
      ui::MinimumWithin(client_->minimumSize(), available.size().shrunkBy(ui::FrameMargins(this))));
  if (!available.contains(frameGeometry()))
    ui::SetFrame(this, ui::FitInto(frameGeometry(), available));
  // The system frames the window once it is shown: beside that frame, when it is known.
  QTimer::singleShot(0, this, [this]() {
    for (const QPointer<QWidget>& window : placedEarly_)
      if (window) PlaceBeside(window);
    placedEarly_.clear();
  });
}

void TFormMain::OpenTrend() {
  if (!trendPlaced_) {
    PlaceBeside(trend_);
    trendPlaced_ = true;
  }
  trend_->show();
  trend_->raise();
  trend_->activateWindow();
}

TFormTrend* TFormMain::Trend() const { return trend_; }

bool TFormMain::PortBusy() const {
  return PortOpen() || reconnectTimer_->isActive() || QApplication::activeModalWidget() != nullptr;
}

TFormOverview* TFormMain::Overview() const { return overview_.data(); }

void TFormMain::OpenOverview() {
  if (!overview_) {
    OverviewHost host;
    host.portName = [this]() {
      return ComboBoxNumCom->currentIndex() < 0 ? std::string()
                                                : ComboBoxNumCom->currentText().toStdString();
    };
    host.baudIndex = [this]() { return ComboBoxBaudRate->currentIndex(); };
    host.portBusy = [this]() { return PortBusy(); };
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
    overview_ = new TFormOverview(std::move(host), this);
    PlaceBeside(overview_);
  }
  overview_->show();
  overview_->raise();
  overview_->activateWindow();
}

void TFormMain::OpenHelp() {
  ui::HelpWindow help(this);
  ui::ExecDialog(&help);
}

void TFormMain::ComboBoxNumComChange() { StopExchange(); }
void TFormMain::ComboBoxBaudRateChange() { StopExchange(); }
void TFormMain::SpinEditAdrChange() { StopExchange(); }

void TFormMain::ButtonSettindsClick() {
  StopExchange();
  TFormSettings dialog(this);
  ui::ExecDialog(&dialog);
}

void TFormMain::ButtonUserMsgClick() {
  StopExchange();
  TFormUserText dialog(this);
  ui::ExecDialog(&dialog);
}

void TFormMain::ButtonCalibrClick() {
  StopExchange();
  if (SpinEditAdr->value() != 0) {
    ui::ShowBox(this, ui::BoxRequest{
                          tr("  Калибровка невозможна!"),
                          tr("Текущий адрес прибора = ") + QString::number(SpinEditAdr->value()) +
                              QStringLiteral("\r\n") + tr("должен быть установлен адрес = 0"),
                          ui::BoxIcon::None, ui::BoxButtons::Ok});
    return;
  }
  TFormCalibr dialog(this);
  ui::ExecDialog(&dialog);
}

void TFormMain::ButtonCutsClick() {
  StopExchange();
  TFormCuts dialog(this);
  ui::ExecDialog(&dialog);
}

void TFormMain::ButtonExitClick() {
  Timer1->stop();
  ClosePort();
  close();
}

// --- PollView. ---

QLineEdit* TFormMain::FieldEdit(Field field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < fieldEdits_.size() ? fieldEdits_[index] : nullptr;
}

void TFormMain::ShowField(Field field, const std::string& text) {
  QLineEdit* edit = FieldEdit(field);
  if (edit == nullptr) return;
  const QString shown = ui::SayReadingText(QString::fromStdString(text));
  // Most ticks bring the value the edit already shows: left as it is, it is neither laid out
  // nor painted again, and its tool tip stays right.
  const bool changed = edit->text() != shown;
  if (changed) edit->setText(shown);
  // The status field shows the reply buffer whatever it holds, after the request as well as
  // after its reply: a read that came back good makes it fresh (StatusRead), one that failed
  // stale; the request alone changes nothing.
  if (field != Field::Status)
    SetFieldStale(field, false);
  else if (!Poll.AwaitingReply)
    SetFieldStale(field, true);
  if (!changed) return;
  edit->setCursorPosition(0);  // a text wider than the edit shows its beginning
  // ... and shows whole in the tool tip.
  edit->setToolTip(
      WideValueTip(shown, edit->fontMetrics().horizontalAdvance(shown), TextRoom(FrameOf(*edit))));
}

void TFormMain::ItemRead(const PollItem& item, std::optional<double> value) {
  if (!value) SetFieldStale(item.field, true);
  collector_.ItemRead(item, value);
}

void TFormMain::UserTextRead(const std::string& text, int failedCharacters) {
  if (failedCharacters > 0) SetFieldStale(Field::UserText, true);
  collector_.UserTextRead(text, failedCharacters);
}

void TFormMain::StatusRead(std::uint16_t status) {
  SetFieldStale(Field::Status, false);
  collector_.StatusRead(status);
}

std::uint8_t TFormMain::Address() const { return static_cast<std::uint8_t>(SpinEditAdr->value()); }

std::string TFormMain::DecimalSeparator() const {
  const QString separator = QLocale().decimalPoint();
  return separator.isEmpty() ? std::string(".") : separator.toStdString();
}

// --- DialogHost. ---

int TFormMain::BaudIndex() const { return ComboBoxBaudRate->currentIndex(); }

QString TFormMain::UserTextShown() const { return EditUserText->text(); }

void TFormMain::SetAddress(std::uint8_t address) { SpinEditAdr->setValue(address); }

void TFormMain::SetBaudIndex(int index) { ComboBoxBaudRate->setCurrentIndex(index); }

void TFormMain::StartPollTicks(std::function<void()> tick, const void* owner) {
  PollHandler = std::move(tick);
  PollOwner = owner;
  const int baud = BaudRate();
  Timer1->setInterval(pollIntervalMs_ > 0
                          ? pollIntervalMs_
                          : PollIntervalMs(baud > 0 ? baud : kBaudRates[kDefaultBaudIndex]));
  Timer1->start();
}

void TFormMain::ReleasePollTicks(const void* owner) {
  if (PollOwner != owner || !PollHandler) return;  // a later start has replaced it
  if (Timer1->isActive()) StopExchange();
  PollHandler = nullptr;
  PollOwner = nullptr;
}

// --- Events. ---

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    QWidget* client = client_;
    Panel1->setGeometry(0, 0, client->width(), ui::Scaled(kPanel1Height));
    const int height2 = ui::Scaled(kPanel2Height);
    Panel2->setGeometry(0, client->height() - height2, client->width(), height2);
    return false;
  }
  // Key preview: the window sees every key press meant for one of its widgets, once, before
  // the widget does, and never takes the key away from it.
  if (event->type() == QEvent::KeyPress && QApplication::activeModalWidget() == nullptr) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this) {
      // An unhandled key travels on to the parents; those deliveries are the same press, and so
      // is the second call for the client area, whose own filter this window also is. Otherwise
      // the same widget again is a new press: the system may build it where the last one lay.
      const bool propagated =
          event == lastKeyEvent_ && lastKeyReceiver_ != nullptr &&
          (widget == lastKeyReceiver_ ? widget == client_ : widget->isAncestorOf(lastKeyReceiver_));
      lastKeyEvent_ = event;
      lastKeyReceiver_ = widget;
      if (!propagated) {
        auto* key = static_cast<QKeyEvent*>(event);
        ui::Guarded(this, [this, key]() { FormKeyDown(key); });
      }
    }
  }
  return false;
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closing by the frame leaves the port to the system; only the poll stops.
  Timer1->stop();
  event->accept();
}

}  // namespace k5861
