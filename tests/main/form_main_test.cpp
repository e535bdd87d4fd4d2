// The main window against a simulated line: start, stop, identification, the kind's view, the
// handlers that stop the exchange, the calibration guard, the service shortcut, the poll tick.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "link/commands.h"
#include "link/kinds.h"
#include "link/serial_error.h"
#include "overview/form_overview.h"
#include "plot/plot_widget.h"
#include "support/ui_fixture.h"
#include "trend/trend_window.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

// The eighteen edits whose visibility depends on the kind, by object name.
const QStringList kKindEditNames{"EditUa", "EditUb", "EditUc", "EditIa", "EditIb",  "EditIc",
                                 "EditPa", "EditPb", "EditPc", "EditP",  "EditQa",  "EditQb",
                                 "EditQc", "EditQ",  "EditKu", "EditKi", "EditMin", "EditMax"};

QLineEdit* Edit(TFormMain& form, const QString& name) { return form.findChild<QLineEdit*>(name); }

// Names of the kind-dependent edits not hidden now.
std::set<QString> ShownKindEdits(TFormMain& form) {
  std::set<QString> shown;
  for (const auto& name : kKindEditNames)
    if (!Edit(form, name)->isHidden()) shown.insert(name);
  return shown;
}

void SetOnlyInstrument(sim::LineSimulator& line, char kind, std::uint8_t version,
                       int baudIndex = kFastBaudIndex) {
  line.WithInstruments([&](std::vector<sim::Instrument>& instruments) {
    instruments.assign(1, sim::Instrument::Make(kind, 0, version));
    instruments[0].baudIndex = baudIndex;
  });
}

// The start, the poll and the stop at the line's own pace: a start while running, a stop and
// the next start, the poll tick, the lost adapter. The tests of what the window shows and
// guards take the line time out (InstantLine).
class MainWindowTest : public UiFixture {
 protected:
  // A press the edit keeps for itself (End), built in `key`: the next press built there lies
  // where this one lay, as the system builds them.
  void PressKeptByTheEdit(std::optional<QKeyEvent>& key) {
    key.emplace(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(form->EditUa, &*key);
    ASSERT_TRUE(key->isAccepted()) << "the edit must keep this key for the case to mean anything";
  }
};

TEST_F(MainWindowTest, StartShowsKindVersionAndItsEdits) {
  struct Row {
    char kind;
    std::uint8_t version;
    const char* status;
    std::set<QString> shown;
  };
  const std::set<QString> threePhase{"EditUa", "EditUb", "EditUc", "EditIa", "EditIb", "EditIc",
                                     "EditPa", "EditPb", "EditPc", "EditP",  "EditQa", "EditQb",
                                     "EditQc", "EditQ",  "EditKu", "EditKi"};
  auto wattmeter = threePhase;
  wattmeter.insert("EditMax");
  // A varmeter first: the voltmeter after it must hide what the varmeter showed.
  const std::vector<Row> rows{
      {'Q', 2, "Варметр TW5861, версия 2", threePhase},
      {'U', 17, "Вольтметр MV5861/TV5861, версия 17", {"EditUa", "EditKu", "EditMin", "EditMax"}},
      {'P', 255, "Ваттметр TW5861, версия 255", wattmeter},
      {'I', 0, "Амперметр MN5861/TN5861, версия 0", {"EditUa", "EditKi", "EditMin", "EditMax"}},
      {'F', 3, "Частотомер MH5861/TH5861, версия 3", {"EditUa", "EditMin", "EditMax"}},
  };
  StartLine({});
  InstantLine();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    SetOnlyInstrument(line, row.kind, row.version);
    form->SpeedButtonStart->click();
    EXPECT_TRUE(Running());
    EXPECT_EQ(form->Kind(), row.kind);
    EXPECT_EQ(form->Version(), row.version);
    EXPECT_EQ(form->Label1->text(), QString::fromUtf8(row.status));
    EXPECT_EQ(ShownKindEdits(*form), row.shown);
    EXPECT_FALSE(form->EditUserText->isHidden());
    EXPECT_FALSE(form->EditStatus->isHidden());
    form->SpeedButtonStop->click();
    EXPECT_TRUE(Stopped());
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PollIntervalFollowsTheBaudBox) {
  struct Row {
    int baudIndex;
    int intervalMs;
  };
  StartLine({sim::Instrument::Make('U', 0)}, 0);
  // The identification at 110 baud takes no line time; the ticks keep the rate's interval.
  InstantLine(0);
  line.WithInstruments([](auto& instruments) { instruments[0].baudIndex = -1; });  // any rate
  for (const Row row : {Row{0, 1000}, Row{8, 6}}) {
    SCOPED_TRACE(row.baudIndex);
    form->ComboBoxBaudRate->setCurrentIndex(row.baudIndex);
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    EXPECT_EQ(form->Timer1->interval(), row.intervalMs);
    EXPECT_EQ(form->Timer1->timerType(), Qt::PreciseTimer);
    form->SpeedButtonStop->click();
  }
}

TEST_F(MainWindowTest, UnknownKindRunsWithoutReshapingTheWindow) {
  StartLine({sim::Instrument::Make('U', 0, 4)});
  InstantLine();
  form->SpeedButtonStart->click();
  form->SpeedButtonStop->click();
  const QString label = form->Label1->text();
  const auto shown = ShownKindEdits(*form);

  SetOnlyInstrument(line, 'Z', 9);
  form->SpeedButtonStart->click();
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->Kind(), 'Z');
  EXPECT_EQ(form->Version(), 9);
  EXPECT_EQ(form->Label1->text(), label);
  EXPECT_EQ(ShownKindEdits(*form), shown);
  // The cycle sends nothing for such a kind but keeps ticking.
  line.ClearTraffic();
  int ticks = 0;
  QObject::connect(form->Timer1, &ui::PreciseTimer::timeout, form.get(), [&ticks] { ++ticks; });
  EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }));
  EXPECT_TRUE(Running());
  EXPECT_EQ(form->Exchange().Poll().PollStage, 0);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(MainWindowTest, StartWhileRunningChangesNothing) {
  StartLine({sim::Instrument::Make('P', 0)});
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  ASSERT_TRUE(WaitUntil([&] { return form->Exchange().Poll().PollSubStep >= 2; }));
  const PollState before = form->Exchange().Poll();
  line.ClearTraffic();

  form->SpeedButtonStart->click();  // no events run in between: the poll cannot move
  EXPECT_EQ(form->Exchange().Poll().PollStage, before.PollStage);
  EXPECT_EQ(form->Exchange().Poll().PollSubStep, before.PollSubStep);
  EXPECT_EQ(form->Exchange().Poll().AwaitingReply, before.AwaitingReply);
  EXPECT_TRUE(Running());
  EXPECT_EQ(portOpens, 1);
  // A new identification would be the first of these: the click runs it before it returns.
  ASSERT_TRUE(WaitUntil([&] { return Requests().size() >= 2; }));
  for (int command : RequestCommands()) EXPECT_NE(command, kCmdReadInfo);
}

