// What every window shares: message boxes, the operator's error box, modal dialogs, the save
// file question. Each goes through one function here, so tests can answer them in code and no
// test waits on a human.
#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "link/exchange.h"

class QDialog;
class QMessageBox;
class QWidget;

namespace k5861::ui {

// A UTF-8 text of the core as a QString.
inline QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The application's title, caption of the operator's error box.
inline constexpr const char* kAppTitle = "k5861";

enum class BoxIcon { None, Error, Warning };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct BoxRequest {
  QString caption;
  QString text;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  bool noByDefault = false;  // a question whose Enter means "No": nothing happens by accident
};

// Shows a message box and returns the answer. With a handler set (tests), the handler answers
// instead and nothing is shown.
BoxAnswer ShowBox(QWidget* parent, const BoxRequest& request);
using BoxHandler = std::function<BoxAnswer(const BoxRequest&)>;
void SetBoxHandler(BoxHandler handler);
// The box ShowBox shows for `request`, not yet shown.
std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const BoxRequest& request);

// The application's standard error box: caption kAppTitle, error icon, OK, the message with a
// full stop added when it does not end in one.
void ShowOperatorError(QWidget* parent, const QString& message);

// Runs `action`; an OperatorError it raises ends it and reaches the operator as the error box.
// Returns false when an error was shown.
bool Guarded(QWidget* parent, const std::function<void()>& action);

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

// Text to number for the value fields of the service dialogs: optional sign, digits with an
// optional fractional part after ',' or '.' (both accepted in every locale) or the locale's
// separator,
// optional exponent after 'E'/'e'. Throws OperatorError("'<text>' is not a valid floating
// point value") when the text is not such a number.
double TextToFloat(const QString& text);

// Call before the QApplication is created. Chooses Qt's own event loop over GLib's: GLib wakes
// timers in whole milliseconds and spins through the last one, which at 19200 baud (a 6 ms poll
// tick) costs several percent of every cycle and a busy core. With it, the save question uses
// Qt's own file dialog (a GTK one would need GLib's loop). An explicit QT_NO_GLIB is respected.
void PrepareEventLoop();

// Layout designed at 120 pixels per inch, placed at the screen's logical DPI.
int Scaled(int designPixels);

// Puts `widget` at its design bounds, scaled; `offset` (screen pixels) is added to left and top,
// e.g. to stay inside a framed panel's border.
void Place(QWidget* widget, int left, int top, int width, int height, int offset = 0);

// The windows' font: the application's family at the design height of 13 pixels, scaled.
QFont DesignFont();

// --- Windows on screen at any scale. ---
// `wanted` (a window's frame) as it is when it lies inside `available`; otherwise moved into it,
// and cut to it where it is larger.
QRect FitInto(const QRect& wanted, const QRect& available);
// Where a window of `size` goes beside `anchor` (another window's frame) without covering it:
// right of it when that part of `available` has room, else left, else below, else above; where
// none has room for the whole window, the side that keeps most of it, the window cut to that side
// but never below `minimum`; only when no side holds even that does it overlap the anchor.
QRect BesideOf(const QRect& anchor, const QSize& size, const QRect& available,
               const QSize& minimum = QSize(0, 0));
// The parts of `available` right of, left of, below and above `anchor`, in that order (empty
// where the anchor reaches the edge).
std::vector<QRect> FreeSides(const QRect& anchor, const QRect& available);
// The part of the screens the windows may use: that of the screen `widget` is on (the primary
// screen without one).
QRect AvailableGeometry(const QWidget* widget);
// Gives `window` the frame `frame` (outer bounds, the window frame included). A window the system
// has not framed yet is taken to get `expectedMargins` (those of a window already framed).
void SetFrame(QWidget* window, const QRect& frame, const QMargins& expectedMargins = {});
// The margins the system's frame adds around `window`'s client area (none before it is shown).
QMargins FrameMargins(const QWidget* window);
// The smaller of `designed` and `available` in each direction.
QSize MinimumWithin(const QSize& designed, const QSize& available);

}  // namespace k5861::ui
