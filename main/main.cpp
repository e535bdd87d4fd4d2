// k5861: service program for the instruments of one serial line.
//
//   k5861 [--port PATH]... [--simulate[=KIND]] [--help] [--version]
//
// The options only add to what the window offers; everything else is chosen in the window.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "main/form_main.h"
#include "main/ui_services.h"
#include "version/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: k5861 [--port PATH]... [--simulate[=KIND]]\n"
    "\n"
    "  --port PATH        add the serial device PATH to the port list (may be repeated)\n"
    "  --simulate[=KIND]  start a simulated line with one instrument of KIND (I, U, F, P, Q;\n"
    "                     P when omitted) at address 0, 2400 baud, and select its port\n"
    "  --help             show this text\n"
    "  --version          print the program's version and exit\n";

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// Reads the program's own options. False with a message on bad input; an argument that is
// none of ours counts as bad only when `strict` (once Qt has taken its own options away).
bool ParseOptions(const QStringList& arguments, bool strict, k5861::MainOptions& options,
                  QString& error) {
  const QString portOption = QStringLiteral("--port");
  const QString simulateOption = QStringLiteral("--simulate");
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == portOption) {
      if (i + 1 >= arguments.size()) {
        error = QStringLiteral("--port needs a device path");
        return false;
      }
      options.extraPorts << arguments[++i];
    } else if (argument.startsWith(portOption + u'=')) {
      const QString path = argument.mid(portOption.size() + 1);
      if (path.isEmpty()) {
        error = QStringLiteral("--port needs a device path");
        return false;
      }
      options.extraPorts << path;
    } else if (argument == simulateOption) {
      options.simulateKind = 'P';
    } else if (argument.startsWith(simulateOption + u'=')) {
      const QString kind = argument.mid(simulateOption.size() + 1);
      if (kind.size() != 1 || kind[0].unicode() > 0x7F || !kind[0].isLetter()) {
        error = QStringLiteral("--simulate=KIND needs one Latin letter, e.g. --simulate=U");
        return false;
      }
      options.simulateKind = static_cast<char>(kind[0].unicode());
    } else if (strict) {
      error = QStringLiteral("unknown argument '%1'").arg(argument);
      return false;
    }
  }
  return true;
}

int Fail(const QString& error) {
  std::fprintf(stderr, "k5861: %s\n\n%s", error.toLocal8Bit().constData(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help needs no display: answer it before the window system is reached.
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("k5861 %s\n", K5861_VERSION);
      return 0;
    }
  }

  // Our own options are checked before the window system is reached, so that a mistake is
  // reported also where no display is available.
  QStringList rawArguments;
  for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  k5861::MainOptions options;
  QString error;
  if (!ParseOptions(rawArguments, false, options, error)) return Fail(error);

  k5861::ui::PrepareEventLoop();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(k5861::ui::kAppTitle));
  options = k5861::MainOptions{};
  if (!ParseOptions(QApplication::arguments(), true, options, error)) return Fail(error);

  k5861::TFormMain window(options);
  window.show();
  return QApplication::exec();
}
