// "Справка" (F1 in the main window): the program's version, its keys, where the README and the
// logs are. A plain modal window of its own; the designed windows stay as they are.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace k5861::ui {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // The text shown: version, keys, documents and logs (rich text).
  static QString HelpText();

  QLabel* LabelHelp = nullptr;
  QPushButton* ButtonClose = nullptr;
};

}  // namespace k5861::ui
