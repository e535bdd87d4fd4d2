// What the service dialogs share: the numeric key filter of the value edits, the fixed frame
// of a service dialog, and the check of a value text before anything goes on the wire.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace k5861 {

class DialogHost;

// Caption and text of the key filter's box.
inline constexpr const char* kKeyFilterCaption =
    QT_TRANSLATE_NOOP("k5861::NumericKeyFilter", "Неизвестный символ!");
inline constexpr const char* kKeyFilterText = QT_TRANSLATE_NOOP(
    "k5861::NumericKeyFilter", "Допустимые форматы ввода:\r\n     +123,4567\r\n     -1,234567e2");

// The character a key press types, as the filter judges it: the key's text, or for Ctrl with a
// letter the control character (Ctrl+V is 22), Esc 27, Backspace 8. Nothing for the keys that
// type no character (navigation, modifiers, Delete, Tab) and for Enter, which belongs to the
// dialog's default button.
std::optional<QString> TypedCharacters(const QKeyEvent& event);

// True for the characters the value edits admit: backspace, '+', the decimal separators, '-',
// '0'..'9', 'E', 'e'.
bool KeyFilterAdmits(QChar character);
// The decimal separators of the value edits, in every language and locale: ',' and '.'.
bool IsDecimalSeparator(QChar character);

// EditKeyPress: the numeric key filter of the value edits. A refused character is reported with
// the box above and dropped, so that the edit keeps its text. Looks at single characters, not at
// the text they form: "1-2" passes here and fails when it is converted.
class NumericKeyFilter : public QObject {
  Q_OBJECT

 public:
  // `boxParent`: the dialog the box is shown over.
  explicit NumericKeyFilter(QWidget* boxParent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* boxParent_;
};

// A service dialog of the main window: fixed frame without system menu or close box, client
// area of the designed size, centred on the main window; no cancel key (Esc does nothing).
class ServiceDialog : public QDialog {
  Q_OBJECT

 public:
  // `host` is the main window's side of the dialog; its window is the dialog's parent.
  ServiceDialog(DialogHost* host, int designWidth, int designHeight);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

  DialogHost& host_;
};

// Design bounds of a button (left, top, width, height) in the dialog's client area.
struct ButtonBounds {
  int left, top, width, height;
};

// The dialog's pair of buttons, first "OK" (the default button, `ButtonOK`), second the one that
// leaves without writing (`ButtonCansel`, captioned `cancelText`), created before the dialog's
// other controls so that the tab order starts with them.
std::pair<QPushButton*, QPushButton*> MakeOkCancel(QWidget* dialog, ButtonBounds ok,
                                                   const QString& cancelText, ButtonBounds cancel);

// Converts the text of a value edit for sending: the number, or, when the text is not a number
// or the value cannot travel on the wire, the message for the operator.
struct ValueCheck {
  std::optional<double> value;
  QString error;
};
ValueCheck CheckValueText(const QString& text);

// The operator's error box for a value edit that cannot be sent; the edit gets the focus and
// keeps its text.
void ReportBadValue(QWidget* dialog, QLineEdit* edit, const QString& error);

}  // namespace k5861
