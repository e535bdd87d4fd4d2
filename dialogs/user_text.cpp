#include "dialogs/user_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "link/cp866.h"
#include "link/exchange.h"
#include "link/kinds.h"
#include "service/user_text.h"
#include "ui/dialog_host.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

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

TFormUserText::TFormUserText(DialogHost* host) : ServiceDialog(host, 336, 158) {
  setObjectName(QStringLiteral("FormUserText"));
  setWindowTitle(tr("Пользовательские данные"));
  BuildLayout();
  FormCreate();
}

void TFormUserText::BuildLayout() {
  // Created in the tab order: "OK", "Отмена", the edit.
  std::tie(ButtonOK, ButtonCansel) =
      MakeOkCancel(this, {48, 89, 97, 32}, tr("Отмена"), {192, 89, 97, 32});
  EditNewUserText = new QLineEdit(tr(kUserTextPrompt), this);
  EditNewUserText->setObjectName(QStringLiteral("EditNewUserText"));
  ui::Place(EditNewUserText, 32, 32, 273, 24);
  EditNewUserText->setMaxLength(kUserTextLength);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormUserText::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &TFormUserText::ButtonCanselClick);
  EditNewUserText->setFocus();
}

void TFormUserText::FormCreate() {
  const QString shown = host_.UserTextShown();
  EditNewUserText->setText(IsBlankUserText(shown) ? tr(kUserTextPrompt) : shown);
}

void TFormUserText::ButtonCanselClick() { reject(); }

void TFormUserText::ButtonOKClick() {
  // The instrument shows code page 866 only: a character outside it would arrive as "?". Say
  // which ones and send nothing; the dialog stays open for the text to be fixed.
  const std::vector<std::string> missing =
      CharactersOutsideCp866(EditNewUserText->text().toStdString());
  if (!missing.empty()) {
    QStringList shown;
    for (const auto& character : missing) shown << "«" + QString::fromStdString(character) + "»";
    ui::ShowOperatorError(this, tr("Прибор не может показать эти знаки: %1. "
                                   "Замените их и нажмите кнопку снова.")
                                    .arg(shown.join(QStringLiteral(", "))));
    EditNewUserText->setFocus();
    return;
  }
  ui::Guarded(this, [this] { WriteUserText(); });
  accept();  // after every outcome, as the operator's errors have been shown by then
}

void TFormUserText::WriteUserText() {
  Link& link = host_.HostLink();
  if (link.PortOpen()) link.ClosePort();
  link.OpenPort();
  // Transact lets the window's messages through from here on: no second write or close until
  // the dialog is done.
  ButtonOK->setEnabled(false);
  ButtonCansel->setEnabled(false);
  // A silent instrument is searched for; a found one's address is then the host's. On failure
  // the not-found box has been shown and the port closed.
  if (!host_.IdentifyDevice()) return;
  host_.TakeIdentification();
  const std::string written = EditNewUserText->text().toStdString();
  std::vector<int> missing;
  std::optional<std::string> held;
  {
    const WaitCursor wait;
    service::WriteUserText(link, host_.Address(), written);
    // Each character went without an answer: what the instrument took is read back at once,
    // while the port is open.
    held = service::ReadUserText(link, host_.Address(), &missing);
  }
  link.ClosePort();
  if (held && missing.empty())
    host_.InstrumentChanged(
        {host_.Address(), host_.BaudIndex(), host_.Address(), host_.BaudIndex(), *held});
  host_.ReportWrite(WriteReport(service::UserTextAsWritten(written), held, missing.size()));
}

QString TFormUserText::WriteReport(const std::string& written,
                                   const std::optional<std::string>& held,
                                   std::size_t unanswered) const {
  const QString address = QString::number(host_.Address());
  if (!held)
    return tr("Текст отправлен по адресу %1, но не прочитан: нет ответа на %2 из %3 запросов")
        .arg(address)
        .arg(unanswered)
        .arg(kUserTextLength);
  // The spaces the write pads the text with are left out; any other difference shows.
  const QString shown = QString::fromStdString(UserTextWithoutPadding(*held));
  if (*held != written)
    return tr("Текст отправлен по адресу %1, но прибор хранит «%2» — не то, что записано")
        .arg(address, shown);
  return tr("Текст записан по адресу %1, прибор хранит: «%2»").arg(address, shown);
}

}  // namespace k5861
