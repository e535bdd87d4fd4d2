// k5861_verification_picture: the pictures of the verification window for the README. A wattmeter
// on the simulated line at 19200 baud whose Ua reads 1.2 % high; the main window identifies it,
// F8's window measures Ia = 5 and Ua = 230 (Ua fails), calibrates and reads again (both pass),
// then saves its picture and the protocol as PDF. Every question is answered Yes.
//
//   k5861_verification_picture WINDOW.png PROTOCOL.pdf
//
// Exits 0 when both were written, 1 otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <string>

#include "lifecycle/exchange_lifecycle.h"
#include "main/form_main.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "verification_window/form_verification.h"

namespace {

constexpr int kFastIndex = 8;  // 19200 baud
constexpr int kWaitMs = 30000;
constexpr int kPictureWidth = 1060;  // the whole table, without scrolling
constexpr int kPictureHeight = 330;

// Runs the events until `done` holds; false after kWaitMs.
bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > kWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

int Fail(const char* what) {
  std::fprintf(stderr, "k5861_verification_picture: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) return Fail("usage: k5861_verification_picture WINDOW.png PROTOCOL.pdf");
  k5861::ui::SetLanguage(k5861::ui::Language::Russian);
  k5861::ui::SetBoxHandler([](const k5861::ui::BoxRequest&) { return k5861::ui::BoxAnswer::Yes; });

  k5861::sim::Instrument wattmeter = k5861::sim::Instrument::Make('P', 0);
  wattmeter.SetUserText("Щит 1, ввод");
  wattmeter.SetGainError("Ua", 1.2);
  wattmeter.SetApplied("Ua", 230.0);
  wattmeter.SetApplied("Ia", 5.0);
  k5861::sim::LineSimulator line;
  std::string error;
  if (!k5861::sim::StartLine(line, {wattmeter}, kFastIndex, &error)) return Fail(error.c_str());

  k5861::MainOptions options;
  options.listSystemPorts = false;
  options.extraPorts << QString::fromStdString(line.DevicePath());
  k5861::TFormMain form(options);
  form.SetBaudIndex(kFastIndex);
  form.show();
  form.SpeedButtonStart->click();
  if (!RunUntil([&] { return form.Exchange().State() == k5861::ExchangeState::Polling; }))
    return Fail("the main window did not identify the wattmeter");
  form.SpeedButtonStop->click();

  form.OpenVerification();
  k5861::TFormVerification* window = form.Verification();
  int runs = 0;
  QObject::connect(window, &k5861::TFormVerification::runFinished, window, [&runs] { ++runs; });
  // The rows of the two points only, the others removed as the operator removes them.
  for (int row = window->TablePoints->rowCount() - 1; row >= 0; --row) {
    const QString channel = window->TablePoints->item(row, 0)->data(Qt::UserRole).toString();
    if (channel == QStringLiteral("Ia")) {
      window->SetReference(row, QStringLiteral("5"));
    } else if (channel == QStringLiteral("Ua")) {
      window->SetReference(row, QStringLiteral("230"));
    } else {
      window->TablePoints->setCurrentCell(row, 0);
      window->ButtonRemovePoint->click();
    }
  }
  window->resize(kPictureWidth, kPictureHeight);
  window->EditOperator->setText(QStringLiteral("Иванов И. И."));
  window->EditReferenceStandard->setText(QStringLiteral("Калибратор К-1, № 77"));
  window->EditSerial->setText(QStringLiteral("0042"));
  window->ButtonMeasure->click();
  if (!RunUntil([&] { return runs == 1; })) return Fail("the measurement did not end");
  window->ButtonCalibrate->click();
  if (!RunUntil([&] { return runs == 2; })) return Fail("the calibration did not end");
  // The pointer's and the focus's traces out of the picture: the table without a current cell.
  window->TablePoints->clearSelection();
  window->TablePoints->setCurrentCell(-1, -1);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!window->grab().save(QString::fromLocal8Bit(argv[1]), "PNG"))
    return Fail("the picture could not be saved");
  if (!window->SaveProtocol(QString::fromLocal8Bit(argv[2])))
    return Fail("the protocol could not be saved");
  return 0;
}
