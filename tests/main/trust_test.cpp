// Readings you can trust at a glance: stale values greyed, writes reported with what the
// instrument holds, the keys of the main window, and one language per window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "dialogs/cuts.h"
#include "dialogs/settings.h"
#include "link/commands.h"
#include "link/serial_error.h"
#include "monitor/form_monitor.h"
#include "monitor/monitor_words.h"
#include "service/settings_write.h"
#include "support/ui_fixture.h"
#include "ui/help_window.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

class TrustTest : public UiFixture {
 protected:
  // Starts the exchange and waits for a complete cycle (the user text is its last stage).
  void StartAndPollACycle() {
    form->SpeedButtonStart->click();
    ASSERT_TRUE(Running());
    // Everything turned stale at the start; the user text comes last in the cycle.
    ASSERT_TRUE(TickUntil([&] { return !form->FieldStale(Field::UserText); }));
    ASSERT_TRUE(TickUntil([&] { return !form->FieldStale(Field::Status); }));
  }
  // Every field of the wattmeter fresh, the poll run on until each has been read.
  testing::AssertionResult AllFresh() {
    const bool fresh = TickUntil([&] {
      for (Field field : WattmeterFields())
        if (form->FieldStale(field)) return false;
      return true;
    });
    if (fresh) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "stale:";
    for (Field field : WattmeterFields())
      if (form->FieldStale(field))
        failure << " " << int(field) << " '" << form->FieldEdit(field)->text().toStdString() << "'";
    return failure;
  }
  // The fields of a wattmeter that the poll fills.
  static std::vector<Field> WattmeterFields() {
    return {Field::Ia, Field::Ua,  Field::P,        Field::Q,     Field::Ku,
            Field::Ki, Field::Max, Field::UserText, Field::Status};
  }
};

TEST_F(TrustTest, ValuesNotFromTheRunningCycleAreGreyedWithTheirTextKept) {
  struct Row {
    const char* what;
    std::function<void(TFormMain&)> leave;  // ends the running cycle
  };
  const std::vector<Row> rows{
      {"Стоп", [](TFormMain& f) { f.SpeedButtonStop->click(); }},
      {"another address", [](TFormMain& f) { f.SpinEditAdr->setValue(5); }},
  };
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    form->SpinEditAdr->setValue(0);
    StartAndPollACycle();
    ASSERT_TRUE(AllFresh());
    const QString ia = form->EditIa->text();
    const QColor fresh = form->EditIa->palette().color(QPalette::Active, QPalette::Text);
    row.leave(*form);
    for (Field field : WattmeterFields()) EXPECT_TRUE(form->FieldStale(field)) << int(field);
    EXPECT_EQ(form->EditIa->text(), ia);
    EXPECT_NE(form->EditIa->palette().color(QPalette::Active, QPalette::Text), fresh);
  }
  // Fresh again with the next cycle.
  form->SpinEditAdr->setValue(0);
  StartAndPollACycle();
  EXPECT_TRUE(AllFresh());
}

TEST_F(TrustTest, AFailedIdentificationLeavesTheOldValuesGreyed) {
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  StartAndPollACycle();
  form->SpeedButtonStop->click();
  form->SpinEditAdr->setValue(5);  // nobody there: the search finds nobody at this rate
  OnNextDialog([](QDialog& d) { d.reject(); });
  form->SpeedButtonStart->click();
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Прибор не найден"));
  EXPECT_FALSE(form->EditIa->text().isEmpty());
  EXPECT_TRUE(form->FieldStale(Field::Ia));
}

TEST_F(TrustTest, AFailedItemIsGreyedAndTheOthersStayFresh) {
  sim::Instrument ammeter = sim::Instrument::Make('I', 0);
  StartLine({ammeter});
  InstantLine();
  StartAndPollACycle();
  // From now on the current ratio's read (0x91 on an ammeter) gets no answer.
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadParam1, .count = -1});
  ASSERT_TRUE(TickUntil([&] { return form->FieldStale(Field::Ki); }));
  EXPECT_EQ(form->EditKi->text(), QStringLiteral("???"));
  // The current goes on fresh.
  const Field current = MeasurementItems('I').front().field;
  EXPECT_FALSE(form->FieldStale(current));
  EXPECT_FALSE(form->FieldEdit(current)->text().isEmpty());
  EXPECT_TRUE(Running());
}

