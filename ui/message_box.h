// The message boxes of every window, the operator's error box among them. Each goes through one
// function here, so tests can answer them in code and no test waits on a human.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace k5861::ui {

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

}  // namespace k5861::ui