// The texts come from a poll on the instant line; the next start goes over the paced line.
TEST_F(MainWindowTest, StopKeepsTextsAndTheNextStartIdentifiesAnew) {
  StartLine({sim::Instrument::Make('P', 0, 5)});
  InstantLine();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return !form->EditQ->text().isEmpty(); }));
  form->SpeedButtonStop->click();
  EXPECT_TRUE(Stopped());

  QStringList texts;
  for (const auto& name : kKindEditNames) texts << Edit(*form, name)->text();
  texts << form->EditStatus->text() << form->Label1->text();
  ThroughTicks(4);  // any late tick would show here
  QStringList after;
  for (const auto& name : kKindEditNames) after << Edit(*form, name)->text();
  after << form->EditStatus->text() << form->Label1->text();
  EXPECT_EQ(after, texts);
  EXPECT_EQ(form->Label1->text(), QString("Ваттметр TW5861, версия 5"));

  PacedLine();
  line.ClearTraffic();
  const int opensBefore = portOpens;
  form->SpeedButtonStart->click();
  ASSERT_FALSE(RequestCommands().empty());
  EXPECT_EQ(RequestCommands().front(), kCmdReadInfo);
  EXPECT_TRUE(Running());
  EXPECT_EQ(portOpens, opensBefore + 1);
}

