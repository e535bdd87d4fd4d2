// The calibration dialog: tells the identified instrument (at address 0) the true value of the
// current, voltage or frequency applied to it, after a warning, with one request per channel and
// no reply.
#pragma once

#include <cstdint>

#include "ui/message_box.h"
#include "ui/service_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace k5861 {

inline constexpr const char* kCalibrWarningText =
    QT_TRANSLATE_NOOP("k5861::TFormCalibr", "      Внимание!\r\nПрибор будет перекалиброван");

class TFormCalibr : public ServiceDialog {
  Q_OBJECT

 public:
  explicit TFormCalibr(DialogHost* host);

  static constexpr std::uint32_t kEditIBit = 0x01;
  static constexpr std::uint32_t kEditUBit = 0x02;

  // Edits the operator touched; never cleared while the dialog is open.
  std::uint32_t CalibrChangeMask = 0;

  QLabel* Label1 = nullptr;
  QLineEdit* EditI = nullptr;
  QCheckBox *CheckBoxIa = nullptr, *CheckBoxIb = nullptr, *CheckBoxIc = nullptr;
  QLineEdit* EditU = nullptr;
  QCheckBox *CheckBoxUa = nullptr, *CheckBoxUb = nullptr, *CheckBoxUc = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCansel = nullptr;

  void ButtonOKClick();

  // The warning before the calibration commands go out (Yes to send them, No by default); the
  // verification window asks it too.
  static ui::BoxRequest WarningBox();
  // The refusal of a calibration while the address box does not hold 0 (the main window's
  // "Калибровка", the verification window's "Калибровать").
  static ui::BoxRequest RefusedBox(int address);

 private:
  void BuildLayout();
  void FormCreate();
  void EditIChange();
  void EditUChange();
  // The exclusive choice of the first row for 'I' and 'U' of version 0.
  void FirstRowClick(QCheckBox* clicked);
  // The rows of the command table after "Yes"; false when a value cannot be sent (nothing was
  // sent, the dialog stays).
  bool SendCalibrations();
};

}  // namespace k5861
