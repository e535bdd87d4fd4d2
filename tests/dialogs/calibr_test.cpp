// The calibration dialog against the simulated line: the adaptation to the kind, the exclusive
// first row, the warning, and the commands that reach the instrument.
#include "dialogs/calibr.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <vector>

#include "link/commands.h"
#include "support/ui_fixture.h"

namespace k5861::test {
namespace {

class CalibrTest : public UiFixture {
 protected:
  // Puts the form in the state of an identified instrument, registers `action` for the dialog and
  // then presses the button. The action has to be registered before the click, because it runs
  // inside the click: when OpenCalibr returns, the action is over and its results can be checked.
  // It may therefore capture the caller's locals by reference.
  void OpenCalibr(std::uint8_t kind, std::uint8_t version,
                  std::function<void(TFormCalibr&)> action) {
    AsIdentified(*form, kind, version);
    OnNext<TFormCalibr>(std::move(action));
    form->ButtonCalibr->click();
  }

  // The calibrations the instrument at address 0 took, in order.
  std::vector<sim::CalibrationRecord> Calibrations() const {
    // Returns a copy, so later traffic does not change what a test holds. Without an instrument at
    // address 0 the result is empty, the same as when no calibration was taken.
    for (const auto& instrument : line.Instruments())
      if (instrument.address == 0) return instrument.calibrations;
    return {};
  }
};

// Left to right as in the dialog's captions: the index here is the index into a case's
// firstRowTexts. The boxes belong to the dialog, so the pointers are good only while `d` lives.
std::vector<QCheckBox*> FirstRow(TFormCalibr& d) {
  return {d.CheckBoxIa, d.CheckBoxIb, d.CheckBoxIc};
}
std::vector<QCheckBox*> SecondRow(TFormCalibr& d) {
  return {d.CheckBoxUa, d.CheckBoxUb, d.CheckBoxUc};
}

TEST_F(CalibrTest, AdaptsToTheKindAndVersion) {
  struct Case {
    char kind;
    std::uint8_t version;
    const char* caption;
    const char* editIHint;
    bool editU, firstRow, secondRow;
    std::vector<const char*> firstRowTexts;
  };
  // The version matters for 'I' and 'U' alone: version 0 shows the first row with its three marks,
  // a later one hides it. Where the row is hidden firstRowTexts is empty and no caption is
  // compared. Kind 0 gets the caption without a model and every control.
  const std::vector<Case> cases{
      {'I',
       0,
       "Калибровка прибора TN5861",
       "Установленное значение тока",
       false,
       true,
       false,
       {"Верх", "Нижн", "Ак-я"}},
      {'I', 2, "Калибровка прибора TN5861", "Установленное значение тока", false, false, false, {}},
      {'U',
       0,
       "Калибровка прибора TV5861",
       "Установленное значение напряжения",
       false,
       true,
       false,
       {"Верх", "Нижн", "Ак-я"}},
      {'U',
       1,
       "Калибровка прибора TV5861",
       "Установленное значение напряжения",
       false,
       false,
       false,
       {}},
      {'F',
       0,
       "Калибровка прибора TH5861",
       "Установленное значение частоты",
       false,
       false,
       false,
       {}},
      {'P',
       0,
       "Калибровка прибора Ваттметр TW5861",
       "Установленное значение тока",
       true,
       true,
       true,
       {"Ia", "Ib", "Ic"}},
      {'Q',
       3,
       "Калибровка прибора Варметр TN5861",
       "Установленное значение тока",
       true,
       true,
       true,
       {"Ia", "Ib", "Ic"}},
      {0,
       0,
       "Калибровка прибора",
       "Установленное значение тока",
       true,
       true,
       true,
       {"Ia", "Ib", "Ic"}},
  };
  StartLine({});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " version " << int(c.version));
    AsIdentified(*form, static_cast<std::uint8_t>(c.kind), c.version);
    // Built anew for each case and after AsIdentified, since the dialog adapts to the form's kind
    // and version while it is constructed.
    TFormCalibr d(form.get());
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(d.EditI->toolTip(), QString::fromUtf8(c.editIHint));
    // The dialog is never shown here, so isVisible() would be false for every control. isHidden()
    // tells the ones hidden on purpose from those merely waiting for their parent.
    EXPECT_FALSE(d.EditI->isHidden());
    EXPECT_EQ(!d.EditU->isHidden(), c.editU);
    for (QCheckBox* box : FirstRow(d)) EXPECT_EQ(!box->isHidden(), c.firstRow);
    for (QCheckBox* box : SecondRow(d)) EXPECT_EQ(!box->isHidden(), c.secondRow);
    for (std::size_t i = 0; i < c.firstRowTexts.size(); ++i)
      EXPECT_EQ(FirstRow(d)[i]->text(), QString::fromUtf8(c.firstRowTexts[i]));
  }
  AsIdentified(*form, 'I', 0);
  TFormCalibr d(form.get());
  EXPECT_EQ(d.CheckBoxIc->toolTip(), QStringLiteral("Активация калибровочной информации"));
}

