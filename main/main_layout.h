// The main window as designed at 120 pixels per inch: a client area that scrolls rather than
// shrink below the design, a panel aligned to its top (Panel1: the link settings and the buttons)
// and one to its bottom (Panel2: the status), and the window's bounds fitted into the screen.
// MainControls names the window's controls, each by its objectName.
#pragma once

#include <QObject>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace k5861 {

namespace ui {
class PreciseTimer;
}

class PortComboBox;
class ReadingsPanel;
class StatusPanel;

struct MainControls {
  QWidget* Panel1 = nullptr;
  PortComboBox* ComboBoxNumCom = nullptr;
  QComboBox* ComboBoxBaudRate = nullptr;
  QSpinBox* SpinEditAdr = nullptr;
  QToolButton* SpeedButtonStart = nullptr;
  QToolButton* SpeedButtonStop = nullptr;
  QPushButton* ButtonSettinds = nullptr;
  QPushButton* ButtonUserMsg = nullptr;
  QPushButton* ButtonCalibr = nullptr;
  QPushButton* ButtonCuts = nullptr;
  QPushButton* ButtonExit = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // measurements
  QLineEdit *EditUa = nullptr, *EditUb = nullptr, *EditUc = nullptr;
  QLineEdit *EditIa = nullptr, *EditIb = nullptr, *EditIc = nullptr;
  QLineEdit *EditPa = nullptr, *EditPb = nullptr, *EditPc = nullptr, *EditP = nullptr;
  QLineEdit *EditQa = nullptr, *EditQb = nullptr, *EditQc = nullptr, *EditQ = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // ratios
  QLineEdit *EditKu = nullptr, *EditKi = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // setpoints
  QLineEdit *EditMin = nullptr, *EditMax = nullptr;
  QGroupBox* GroupBox4 = nullptr;  // user text
  QLineEdit* EditUserText = nullptr;
  QGroupBox* GroupBox5 = nullptr;  // status register
  QLineEdit* EditStatus = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  ui::PreciseTimer* Timer1 = nullptr;  // the poll tick, on time at every rate
};

class MainLayout : public QObject {
 public:
  // Gives `window` its caption, font and client area, and makes Panel1 with its controls into
  // `controls` (the window's handlers are not connected here).
  MainLayout(QMainWindow* window, MainControls& controls);

  // The designed client area: the readings' groups go here.
  QWidget* Client() const { return client_; }
  // Names the readings' groups and edits among the controls.
  void AddReadings(const ReadingsPanel& readings);
  // Makes Panel2 (after the readings, so that the tab order runs as designed).
  QFrame* MakeStatusPanel();
  // Names the status panel's label and activity bar among the controls.
  void AddStatus(const StatusPanel& status);
  // The designed bounds where they fit the screen, fitted into it where they do not.
  void PlaceWindow();
  // At the window's first showing, once the system's frame is known: the whole frame inside the
  // screen, and never smaller than the design (or the screen) allows.
  void WindowShown();

 protected:
  // Keeps the aligned panels at the client's edges.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeLinkPanel();

  QMainWindow* window_;
  MainControls& controls_;
  QWidget* client_ = nullptr;
};

}  // namespace k5861
