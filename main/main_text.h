// The main window's texts, wherever its units make them: translated in the window's context, so
// that each is said once in the run's language. A text is marked for the translations where it
// is written, with QT_TRANSLATE_NOOP("k5861::TFormMain", "...").
#pragma once

#include <QCoreApplication>
#include <QString>

namespace k5861 {

inline QString MainText(const char* text) {
  return QCoreApplication::translate("k5861::TFormMain", text);
}

}  // namespace k5861
