// The settings dialog against the simulated line: what goes on the wire for each change, the
// address and rate hand-over, the fields each kind shows, the key filter, and values that cannot
// be sent.
#include "dialogs/settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <array>
#include <vector>

#include "link/commands.h"
#include "polling/reading_text.h"
#include "support/ui_fixture.h"

namespace k5861::test {
namespace {

// Command and d0..d2 of a logged request.
struct Sent {
  int command, d0, d1, d2;
  bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os) {
  *os << std::hex << "{" << s.command << ": " << s.d0 << " " << s.d1 << " " << s.d2 << "}";
}

class SettingsTest : public UiFixture {
 protected:
  // Opens the dialog from the main window with the given identification and runs `action` in it.
  void OpenSettings(std::uint8_t kind, std::uint8_t version,
                    std::function<void(TFormSettings&)> action) {
    AsIdentified(*form, kind, version);
    OnNext<TFormSettings>(std::move(action));
    form->ButtonSettinds->click();
  }

  // The writes (0x80..0x8F) in the order sent; the read-back that follows them is left out.
  std::vector<Sent> SentValues() const {
    std::vector<Sent> sent;
    for (const auto& r : Requests())
      if (IsWrite(r.bytes[2])) sent.push_back({r.bytes[2], r.bytes[3], r.bytes[4], r.bytes[5]});
    return sent;
  }
  std::vector<sim::TrafficEntry> Writes() const {
    std::vector<sim::TrafficEntry> writes;
    for (const auto& r : Requests())
      if (IsWrite(r.bytes[2])) writes.push_back(r);
    return writes;
  }
  // Address and command of each request after the last write: the read-back.
  std::vector<std::pair<int, int>> ReadBack() const {
    std::vector<std::pair<int, int>> read;
    for (const auto& r : Requests()) {
      if (IsWrite(r.bytes[2]))
        read.clear();
      else
        read.emplace_back(r.bytes[1], r.bytes[2]);
    }
    return read;
  }
  static bool IsWrite(int command) { return command >= 0x80 && command <= 0x8F; }
};

TEST_F(SettingsTest, OkWithoutChange_SendsNothingAndLeavesThePortClosed) {
  StartLine({sim::Instrument::Make('U', 0)});
  OpenSettings('U', 1, [](TFormSettings& d) {
    EXPECT_EQ(d.SettingsChangeMask, 0u);  // copying the current address is not a change
    d.ButtonOK->click();
  });
  EXPECT_EQ(portOpens, 1);
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, AddressAndRateTogether_HandOverThenPollReadsTheNewValueBack) {
  sim::Instrument voltmeter = sim::Instrument::Make('U', 0, 1);
  StartLine({voltmeter});
  OpenSettings('U', 1, [](TFormSettings& d) {
    d.SpinEditNewAddr->setValue(7);
    d.ComboBoxBaudRate->setCurrentIndex(7);  // 9600
    emit d.ComboBoxBaudRate->activated(7);   // as the operator's choice
    d.EditMax->setText(QStringLiteral("123,5"));
    d.ButtonOK->click();
  });

  const auto requests = Writes();
  ASSERT_EQ(requests.size(), 3u);
  // Address: to the old address at the old rate; rate: to the new address at the old rate;
  // value: to the new address at the new rate.
  EXPECT_EQ((std::array{requests[0].bytes[1], requests[0].bytes[2], requests[0].bytes[3]}),
            (std::array<std::uint8_t, 3>{0, kCmdWriteAddress, 7}));
  EXPECT_EQ(requests[0].baud, 19200);
  EXPECT_EQ((std::array{requests[1].bytes[1], requests[1].bytes[2], requests[1].bytes[3]}),
            (std::array<std::uint8_t, 3>{7, kCmdWriteBaudRate, 7}));
  EXPECT_EQ(requests[1].baud, 19200);
  EXPECT_EQ(requests[2].bytes[1], 7);
  EXPECT_EQ(requests[2].bytes[2], kCmdWriteParam3);
  EXPECT_EQ(requests[2].baud, 9600);
  EXPECT_EQ(form->SpinEditAdr->value(), 7);
  EXPECT_EQ(form->ComboBoxBaudRate->currentText(), QStringLiteral("9600"));
  EXPECT_TRUE(Stopped());
  // Then read back at the new place: the identification, then the setpoint.
  EXPECT_EQ(ReadBack(), (std::vector<std::pair<int, int>>{{7, kCmdReadInfo}, {7, kCmdReadParam3}}));
  EXPECT_EQ(Requests().back().baud, 9600);
  EXPECT_EQ(
      form->Label1->text(),
      QStringLiteral("Установки записаны, прибор хранит: прибор отвечает по адресу 7 на "
                     "скорости 9600; верхняя уставка = ") +
          QString::fromStdString(FormatReadingNumber(123.5, form->DecimalSeparator())).trimmed());

  // "Старт" finds the instrument at its new address and rate and reads the setpoint back. The
  // hand-over went over the paced line; the poll after it takes the line time out (the
  // instrument keeps its new address, rate and setpoint there).
  InstantLine();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(Running());
  EXPECT_EQ(Requests().back().baud, 9600);
  const QString expected =
      QString::fromStdString(ReadingText("Umax = ", 123.5, "V", form->DecimalSeparator()));
  EXPECT_TRUE(TickUntil([&] { return form->EditMax->text() == expected; }))
      << form->EditMax->text().toStdString();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, AddressSetBackToTheCurrentOne_IsStillSent) {
  StartLine({sim::Instrument::Make('I', 0)});
  OpenSettings('I', 0, [](TFormSettings& d) {
    d.SpinEditNewAddr->setValue(5);
    d.SpinEditNewAddr->setValue(0);
    d.ButtonOK->click();
  });
  EXPECT_EQ(SentValues(), (std::vector<Sent>{{kCmdWriteAddress, 0, 0, 0}}));
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].bytes[1], 0);
}

