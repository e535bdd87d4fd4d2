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
  return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const BoxRequest& request) {
  const bool question = request.buttons == BoxButtons::YesNo;
  const QMessageBox::StandardButtons buttons =
      question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok);
  // The texts use CR LF line breaks; a label breaks lines on LF alone.
  QString text = request.text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box = std::make_unique<QMessageBox>(ToQtIcon(request.icon), request.caption, text, buttons,
                                           parent);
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
  const DialogObserver observer = dialogObserver();
  if (observer) observer(dialog);
  return dialog->exec();
}

void SetDialogObserver(DialogObserver observer) { dialogObserver() = std::move(observer); }

QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  const SaveNameHandler handler = saveNameHandler();
  QString name = handler ? handler(filter, defaultSuffix)
                         : QFileDialog::getSaveFileName(
                               parent, QString(), QString(), filter, nullptr,
                               QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
    name += u'.' + defaultSuffix;
  return name;
}

void SetSaveNameHandler(SaveNameHandler handler) { saveNameHandler() = std::move(handler); }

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
  if (run == 0) throw invalid();
  plain += body.mid(pos, run);
  pos += run;
  if (pos < body.size()) {
    qsizetype separatorLength = 0;
    if (body[pos] == u',')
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
  if (pos != body.size()) throw invalid();

  bool ok = false;
  const double value = QLocale::c().toDouble(plain, &ok);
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
  return static_cast<int>(std::lround(designPixels * dpi / kDesignDpi));
}

void Place(QWidget* widget, int left, int top, int width, int height, int offset) {
  widget->setGeometry(offset + Scaled(left), offset + Scaled(top), Scaled(width), Scaled(height));
}

QFont DesignFont() {
  constexpr int kDesignFontPixels = 13;
  QFont font = QApplication::font();
  // The layout was drawn for a narrow sans serif; the first family installed of these comes
  // closest, the application's own is the fallback.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed"), font.family()});
  font.setPixelSize(Scaled(kDesignFontPixels));
  return font;
}

}  // namespace k5861::ui
