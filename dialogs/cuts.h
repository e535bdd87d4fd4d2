// The cuts dialog: reads the values of the cut the instrument stored last, one quantity at a
// time on the main window's poll timer, and tells the instruments to record a new cut.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>

#include "polling/poll_steps.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace k5861 {

class DialogHost;

class TFormCuts : public QDialog {
  Q_OBJECT

 public:
  // `host` owns the link, the poll state and the poll timer; its window is the dialog's parent.
  explicit TFormCuts(DialogHost* host);
  ~TFormCuts() override;

  // --- Controls; each objectName is its member name. ---
  QLabel* LabelNumCuts = nullptr;
  QSpinBox* SpinEditNumCuts = nullptr;
  QGroupBox* GroupBoxCuts = nullptr;
  // The measurement edits in the order of Field, placed from ui::kFieldEdits; the names below
  // are these entries.
  std::array<QLineEdit*, kMeasurementFieldCount> fieldEdits_{};
  QLineEdit *&EditUa = fieldEdits_[0], *&EditUb = fieldEdits_[1], *&EditUc = fieldEdits_[2];
  QLineEdit *&EditIa = fieldEdits_[3], *&EditIb = fieldEdits_[4], *&EditIc = fieldEdits_[5];
  QLineEdit *&EditPa = fieldEdits_[6], *&EditPb = fieldEdits_[7], *&EditPc = fieldEdits_[8],
            *&EditP = fieldEdits_[9];
  QLineEdit *&EditQa = fieldEdits_[10], *&EditQb = fieldEdits_[11], *&EditQc = fieldEdits_[12],
            *&EditQ = fieldEdits_[13];
  QPushButton* ButtonReadCuts = nullptr;
  QPushButton* ButtonWriteCuts = nullptr;
  QPushButton* ButtonExitCuts = nullptr;

  // "Прочитать": identifies the instrument, fits the view to its kind and starts the cut read
  // on the host's poll timer with CutsPollTick as the poll handler.
  void ButtonReadCutsClick();
  // "Записать": identifies the instrument, then asks every instrument (address 250) to record
  // a cut under the number in SpinEditNumCuts. No reply is read.
  void ButtonWriteCutsClick();
  // "Выход": stops the exchange and closes the dialog.
  void ButtonExitCutsClick();

  // One half-exchange of the cut read; stops the exchange after the last item.
  void CutsPollTick();

  // The value edit of a measurement field (Ua .. Q); nullptr for the other fields.
  QLineEdit* FieldEdit(Field field) const;

  // Every way of closing the dialog ends here: the exchange stops before the dialog can be
  // destroyed. A close asked for while a button handler runs (the identification pumps
  // messages) is carried out when that handler has returned.
  void done(int result) override;

 private:
  void BuildLayout();
  // Caption of GroupBoxCuts and visible edits for DeviceKind; an unfamiliar kind changes nothing.
  void ApplyKindView();
  // Leaves a handler: carries out a close that was asked for while it ran.
  void EndHandler();

  // Where the cut read shows its readings: this dialog's edits.
  class CutsView : public PollView {
   public:
    explicit CutsView(TFormCuts& dialog) : dialog_(dialog) {}
    void ShowField(Field field, const std::string& text) override;
    std::uint8_t Address() const override;
    std::string DecimalSeparator() const override;

   private:
    TFormCuts& dialog_;
  };

  DialogHost& host_;
  QPointer<QObject> timer_;  // the host's poll timer; gone once the host starts to go
  CutsView view_{*this};
  bool busy_ = false;  // a button handler is running
  bool closePending_ = false;
  int pendingResult_ = Rejected;
};

}  // namespace k5861