// Each kind's commands for the value fields, in the fixed order max, min, current ratio,
// voltage ratio; a text put into a field that the kind hides and has no command for is never
// sent.
TEST_F(SettingsTest, ChangedValues_AreEncodedWithTheKindsCommands) {
  struct Case {
    char kind;
    const char *max, *min, *kt, *kn;  // nullptr: left untouched
    std::vector<Sent> expected;
  };
  const std::vector<Case> cases{
      {'I',
       "100",
       "0,5",
       "230",
       nullptr,
       {{0x83, 0x00, 0x64, 0xF8}, {0x82, 0x00, 0x40, 0xF1}, {0x81, 0x00, 0x73, 0xF9}}},
      {'U', nullptr, nullptr, "7", "1", {{0x81, 0x00, 0x40, 0xF2}}},
      {'F', nullptr, "50000", "7", "7", {{0x82, 0xA8, 0x61, 0x01}}},
      {'P',
       "1000",
       "5",
       "-2,5",  // asked first, and answered "Yes" by the fixture
       "0,75",
       {{0x83, 0x00, 0x7D, 0xFB}, {0x82, 0x00, 0xB0, 0xF3}, {0x81, 0x00, 0x30, 0xF2}}},
      {'Q', nullptr, "5", "1E2", nullptr, {{0x82, 0x00, 0x64, 0xF8}}},
      {'Z', "100", "1", "1", "1", {}},  // not a known kind: nothing at all
  };
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    line.ClearTraffic();
    OpenSettings(static_cast<std::uint8_t>(c.kind), 1, [&c](TFormSettings& d) {
      const auto set = [](QLineEdit* edit, const char* text) {
        if (text != nullptr) edit->setText(QString::fromUtf8(text));
      };
      set(d.EditMax, c.max);
      set(d.EditMin, c.min);
      set(d.EditKt, c.kt);
      set(d.EditKn, c.kn);
      d.ButtonOK->click();
    });
    EXPECT_EQ(SentValues(), c.expected);
    EXPECT_TRUE(Stopped());
  }
  // The one question: the negative ratio.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Проверьте значения"));
}

