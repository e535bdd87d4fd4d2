// The settings dialog: writes a new address, baud rate, setpoints and transformer ratios into the
// identified instrument, each changed field with one request and no reply.
#pragma once

#include <QStringList>
#include <cstdint>

#include "service/settings_write.h"
#include "ui/service_dialog.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace k5861 {

// What is implausible in `change`, one line each: a zero or negative ratio, a lower setpoint above
// the upper (both given), the line's broadcast address 250 as the new address. Empty when all is
// plausible.
QStringList ImplausibleSettings(const service::SettingsChange& change);

class TFormSettings : public ServiceDialog {
  Q_OBJECT

 public:
  explicit TFormSettings(DialogHost* host);

  // Fields, as bits of SettingsChangeMask.
  static constexpr std::uint32_t kNewAddressBit = 0x01;
  static constexpr std::uint32_t kBaudRateBit = 0x02;
  static constexpr std::uint32_t kMaxBit = 0x04;
  static constexpr std::uint32_t kMinBit = 0x08;
  static constexpr std::uint32_t kKtBit = 0x10;
  static constexpr std::uint32_t kKnBit = 0x20;

  // Fields the operator touched; set by the change handlers, never cleared while open.
  std::uint32_t SettingsChangeMask = 0;
  // False while creation copies the current address, so that the copy is not a change.
  bool SettingsInitDone = false;

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
  QSpinBox* SpinEditNewAddr = nullptr;
  QComboBox* ComboBoxBaudRate = nullptr;
  QLineEdit* EditMax = nullptr;
  QLineEdit* EditMin = nullptr;
  QLineEdit* EditKt = nullptr;
  QLineEdit* EditKn = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCansel = nullptr;

  void ButtonOKClick();

 private:
  void BuildLayout();
  void FormCreate();
  void SpinEditNewAddrChange();
  void ComboBoxBaudRateChange();
  void EditMaxChange();
  void EditMinChange();
  void EditKtChange();
  void EditKnChange();
  // The write sequence; false when a value cannot be sent or the operator declines an implausible
  // one (nothing was sent, the dialog stays).
  bool WriteChangedFields();
  // Reads back what `change` wrote (the link open at the instrument's new address and rate) and
  // says it through the host.
  void ReportWritten(const service::SettingsChange& change, std::uint8_t fromAddress,
                     int fromBaudIndex);
};

}  // namespace k5861
