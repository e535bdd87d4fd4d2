/*
 * Lets the operator enter reference values, tick what to calibrate and send the matching commands
 * to the instrument. The constructor builds the widgets, then adapts them to the kind and version
 * the host reports. Edits leave a mark in a change mask, and the ticks and that mask together
 * decide which steps are sent. OK opens the port, asks for confirmation, checks all the values and
 * only then sends. A bad value keeps the dialog open for another try.
 */
#include "dialogs/calibr.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <tuple>
#include <vector>

#include "link/kinds.h"
#include "service/calibration.h"
#include "ui/dialog_host.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

namespace k5861 {
// The title and the widgets must exist before FormCreate, which extends the one and hides or
// renames the others.
TFormCalibr::TFormCalibr(DialogHost* host) : ServiceDialog(host, 294, 236) {
  setObjectName(QStringLiteral("FormCalibr"));
  setWindowTitle(tr("Калибровка прибора"));
  BuildLayout();
  FormCreate();
}

void TFormCalibr::BuildLayout() {
  // Created in the tab order: "OK", "Выход", the boxes, then the edits.
  std::tie(ButtonOK, ButtonCansel) =
      MakeOkCancel(this, {25, 185, 112, 32}, tr("Выход"), {169, 185, 104, 32});

  // The caption serves twice, as the box's text and as the end of its tooltip; FormCreate replaces
  // both for some instruments.
  const auto makeBox = [this](const char* name, const char* text, int left, int top, int width,
                              int height) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::fromLatin1(name));
    ui::Place(box, left, top, width, height);
    box->setToolTip(tr("Калибровка ") + QString::fromUtf8(text));
    return box;
  };
  CheckBoxIa = makeBox("CheckBoxIa", "Ia", 57, 73, 56, 16);
  CheckBoxIb = makeBox("CheckBoxIb", "Ib", 112, 73, 57, 16);
  CheckBoxIc = makeBox("CheckBoxIc", "Ic", 169, 73, 69, 16);
  CheckBoxUa = makeBox("CheckBoxUa", "Ua", 57, 144, 48, 17);
  CheckBoxUb = makeBox("CheckBoxUb", "Ub", 112, 144, 41, 17);
  CheckBoxUc = makeBox("CheckBoxUc", "Uc", 169, 144, 40, 17);

  EditI = new QLineEdit(this);
  EditI->setObjectName(QStringLiteral("EditI"));
  ui::Place(EditI, 57, 38, 144, 24);
  EditI->setToolTip(tr("Установленное значение тока"));
  EditU = new QLineEdit(this);
  EditU->setObjectName(QStringLiteral("EditU"));
  ui::Place(EditU, 57, 111, 144, 24);
  EditU->setToolTip(tr("Установленное значение напряжения"));

  Label1 = new QLabel(tr("Введите установленное значение"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ui::Place(Label1, 16, 15, 228, 16);

  // EditIKeyPress: the value edits' key filter of the settings dialog.
  auto* filter = new NumericKeyFilter(this);
  EditI->installEventFilter(filter);
  // One filter serves both edits; the dialog owns it as its child.
  EditU->installEventFilter(filter);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormCalibr::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &QDialog::reject);
  connect(EditI, &QLineEdit::textChanged, this, &TFormCalibr::EditIChange);
  connect(EditU, &QLineEdit::textChanged, this, &TFormCalibr::EditUChange);
  // Uses `clicked`, which Qt emits for the user's action but not for setChecked, so FirstRowClick
  // can untick the other boxes without being called again.
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc})
    connect(box, &QCheckBox::clicked, this, [this, box] { FirstRowClick(box); });
  ButtonOK->setFocus();
}

// Fits the dialog to the instrument. It appends to the current title, so a second call would add
// the suffix twice.
void TFormCalibr::FormCreate() {
  CalibrChangeMask = 0;
  const std::uint8_t kind = host_.Kind();
  const std::uint8_t version = host_.Version();
  const KindInfo* info = FindKind(kind);
  if (info != nullptr) {
    setWindowTitle(windowTitle() + ui::CoreText(info->calibrationSuffix));
    EditI->setToolTip(ui::CoreText(info->calibrationEditTip));
  }

  // A kind not in the table counts as not single-channel, so it gets all the boxes and both edits.
  const bool singleChannel = info != nullptr && !info->threePhase;
  EditU->setVisible(!singleChannel);
  for (QCheckBox* box : {CheckBoxUa, CheckBoxUb, CheckBoxUc}) box->setVisible(!singleChannel);
  // The first row has two uses: three separate channels, or three exclusive actions on some
  // single-channel instruments. A single-channel instrument without those actions shows no boxes,
  // just the first edit.
  const bool firstRow = !singleChannel || service::FirstRowExclusive(kind, version);
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc}) box->setVisible(firstRow);
  if (service::FirstRowExclusive(kind, version)) {
    CheckBoxIa->setText(tr("Верх"));
    CheckBoxIa->setToolTip(tr("Калибровка на верхней отметке"));
    CheckBoxIb->setText(tr("Нижн"));
    CheckBoxIb->setToolTip(tr("Калибровка на нижней отметке"));
    CheckBoxIc->setText(tr("Ак-я"));
    CheckBoxIc->setToolTip(tr("Активация калибровочной информации"));
  }
}