// 'I' and 'U' of version 0 choose one of "Верх", "Нижн", "Ак-я"; elsewhere the boxes are free.
TEST_F(CalibrTest, FirstRowIsExclusiveOnlyForSingleChannelVersion0) {
  struct Case {
    char kind;
    std::uint8_t version;
    bool exclusive;
  };
  StartLine({});
  for (const Case& c :
       {Case{'I', 0, true}, Case{'U', 0, true}, Case{'P', 0, false}, Case{'Q', 1, false}}) {
    SCOPED_TRACE(c.kind);
    AsIdentified(*form, static_cast<std::uint8_t>(c.kind), c.version);
    TFormCalibr d(form.get());
    d.CheckBoxIa->click();
    d.CheckBoxIb->click();
    // With exclusive boxes the click on Ib has cleared Ia; with free ones both stay ticked. The
    // next click must clear Ib as well, which an exclusive QButtonGroup would refuse, so "none
    // ticked" has to stay reachable.
    EXPECT_EQ(d.CheckBoxIa->isChecked(), !c.exclusive);
    EXPECT_TRUE(d.CheckBoxIb->isChecked());
    d.CheckBoxIb->click();  // unticking the ticked box leaves it unticked
    EXPECT_FALSE(d.CheckBoxIb->isChecked());
    EXPECT_FALSE(d.CheckBoxIc->isChecked());
  }
}

// After "Yes" the rows of the kind go out from top to bottom, each with its value.
TEST_F(CalibrTest, Yes_SendsTheKindsRowsInOrder) {
  // One row of the table. `ticked` holds pointers to members because the dialog does not exist yet
  // when the table is built. `commands` and `values` run in parallel: values[i] is what
  // commands[i] carried, and nullopt marks an activation, which carries none.
  struct Case {
    const char* name;
    char kind;
    std::uint8_t version;
    const char *editI, *editU;  // nullptr: untouched
    std::vector<QCheckBox * TFormCalibr::*> ticked;
    std::vector<int> commands;
    std::vector<std::optional<double>> values;
  };
  using D = TFormCalibr;
  // Currents go before voltages: with all six boxes ticked, 5 goes out as A4, B4, C4 and then 100
  // as A1, B1, C1. "57,5" shows that a decimal comma is read as 57.5. Version 0 of 'I' and 'U'
  // picks the command by the ticked box, later versions send the upper mark's command once the
  // edit is filled.
  const std::vector<Case> cases{
      {"P all six",
       'P',
       0,
       "5",
       "100",
       {&D::CheckBoxIa, &D::CheckBoxIb, &D::CheckBoxIc, &D::CheckBoxUa, &D::CheckBoxUb,
        &D::CheckBoxUc},
       {0xA4, 0xB4, 0xC4, 0xA1, 0xB1, 0xC1},
       {5.0, 5.0, 5.0, 100.0, 100.0, 100.0}},
      {"Q voltage only", 'Q', 0, nullptr, "57,5", {&D::CheckBoxUb}, {0xB1}, {57.5}},
      {"P ticked, edits untouched",
       'P',
       0,
       nullptr,
       nullptr,
       {&D::CheckBoxIa, &D::CheckBoxUa},
       {},
       {}},
      {"I v0 activation, empty edit",
       'I',
       0,
       nullptr,
       nullptr,
       {&D::CheckBoxIc},
       {0xA6},
       {std::nullopt}},
      {"I v0 upper", 'I', 0, "1,5", nullptr, {&D::CheckBoxIa}, {0xA5}, {1.5}},
      {"I v0 nothing ticked", 'I', 0, "1,5", nullptr, {}, {}, {}},
      {"I v1 edited", 'I', 1, "2", nullptr, {}, {0xA5}, {2.0}},
      {"I v1 untouched", 'I', 1, nullptr, nullptr, {}, {}, {}},
      {"U v0 lower", 'U', 0, "220", nullptr, {&D::CheckBoxIb}, {0xA1}, {220.0}},
      {"U v0 activation", 'U', 0, nullptr, nullptr, {&D::CheckBoxIc}, {0xA3}, {std::nullopt}},
      {"U v2 edited", 'U', 2, "230", nullptr, {}, {0xA2}, {230.0}},
      {"F edited", 'F', 0, "50", nullptr, {}, {0xD1}, {50.0}},
      {"unknown kind", 'Z', 0, "5", "100", {&D::CheckBoxIa, &D::CheckBoxUa}, {}, {}},
  };
  // The simulated instrument stays a 'P' throughout; the kind and version under test are set on
  // the form alone, and they decide which commands go out.
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line, the instrument and the list of boxes outlive a case. Without these three resets
    // the requests, calibrations and warnings of earlier cases would be counted in the next one.
    line.ClearTraffic();
    line.WithInstruments([](auto& instruments) { instruments[0].calibrations.clear(); });
    boxes.clear();
    OpenCalibr(static_cast<std::uint8_t>(c.kind), c.version, [&c](TFormCalibr& d) {
      if (c.editI != nullptr) d.EditI->setText(QString::fromUtf8(c.editI));
      if (c.editU != nullptr) d.EditU->setText(QString::fromUtf8(c.editU));
      // click() also emits clicked(), as the operator's mouse does; setChecked() would emit
      // toggled() alone.
      for (auto box : c.ticked) (d.*box)->click();
      d.ButtonOK->click();
    });
    EXPECT_EQ(RequestCommands(), c.commands);
    const auto calibrations = Calibrations();
    ASSERT_EQ(calibrations.size(), c.values.size());
    // Exact comparison works because the wire's mantissa and power of two hold these values
    // without rounding: 57.5 = 29440 * 2^-9. A value such as 0.1 would need a tolerance.
    for (std::size_t i = 0; i < calibrations.size(); ++i)
      EXPECT_EQ(calibrations[i].value, c.values[i]);
    ASSERT_EQ(boxes.size(), 1u);  // the warning, and no conversion error
    EXPECT_EQ(boxes[0].text, QStringLiteral("      Внимание!\r\nПрибор будет перекалиброван"));
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Warning);
    EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::YesNo);
    EXPECT_TRUE(boxes[0].noByDefault) << "a stray Enter must not recalibrate";
    EXPECT_TRUE(Stopped());
  }
}

