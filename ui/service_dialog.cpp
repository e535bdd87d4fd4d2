/*
 * Guards the numeric entry of the service dialogs in two stages. While the operator types, the
 * event filter works out which characters a key press would produce and swallows the press, after
 * a message box, when one of them has no place in a number. Before a value is sent, its whole text
 * is converted and checked against what the wire can carry, which yields either the number or a
 * message for the error box. The dialog base class and the button helper supply the scaled frame
 * around those edits.
 */
#include "ui/service_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "link/exchange.h"
#include "link/frame.h"
#include "ui/dialog_host.h"
#include "ui/message_box.h"
#include "ui/number_parsing.h"
#include "ui/scaling.h"

namespace k5861 {

std::optional<QString> TypedCharacters(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:  // the default button's key
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return std::nullopt;
    // Esc counts as a typed character that KeyFilterAdmits refuses, so in an edit with the filter
    // installed it brings up the box and does not reach the dialog.
    case Qt::Key_Escape:
      return QString(QChar(27));
    case Qt::Key_Backspace:
      // Plain Backspace gives 8, which the filter admits; Ctrl+Backspace gives 127, which it
      // refuses.
      return QString(QChar(ctrl ? 127 : 8));
    default:
      break;
  }
  // Windows reports AltGr as Ctrl and Alt together, so that pair skips this branch and the Alt
  // test below and is judged by the text it produces.
  if (ctrl && !alt) {
    // Ctrl with a letter types a control character whatever the platform puts in text().
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key - Qt::Key_A + 1));
    // The same offset serves the neighbours of the letters: '@' (64) becomes 0, '[' (91) becomes
    // 27 and '_' (95) becomes 31.
    if (key == Qt::Key_At || (key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore))
      return QString(QChar(key - Qt::Key_At));
    return std::nullopt;
  }
  if (alt && !ctrl) return std::nullopt;  // accelerators type nothing
  if (event.text().isEmpty()) return std::nullopt;
  return event.text();
}

bool KeyFilterAdmits(QChar c) {
  return c == QChar(8) || c == u'+' || IsDecimalSeparator(c) || c == u'-' ||
         (c >= u'0' && c <= u'9') || c == u'E' || c == u'e';
}

bool IsDecimalSeparator(QChar c) {
  // Every reading is shown with '.', so the operator types what the window shows; ',' stays.
  return c == u',' || c == u'.';
}

NumericKeyFilter::NumericKeyFilter(QWidget* boxParent)
    : QObject(boxParent), boxParent_(boxParent) {}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const std::optional<QString> typed = TypedCharacters(*static_cast<QKeyEvent*>(event));
  if (!typed) return false;
  // One press can carry several characters, and a single refused one drops them all.
  if (std::all_of(typed->begin(), typed->end(), KeyFilterAdmits)) return false;
  ui::ShowBox(boxParent_, ui::BoxRequest{tr(kKeyFilterCaption), tr(kKeyFilterText),
                                         ui::BoxIcon::None, ui::BoxButtons::Ok});
  return true;  // dropped: the edit keeps its text
}

ServiceDialog::ServiceDialog(DialogHost* host, int designWidth, int designHeight)
    : QDialog(host->HostWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::MSWindowsFixedSizeDialogHint),
      host_(*host) {
  setFont(ui::DesignFont());
  setFixedSize(ui::Scaled(designWidth), ui::Scaled(designHeight));
}

void ServiceDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handler rejects the dialog on Esc, so the key must be stopped before the base
  // class sees it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // the dialog has no cancel key
    return;
  }
  QDialog::keyPressEvent(event);
}

// `value` is filled only on the last path; each refusal returns earlier with `value` empty, so a
// caller can decide by `value` alone.
ValueCheck CheckValueText(const QString& text) {
  ValueCheck check;
  double value = 0;
  try {
    value = ui::TextToFloat(text);
  } catch (const OperatorError& error) {
    check.error = QString::fromUtf8(error.what());
    return check;
  }
  const SendRefusal refusal = CheckValueToSend(value);
  if (refusal == SendRefusal::BecomesZero) {
    // The wire's finest step is 2^-128: anything smaller would reach the instrument as zero.
    check.error = QCoreApplication::translate("k5861::ValueRefusal",
                                              "Значение '%1' слишком мало: прибор получил бы 0")
                      .arg(text);
    return check;
  }
  if (refusal != SendRefusal::None) {
    check.error = ServiceDialog::tr("Значение '%1' вне допустимого диапазона").arg(text);
    return check;
  }
  check.value = value;
  return check;
}

std::pair<QPushButton*, QPushButton*> MakeOkCancel(QWidget* dialog, ButtonBounds ok,
                                                   const QString& cancelText, ButtonBounds cancel) {
  // Both buttons are children of `dialog`, which deletes them; their signals are left for the
  // caller to connect.
  auto* okButton = new QPushButton(QStringLiteral("OK"), dialog);
  okButton->setObjectName(QStringLiteral("ButtonOK"));
  ui::Place(okButton, ok.left, ok.top, ok.width, ok.height);
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton(cancelText, dialog);
  cancelButton->setObjectName(QStringLiteral("ButtonCansel"));
  ui::Place(cancelButton, cancel.left, cancel.top, cancel.width, cancel.height);
  return {okButton, cancelButton};
}

void ReportBadValue(QWidget* dialog, QLineEdit* edit, const QString& error) {
  ui::ShowOperatorError(dialog, error);
  // The focus is set after the box has closed, so the box cannot take it away again.
  edit->setFocus(Qt::OtherFocusReason);
}

}  // namespace k5861
