// Modal dialogs and the save file question of every window, and the event loop they run in.
// Each dialog goes through one function here, so tests can answer it in code and no test waits
// on a human.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace k5861::ui {

// Shows `dialog` modally and returns its result. A dialog observer (tests) is told first, and
// may schedule clicks on the dialog with QTimer::singleShot before the modal loop starts.
int ExecDialog(QDialog* dialog);
using DialogObserver = std::function<void(QDialog*)>;
void SetDialogObserver(DialogObserver observer);

// Asks for a file name to save to. `filter` is in Qt's form ("текстовые(*.txt)"),
// `defaultSuffix` is added to a name without one. Empty when the operator cancels. A handler set
// by tests answers instead of the real dialog.
QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix);
using SaveNameHandler = std::function<QString(const QString& filter, const QString& defaultSuffix)>;
void SetSaveNameHandler(SaveNameHandler handler);

// Call before the QApplication is created. Chooses Qt's own event loop over GLib's: GLib wakes
// timers in whole milliseconds and spins through the last one, which at 19200 baud (a 6 ms poll
// tick) costs several percent of every cycle and a busy core. With it, the save question uses
// Qt's own file dialog (a GTK one would need GLib's loop). An explicit QT_NO_GLIB is respected.
void PrepareEventLoop();

}  // namespace k5861::ui
