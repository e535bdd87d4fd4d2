// The settings dialog: writes a new address, baud rate, setpoints and transformer ratios into the
// identified instrument, each changed field with one request and no reply.
//
// This unit also holds what the other service dialogs share: the numeric key filter of the
// value edits (the calibration dialog uses it too), the fixed frame of a service dialog, the
// pause after a write, and the check of a value text before anything goes on the wire.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace k5861 {

class TFormMain;

// Caption and text of the key filter's box.
inline constexpr const char* kKeyFilterCaption = "Неизвестный символ!";
inline constexpr const char* kKeyFilterText =
    "Допустимые форматы ввода:\r\n     +123,4567\r\n     -1,234567e2";

// The character a key press types, as the filter judges it: the key's text, or for Ctrl with a
// letter the control character (Ctrl+V is 22), Esc 27, Backspace 8. Nothing for the keys that
// type no character (navigation, modifiers, Delete, Tab) and for Enter, which belongs to the
// dialog's default button.
std::optional<QString> TypedCharacters(const QKeyEvent& event);

// True for the characters the value edits admit: backspace, '+', ',', '-', '0'..'9', 'E', 'e'.
// Only ',' is admitted as the decimal separator, whatever the locale.
bool KeyFilterAdmits(QChar character);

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
  ServiceDialog(TFormMain* mainWindow, int designWidth, int designHeight);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

  TFormMain* mainWindow_;
};

// The fixed pause after a request that changes the instrument (kWritePause). It goes through the
// link's wait, like every other fixed wait of the link.
void WritePause(TFormMain& mainWindow);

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

class TFormSettings : public ServiceDialog {
  Q_OBJECT

 public:
  explicit TFormSettings(TFormMain* mainWindow);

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
  // The write sequence; false when a value cannot be sent (nothing was sent, the dialog stays).
  bool WriteChangedFields();
};

}  // namespace k5861
