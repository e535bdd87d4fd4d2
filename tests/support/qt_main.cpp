// The window tests run inside one QApplication (offscreen unless a platform is chosen).
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/ui_services.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  k5861::ui::PrepareEventLoop();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("k5861"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
