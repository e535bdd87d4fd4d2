// The traffic monitor in the main window, against a simulated line: the lines of good and failed
// exchanges, the keys that open it, pause, clear, the ring of lines, saving them.
#include "monitor/form_monitor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <array>
#include <cerrno>
#include <map>

#include "link/commands.h"
#include "readings/cycle_record.h"
#include "support/ui_fixture.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

class MonitorTest : public UiFixture {
 protected:
  void TearDown() override {
    ui::SetSaveNameHandler(nullptr);
    ui::SetLanguage(ui::Language::Russian);  // as the other tests expect it
    UiFixture::TearDown();
  }

  // Every line the monitor shows, after the lines that came are let through.
  QStringList Lines() {
    TFormMonitor* monitor = form->Monitor();
    monitor->Flush();
    QStringList lines;
    for (int row = 0; row < monitor->LineCount(); ++row) lines << monitor->LineText(row);
    return lines;
  }

  // The first line matching `pattern`, or -1.
  int Find(const QString& pattern) {
    const QRegularExpression re(pattern);
    const QStringList lines = Lines();
    for (int row = 0; row < lines.size(); ++row)
      if (re.match(lines[row]).hasMatch()) return row;
    return -1;
  }
};

// A voltmeter whose ratio read times out, whose lower setpoint comes with a bad checksum, whose
// upper setpoint comes short, and whose adapter is pulled out in the second voltage reply.
TEST_F(MonitorTest, ShowsGoodAndFailedExchangesWithFailuresInColour) {
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();  // no exchange fails but the ones scripted, however loaded the machine
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadParam1});
  line.AddFault({.fault = sim::Fault::BadChecksum, .command = kCmdReadParam2});
  line.AddFault({.fault = sim::Fault::ShortReply, .command = kCmdReadParam3, .splitAt = 4});
  line.AddFault({.fault = sim::Fault::Vanish, .command = kCmdReadVoltage, .skip = 1, .splitAt = 0});
  form->OpenMonitor();
  ASSERT_NE(form->Monitor(), nullptr);
  EXPECT_TRUE(form->Monitor()->isVisible());
  EXPECT_EQ(form->Monitor()->windowTitle(), QStringLiteral("Монитор обмена"));
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return form->Label1->text().startsWith("Связь потеряна"); }));
  form->StopExchange();

  // The lines are said in the window's language as they are shown: the core's own words in
  // English.
  ui::SetLanguage(ui::Language::English);
  const struct {
    const char* pattern;
    bool failed;
  } expected[] = {
      {R"(^ +\d+\.\d{4}  TX  10 00 9E 00 00 00 9E 16 +addr 0, 0x9E ReadInfo, position 0$)", false},
      {R"(  RX  10 00 9E .* addr 0, 0x9E ReadInfo, character .*, kind U, version 1, checksum good$)",
       false},
      {R"(  TX  10 00 55 .* addr 0, 0x55 ReadVoltage$)", false},
      {R"(  RX  10 00 55 (.. ){6}16  addr 0, 0x55 ReadVoltage, value [0-9.]+, status 0000, checksum good$)",
       false},
      {R"(  RX {33}addr 0, 0x91 ReadParam1, time-out$)", true},
      {R"(  RX  10 00 92 (.. ){6}16  addr 0, 0x92 ReadParam2, value .*, checksum bad$)", true},
      {R"(  RX  10 00 93 .. +addr 0, 0x93 ReadParam3, short \(4 bytes\)$)", true},
      {R"(  RX {33}addr 0, 0x55 ReadVoltage, port lost$)", true},
  };
  int last = -1;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.pattern);
    const int row = Find(QString::fromUtf8(e.pattern));
    ASSERT_GE(row, 0) << Lines().join('\n').toStdString();
    EXPECT_GT(row, last) << "in the order of the line";
    EXPECT_EQ(form->Monitor()->LineFailed(row), e.failed);
    last = row;
  }
  // Every request and every reply has its line: 2 per exchange, the lost one the last.
  EXPECT_EQ(Lines().size(), last + 1);
  EXPECT_EQ(Lines().size() % 2, 0);
}

