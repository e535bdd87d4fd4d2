// The verification window over the main window of the UI fixture (a simulated line at 19200
// baud, boxes answered in code: every question of the run with Yes unless a test queues another
// answer), with a folder of its own for the saved files.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "support/ui_fixture.h"
#include "verification_window/form_verification.h"

namespace k5861::test {

class VerificationWindowTest : public UiFixture {
 protected:
  // Start, wait for the poll, "Стоп": the main window has identified the instrument.
  void IdentifyThenStop() {
    form->SpeedButtonStart->click();
    ASSERT_TRUE(WaitUntil([this] { return Running(); }));
    form->SpeedButtonStop->click();
    ASSERT_TRUE(Stopped());
  }
  void OpenByKey() {
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QApplication::sendEvent(form->EditUa, &f8);
    window = form->Verification();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QObject::connect(window, &TFormVerification::runFinished, window, [this] { ++runs; });
  }
  // Waits for the run started to end (its table shown).
  bool WaitForRun() {
    const int before = runs;
    return WaitUntil([&] { return runs > before || (!window->Running() && runs > 0); }, 20s) &&
           !window->Running();
  }
  // "Измерить" with `samples` a point, and the run to its end.
  void MeasureAndWait(int samples = 3) {
    window->SpinEditSamples->setValue(samples);
    const int before = runs;
    window->ButtonMeasure->click();
    ASSERT_TRUE(window->Running()) << window->LabelState->text().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return runs > before; }, 20s));
    ASSERT_FALSE(window->Running());
  }
  // A voltmeter reading 1 % high with 100 V applied, measured at U = 100 with the operator's
  // fields filled in.
  void MeasureVoltmeterOnePercentHigh() {
    sim::Instrument voltmeter = sim::Instrument::Make('U', 0);
    ASSERT_TRUE(voltmeter.SetGainError("U", 1.0));
    ASSERT_TRUE(voltmeter.SetApplied("U", 100.0));
    StartLine({voltmeter});
    IdentifyThenStop();
    OpenByKey();
    window->SetReference(0, QStringLiteral("100"));
    window->EditOperator->setText(QStringLiteral("Иванов И. И."));
    window->EditReferenceStandard->setText(QStringLiteral("Калибратор К-1, № 77"));
    window->EditSerial->setText(QStringLiteral("0042"));
    MeasureAndWait();
    ASSERT_TRUE(window->Record().has_value());
  }

  int RowOf(const QString& channel) const {
    for (int row = 0; row < window->TablePoints->rowCount(); ++row)
      if (window->TablePoints->item(row, 0)->data(Qt::UserRole).toString() == channel) return row;
    ADD_FAILURE() << "no row for " << channel.toStdString();
    return 0;
  }
  QString Cell(int row, int column) const { return window->TablePoints->item(row, column)->text(); }
  QColor Background(int row, int column) const {
    return window->TablePoints->item(row, column)->background().color();
  }
  // Coloured as a pass (green) or a failure (red).
  bool Passed(int row, int column) const {
    const QColor c = Background(row, column);
    return c.green() > c.red() + 20;
  }
  bool Failed(int row, int column) const {
    const QColor c = Background(row, column);
    return c.red() > c.green() + 20;
  }
  // The questions of the run: the boxes asked so far with Yes and No.
  int Asked() const {
    int asked = 0;
    for (const ui::BoxRequest& box : boxes)
      if (box.buttons == ui::BoxButtons::YesNo) ++asked;
    return asked;
  }
  static QString ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
  }

  TFormVerification* window = nullptr;
  int runs = 0;
  QTemporaryDir dir;
};

}  // namespace k5861::test
