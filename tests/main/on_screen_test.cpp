// Every window on screen at any scale: the designed bounds where they fit, fitted into the screen
// where they do not; the monitor and the trend beside the main window; minimum sizes that keep
// every control whole. The placement rules are checked on their own; the windows are checked
// on the screen the test runs on (CTest runs OnScreen.* on a 1600×1000 and a 1024×768 screen at
// the scales 1, 1.5 and 2).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "main/form_main.h"
#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "trend/trend_window.h"
#include "ui/scaling.h"
#include "ui/screen_geometry.h"

namespace k5861 {
namespace {

TEST(Placement, FitIntoKeepsWhatFitsAndMovesOrCutsWhatDoesNot) {
  const QRect screen(0, 0, 800, 500);
  struct Row {
    QRect wanted, fitted;
  };
  const std::vector<Row> rows{
      {QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},  // fits: kept
      {QRect(600, 400, 300, 200), QRect(500, 300, 300, 200)},  // over the corner: moved in
      {QRect(-50, -20, 300, 200), QRect(0, 0, 300, 200)},
      {QRect(205, 332, 1122, 780), QRect(0, 0, 800, 500)},  // larger: cut and moved
  };
  for (const Row& row : rows) EXPECT_EQ(ui::FitInto(row.wanted, screen), row.fitted);
}

TEST(Placement, BesideTakesTheFirstSideWithRoom) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize size(400, 300);
  struct Row {
    QRect anchor, placed;
  };
  const std::vector<Row> rows{
      {QRect(100, 100, 500, 400), QRect(600, 100, 400, 300)},   // right
      {QRect(1000, 100, 500, 400), QRect(600, 100, 400, 300)},  // left
      {QRect(0, 100, 1500, 400), QRect(0, 500, 400, 300)},      // below
      {QRect(0, 600, 1500, 400), QRect(0, 300, 400, 300)},      // above
      {QRect(1300, 800, 300, 200), QRect(900, 700, 400, 300)},  // left, moved up into the screen
  };
  for (const Row& row : rows) {
    const QRect placed = ui::BesideOf(row.anchor, size, screen);
    EXPECT_EQ(placed, row.placed);
    EXPECT_FALSE(placed.intersects(row.anchor));
  }
  // No side has room: inside the screen all the same.
  const QRect full(0, 0, 1600, 1000);
  EXPECT_TRUE(screen.contains(ui::BesideOf(full, size, screen)));
  // No side has room for the whole window: the roomiest side, the window cut to it down to its
  // minimum (the right side here is 250 wide, the left 150).
  const QRect middle(150, 0, 1200, 1000);
  EXPECT_EQ(ui::BesideOf(middle, size, screen, QSize(200, 100)), QRect(1350, 0, 250, 300));
  EXPECT_EQ(ui::BesideOf(middle, size, screen, QSize(260, 100)).intersects(middle), true);
}

TEST(Placement, CascadedKeepsEachTitleBarInSight) {
  const QRect screen(0, 0, 1600, 1000);
  const QRect placed(600, 100, 400, 300);
  const QRect corner(1170, 670, 400, 300);  // a step from the screen's corner
  struct Row {
    QRect placed;
    std::vector<QRect> open;
    QRect expected;
  };
  const std::vector<Row> rows{
      {placed, {}, placed},                           // none there: as placed
      {placed, {QRect(100, 600, 300, 200)}, placed},  // elsewhere: as placed
      {placed, {QRect(500, 50, 300, 200)}, placed},   // overlapped, its corner not covered
      {placed, {placed}, placed.translated(30, 30)},  // one there: a step down
      {placed, {QRect(610, 90, 200, 100)}, placed.translated(30, 30)},  // near enough counts
      {placed, {placed, placed.translated(30, 30)}, placed.translated(60, 60)},
      // Against the corner the steps are cut back into the screen: none keeps off, the last.
      {corner, {corner.translated(30, 30), corner}, QRect(1200, 700, 400, 300)},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect got = ui::Cascaded(rows[i].placed, rows[i].open, screen, 30);
    EXPECT_EQ(got, rows[i].expected);
    EXPECT_TRUE(screen.contains(got));
  }
}

// Opened together (in this order), each window beside the main window keeps the left end of its
// title bar in sight: none of those opened after it lies over that corner.
TEST(OnScreen, TheSideWindowsOpenedTogetherDoNotLieOneOverAnother) {
  MainOptions options;
  options.listSystemPorts = false;
  options.openMonitor = true;
  options.openTrend = true;
  options.openOverview = true;
  TFormMain form(options);
  form.show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  if (available.width() < 1024 || available.height() < 768)
    GTEST_SKIP() << "a screen below the smallest one the windows are made for has no room";
  const std::vector<const QWidget*> opened{form.Monitor(), form.Trend(), form.Overview()};
  for (std::size_t i = 0; i < opened.size(); ++i) {
    ASSERT_NE(opened[i], nullptr);
    const QPoint corner = opened[i]->frameGeometry().topLeft() + QPoint(4, 4);
    for (std::size_t later = i + 1; later < opened.size(); ++later)
      EXPECT_FALSE(opened[later]->frameGeometry().contains(corner))
          << opened[later]->objectName().toStdString() << " lies over the title bar of "
          << opened[i]->objectName().toStdString();
  }
}

TEST(OnScreen, TheWindowsOpenInsideTheScreenAndBesideTheMainWindow) {
  MainOptions options;
  options.listSystemPorts = false;
  options.openMonitor = true;
  options.openTrend = true;
  TFormMain form(options);
  form.show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();  // the windows opened with it go beside its frame
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  SCOPED_TRACE(testing::Message() << "screen " << available.width() << "x" << available.height());
  const QRect main = form.frameGeometry();
  EXPECT_TRUE(available.contains(main))
      << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
  const QRect designed(204, 312, ui::Scaled(701), ui::Scaled(487));
  // The designed place (of the frame) and size (of the client area) where they fit.
  const QMargins frame(form.geometry().left() - main.left(), form.geometry().top() - main.top(),
                       main.right() - form.geometry().right(),
                       main.bottom() - form.geometry().bottom());
  if (available.contains(designed.marginsAdded(frame))) {
    EXPECT_EQ(main.topLeft(), designed.topLeft());
    EXPECT_EQ(form.size(), designed.size());
  }
  for (QWidget* window :
       {static_cast<QWidget*>(form.Monitor()), static_cast<QWidget*>(form.Trend())}) {
    SCOPED_TRACE(window->objectName().toStdString());
    ASSERT_TRUE(window->isVisible());
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame));
    // Not over the main window wherever a side of the screen has room for its minimum.
    const int frameWidth = frame.width() - window->width();
    const int frameHeight = frame.height() - window->height();
    bool room = false;
    for (const QRect& side : ui::FreeSides(main, available))
      room = room || (side.width() >= window->minimumWidth() + frameWidth &&
                      side.height() >= window->minimumHeight() + frameHeight);
    if (room) {
      EXPECT_FALSE(frame.intersects(main))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
          << " over the main window " << main.x() << "," << main.y() << " " << main.width() << "x"
          << main.height();
    }
    // Its minimum keeps its controls whole, within the screen.
    EXPECT_GE(window->minimumWidth(),
              std::min(window->minimumSizeHint().width(), available.width()));
    EXPECT_LE(window->minimumWidth(), available.width());
  }
  // The main window's client area never shrinks below the designed one: a smaller window
  // scrolls it rather than hiding a control.
  form.resize(form.minimumSize());
  QCoreApplication::processEvents();
  const QWidget* client = form.findChild<QWidget*>(QStringLiteral("ClientArea"));
  ASSERT_NE(client, nullptr);
  EXPECT_GE(client->width(), ui::Scaled(701));
  EXPECT_GE(client->height(), ui::Scaled(487));
  EXPECT_LE(form.minimumWidth(), available.width());
  EXPECT_LE(form.minimumHeight(), available.height());
  EXPECT_TRUE(form.ButtonExit->geometry().right() < form.Panel1->width());
}

}  // namespace
}  // namespace k5861