// One voltmeter cycle whose ratio read times out, whose lower setpoint comes with a bad checksum
// and whose upper setpoint comes short: the counts per command and in all, and their reset.
TEST_F(MonitorTest, CountsAfterAFaultSequenceAndTheirReset) {
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();  // no exchange fails but the ones scripted, however loaded the machine
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadParam1});
  line.AddFault({.fault = sim::Fault::BadChecksum, .command = kCmdReadParam2});
  line.AddFault({.fault = sim::Fault::ShortReply, .command = kCmdReadParam3, .splitAt = 4});
  form->OpenMonitor();
  TFormMonitor& monitor = *form->Monitor();
  // Stopped in the step that completes the first cycle: nothing of a second one goes out.
  int cycles = 0;
  QObject::connect(form.get(), &TFormMain::cycleCompleted, form.get(), [&](const CycleRecord&) {
    ++cycles;
    form->StopExchange();
  });
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  ASSERT_TRUE(TickUntil([&] { return cycles == 1; }));

  // requests, good replies, time-outs, bad checksums, short replies, port lost
  using Row = std::array<std::uint64_t, 6>;
  const auto row = [](const TrafficCounts& c) {
    return Row{c.requests, c.goodReplies, c.timeOuts, c.badChecksums, c.shortReplies, c.portLost};
  };
  const std::map<std::uint8_t, Row> expected{
      {kCmdReadInfo, {33, 33, 0, 0, 0, 0}},  // the identification and the 32 characters
      {kCmdReadVoltage, {1, 1, 0, 0, 0, 0}}, {kCmdReadParam1, {1, 0, 1, 0, 0, 0}},
      {kCmdReadParam2, {1, 0, 0, 1, 0, 0}},  {kCmdReadParam3, {1, 0, 0, 0, 1, 0}},
  };
  const TrafficCounters& counters = form->Counters();
  ASSERT_EQ(counters.PerCommand().size(), expected.size());
  for (const auto& [code, counts] : expected) {
    SCOPED_TRACE(static_cast<int>(code));
    ASSERT_EQ(counters.PerCommand().count(code), 1u);
    EXPECT_EQ(row(counters.PerCommand().at(code)), counts);
  }
  EXPECT_EQ(row(counters.Total()), (Row{37, 34, 1, 1, 1, 0}));

  // The table shows the same, the total last, with the share lost to one decimal.
  monitor.ShowCounts();
  QTableWidget& table = *monitor.TableCounts;
  ASSERT_EQ(table.rowCount(), static_cast<int>(expected.size()) + 1);
  const auto cells = [&](int r) {
    QStringList texts;
    for (int c = 0; c < table.columnCount(); ++c) texts << table.item(r, c)->text();
    return texts;
  };
  EXPECT_EQ(cells(table.rowCount() - 1),
            (QStringList{"Всего", "37", "34", "1", "1", "1", "0", "8.1"}));
  EXPECT_EQ(cells(1), (QStringList{"0x91 ReadParam1", "1", "0", "1", "0", "0", "0", "100.0"}));

  monitor.ButtonResetCounts->click();
  EXPECT_TRUE(counters.PerCommand().empty());
  EXPECT_EQ(row(counters.Total()), Row{});
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(cells(0), (QStringList{"Всего", "0", "0", "0", "0", "0", "0", "0.0"}));
}

TEST_F(MonitorTest, F12OpensTheMonitorAndAltFStillOpensTheCapture) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
  QApplication::sendEvent(form->EditUa, &f12);
  ASSERT_NE(form->Monitor(), nullptr);
  EXPECT_TRUE(form->Monitor()->isVisible());
  EXPECT_TRUE(Running()) << "the monitor watches the exchange; it does not stop it";
  EXPECT_TRUE(dialogs.empty());
  ASSERT_TRUE(WaitUntil([&] { return Find("ReadVoltage, значение") >= 0; }));

  QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier);
  QApplication::sendEvent(form->EditUa, &altF);
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(dialogs, std::vector<QString>{QStringLiteral("k5861::TFormReadADC")});
}

TEST_F(MonitorTest, OptionOpensTheMonitorWithTheWindow) {
  MainOptions options;
  options.listSystemPorts = false;
  for (const bool open : {false, true}) {
    options.openMonitor = open;
    TFormMain window(options);
    EXPECT_EQ(window.Monitor() != nullptr && window.Monitor()->isVisible(), open);
  }
}