TEST_F(SettingsTest, InputControlsShownPerKindAndVersion_LabelsAlways) {
  struct Case {
    char kind;
    std::uint8_t version;
    bool baud, max, min, kt, kn;
  };
  const std::vector<Case> cases{
      {'I', 0, false, true, true, true, false},  {'I', 3, true, true, true, true, false},
      {'U', 0, false, true, true, false, true},  {'U', 1, true, true, true, false, true},
      {'F', 0, false, true, true, false, false}, {'F', 2, true, true, true, false, false},
      {'P', 0, true, true, false, true, true},   {'Q', 0, true, false, false, true, true},
      {0, 0, true, true, true, true, true},      {'X', 0, true, true, true, true, true},
  };
  StartLine({});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " version " << int(c.version));
    AsIdentified(*form, static_cast<std::uint8_t>(c.kind), c.version);
    TFormSettings d(form.get());
    EXPECT_FALSE(d.SpinEditNewAddr->isHidden());
    EXPECT_EQ(!d.ComboBoxBaudRate->isHidden(), c.baud);
    EXPECT_EQ(!d.EditMax->isHidden(), c.max);
    EXPECT_EQ(!d.EditMin->isHidden(), c.min);
    EXPECT_EQ(!d.EditKt->isHidden(), c.kt);
    EXPECT_EQ(!d.EditKn->isHidden(), c.kn);
    for (QLabel* label : {d.Label1, d.Label2, d.Label3, d.Label4, d.Label5, d.Label6})
      EXPECT_FALSE(label->isHidden());
  }
}

TEST_F(SettingsTest, CreationTakesTheMainWindowsAddressAndRate) {
  StartLine({});
  form->SpinEditAdr->setValue(42);
  form->ComboBoxBaudRate->setCurrentIndex(3);
  TFormSettings d(form.get());
  EXPECT_EQ(d.SpinEditNewAddr->value(), 42);
  EXPECT_EQ(d.ComboBoxBaudRate->currentIndex(), 3);
  EXPECT_EQ(d.SettingsChangeMask, 0u);  // neither copy counts as a change
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Изменение установок прибора"));
  EXPECT_TRUE(d.ButtonOK->isDefault());
}

// The key filter judges each typed character; a refused one gets the box and never reaches the
// edit.
TEST_F(SettingsTest, KeyFilter_AdmitsTheNumberCharactersOnly) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool admitted;
  };
  const QString ctrlV(QChar(22));
  const std::vector<Key> keys{
      {Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true},
      {Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","), true},
      {Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), true},
      {Qt::Key_E, Qt::ShiftModifier, QStringLiteral("E"), true},
      {Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), true},
      {Qt::Key_E, Qt::NoModifier, QStringLiteral("e"), true},
      {Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), true},
      {Qt::Key_Period, Qt::NoModifier, QStringLiteral("."), true},  // as every reading shows it
      {Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."), true},
      {Qt::Key_Semicolon, Qt::NoModifier, QStringLiteral(";"), false},
      {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false},
      {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false},
      {Qt::Key_unknown, Qt::NoModifier, QStringLiteral("б"), false},
      {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), false},
      {Qt::Key_V, Qt::ControlModifier, ctrlV, false},                // as X11 delivers it
      {Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), false},  // as other platforms do
      {Qt::Key_E, Qt::ControlModifier, QStringLiteral("e"), false},  // character 5, not 'e'
      {Qt::Key_Left, Qt::NoModifier, QString(), true},               // navigation: no character
      {Qt::Key_Home, Qt::NoModifier, QString(), true},
      {Qt::Key_End, Qt::NoModifier, QString(), true},
  };
  StartLine({});
  QApplication::clipboard()->setText(QStringLiteral("999"));
  TFormSettings d(form.get());
  QString expected;
  std::size_t refused = 0;
  for (const Key& k : keys) {
    SCOPED_TRACE(testing::Message() << "key " << k.key << " text " << k.text.toStdString());
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(d.EditKt, &press);
    if (k.admitted) {
      expected += k.text;
    } else {
      ++refused;
    }
    EXPECT_EQ(d.EditKt->text(), expected);
    ASSERT_EQ(boxes.size(), refused);
  }
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, QStringLiteral("Неизвестный символ!"));
    EXPECT_EQ(box.text,
              QStringLiteral("Допустимые форматы ввода:\r\n     +123,4567\r\n     -1,234567e2"));
    EXPECT_EQ(box.icon, ui::BoxIcon::None);
    EXPECT_EQ(box.buttons, ui::BoxButtons::Ok);
  }
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QCoreApplication::sendEvent(d.EditKt, &backspace);
  EXPECT_EQ(d.EditKt->text(), expected.chopped(1));
  EXPECT_EQ(boxes.size(), refused);
}