TEST_F(CalibrTest, No_OpensAndClosesThePortAndSendsNothing) {
  StartLine({sim::Instrument::Make('P', 0)});
  AnswerNextBox(ui::BoxAnswer::No);
  bool closed = false;
  // The value and the tick would send 0xA4 after a "Yes", so the empty request list is due to the
  // "No". Visibility is read within the action, while the dialog surely exists.
  OpenCalibr('P', 0, [&closed](TFormCalibr& d) {
    d.EditI->setText(QStringLiteral("5"));
    d.CheckBoxIa->click();
    d.ButtonOK->click();
    closed = !d.isVisible();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(portOpens, 1);
  EXPECT_TRUE(Stopped());
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(boxes.size(), 1u);
}

// A row whose value cannot be sent stops the calibration before the first request, and the
// dialog stays open with the operator's input.
TEST_F(CalibrTest, ValueThatCannotBeSent_SendsNothingAndKeepsTheDialog) {
  struct Case {
    const char* voltage;
    QString message;
  };
  const std::vector<Case> cases{
      {"", QStringLiteral("'' is not a valid floating point value.")},
      // Not zero, yet below the wire's finest step: the instrument would be calibrated to 0.
      {"1e-50", QStringLiteral("Значение '1e-50' слишком мало: прибор получил бы 0.")},
  };
  StartLine({sim::Instrument::Make('P', 0)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voltage);
    boxes.clear();
    // The current row is valid and comes first, so a check made row by row would already have sent
    // 0xA4 before reaching the bad voltage. The empty request list shows that all values are
    // converted beforehand.
    OpenCalibr('P', 0, [this, &c](TFormCalibr& d) {
      d.EditI->setText(QStringLiteral("5"));
      d.EditU->setText(QString::fromUtf8(c.voltage));
      d.CheckBoxIa->click();
      d.CheckBoxUa->click();
      d.ButtonOK->click();
      EXPECT_TRUE(d.isVisible());
      // The focus lands on the edit that was refused, not on the valid current above it.
      EXPECT_EQ(d.focusWidget(), d.EditU);
      EXPECT_EQ(d.EditI->text(), QStringLiteral("5"));
      EXPECT_TRUE(d.CheckBoxIa->isChecked() && d.CheckBoxUa->isChecked());
      EXPECT_TRUE(Stopped());
      // The refused value leaves the dialog open, so the action has to close it for OpenCalibr to
      // return.
      d.reject();
    });
    EXPECT_TRUE(Requests().empty());
    // The warning comes first and is answered "Yes"; the values are converted after it, so the
    // error is the second box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, c.message);
    EXPECT_EQ(boxes[1].icon, ui::BoxIcon::Error);
  }
}

TEST_F(CalibrTest, KeyFilterGuardsBothEdits) {
  StartLine({});
  // 'P' is a kind for which both edits are in use.
  AsIdentified(*form, 'P');
  TFormCalibr d(form.get());
  for (QLineEdit* edit : {d.EditI, d.EditU}) {
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(edit, &letter);
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
    QCoreApplication::sendEvent(edit, &comma);
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QCoreApplication::sendEvent(edit, &dot);
    // The letter is dropped, while comma and period both pass in the order typed and neither is
    // turned into the other.
    EXPECT_EQ(edit->text(), QStringLiteral(",."));
  }
  // One box for each edit, from the letter; the two separators raise none.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Неизвестный символ!"));
}

}  // namespace
}  // namespace k5861::test