TEST_F(MonitorTest, PauseHoldsTheLinesClearDropsThemAndTheRingKeepsTheNewest) {
  StartLine({});
  form->OpenMonitor();
  TFormMonitor& monitor = *form->Monitor();
  RequestBytes frame{};
  int sent = 0;  // the address counts the requests, modulo 256
  const auto send = [&](int n) {
    for (int i = 0; i < n; ++i, ++sent) {
      CompleteRequest(frame, static_cast<std::uint8_t>(sent % 256), kCmdReadVoltage);
      monitor.Take({TrafficEvent::Kind::Request, ReplyFailure::None, frame.data(), 8});
    }
  };
  send(3);
  monitor.Flush();
  monitor.ButtonPause->click();
  send(2);
  monitor.Flush();
  EXPECT_EQ(monitor.LineCount(), 3) << "paused: the view stands still";
  monitor.ButtonPause->click();
  EXPECT_EQ(monitor.LineCount(), 5) << "what came during the pause is not lost";
  EXPECT_TRUE(monitor.LineText(4).contains(QStringLiteral("адрес 4,")));

  monitor.ButtonClear->click();
  monitor.Flush();
  EXPECT_EQ(monitor.LineCount(), 0);

  // Over the ring's size in two batches: the oldest go, the newest stay, in order.
  sent = 0;
  send(TrafficLinesModel::kMaxLines - 10);
  monitor.Flush();
  send(15);
  monitor.Flush();
  ASSERT_EQ(monitor.LineCount(), TrafficLinesModel::kMaxLines);
  EXPECT_TRUE(monitor.LineText(0).contains(QStringLiteral("адрес 5,")));
  EXPECT_TRUE(
      monitor.LineText(monitor.LineCount() - 1)
          .contains(QStringLiteral("адрес %1,").arg((TrafficLinesModel::kMaxLines + 4) % 256)));
}

TEST_F(MonitorTest, SaveWritesTheLinesOrSaysWhyItCannotInTheWindowsLanguage) {
  StartLine({sim::Instrument::Make('U', 0)});
  form->OpenMonitor();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(WaitUntil([&] { return Lines().size() >= 6; }));
  form->StopExchange();
  const QStringList shown = Lines();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString good = dir.filePath("traffic.txt");
  const QString bad = dir.filePath("no such folder/traffic.txt");
  // A folder where the file should go: the save fails at its last step, and what was there
  // stays.
  const QString taken = dir.filePath("taken.txt");
  ASSERT_TRUE(QDir(dir.path()).mkpath("taken.txt/inside"));
  struct Case {
    QString path;
    ui::Language language;
    QString box;  // empty: saved
  };
  std::vector<Case> cases{
      {good, ui::Language::Russian, QString()},
      {bad, ui::Language::Russian,
       "Не удалось сохранить строки в файл " + bad + ": нет такого файла или папки (код 2)"},
      {bad, ui::Language::English,
       "Cannot save the lines to the file " + bad + ": no such file or folder (code 2)"},
  };
#ifndef _WIN32  // Windows names this failure another way
  cases.push_back({taken, ui::Language::Russian,
                   "Не удалось сохранить строки в файл " + taken + ": это папка (код " +
                       QString::number(EISDIR) + ")"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ui::SetLanguage(c.language);
    boxes.clear();
    ui::SetSaveNameHandler([&](const QString&, const QString&) { return c.path; });
    form->Monitor()->ButtonSave->click();
    QFile file(c.path);
    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes.empty());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
      EXPECT_EQ(QString::fromUtf8(file.readAll()), shown.join('\n') + '\n');
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
    EXPECT_EQ(boxes[0].text.toStdString(), c.box.toStdString());
    if (c.path == taken)
      EXPECT_TRUE(QFileInfo::exists(taken + "/inside"));
    else
      EXPECT_FALSE(file.exists());
    EXPECT_EQ(QDir(QFileInfo(c.path).path()).entryList(QDir::Files | QDir::Hidden).filter(".part"),
              QStringList())
        << "a part of the file was left";
  }
}

}  // namespace
}  // namespace k5861::test
