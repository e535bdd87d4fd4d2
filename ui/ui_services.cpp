/*
 * Routes message boxes, modal dialogs and the save question through replaceable hooks, converts
 * number texts, and works out the scale and position of windows. ShowBox and the save question ask
 * their hook first and use Qt when none is set, while the dialog observer is merely told and the
 * dialog still runs. An OperatorError caught by Guarded becomes the error box and so passes
 * through ShowBox as well. The placement functions build on one another: BesideOf takes the strips
 * around the anchor from FreeSides and lets FitInto push the window into one of them.
 */
#include "ui/ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace k5861::ui {
namespace {

BoxHandler& boxHandler() {
  // A function-local static is built on the first call, so setting a handler does not depend on
  // the order in which globals are initialised.
  static BoxHandler handler;
  return handler;
}

DialogObserver& dialogObserver() {
  static DialogObserver observer;
  return observer;
}

SaveNameHandler& saveNameHandler() {
  static SaveNameHandler handler;
  return handler;
}

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the run of ASCII digits starting at `pos`.
qsizetype DigitRun(const QString& text, qsizetype pos) {
  qsizetype end = pos;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - pos;
}

}  // namespace

BoxAnswer ShowBox(QWidget* parent, const BoxRequest& request) {
  // Copied: a handler may replace itself while it runs.
  const BoxHandler handler = boxHandler();
  if (handler) return handler(request);

  const std::unique_ptr<QMessageBox> box = MakeBox(parent, request);
  const int answer = box->exec();
  if (request.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  // Whatever is not Yes counts as No, closing the box included, so a question is agreed to only by
  // an explicit Yes.
  return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const BoxRequest& request) {
  const bool question = request.buttons == BoxButtons::YesNo;
  const QMessageBox::StandardButtons buttons =
      question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
  // The texts use CR LF line breaks; a label breaks lines on LF alone.
  QString text = request.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box =
      std::make_unique<QMessageBox>(ToQtIcon(request.icon), request.caption, text, buttons, parent);
  box->setTextFormat(Qt::PlainText);
  if (question) box->setDefaultButton(request.noByDefault ? QMessageBox::No : QMessageBox::Yes);
  return box;
}

void SetBoxHandler(BoxHandler handler) { boxHandler() = std::move(handler); }

void ShowOperatorError(QWidget* parent, const QString& message) {
  QString text = message;
  if (!text.endsWith(u'.')) text += u'.';
  ShowBox(parent, BoxRequest{QString::fromUtf8(kAppTitle), text, BoxIcon::Error, BoxButtons::Ok});
}

// Only OperatorError is caught; another exception leaves through this function to the caller, with
// no box shown.
bool Guarded(QWidget* parent, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const OperatorError& error) {
    ShowOperatorError(parent, QString::fromUtf8(error.what()));
    return false;
  }
}

int ExecDialog(QDialog* dialog) {
  // Copied for the same reason as in ShowBox: the observer may set another one while it runs.
  const DialogObserver observer = dialogObserver();
  if (observer) observer(dialog);
  return dialog->exec();
}

void SetDialogObserver(DialogObserver observer) { dialogObserver() = std::move(observer); }

QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  const SaveNameHandler handler = saveNameHandler();
  // The dialog does not ask before an existing file is chosen, so a caller that must not replace
  // one has to check the returned name, whose suffix may have been added below.
  QString name = handler
                     ? handler(filter, defaultSuffix)
                     : QFileDialog::getSaveFileName(
                           parent, QString(), QString(), filter, nullptr,
                           QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  // An empty name means cancelled and has to stay empty, or the suffix alone would look like a
  // chosen file. With the suffix "txt", "run" becomes "run.txt" and "run.csv" stays as it is.
  if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
    name += u'.' + defaultSuffix;
  return name;
}

void SetSaveNameHandler(SaveNameHandler handler) { saveNameHandler() = std::move(handler); }

// Walks the trimmed text once with `pos`, copying each accepted part to `plain`. For "-1,5e2" it
// copies the sign and "1", turns the comma into a point, adds "5", "e" and "2", and converts
// "-1.5e2" to -150.
double TextToFloat(const QString& text) {
  const auto invalid = [&text]() {
    return OperatorError(("'" + text + "' is not a valid floating point value").toStdString());
  };
  const QString localeSeparator = QLocale().decimalPoint();
  const QString body = text.trimmed();

  // The number is rebuilt in the C locale's form while it is checked.
  QString plain;
  qsizetype pos = 0;
  if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) plain += body[pos++];
  qsizetype run = DigitRun(body, pos);
  // A digit is required before the separator and, further down, after it, so both ",5" and "5,"
  // are refused.
  if (run == 0) throw invalid();
  plain += body.mid(pos, run);
  pos += run;
  if (pos < body.size()) {
    // Zero means that no separator stands at `pos`. The locale's separator is a string that may be
    // longer than one character, so `pos` advances by its length.
    qsizetype separatorLength = 0;
    if (body[pos] == u',' || body[pos] == u'.')
      separatorLength = 1;
    else if (!localeSeparator.isEmpty() && body.mid(pos, localeSeparator.size()) == localeSeparator)
      separatorLength = localeSeparator.size();
    if (separatorLength > 0) {
      pos += separatorLength;
      run = DigitRun(body, pos);
      if (run == 0) throw invalid();
      plain += u'.' + body.mid(pos, run);
      pos += run;
    }
  }
  if (pos < body.size() && (body[pos] == u'e' || body[pos] == u'E')) {
    plain += u'e';
    ++pos;
    if (pos < body.size() && (body[pos] == u'+' || body[pos] == u'-')) plain += body[pos++];
    run = DigitRun(body, pos);
    if (run == 0) throw invalid();
    plain += body.mid(pos, run);
    pos += run;
  }
  // Anything left over refuses the text: "1-2" stops after the "1" with `pos` at 1 and a size of
  // 3.
  if (pos != body.size()) throw invalid();

  bool ok = false;
  const double value = QLocale::c().toDouble(plain, &ok);
  // A text can have the right form and still exceed a double, as 1e999 does; it gets the same
  // error as a malformed one.
  if (!ok || !std::isfinite(value)) throw invalid();
  return value;
}