TEST_F(MainWindowTest, ChangingPortBaudOrAddressStops) {
  struct Row {
    const char* what;
    std::function<void(TFormMain&)> change;
  };
  const std::vector<Row> rows{
      {"baud", [](TFormMain& f) { emit f.ComboBoxBaudRate->activated(kFastBaudIndex); }},
      {"port", [](TFormMain& f) { emit f.ComboBoxNumCom->activated(0); }},
      {"address", [](TFormMain& f) { f.SpinEditAdr->setValue(5); }},
  };
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    form->SpinEditAdr->setValue(0);
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    row.change(*form);
    EXPECT_TRUE(Stopped());
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, StartWithoutPortShowsTheOpenError) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->ComboBoxNumCom->setCurrentIndex(-1);
  const QString label = form->Label1->text();
  ::testing::internal::CaptureStderr();
  form->SpeedButtonStart->click();
  const std::string printed = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(printed, "k5861: " + boxes[0].text.toStdString() + "\n")
      << "the same text goes to stderr";
  EXPECT_EQ(boxes[0].caption, QString("k5861"));
  EXPECT_EQ(boxes[0].text, QString("Ошибка подключения к СОМ-порту\n"
                                   "Порт не выбран: выберите его в списке портов."));
  EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
  EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::Ok);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(form->Label1->text(), label);
  EXPECT_EQ(form->Kind(), 0);
  EXPECT_EQ(portOpens, 0);
  EXPECT_TRUE(RequestsWrittenSoFar().empty());
}

// The port as an operator's adapter appears: a stable name (as /dev/serial/by-id/ holds) that
// leads to the device wherever the system put it.
class LostLineTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    StartLine({sim::Instrument::Make('U', 0)});
    EXPECT_EQ(form->ReconnectIntervalMs(), kReconnectIntervalMs);
    form->SetReconnectIntervalMs(kLookMs);
    stable = std::filesystem::temp_directory_path() /
             ("k5861-by-id-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove(stable);
    std::filesystem::create_symlink(line.DevicePath(), stable);
    form->ComboBoxNumCom->SelectPath(QString::fromStdString(stable.string()));
    // The adapter is pulled out in the middle of the fourth reply.
    line.AddFault({.fault = sim::Fault::Vanish, .skip = 3});
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    // The stable name goes with the adapter when it is pulled out. It goes now, before the pull:
    // the freed pseudo-terminal number may be handed at once to a line of a test running beside
    // this one, and the name must not lead there.
    std::filesystem::remove(stable);
    // The reason in the window's own words, the system's code beside them.
    SerialError hangUp;
    hangUp.kind = SerialErrorKind::HangUp;
    hangUp.code = EIO;
    lostText =
        LostLinkStatus(QString::fromStdString(stable.string()), ui::SerialReasonText(hangUp));
    EXPECT_TRUE(lostText.endsWith(QStringLiteral("(устройство отключено (код %1))").arg(EIO)));
    ASSERT_TRUE(WaitUntil([&] { return form->Label1->text() == lostText; }))
        << form->Label1->text().toStdString();
  }
  void TearDown() override {
    if (form) form->StopExchange();
    std::filesystem::remove(stable);
    MainWindowTest::TearDown();
  }

  // The adapter plugged in again: a new line at a new path, the stable name leading to it.
  void PlugBackIn() {
    auto instrument = sim::Instrument::Make('U', 0);
    instrument.baudIndex = kFastBaudIndex;
    back.AddInstrument(instrument);
    std::string error;
    ASSERT_TRUE(back.Start(&error)) << error;
    std::filesystem::remove(stable);
    std::filesystem::create_symlink(back.DevicePath(), stable);
  }

  // The wait for the lost device looks this often here; the waits below span a few looks.
  static constexpr int kLookMs = 10;
  static constexpr int kSomeLooks = 4;

  std::filesystem::path stable;
  QString lostText;
  sim::LineSimulator back;
};

TEST_F(LostLineTest, VanishedAdapterIsReportedAndTheExchangeGoesOnWhenItIsBack) {
  EXPECT_TRUE(Stopped()) << "the lost port still counts as open";
  EXPECT_EQ(form->Exchange().State(), ExchangeState::Lost);
  EXPECT_TRUE(boxes.empty());
  // While it is away the window waits without a box and without blocking: its event loop turns
  // through several looks for the device (a wait inside a handler would hold it), and the
  // exchange stays lost.
  ThroughIntervals(kLookMs, kSomeLooks);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(form->Exchange().State(), ExchangeState::Lost);
  EXPECT_EQ(form->Label1->text(), lostText);

  AsIdentified(*form, 0);
  PlugBackIn();
  ASSERT_TRUE(WaitUntil([&] { return Running(); }));
  EXPECT_EQ(form->Kind(), 'U') << "identified afresh";
  EXPECT_TRUE(form->Label1->text().startsWith(ui::Text(FindKind('U')->statusText)))
      << form->Label1->text().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return back.Requests().size() >= 3; }));
  const auto requests = back.Requests();
  EXPECT_EQ(requests[0].bytes[2], kCmdReadInfo);
  EXPECT_EQ(requests[1].bytes[2], kCmdReadVoltage) << "the poll goes on";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LostLineTest, StopEndsTheWaitForTheLostAdapter) {
  form->SpeedButtonStop->click();
  EXPECT_EQ(form->Exchange().State(), ExchangeState::Stopped);
  PlugBackIn();
  ThroughIntervals(kLookMs, kSomeLooks);  // as many looks as would have found it
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(back.Requests().empty());
}