// Enter in a value edit presses "OK" without the filter's box; Esc on a button does nothing.
TEST_F(SettingsTest, EnterPressesOk_EscDoesNotClose) {
  StartLine({sim::Instrument::Make('I', 0)});
  bool accepted = false;
  OpenSettings('I', 1, [&accepted](TFormSettings& d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    QCoreApplication::sendEvent(d.ButtonCansel, &esc);
    EXPECT_TRUE(d.isVisible());
    d.EditMax->setText(QStringLiteral("100"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(d.EditMax, &enter);
    accepted = !d.isVisible() && d.result() == QDialog::Accepted;
    if (d.isVisible()) d.reject();
  });
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(SentValues(), (std::vector<Sent>{{kCmdWriteParam3, 0x00, 0x64, 0xF8}}));
}

// A value that cannot be sent stops "OK" before the first request: nothing is half written, the
// port ends closed, and the dialog stays open with everything the operator typed.
TEST_F(SettingsTest, ValueThatCannotBeSent_SendsNothingAndKeepsTheDialog) {
  struct Case {
    const char* min;
    QString message;
  };
  const std::vector<Case> cases{
      {"1,5,2", QStringLiteral("'1,5,2' is not a valid floating point value.")},
      {"", QStringLiteral("'' is not a valid floating point value.")},
      {"1-2", QStringLiteral("'1-2' is not a valid floating point value.")},
      {"1e300", QStringLiteral("Значение '1e300' вне допустимого диапазона.")},
      // Not zero, yet below the wire's finest step: the instrument would be given 0.
      {"1e-50", QStringLiteral("Значение '1e-50' слишком мало: прибор получил бы 0.")},
  };
  StartLine({sim::Instrument::Make('I', 0)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    boxes.clear();
    OpenSettings('I', 1, [&c, this](TFormSettings& d) {
      d.SpinEditNewAddr->setValue(9);
      d.EditMax->setText(QStringLiteral("100"));
      d.EditMin->setText(QStringLiteral("x"));
      d.EditMin->setText(QString::fromUtf8(c.min));
      d.ButtonOK->click();
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.focusWidget(), d.EditMin);
      EXPECT_EQ(d.EditMax->text(), QStringLiteral("100"));
      EXPECT_EQ(d.EditMin->text(), QString::fromUtf8(c.min));
      EXPECT_EQ(d.SpinEditNewAddr->value(), 9);
      EXPECT_TRUE(Stopped());
      d.reject();
    });
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(form->SpinEditAdr->value(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
  }
}

TEST_F(SettingsTest, BadValueMendedInPlace_SendsEverythingOnTheNextOk) {
  StartLine({sim::Instrument::Make('I', 0)});
  OpenSettings('I', 1, [](TFormSettings& d) {
    d.EditMax->setText(QStringLiteral("100"));
    d.EditMin->setText(QStringLiteral("0,5x"));  // pasted: the filter never saw it
    d.ButtonOK->click();
    ASSERT_TRUE(d.isVisible());
    d.EditMin->setText(QStringLiteral("0,5"));
    d.ButtonOK->click();
  });
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SentValues(), (std::vector<Sent>{{0x83, 0x00, 0x64, 0xF8}, {0x82, 0x00, 0x40, 0xF1}}));
  EXPECT_TRUE(Stopped());
}

TEST_F(SettingsTest, Exit_SendsNothingAndOpensNoPort) {
  StartLine({sim::Instrument::Make('I', 0)});
  OpenSettings('I', 1, [](TFormSettings& d) {
    d.EditMax->setText(QStringLiteral("100"));
    d.ButtonCansel->click();
  });
  EXPECT_EQ(portOpens, 0);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace k5861::test
