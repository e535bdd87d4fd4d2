#include "dialogs/user_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "link/commands.h"
#include "link/cp866.h"
#include "link/frame.h"
#include "main/form_main.h"
#include "main/ui_services.h"

namespace k5861 {
namespace {

// The hourglass over the whole screen for as long as it lives, whichever way the scope ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool IsBlankUserText(const QString& text) {
  return text.isEmpty() || text == QString(kUserTextLength, u' ');
}

}  // namespace

TFormUserText::TFormUserText(TFormMain* mainWindow) : ServiceDialog(mainWindow, 336, 158) {
  setObjectName(QStringLiteral("FormUserText"));
  setWindowTitle(QStringLiteral("Пользовательские данные"));
  BuildLayout();
  FormCreate();
}

void TFormUserText::BuildLayout() {
  // Created in the tab order: "OK", "Отмена", the edit.
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ui::Place(ButtonOK, 48, 89, 97, 32);
  ButtonOK->setDefault(true);
  ButtonCansel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCansel->setObjectName(QStringLiteral("ButtonCansel"));
  ui::Place(ButtonCansel, 192, 89, 97, 32);
  EditNewUserText = new QLineEdit(QString::fromUtf8(kUserTextPrompt), this);
  EditNewUserText->setObjectName(QStringLiteral("EditNewUserText"));
  ui::Place(EditNewUserText, 32, 32, 273, 24);
  EditNewUserText->setMaxLength(kUserTextLength);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormUserText::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &TFormUserText::ButtonCanselClick);
  EditNewUserText->setFocus();
}

void TFormUserText::FormCreate() {
  const QString shown = mainWindow_->EditUserText->text();
  EditNewUserText->setText(IsBlankUserText(shown) ? QString::fromUtf8(kUserTextPrompt) : shown);
}

void TFormUserText::ButtonCanselClick() { reject(); }

void TFormUserText::ButtonOKClick() {
  ui::Guarded(this, [this] { WriteUserText(); });
  accept();  // after every outcome, as the operator's errors have been shown by then
}

void TFormUserText::WriteUserText() {
  TFormMain& main = *mainWindow_;
  if (main.PortOpen()) main.ClosePort();
  main.OpenPort();
  // A silent instrument is searched for; a found one's address is then in SpinEditAdr. On
  // failure the not-found box has been shown and the port closed.
  if (!main.IdentifyDevice()) return;
  main.TakeIdentification();

  {
    const WaitCursor wait;
    // Padded with spaces, cut after 32 characters; d2 goes out as the previous request left it.
    const QString padded = EditNewUserText->text() + QString(kUserTextLength, u' ');
    const std::string oem = Utf8ToCp866(padded.toStdString());
    RequestBytes& frame = main.RequestFrame();
    for (int position = 0; position < kUserTextLength; ++position) {
      frame[kReqD0] = static_cast<std::uint8_t>(position);
      frame[kReqD1] = static_cast<std::uint8_t>(oem[static_cast<std::size_t>(position)]);
      main.SendRequest(static_cast<std::uint8_t>(main.SpinEditAdr->value()), kCmdWriteTextChar);
      WritePause(main);
    }
  }
  main.ClosePort();
}

}  // namespace k5861
