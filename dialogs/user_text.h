// The user text dialog: offers the instrument's 32-character user text for editing and writes the
// new text, one character per request, after identifying the instrument afresh; then reads the
// text back and reports what the instrument holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ui/service_dialog.h"

class QLineEdit;
class QPushButton;

namespace k5861 {

// The edit's designed text, also offered when the instrument's text is blank.
inline constexpr const char* kUserTextPrompt =
    QT_TRANSLATE_NOOP("k5861::TFormUserText", "Введите новый текст");

class TFormUserText : public ServiceDialog {
  Q_OBJECT

 public:
  explicit TFormUserText(DialogHost* host);

  QLineEdit* EditNewUserText = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCansel = nullptr;

  void ButtonOKClick();
  void ButtonCanselClick();

 private:
  void BuildLayout();
  void FormCreate();
  void WriteUserText();
  // The report of a write of `written` (as the instrument should hold it) after which the
  // read-back gave `held`, or none with `unanswered` characters not answered.
  QString WriteReport(const std::string& written, const std::optional<std::string>& held,
                      std::size_t unanswered) const;
};

}  // namespace k5861
