// k5861_line_check: one identification and one full poll cycle of the main window against the
// instrument on a serial port, the way "Старт" runs them, without showing the window. Used by
// scripts/test-windows.sh to check a Windows build on a COM port against the line simulator,
// whose traffic log is compared with the requests the same cycle makes on Linux.
//
//   k5861_line_check PORT BAUD
//   k5861_line_check --stuck-write PORT BAUD   (a line that takes nothing: the write that times
//                                               out having sent nothing must fail)
//   k5861_line_check --wait-for-input PORT BAUD   (the port's wait for a reply, as the quick
//                                               survey uses it, with an instrument at address 0
//                                               and none at 7)
//
// Prints the system's port list, the identification and every field the cycle filled; exits 0 when
// the instrument was identified and no reading failed ("???"), 1 otherwise, 2 on bad arguments.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/serial_port.h"
#include "main/form_main.h"
#include "ui/dialog_exec.h"
#include "ui/message_box.h"

namespace {

// The port at `baud` with its designed time-outs; null, having said why, when it cannot be opened.
std::unique_ptr<k5861::SerialPort> OpenOrSay(const std::string& port, int baud) {
  k5861::SerialError error;
  auto serial = k5861::OpenSerialPort(port, baud, k5861::TimeoutsForBaud(baud), &error);
  if (!serial)
    std::fprintf(stderr, "k5861_line_check: cannot open %s: %s\n", port.c_str(),
                 error.text.c_str());
  return serial;
}

// Writes requests to a line that takes nothing until the driver gives up on one: that write must
// fail as a time-out having sent nothing. Returns the process's exit code.
int CheckStuckWrite(const std::string& port, int baud) {
  auto serial = OpenOrSay(port, baud);
  if (!serial) return 1;
  const k5861::RequestBytes request{0x10, 0, 0x9E, 0, 0, 0, 0x9E, 0x16};
  for (int i = 0; i < 100000; ++i) {
    const int written = serial->Write(request.data(), static_cast<int>(request.size()));
    if (written == static_cast<int>(request.size())) continue;
    const k5861::SerialError last = serial->LastError();
    std::printf("write %d: %d, %s\n", i, written,
                std::string(k5861::SerialErrorName(last.kind)).c_str());
    return written == -1 && last.kind == k5861::SerialErrorKind::TimedOut ? 0 : 1;
  }
  std::fprintf(stderr, "k5861_line_check: the stuck line took every write\n");
  return 1;
}

// The port's WaitForInput against an instrument at address 0 and a silent address 7: false on
// a quiet line and after a request nobody answers, true once a reply comes, and the byte the
// wait saw is still the reply's first for the read after it. Returns the process's exit code.
int CheckWaitForInput(const std::string& port, int baud) {
  auto serial = OpenOrSay(port, baud);
  if (!serial) return 1;
  const auto send = [&serial](std::uint8_t address) {
    k5861::RequestBytes request{};
    k5861::CompleteRequest(request, address, k5861::kCmdReadInfo);
    return serial->Write(request.data(), static_cast<int>(request.size())) ==
           static_cast<int>(request.size());
  };
  constexpr int kQuietMs = 200;  // far above the reply's line time at the rates checked
  bool ok = true;
  const auto check = [&ok](bool held, const char* what) {
    std::printf("%s: %s\n", what, held ? "ok" : "FAILED");
    ok = ok && held;
  };
  check(!serial->WaitForInput(kQuietMs), "quiet line: no input");
  check(send(0) && serial->WaitForInput(5000), "reply from address 0: input");
  check(serial->WaitForInput(0), "the byte seen is still there");
  k5861::ReplyBytes reply{};
  const int got = serial->Read(reply.data(), static_cast<int>(reply.size()));
  check(got == static_cast<int>(reply.size()) && k5861::ReplyChecksumOk(reply) &&
            reply[0] == k5861::kStartByte,
        "the reply read whole after the wait");
  check(send(7) && !serial->WaitForInput(kQuietMs), "silent address 7: no input");
  check(serial->LastError().kind == k5861::SerialErrorKind::None, "no port error");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::string(argv[1]) == "--stuck-write")
    return CheckStuckWrite(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "--wait-for-input")
    return CheckWaitForInput(argv[2], std::atoi(argv[3]));
  if (argc != 3 || k5861::BaudIndexOf(std::atoi(argv[2])) < 0) {
    std::fprintf(stderr,
                 "usage: k5861_line_check [--stuck-write] PORT BAUD (BAUD 110 ... 19200)\n");
    return 2;
  }
  const std::string port = argv[1];
  const int baud = std::atoi(argv[2]);
  k5861::ui::PrepareEventLoop();
  QApplication application(argc, argv);
  // No one is there to answer a message box: its text goes to the output instead.
  k5861::ui::SetBoxHandler([](const k5861::ui::BoxRequest& request) {
    std::fprintf(stderr, "box: %s\n", request.text.toUtf8().constData());
    return k5861::ui::BoxAnswer::Ok;
  });
  k5861::ui::SetDialogObserver([](QDialog* dialog) {
    std::fprintf(stderr, "dialog opened: %s\n", dialog->metaObject()->className());
    QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
  });

  std::printf("ports:");
  for (const auto& name : k5861::ListSerialPorts()) std::printf(" %s", name.c_str());
  std::printf("\n");

  k5861::MainOptions options;
  options.listSystemPorts = false;
  options.extraPorts << QString::fromStdString(port);
  k5861::TFormMain form(options);
  form.ComboBoxNumCom->setCurrentIndex(0);
  form.ComboBoxBaudRate->setCurrentIndex(k5861::BaudIndexOf(baud));

  if (!k5861::ui::Guarded(&form, [&] { form.SpeedButtonStartClick(); }) || !form.PortOpen()) {
    std::fprintf(stderr, "k5861_line_check: no instrument identified on %s at %d baud\n",
                 port.c_str(), baud);
    return 1;
  }
  std::printf("identified: %s\n", form.Label1->text().toUtf8().constData());

  // The first cycle that completes is the check's.
  bool done = false;
  QObject::connect(&form, &k5861::TFormMain::cycleCompleted, &form, [&](const k5861::CycleRecord&) {
    if (done) return;
    done = true;
    form.StopExchange();
    QCoreApplication::quit();
  });
  QTimer::singleShot(120000, &application, [] { QCoreApplication::quit(); });  // a stuck line
  QApplication::exec();
  if (!done) {
    std::fprintf(stderr, "k5861_line_check: the poll cycle did not complete\n");
    return 1;
  }

  bool ok = true;
  for (int i = 0; i < k5861::kFieldCount; ++i) {
    const QLineEdit* edit = form.FieldEdit(static_cast<k5861::Field>(i));
    if (!edit || !edit->isVisibleTo(&form)) continue;
    const QString text = edit->text();
    std::printf("%s: %s\n", edit->objectName().toUtf8().constData(), text.toUtf8().constData());
    if (text.contains(QStringLiteral("???"))) ok = false;
  }
  if (!ok) std::fprintf(stderr, "k5861_line_check: some readings failed\n");
  return ok ? 0 : 1;
}
