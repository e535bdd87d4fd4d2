// "Поверка" (F8): the verification on record from the window. The points of the identified kind
// in a table (a row a channel at first; a reference typed in makes the row a point), the samples
// and the tolerance, "Измерить" (as found, with progress), "Калибровать" for the points that
// failed (after the calibration dialog's warning; address 0 only, as there) and every point read
// again (as left), "Сохранить протокол" as PDF, HTML or JSON. The run is the command line's
// (verification/), off the window's thread on a link of its own over the main window's port and
// rate, and only while neither the main poll nor a dialog holds the port.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "verification/verification.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace k5861 {

class VerificationRunner;

// What the window needs of the main window.
struct VerificationHost {
  std::function<std::string()> portName;  // the port selected there
  std::function<int()> baudRate;          // the rate selected there
  std::function<std::uint8_t()> address;  // the address box's value
  // Kind letter of the last identification there; 0 before any.
  std::function<std::uint8_t()> kind;
  std::function<std::uint8_t()> version;  // of that identification
  // True while the main poll, its wait for a lost device or a dialog holds the port.
  std::function<bool()> portBusy;
  // Every request and reply of the window's link (the traffic monitor, the counts).
  std::function<void(const TrafficEvent&)> traffic;
};

class TFormVerification : public QWidget {
  Q_OBJECT

 public:
  // Columns of TablePoints.
  enum Column {
    kColChannel,
    kColReference,
    kColFoundMean,
    kColFoundError,
    kColFoundResult,
    kColCalibration,
    kColLeftMean,
    kColLeftError,
    kColLeftResult,
    kColumnCount
  };

  explicit TFormVerification(VerificationHost host, QWidget* parent = nullptr);
  ~TFormVerification() override;

  // --- Controls; each objectName is its member name. ---
  QLabel* LabelInstrument = nullptr;
  QTableWidget* TablePoints = nullptr;
  QPushButton* ButtonAddPoint = nullptr;     // another point on the current row's channel
  QPushButton* ButtonRemovePoint = nullptr;  // the current row goes
  QSpinBox* SpinEditSamples = nullptr;
  QDoubleSpinBox* EditTolerance = nullptr;  // %
  QLineEdit* EditOperator = nullptr;
  QLineEdit* EditReferenceStandard = nullptr;
  QLineEdit* EditSerial = nullptr;
  QPushButton* ButtonMeasure = nullptr;    // "Измерить"
  QPushButton* ButtonCalibrate = nullptr;  // "Калибровать"
  QPushButton* ButtonStop = nullptr;       // "Стоп"
  QPushButton* ButtonSave = nullptr;       // "Сохранить протокол"
  QProgressBar* ProgressRun = nullptr;
  QLabel* LabelState = nullptr;

  // The table for the points of `kind` (a row a channel, no reference yet); the rows of another
  // kind go. Also called when the window is shown, with the main window's kind.
  void ShowKind(std::uint8_t kind);
  std::uint8_t TableKind() const { return tableKind_; }
  // Types `reference` into the reference cell of `row` (tests, the pictures).
  void SetReference(int row, const QString& reference);

  // "Измерить": refused (LabelState says why) while the port is held, a run is going, or a
  // reference is not a number other than 0.
  void ButtonMeasureClick();
  // "Калибровать": the points that failed as found, after the warning; address 0 only.
  void ButtonCalibrateClick();
  void ButtonStopClick();
  // "Сохранить протокол": asks for the file, then SaveProtocol.
  void ButtonSaveClick();
  // Writes the record of the last run to `path`: PDF, HTML or JSON by its suffix (.pdf, .htm or
  // .html, .json). False after telling the operator why not.
  bool SaveProtocol(const QString& path);

  bool Running() const;
  // The record of the last run; none before one.
  const std::optional<verification::Record>& Record() const { return record_; }
  // For tests only: the hooks of the window's link, as the overview's (openPort, sleepMs). The
  // window sets the port name, the rate and the traffic itself for each run.
  LinkHooks& HooksForTests() { return hooks_; }

 signals:
  // A run (measure or calibrate) has ended and the table shows it.
  void runFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing the window ends a run going on (after the sample in progress).
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void AddRow(const QString& channel, const QString& reference = {});
  // The points of the rows with a reference, in table order, and the rows they came from; none
  // after telling the operator about a reference that is not a number other than 0.
  std::optional<std::vector<verification::Point>> PointsFromTable();
  // Starts `task` on `record`.
  void StartRun(int task, verification::Record record);
  void RunFinished();
  void ShowRecord();
  void ClearResults();
  void UpdateButtons();
  void ShowInstrument();
  bool ApplyReference(const verification::Point& point, verification::Stage stage);
  bool ConfirmCalibration();

  VerificationHost host_;
  LinkHooks hooks_;
  VerificationRunner* runner_ = nullptr;
  std::uint8_t tableKind_ = 0;
  std::optional<verification::Record> record_;
  std::vector<int> pointRows_;  // the row of each point of record_
  bool filling_ = false;        // the window itself writes the table
};

}  // namespace k5861
