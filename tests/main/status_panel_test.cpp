// The status panel on its own: the texts it shows for a kind, for none found and for a lost
// line, a write's report that gives way to the panel's own text, and the activity bar.
#include "main/status_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <functional>

#include "link/exchange.h"
#include "link/kinds.h"
#include "link/serial_error.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

// Pumps events until `done` holds or 5 s have passed; true when it holds.
bool WaitUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(StatusPanel, SaysTheKindAndVersionOrThatNoneWasFound) {
  QFrame frame;
  StatusPanel panel(&frame);
  EXPECT_EQ(panel.Label()->text(), QString("Прибор не найден"));
  EXPECT_EQ(panel.Label()->objectName(), QString("Label1"));
  struct Row {
    char kind;
    std::uint8_t version;
    const char* text;
  };
  const Row rows[] = {
      {'I', 0, "Амперметр MN5861/TN5861, версия 0"},
      {'U', 17, "Вольтметр MV5861/TV5861, версия 17"},
      {'F', 3, "Частотомер MH5861/TH5861, версия 3"},
      {'P', 255, "Ваттметр TW5861, версия 255"},
      {'Q', 2, "Варметр TW5861, версия 2"},
  };
  ASSERT_EQ(std::size(rows), Kinds().size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    panel.ShowKind(static_cast<std::uint8_t>(row.kind), row.version);
    EXPECT_EQ(panel.Label()->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(panel.DesignedStatus(), QString::fromUtf8(row.text));
  }
  panel.ShowKind('Z', 9);  // no kind of the table: the text stays
  EXPECT_EQ(panel.Label()->text(), QString::fromUtf8(rows[4].text));
  panel.ShowNotFound();
  EXPECT_EQ(panel.Label()->text(), QString("Прибор не найден"));
}

TEST(StatusPanel, SaysWhichPortWasLostAndWhy) {
  QFrame frame;
  StatusPanel panel(&frame);
  SerialError hangUp;
  hangUp.kind = SerialErrorKind::HangUp;
  hangUp.code = 5;
  panel.ShowLost("/dev/ttyUSB3", hangUp);
  EXPECT_EQ(panel.Label()->text(),
            LostLinkStatus("/dev/ttyUSB3", QString::fromStdString(SerialErrorReason(hangUp))));
  EXPECT_TRUE(panel.Label()->text().startsWith(QString("Связь потеряна: /dev/ttyUSB3 (")))
      << panel.Label()->text().toStdString();
}

TEST(StatusPanel, AWriteReportGivesWayToTheOwnTextAndAStatusEndsIt) {
  QFrame frame;
  StatusPanel panel(&frame);
  EXPECT_EQ(panel.ReportMs(), kWriteReportMs);
  panel.ShowKind('U', 1);
  const QString own = panel.Label()->text();

  panel.ReportWrite("Адрес 5 записан");
  EXPECT_EQ(panel.Label()->text(), QString("Адрес 5 записан"));
  EXPECT_EQ(panel.Label()->toolTip(), QString("Адрес 5 записан"));
  EXPECT_EQ(panel.DesignedStatus(), own);
  panel.SetReportMs(1);
  panel.ReportWrite("Адрес 6 записан");  // the report's time counts from this one
  EXPECT_TRUE(WaitUntil([&] { return panel.Label()->text() == own; }));

  // A new own text while a report shows ends the report at once, for good.
  panel.SetReportMs(kWriteReportMs);
  panel.ReportWrite("Адрес 7 записан");
  panel.ShowNotFound();
  EXPECT_EQ(panel.Label()->text(), QString("Прибор не найден"));
  EXPECT_EQ(panel.DesignedStatus(), QString("Прибор не найден"));
}

// A report or status longer than the room left of the activity bar is shown over the bar (the
// bar hidden meanwhile) and whole in the tool tip; the last report stays in the tool tip after
// its time, and a click on the label shows it again.
TEST(StatusPanel, ALongReportIsReadableWholeAndCanBeSeenAgain) {
  QFrame frame;
  frame.resize(ui::Scaled(701), ui::Scaled(21));
  StatusPanel panel(&frame);
  panel.ShowKind('U', 1);
  const QString own = panel.Label()->text();
  struct Row {
    const char* name;
    QString text;
    bool report;  // a write's report, else the panel's own text (a lost line)
  };
  const QString longReport =
      QStringLiteral("Записано: верхняя уставка = 300.000; нижняя уставка = 10.000; Kт = 10.000");
  const Row rows[] = {
      {"short report", QStringLiteral("Адрес 5 записан"), true},
      {"long report", longReport, true},
      {"long status",
       LostLinkStatus(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3D4"),
                      QStringLiteral("устройство отключено")),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.report)
      panel.ReportWrite(row.text);
    else
      panel.ShowStatus(row.text);
    EXPECT_EQ(panel.Label()->text(), row.text);
    EXPECT_TRUE(panel.Label()->toolTip().startsWith(row.text));
    const bool intoTheBar =
        panel.Label()->geometry().right() >= panel.Activity()->geometry().left();
    // Nothing of it under the bar: the bar gives way where the text runs into it.
    EXPECT_EQ(panel.Activity()->isVisibleTo(&frame), !intoTheBar);
    if (row.text == longReport) EXPECT_TRUE(intoTheBar) << "the case must reach the bar";
  }

  // The report's time ends: the own text, the bar back, the report still in the tool tip; a
  // click on the label brings the report back.
  panel.ShowKind('U', 1);
  panel.SetReportMs(1);
  panel.ReportWrite(longReport);
  ASSERT_TRUE(WaitUntil([&] { return panel.Label()->text() == own; }));
  EXPECT_TRUE(panel.Activity()->isVisibleTo(&frame));
  EXPECT_TRUE(panel.Label()->toolTip().contains(longReport))
      << panel.Label()->toolTip().toStdString();
  EXPECT_EQ(panel.LastReport(), longReport);
  panel.SetReportMs(kWriteReportMs);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(panel.Label(), &press);
  QCoreApplication::sendEvent(panel.Label(), &release);
  EXPECT_EQ(panel.Label()->text(), longReport);
}

TEST(StatusPanel, TheActivityBarTakesItsPosition) {
  QFrame frame;
  StatusPanel panel(&frame);
  EXPECT_EQ(panel.Activity()->objectName(), QString("ProgressBar1"));
  EXPECT_EQ(panel.Activity()->maximum(), kActivityMax);
  panel.ShowActivity(42);
  EXPECT_EQ(panel.Activity()->value(), 42);
  EXPECT_TRUE(panel.Activity()->updatesEnabled());
}

}  // namespace
}  // namespace k5861