TEST_F(TrustTest, SettingsWriteReportsWhatTheInstrumentHoldsThenTheStatusReturns) {
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  // The report's time is the designed one; it stays so while the report is looked at, then is
  // cut short, as the report's return is the point, not its length.
  EXPECT_EQ(form->WriteReportMs(), kWriteReportMs);
  StartAndPollACycle();
  const QString designed = form->Label1->text();
  form->OpenMonitor();
  OnNext<TFormSettings>([](TFormSettings& d) {
    d.EditKt->setText(QStringLiteral("7.5"));  // '.' as the readings show it
    d.ButtonOK->click();
  });
  form->ButtonSettinds->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Установки записаны, прибор хранит: Kт = 7.500"));
  form->Monitor()->Flush();
  const QString last = form->Monitor()->LineText(form->Monitor()->LineCount() - 1);
  EXPECT_TRUE(last.endsWith(QStringLiteral("Kт = 7.500"))) << last.toStdString();
  // The read-back went on the line after the write.
  const std::vector<int> commands = RequestCommands();
  ASSERT_GE(commands.size(), 2u);
  const int write = service::SettingCommand('P', service::SettingField::Kt);
  EXPECT_EQ(commands[commands.size() - 2], write);  // the write of Kт
  EXPECT_EQ(commands.back(), write + 0x10);         // and its read
  // The designed text returns when the report's time is over (the shorter time restarts it).
  EXPECT_NE(form->Label1->text(), designed);
  form->SetWriteReportMs(1);
  ASSERT_TRUE(WaitUntil([&] { return form->Label1->text() == designed; }));
}

TEST_F(TrustTest, ImplausibleSettingsAskFirstAndNoSendsNothing) {
  struct Row {
    const char* max;
    const char* min;
    const char* kt;
    int newAddress;  // -1: unchanged
    bool implausible;
  };
  const std::vector<Row> rows{
      {"", "", "-5", -1, true}, {"", "", "0", -1, true},      {"10", "20", "", -1, true},
      {"", "", "", 250, true},  {"20", "10", "5", -1, false}, {"", "", "0,5", 7, false},
  };
  StartLine({sim::Instrument::Make('I', 0)});  // an ammeter keeps both setpoints and its Kт
  InstantLine();
  for (const Row& row : rows) {
    for (const ui::BoxAnswer answer : {ui::BoxAnswer::No, ui::BoxAnswer::Yes}) {
      SCOPED_TRACE(testing::Message() << row.max << "/" << row.min << "/" << row.kt << "/"
                                      << row.newAddress << " answer " << int(answer));
      line.ClearTraffic();
      AsIdentified(*form, 'I', 1);
      boxes.clear();
      if (row.implausible) AnswerNextBox(answer);
      bool stayed = false;
      OnNext<TFormSettings>([&](TFormSettings& d) {
        if (*row.max) d.EditMax->setText(QString::fromUtf8(row.max));
        if (*row.min) d.EditMin->setText(QString::fromUtf8(row.min));
        if (*row.kt) d.EditKt->setText(QString::fromUtf8(row.kt));
        if (row.newAddress >= 0) d.SpinEditNewAddr->setValue(row.newAddress);
        d.ButtonOK->click();
        stayed = d.isVisible() && d.result() == 0;
        if (stayed) d.reject();
      });
      form->ButtonSettinds->click();
      if (!row.implausible) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(Requests().empty());
        continue;
      }
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, QStringLiteral("Проверьте значения"));
      EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::YesNo);
      EXPECT_TRUE(boxes[0].noByDefault);
      if (answer == ui::BoxAnswer::No) {
        EXPECT_TRUE(Requests().empty());
        EXPECT_TRUE(stayed);
      } else {
        EXPECT_FALSE(Requests().empty());
      }
    }
  }
}