// Bits are only added, so a text typed and then erased still counts as changed.
void TFormCalibr::EditIChange() { CalibrChangeMask |= kEditIBit; }
void TFormCalibr::EditUChange() { CalibrChangeMask |= kEditUBit; }

void TFormCalibr::FirstRowClick(QCheckBox* clicked) {
  // Where the row stands for separate channels, any number of boxes may be ticked together.
  if (!service::FirstRowExclusive(host_.Kind(), host_.Version())) return;
  // The clicked box keeps its new state; unticking it leaves none ticked.
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc})
    if (box != clicked) box->setChecked(false);
}

// No is the default button, so a careless Enter does not start a calibration.
ui::BoxRequest TFormCalibr::WarningBox() {
  return ui::BoxRequest{tr("Предупреждение"), tr(kCalibrWarningText), ui::BoxIcon::Warning,
                        ui::BoxButtons::YesNo, /*noByDefault=*/true};
}

// Only builds the request; showing it is left to the caller. The lookups name the main window's
// context, because tr() would search this dialog's own.
ui::BoxRequest TFormCalibr::RefusedBox(int address) {
  // Said by the main window's guard first: its words stay in its context.
  return ui::BoxRequest{
      QCoreApplication::translate("k5861::TFormMain", "  Калибровка невозможна!"),
      QCoreApplication::translate("k5861::TFormMain", "Текущий адрес прибора = ") +
          QString::number(address) + QStringLiteral("\r\n") +
          QCoreApplication::translate("k5861::TFormMain", "должен быть установлен адрес = 0"),
      ui::BoxIcon::None, ui::BoxButtons::Ok};
}

// Only a refused value sets `stay`. After a No nothing is sent, yet the dialog closes just as it
// does after a successful send.
void TFormCalibr::ButtonOKClick() {
  bool stay = false;
  ui::Guarded(this, [&] {
    // Opened before the question, so a port that cannot be opened is found before the operator has
    // to confirm anything.
    host_.HostLink().OpenPort();
    const ui::BoxAnswer answer = ui::ShowBox(this, WarningBox());
    if (answer == ui::BoxAnswer::Yes && !SendCalibrations()) {
      stay = true;
      return;
    }
    // Reached after a No as well as after sending. The early return above skips it, since
    // SendCalibrations has by then closed the port itself.
    host_.HostLink().ClosePort();
  });
  if (!stay) accept();
}

// Returns false only for a value that does not pass the check, with the port closed and nothing
// sent. Expects the port to be open on entry.
bool TFormCalibr::SendCalibrations() {
  Link& link = host_.HostLink();
  service::CalibrationChoice choice;
  choice.ia = CheckBoxIa->isChecked();
  choice.ib = CheckBoxIb->isChecked();
  choice.ic = CheckBoxIc->isChecked();
  choice.ua = CheckBoxUa->isChecked();
  choice.ub = CheckBoxUb->isChecked();
  choice.uc = CheckBoxUc->isChecked();
  // The service gets the change marks beside the ticks and chooses the steps from both, so this
  // code needs no rules of its own for each kind.
  choice.firstChanged = (CalibrChangeMask & kEditIBit) != 0;
  choice.secondChanged = (CalibrChangeMask & kEditUBit) != 0;
  std::vector<service::CalibrationStep> steps =
      service::CalibrationSteps(host_.Kind(), host_.Version(), choice);

  // Every value is checked before the first request: a bad one leaves the instrument as it was
  // instead of half calibrated, and the operator can mend it in place.
  for (service::CalibrationStep& step : steps) {
    // Some steps are bare commands without a value; they skip the check and are sent as they are.
    if (step.input == service::CalibrationInput::None) continue;
    QLineEdit* edit = step.input == service::CalibrationInput::First ? EditI : EditU;
    const ValueCheck check = CheckValueText(edit->text());
    if (!check.value) {
      // Closed before the report, so the port is not held while the operator corrects the text;
      // the next OK opens it again.
      link.ClosePort();
      ReportBadValue(this, edit, check.error);
      return false;
    }
    // Stored in the step itself, which is why the loop takes references: SendCalibration and the
    // report below both read it from there.
    step.value = check.value;
  }
  service::SendCalibration(link, host_.Address(), steps);  // the values are known to travel
  // The instrument answers no calibration and keeps no value to read back: say what was sent.
  QStringList sent;
  for (const service::CalibrationStep& step : steps) {
    // Only the digits are put in upper case and padded, so command 10 becomes "0x0A". With a value
    // of 2.5 the item reads "0x0A 2.5".
    QString item = QStringLiteral("0x") +
                   QString::number(step.command, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    if (step.value) item += u' ' + QString::number(*step.value);
    sent << item;
  }
  // With no steps there is nothing to report, but the result is still true and the dialog closes.
  if (!sent.isEmpty())
    host_.ReportWrite(tr("Калибровка отправлена по адресу %1 (ответа прибор не даёт): %2")
                          .arg(host_.Address())
                          .arg(sent.join(QStringLiteral(", "))));
  return true;
}

}  // namespace k5861