TEST_F(MainWindowTest, CalibrationNeedsAddressZero) {
  StartLine({sim::Instrument::Make('U', 0), sim::Instrument::Make('U', 7)});
  InstantLine();
  for (int address : {7, 0}) {
    SCOPED_TRACE(address);
    boxes.clear();
    form->SpinEditAdr->setValue(address);
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    form->ButtonCalibr->click();
    EXPECT_TRUE(Stopped());
    if (address == 0) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString("  Калибровка невозможна!"));
    EXPECT_EQ(boxes[0].text,
              QString("Текущий адрес прибора = 7\r\nдолжен быть установлен адрес = 0"));
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::None);
    EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::Ok);
    EXPECT_TRUE(dialogs.empty());
  }
}

TEST_F(MainWindowTest, ServiceButtonsAndExitStop) {
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  for (QPushButton* button :
       {form->ButtonSettinds, form->ButtonUserMsg, form->ButtonCuts, form->ButtonExit}) {
    SCOPED_TRACE(button->objectName().toStdString());
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    button->click();
    EXPECT_TRUE(Stopped());
  }
  EXPECT_FALSE(form->isVisible());  // "Выход" closed the window
}

// Sees whether a key reached the widget it was sent to.
class KeyCounter : public QObject {
 public:
  int presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++presses;
    return false;
  }
};

TEST_F(MainWindowTest, AltFStopsOnlyForCaptureKinds) {
  struct Row {
    char kind;
    Qt::KeyboardModifiers modifiers;
    bool acts;
    int key = Qt::Key_F;
  };
  const std::vector<Row> rows{
      {'U', Qt::AltModifier, true},
      {'I', Qt::AltModifier, true},
      {'P', Qt::AltModifier, true},
      {'Q', Qt::AltModifier, true},
      {'F', Qt::AltModifier, false},
      {'U', Qt::AltModifier | Qt::ShiftModifier, false},
      {'U', Qt::AltModifier | Qt::ControlModifier, false},
      {'U', Qt::NoModifier, false},
      // The same key under the Russian layout, where it types the Cyrillic а.
      {'U', Qt::AltModifier, true, 0x0410},
      {'U', Qt::AltModifier, false, Qt::Key_G},
  };
  StartLine({});
  InstantLine();
  KeyCounter counter;
  form->EditUa->installEventFilter(&counter);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.kind << " modifiers " << row.modifiers.toInt() << " key " << row.key);
    SetOnlyInstrument(line, row.kind, 1);
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    dialogs.clear();
    counter.presses = 0;
    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers);
    QApplication::sendEvent(form->EditUa, &press);
    EXPECT_EQ(counter.presses, 1) << "the key must reach the edit";
    EXPECT_EQ(Stopped(), row.acts);
    // The capture opens (and the fixture closes it) exactly when the key acts.
    EXPECT_EQ(dialogs, row.acts ? std::vector<QString>{QStringLiteral("k5861::TFormReadADC")}
                                : std::vector<QString>{});
    form->SpeedButtonStop->click();
  }

  // The system builds each key event in the same place: a press the edit keeps for itself,
  // then Alt+F to the same edit, is two presses, and the second must still be previewed.
  SetOnlyInstrument(line, 'U', 1);
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  std::optional<QKeyEvent> key;
  ASSERT_NO_FATAL_FAILURE(PressKeptByTheEdit(key));
  ASSERT_TRUE(Running());
  key.emplace(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier);
  QApplication::sendEvent(form->EditUa, &*key);
  EXPECT_TRUE(Stopped());
}