void PrepareEventLoop() {
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

int Scaled(int designPixels) {
  constexpr double kDesignDpi = 120.0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  // At 96 DPI a design length of 100 becomes 80 (100 * 96 / 120); at 120 DPI it stays 100. The
  // result is rounded to the nearest pixel.
  return static_cast<int>(std::lround(designPixels * dpi / kDesignDpi));
}

void Place(QWidget* widget, int left, int top, int width, int height, int offset) {
  // Position and size are rounded separately, so neighbours can differ by a pixel: at 96 DPI a
  // left of 3 and a width of 3 give 2 + 2 = 4, while Scaled(6) is 5.
  widget->setGeometry(offset + Scaled(left), offset + Scaled(top), Scaled(width), Scaled(height));
}

QFont DesignFont() {
  constexpr int kDesignFontPixels = 13;
  // The family() call in the list below is evaluated before setFamilies changes the font, so the
  // last entry is still the application's own family.
  QFont font = QApplication::font();
  // The layout was drawn for a narrow sans serif; the first family installed of these comes
  // closest, the application's own is the fallback.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed"), font.family()});
  // Set in pixels because a point size would be multiplied by the screen's DPI once more, on top
  // of Scaled.
  font.setPixelSize(Scaled(kDesignFontPixels));
  return font;
}

QRect FitInto(const QRect& wanted, const QRect& available) {
  // Once the size is cut to `available`, moving one edge inside cannot push the opposite one out.
  // A window at x 900, 300 wide, on a screen spanning 0 to 1023 has its right edge moved from 1199
  // to 1023 and its left edge to 724.
  QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
  if (fitted.right() > available.right()) fitted.moveRight(available.right());
  if (fitted.bottom() > available.bottom()) fitted.moveBottom(available.bottom());
  if (fitted.left() < available.left()) fitted.moveLeft(available.left());
  if (fitted.top() < available.top()) fitted.moveTop(available.top());
  return fitted;
}

std::vector<QRect> FreeSides(const QRect& anchor, const QRect& available) {
  // Clipping keeps an anchor that hangs over an edge from producing strips outside `available`.
  // QRect's right() and bottom() are the last pixels inside, hence the steps of one: an anchor
  // ending at 1023 on a screen ending at 1023 leaves a strip from 1024 to 1023, of width 0.
  const QRect a = anchor.intersected(available);
  return {
      QRect(QPoint(a.right() + 1, available.top()), available.bottomRight()),
      QRect(available.topLeft(), QPoint(a.left() - 1, available.bottom())),
      QRect(QPoint(available.left(), a.bottom() + 1), available.bottomRight()),
      QRect(available.topLeft(), QPoint(available.right(), a.top() - 1)),
  };
}

QRect BesideOf(const QRect& anchor, const QSize& size, const QRect& available,
               const QSize& minimum) {
  // Each side's free part of the screen, in the order of preference; the window starts level
  // with the anchor's top (or left) edge and moves only as far as the side needs.
  const std::vector<QRect> sides = FreeSides(anchor, available);
  // The order must match that of FreeSides, since one index serves both lists. Left and above are
  // counted back from the anchor: a left strip ending at 399 and a width of 300 give a start at
  // 100.
  const QPoint starts[] = {QPoint(sides[0].left(), anchor.top()),
                           QPoint(sides[1].right() + 1 - size.width(), anchor.top()),
                           QPoint(anchor.left(), sides[2].top()),
                           QPoint(anchor.left(), sides[3].bottom() + 1 - size.height())};
  // The first side with room for the whole window.
  for (std::size_t i = 0; i < sides.size(); ++i)
    if (sides[i].width() >= size.width() && sides[i].height() >= size.height())
      return FitInto(QRect(starts[i], size), sides[i]);
  // Else the side that keeps most of it, cut to the side, where its minimum fits there.
  long long bestArea = -1;
  QRect best;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (sides[i].width() < minimum.width() || sides[i].height() < minimum.height()) continue;
    const QRect placed = FitInto(QRect(starts[i], size), sides[i]);
    const long long area = static_cast<long long>(placed.width()) * placed.height();
    // Strictly greater, so of two sides with equal areas the earlier, preferred one is kept.
    if (area > bestArea) {
      bestArea = area;
      best = placed;
    }
  }
  if (bestArea >= 0) return best;
  // No side has room even for its minimum: over the anchor as little as the screen allows.
  return FitInto(QRect(starts[0], size), available);
}

QRect AvailableGeometry(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all a fixed rectangle is returned, so callers have a usable area to work
  // with.
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void SetFrame(QWidget* window, const QRect& frame, const QMargins& expectedMargins) {
  QMargins margins = FrameMargins(window);
  if (margins.isNull()) margins = expectedMargins;
  // resize() takes the client area while move() places the outer frame, so the margins come off
  // the size but not the position. A frame of 400 by 300 with margins of 8 left, right and bottom
  // and 31 on top leaves 384 by 261. The window's own minimum wins over the frame asked for.
  const QSize client = frame.size().shrunkBy(margins).expandedTo(window->minimumSize());
  window->resize(client.boundedTo(window->maximumSize()));
  window->move(frame.topLeft());
}

QSize MinimumWithin(const QSize& designed, const QSize& available) {
  return designed.boundedTo(available);
}

}  // namespace k5861::ui