TEST_F(TrustTest, CutRecordIsReported) {
  StartLine({sim::Instrument::Make('P', 0)});
  OnNext<TFormCuts>([](TFormCuts& d) {
    d.SpinEditNumCuts->setValue(7);
    d.ButtonWriteCuts->click();
    d.ButtonExitCuts->click();
  });
  form->ButtonCuts->click();
  EXPECT_TRUE(form->Label1->text().startsWith(QStringLiteral("Срез 7 записан")))
      << form->Label1->text().toStdString();
}

TEST_F(TrustTest, KeysOfTheMainWindowAndTheirTooltips) {
  StartLine({sim::Instrument::Make('U', 0)});
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form->EditUa, &event);
  };
  press(Qt::Key_F5, Qt::NoModifier);
  EXPECT_TRUE(Running());
  press(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(Stopped());
  press(Qt::Key_F5, Qt::NoModifier);
  ASSERT_TRUE(Running());
  press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_TRUE(Stopped());
  press(Qt::Key_F5, Qt::ControlModifier);
  EXPECT_TRUE(Stopped());

  QString help;
  OnNextDialog([&](QDialog& d) {
    if (auto* window = qobject_cast<ui::HelpWindow*>(&d)) help = window->LabelHelp->text();
    d.accept();
  });
  press(Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(dialogs, std::vector<QString>{QStringLiteral("k5861::ui::HelpWindow")});
  for (const char* key :
       {"F1", "F5", "Esc", "Shift+F5", "F8", "F9", "F11", "F12", "Alt+F", "README"})
    EXPECT_TRUE(help.contains(QString::fromLatin1(key))) << key;

  EXPECT_EQ(form->SpeedButtonStart->toolTip(), QStringLiteral("Старт обмена (F5)"));
  EXPECT_EQ(form->SpeedButtonStop->toolTip(), QStringLiteral("Стоп обмена (Esc, Shift+F5)"));
}

TEST(OneLanguage, SystemReasonsInOurOwnWordsWithTheCode) {
  struct Row {
    SerialErrorKind kind;
    long code;
    const char* russian;
    const char* english;
  };
  const std::vector<Row> rows{
      {SerialErrorKind::NotFound, 2, "нет такого устройства (код 2)", "no such device (code 2)"},
      {SerialErrorKind::Permission, 13, "нет прав доступа (код 13)", "permission denied (code 13)"},
      {SerialErrorKind::NotAPort, 25, "не последовательный порт (код 25)",
       "not a serial port (code 25)"},
      {SerialErrorKind::HangUp, 0, "устройство отключено", "device disconnected"},
  };
  for (const auto language : {ui::Language::English, ui::Language::Russian}) {
    ASSERT_TRUE(ui::SetLanguage(language));
    for (const Row& row : rows) {
      SerialError error;
      error.kind = row.kind;
      error.code = row.code;
      error.text = "No such file or directory";  // the system's words never show
      const QString said = QString::fromStdString(SerialErrorReason(error));
      EXPECT_EQ(said,
                QString::fromUtf8(language == ui::Language::English ? row.english : row.russian));
    }
  }
  // The whole open message of a file that is no port, in Russian.
  const std::string message = PortOpenMessage(
      "/dev/null", SerialError{SerialErrorKind::NotAPort, 25, "not a serial port", {}, {}});
  EXPECT_NE(message.find("/dev/null: не последовательный порт (код 25)"), std::string::npos)
      << message;
  EXPECT_EQ(message.find("not a serial port"), std::string::npos);
}

// A request and its reply as the monitor records them, `time` seconds after it started.
std::vector<TrafficRecord> Exchange(const std::vector<std::uint8_t>& request,
                                    const std::vector<std::uint8_t>& reply, ReplyFailure failure,
                                    std::chrono::seconds time) {
  TrafficRecorder recorder;
  std::vector<TrafficRecord> records;
  const auto count = [](const std::vector<std::uint8_t>& bytes) {
    return static_cast<int>(bytes.size());
  };
  records.push_back(recorder.Record(
      {TrafficEvent::Kind::Request, ReplyFailure::None, request.data(), count(request)}, time));
  records.push_back(recorder.Record(
      {failure == ReplyFailure::None ? TrafficEvent::Kind::Reply : TrafficEvent::Kind::FailedReply,
       failure, reply.data(), count(reply)},
      time));
  return records;
}

TEST(OneLanguage, RatiosAndMonitorWordsFollowTheLanguage) {
  const std::vector<std::uint8_t> request{0x10, 0x00, 0x49, 0x00, 0x00, 0x00, 0x49, 0x16};
  const TrafficRecord reply =
      Exchange(request, {0x10, 0x00, 0x49, 0x00, 0x00, 0x00, 0x40, 0x01, 0x8A, 0x16},
               ReplyFailure::None, std::chrono::seconds(1))[1];
  const TrafficRecord shortReply =
      Exchange({0x10, 0x03, 0x49, 0x00, 0x00, 0x00, 0x4C, 0x16}, {0x10, 0x03, 0x49, 0x00},
               ReplyFailure::Short, std::chrono::seconds(2))[1];
  ASSERT_TRUE(ui::SetLanguage(ui::Language::English));
  EXPECT_EQ(ui::SayReadingText(QString::fromUtf8("Kт = 5.000")), QStringLiteral("Kt = 5.000"));
  EXPECT_EQ(ui::SayReadingText(QString::fromUtf8("Kн = 100.000")), QStringLiteral("Kn = 100.000"));
  EXPECT_EQ(SayMonitorText(reply).toStdString(),
            std::string("    1.0000  RX  10 00 49 00 00 00 40 01 8A 16  addr 0, 0x49 "
                        "ReadCurrent, value 32768, status 0000, checksum good"));
  ASSERT_TRUE(ui::SetLanguage(ui::Language::Russian));
  EXPECT_EQ(ui::SayReadingText(QString::fromUtf8("Kт = 5.000")), QString::fromUtf8("Kт = 5.000"));
  EXPECT_EQ(SayMonitorText(reply).toStdString(),
            std::string("    1.0000  RX  10 00 49 00 00 00 40 01 8A 16  адрес 0, 0x49 "
                        "ReadCurrent, значение 32768, состояние 0000, контрольная сумма верна"));
  EXPECT_EQ(SayMonitorText(shortReply).toStdString(),
            std::string("    2.0000  RX  10 03 49 00                    адрес 3, 0x49 "
                        "ReadCurrent, короткий ответ (4 байт)"));
}

// Every word of the monitor said in each language: the window's English is the core's (the
// command line's trace), its Russian another text, the argument in its place.
TEST(OneLanguage, EveryMonitorWordIsSaidInEachLanguage) {
  const std::string argument = "7";
  for (std::size_t i = 0; i < kTrafficWordCount; ++i) {
    const TrafficPart part{static_cast<TrafficWord>(i), argument};
    std::string english(EnglishTrafficWord(part.word));
    const std::size_t mark = english.find("%1");
    if (mark != std::string::npos) english.replace(mark, 2, argument);
    ASSERT_TRUE(ui::SetLanguage(ui::Language::English));
    EXPECT_EQ(SayTrafficPart(part).toStdString(), english) << i;
    ASSERT_TRUE(ui::SetLanguage(ui::Language::Russian));
    const QString russian = SayTrafficPart(part);
    EXPECT_EQ(russian.contains(QString::fromStdString(argument)), mark != std::string::npos)
        << i << ": " << russian.toStdString();
    if (part.word != TrafficWord::Command) {
      EXPECT_NE(russian.toStdString(), english) << i;
    }
  }
}

}  // namespace
}  // namespace k5861::test
