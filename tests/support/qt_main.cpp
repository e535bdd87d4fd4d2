// The window tests run inside one QApplication (offscreen unless a platform is chosen; on
// Windows with the system's own platform).
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/design_style.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"

int main(int argc, char** argv) {
#ifndef _WIN32  // the Windows build has only the windows platform (run on a virtual display)
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  k5861::ui::PrepareEventLoop();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("k5861"));
  k5861::ui::PrepareStyle();
  k5861::ui::SetLanguage(k5861::ui::Language::Russian);  // as the program starts
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
