#include "dialogs/calibr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <string_view>
#include <vector>

#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "main/form_main.h"
#include "main/ui_services.h"

namespace k5861 {
namespace {

enum class Version { Zero, Other, Any };
enum class Box { None, Ia, Ib, Ic, Ua, Ub, Uc };
enum class Source { None, EditI, EditU };

// One row of the calibration table: sent when the kind and version match, the box (if any) is
// ticked and, when changeBits is not 0, one of those edits was touched.
struct CalibrRow {
  std::string_view kinds;
  Version version;
  Box box;
  std::uint32_t changeBits;
  std::uint8_t command;
  Source source;
};

constexpr std::uint32_t kI = TFormCalibr::kEditIBit;
constexpr std::uint32_t kIU = TFormCalibr::kEditIBit | TFormCalibr::kEditUBit;

// Walked from top to bottom; this is the order on the wire.
constexpr std::array<CalibrRow, 15> kCalibrRows{{
    {"I", Version::Zero, Box::Ia, 0, kCmdCalibrateIaHigh, Source::EditI},
    {"I", Version::Zero, Box::Ib, 0, kCmdCalibrateIa, Source::EditI},
    {"I", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationI, Source::None},
    {"I", Version::Other, Box::None, kI, kCmdCalibrateIaHigh, Source::EditI},
    {"U", Version::Zero, Box::Ia, 0, kCmdCalibrateUaHigh, Source::EditI},
    {"U", Version::Zero, Box::Ib, 0, kCmdCalibrateUa, Source::EditI},
    {"U", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationU, Source::None},
    {"U", Version::Other, Box::None, kI, kCmdCalibrateUaHigh, Source::EditI},
    {"F", Version::Any, Box::None, kI, kCmdCalibrateF, Source::EditI},
    {"PQ", Version::Any, Box::Ia, kIU, kCmdCalibrateIa, Source::EditI},
    {"PQ", Version::Any, Box::Ib, kIU, kCmdCalibrateIb, Source::EditI},
    {"PQ", Version::Any, Box::Ic, kIU, kCmdCalibrateIc, Source::EditI},
    {"PQ", Version::Any, Box::Ua, kIU, kCmdCalibrateUa, Source::EditU},
    {"PQ", Version::Any, Box::Ub, kIU, kCmdCalibrateUb, Source::EditU},
    {"PQ", Version::Any, Box::Uc, kIU, kCmdCalibrateUc, Source::EditU},
}};

bool RowMatches(const CalibrRow& row, std::uint8_t kind, std::uint8_t version) {
  if (kind == 0 || row.kinds.find(static_cast<char>(kind)) == std::string_view::npos) return false;
  switch (row.version) {
    case Version::Zero:
      return version == 0;
    case Version::Other:
      return version != 0;
    case Version::Any:
      return true;
  }
  return false;
}

bool SingleChannelVersion0(std::uint8_t kind, std::uint8_t version) {
  return (kind == 'I' || kind == 'U') && version == 0;
}

}  // namespace

TFormCalibr::TFormCalibr(TFormMain* mainWindow) : ServiceDialog(mainWindow, 294, 236) {
  setObjectName(QStringLiteral("FormCalibr"));
  setWindowTitle(QStringLiteral("Калибровка прибора"));
  BuildLayout();
  FormCreate();
}

void TFormCalibr::BuildLayout() {
  // Created in the tab order: "OK", "Выход", the boxes, then the edits.
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ui::Place(ButtonOK, 25, 185, 112, 32);
  ButtonOK->setDefault(true);
  ButtonCansel = new QPushButton(QStringLiteral("Выход"), this);
  ButtonCansel->setObjectName(QStringLiteral("ButtonCansel"));
  ui::Place(ButtonCansel, 169, 185, 104, 32);

  const auto makeBox = [this](const char* name, const char* text, int left, int top, int width,
                              int height) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::fromLatin1(name));
    ui::Place(box, left, top, width, height);
    box->setToolTip(QStringLiteral("Калибровка ") + QString::fromUtf8(text));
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
  EditI->setToolTip(QStringLiteral("Установленное значение тока"));
  EditU = new QLineEdit(this);
  EditU->setObjectName(QStringLiteral("EditU"));
  ui::Place(EditU, 57, 111, 144, 24);
  EditU->setToolTip(QStringLiteral("Установленное значение напряжения"));

  Label1 = new QLabel(QStringLiteral("Введите установленное значение"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ui::Place(Label1, 16, 15, 228, 16);

  // EditIKeyPress: the value edits' key filter of the settings dialog.
  auto* filter = new NumericKeyFilter(this);
  EditI->installEventFilter(filter);
  EditU->installEventFilter(filter);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormCalibr::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &QDialog::reject);
  connect(EditI, &QLineEdit::textChanged, this, &TFormCalibr::EditIChange);
  connect(EditU, &QLineEdit::textChanged, this, &TFormCalibr::EditUChange);
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc})
    connect(box, &QCheckBox::clicked, this, [this, box] { FirstRowClick(box); });
  ButtonOK->setFocus();
}

