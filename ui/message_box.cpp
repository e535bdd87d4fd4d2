/*
 * Sends message boxes through ShowBox, which either lets the installed handler answer or runs the
 * Qt box made by MakeBox. ShowOperatorError fills in a standard error request, and Guarded turns a
 * thrown OperatorError into that box. The handler sits in one static slot without a lock, shared
 * by all callers.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <QWidget>

#include "link/exchange.h"

namespace k5861::ui {
namespace {

BoxHandler& boxHandler() {
  static BoxHandler handler;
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

}  // namespace

BoxAnswer ShowBox(QWidget* parent, const BoxRequest& request) {
  // Copied: a handler may replace itself while it runs.
  const BoxHandler handler = boxHandler();
  if (handler) return handler(request);

  const std::unique_ptr<QMessageBox> box = MakeBox(parent, request);
  // Blocks in a nested event loop until the box is closed.
  const int answer = box->exec();
  if (request.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  // Whatever is not an explicit Yes counts as No.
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
  // Keeps characters such as "<" in a message from being read as markup.
  box->setTextFormat(Qt::PlainText);
  if (question) box->setDefaultButton(request.noByDefault ? QMessageBox::No : QMessageBox::Yes);
  return box;
}

// An empty handler brings the real boxes back.
void SetBoxHandler(BoxHandler handler) { boxHandler() = std::move(handler); }

void ShowOperatorError(QWidget* parent, const QString& message) {
  QString text = message;
  if (!text.endsWith(u'.')) text += u'.';
  ShowBox(parent, BoxRequest{QString::fromUtf8(kAppTitle), text, BoxIcon::Error, BoxButtons::Ok});
}

bool Guarded(QWidget* parent, const std::function<void()>& action) {
  try {
    // Other exception types pass through to the caller, and whatever the action did before
    // throwing stays done.
    action();
    return true;
  } catch (const OperatorError& error) {
    ShowOperatorError(parent, QString::fromUtf8(error.what()));
    return false;
  }
}

}  // namespace k5861::ui