// After "Стоп" the focus may leave the edit for the window: the system builds the next press
// where the last one lay and hands it to the window, a parent of the edit. That is a new press
// (F9 opens the overview the first time), not the last one travelling on to the parents.
TEST_F(MainWindowTest, AKeyToAParentAfterAKeyTheEditKeptIsANewPress) {
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  std::optional<QKeyEvent> key;
  ASSERT_NO_FATAL_FAILURE(PressKeptByTheEdit(key));
  form->SpeedButtonStop->click();
  ASSERT_TRUE(Stopped());
  QCoreApplication::processEvents();  // the operator's next key comes after the loop has run
  key.emplace(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &*key);
  ASSERT_NE(form->Overview(), nullptr) << "the first F9 after the stop was lost";
  EXPECT_TRUE(form->Overview()->isVisible());
}

TEST_F(MainWindowTest, TheTrendHoldsThePollsCyclesAndF11ShowsIt) {
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  TFormTrend* trend = form->Trend();
  ASSERT_NE(trend, nullptr);
  EXPECT_FALSE(trend->isVisible());
  std::vector<CycleRecord> records;
  QObject::connect(form.get(), &TFormMain::cycleCompleted,
                   [&records](const CycleRecord& record) { records.push_back(record); });
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return records.size() >= 2; }));
  form->SpeedButtonStop->click();

  // Every reading of both cycles is a point of its series, at the cycle's time.
  ASSERT_EQ(trend->Plot->SeriesCount(), static_cast<int>(records[0].readings.size()));
  for (std::size_t i = 0; i < records[0].readings.size(); ++i) {
    SCOPED_TRACE(records[0].readings[i].name);
    const std::vector<QPointF>& points = trend->Plot->Series(static_cast<int>(i)).points;
    ASSERT_EQ(points.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
      ASSERT_TRUE(records[k].readings[i].value.has_value());
      EXPECT_EQ(points[k].y(), *records[k].readings[i].value);
      EXPECT_DOUBLE_EQ(points[k].x(),
                       std::chrono::duration<double>(records[k].time.time_since_epoch()).count());
    }
  }

  // F11 shows it without stopping anything; Alt+F keeps its meaning (the test above).
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
  QApplication::sendEvent(form->EditUa, &press);
  EXPECT_TRUE(trend->isVisible());
  EXPECT_TRUE(Running());
  EXPECT_TRUE(dialogs.empty());

  // --trend: shown with the window.
  MainOptions options;
  options.listSystemPorts = false;
  options.openTrend = true;
  TFormMain shown(options);
  EXPECT_TRUE(shown.Trend()->isVisible());
}

// "Стоп", then "Старт": the trend has no line through the stop.
TEST_F(MainWindowTest, TheTrendBreaksItsLinesAtAStop) {
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  std::vector<CycleRecord> records;
  QObject::connect(form.get(), &TFormMain::cycleCompleted,
                   [&records](const CycleRecord& record) { records.push_back(record); });
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return records.size() >= 1; }));
  form->SpeedButtonStop->click();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return records.size() >= 2; }));
  form->SpeedButtonStop->click();
  const std::vector<QPointF>& points = form->Trend()->Plot->Series(0).points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_FALSE(std::isnan(points[0].y()));
  EXPECT_TRUE(std::isnan(points[1].y())) << "a line drawn through the stop";
  EXPECT_FALSE(std::isnan(points[2].y()));
}

TEST_F(MainWindowTest, PollTickWithPortClosedLeavesTheTimerAlone) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->SpeedButtonStart->click();
  form->SpeedButtonStop->click();
  line.ClearTraffic();
  for (bool timerOn : {false, true}) {
    SCOPED_TRACE(timerOn);
    if (timerOn) form->Timer1->start(60000);
    const PollState before = form->Exchange().Poll();
    form->Timer1Timer();
    EXPECT_EQ(form->Timer1->isActive(), timerOn);
    EXPECT_EQ(form->Exchange().Poll().PollSubStep, before.PollSubStep);
    EXPECT_EQ(form->Exchange().Poll().AwaitingReply, before.AwaitingReply);
  }
  EXPECT_TRUE(RequestsWrittenSoFar().empty());
}

TEST_F(MainWindowTest, PollTickRestartsTheTimerAfterItsStep) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  form->Timer1->stop();
  line.ClearTraffic();
  form->Timer1Timer();  // a send step: the voltage request goes out
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_TRUE(form->Exchange().Poll().AwaitingReply);
  ASSERT_TRUE(line.WaitForRequests(1, 1000ms));
  EXPECT_EQ(RequestCommands().front(), kCmdReadVoltage);
}

}  // namespace
}  // namespace k5861::test