void TFormCalibr::FormCreate() {
  CalibrChangeMask = 0;
  const std::uint8_t kind = mainWindow_->DeviceKind;
  const std::uint8_t version = mainWindow_->DeviceVersion;
  const KindInfo* info = FindKind(kind);
  if (info != nullptr) {
    setWindowTitle(windowTitle() + ui::Text(info->calibrationSuffix));
    EditI->setToolTip(ui::Text(info->calibrationEditTip));
  }

  const bool singleChannel = info != nullptr && !info->threePhase;
  EditU->setVisible(!singleChannel);
  for (QCheckBox* box : {CheckBoxUa, CheckBoxUb, CheckBoxUc}) box->setVisible(!singleChannel);
  const bool firstRow = !singleChannel || SingleChannelVersion0(kind, version);
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc}) box->setVisible(firstRow);
  if (SingleChannelVersion0(kind, version)) {
    CheckBoxIa->setText(QStringLiteral("Верх"));
    CheckBoxIa->setToolTip(QStringLiteral("Калибровка на верхней отметке"));
    CheckBoxIb->setText(QStringLiteral("Нижн"));
    CheckBoxIb->setToolTip(QStringLiteral("Калибровка на нижней отметке"));
    CheckBoxIc->setText(QStringLiteral("Ак-я"));
    CheckBoxIc->setToolTip(QStringLiteral("Активация калибровочной информации"));
  }
}

void TFormCalibr::EditIChange() { CalibrChangeMask |= kEditIBit; }
void TFormCalibr::EditUChange() { CalibrChangeMask |= kEditUBit; }

void TFormCalibr::FirstRowClick(QCheckBox* clicked) {
  if (!SingleChannelVersion0(mainWindow_->DeviceKind, mainWindow_->DeviceVersion)) return;
  // The clicked box keeps its new state; unticking it leaves none ticked.
  for (QCheckBox* box : {CheckBoxIa, CheckBoxIb, CheckBoxIc})
    if (box != clicked) box->setChecked(false);
}

void TFormCalibr::ButtonOKClick() {
  bool stay = false;
  ui::Guarded(this, [&] {
    mainWindow_->OpenPort();
    const ui::BoxAnswer answer =
        ui::ShowBox(this, ui::BoxRequest{QStringLiteral("Предупреждение"),
                                         QString::fromUtf8(kCalibrWarningText),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNo});
    if (answer == ui::BoxAnswer::Yes && !SendCalibrations()) {
      stay = true;
      return;
    }
    mainWindow_->ClosePort();
  });
  if (!stay) accept();
}

bool TFormCalibr::SendCalibrations() {
  TFormMain& main = *mainWindow_;
  const std::uint8_t kind = main.DeviceKind;
  const std::uint8_t version = main.DeviceVersion;
  const auto ticked = [this](Box box) {
    switch (box) {
      case Box::None:
        return true;
      case Box::Ia:
        return CheckBoxIa->isChecked();
      case Box::Ib:
        return CheckBoxIb->isChecked();
      case Box::Ic:
        return CheckBoxIc->isChecked();
      case Box::Ua:
        return CheckBoxUa->isChecked();
      case Box::Ub:
        return CheckBoxUb->isChecked();
      case Box::Uc:
        return CheckBoxUc->isChecked();
    }
    return false;
  };

  // Every value is checked before the first request: a bad one leaves the instrument as it was
  // instead of half calibrated, and the operator can mend it in place.
  struct Calibration {
    std::uint8_t command;
    std::optional<double> value;  // none: d0..d2 go out as the previous request left them
  };
  std::vector<Calibration> calibrations;
  for (const CalibrRow& row : kCalibrRows) {
    if (!RowMatches(row, kind, version) || !ticked(row.box)) continue;
    if (row.changeBits != 0 && (CalibrChangeMask & row.changeBits) == 0) continue;
    Calibration calibration{row.command, std::nullopt};
    if (row.source != Source::None) {
      QLineEdit* edit = row.source == Source::EditI ? EditI : EditU;
      const ValueCheck check = CheckValueText(edit->text());
      if (!check.value) {
        main.ClosePort();
        ReportBadValue(this, edit, check.error);
        return false;
      }
      calibration.value = check.value;
    }
    calibrations.push_back(calibration);
  }

  for (const Calibration& calibration : calibrations) {
    if (calibration.value) EncodeValue(*calibration.value, main.RequestFrame());
    main.SendRequest(static_cast<std::uint8_t>(main.SpinEditAdr->value()), calibration.command);
    WritePause(main);
  }
  return true;
}

}  // namespace k5861
