/*
 * Runs modal dialogs and the save question, each through a replaceable function held for the whole
 * process. With none set, the real dialog alone decides.
 */
#include "ui/dialog_exec.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <cstdlib>

namespace k5861::ui {
namespace {

DialogObserver& dialogObserver() {
  static DialogObserver observer;
  return observer;
}

SaveNameHandler& saveNameHandler() {
  static SaveNameHandler handler;
  return handler;
}

}  // namespace

int ExecDialog(QDialog* dialog) {
  // A copy, so the observer may set another one while it runs.
  const DialogObserver observer = dialogObserver();
  if (observer) observer(dialog);
  return dialog->exec();
}

void SetDialogObserver(DialogObserver observer) { dialogObserver() = std::move(observer); }

QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  const SaveNameHandler handler = saveNameHandler();
  QString name = handler
                     ? handler(filter, defaultSuffix)
                     : QFileDialog::getSaveFileName(
                           parent, QString(), QString(), filter, nullptr,
                           QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  // With the suffix "txt", "report" becomes "report.txt" and "report.csv" stays. A cancelled
  // question stays empty and does not turn into ".txt".
  if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
    name += u'.' + defaultSuffix;
  return name;
}

void SetSaveNameHandler(SaveNameHandler handler) { saveNameHandler() = std::move(handler); }

void PrepareEventLoop() {
  // Qt reads this when it creates its event loop, so setting it later has no effect.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace k5861::ui
