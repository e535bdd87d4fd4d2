// k5861: service program for the instruments of one serial line.
//
// The options only add to what the window offers; everything else is chosen in the window.
#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "main/form_main.h"
#include "ui/design_style.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "version/version.h"

namespace {

// The program's options. The parser lives as long as the result it read is asked for.
class Options {
 public:
  Options()
      : help_(parser_.addHelpOption()),
        version_(parser_.addVersionOption()),
        port_(QStringList{QStringLiteral("port")},
              QStringLiteral("Add the serial device PATH to the port list (may be repeated)."),
              QStringLiteral("PATH")),
        simulate_(QStringList{QStringLiteral("simulate")},
                  QStringLiteral("Start a simulated line with one instrument of KIND (I, U, F, P, "
                                 "Q; a wattmeter P for --simulate alone) at address 0, 2400 "
                                 "baud, and select its port."),
                  QStringLiteral("KIND")),
        monitor_(QStringList{QStringLiteral("monitor")},
                 QStringLiteral("Open the traffic monitor (also F12 in the window).")),
        log_(QStringList{QStringLiteral("log")},
             QStringLiteral("Append a CSV row of the readings of every completed poll cycle to "
                            "FILE (also switched in the traffic monitor)."),
             QStringLiteral("FILE")),
        trend_(
            QStringList{QStringLiteral("trend")},
            QStringLiteral("Open the trend of the readings with the window (F11 opens it too).")),
        overview_(QStringList{QStringLiteral("overview")},
                  QStringLiteral("Open the line overview (also F9 in the window) and survey the "
                                 "selected port at the selected rate at once.")),
        lang_(QStringList{QStringLiteral("lang")},
              QStringLiteral("The language of the windows: ru (the default) or en."),
              QStringLiteral("LANG")) {
    parser_.setApplicationDescription(
        QStringLiteral("Service program for the panel instruments of one serial line."));
    parser_.addOption(port_);
    parser_.addOption(simulate_);
    parser_.addOption(monitor_);
    parser_.addOption(log_);
    parser_.addOption(trend_);
    parser_.addOption(overview_);
    parser_.addOption(lang_);
  }

  // False when the arguments do not parse; Error() then says why. `arguments` include the
  // program's name first.
  bool Parse(QStringList arguments) {
    // "--simulate" alone simulates a wattmeter: the parser knows no optional values.
    for (qsizetype i = 1; i < arguments.size(); ++i)
      if (arguments[i] == QStringLiteral("--simulate"))
        arguments[i] = QStringLiteral("--simulate=P");
    return parser_.parse(arguments);
  }
  bool HasUnknownOptions() const { return !parser_.unknownOptionNames().isEmpty(); }
  QString Error() const { return parser_.errorText(); }
  bool Help() const { return parser_.isSet(help_); }
  bool Version() const { return parser_.isSet(version_); }
  QString HelpText() const { return parser_.helpText(); }

  // Our options as the window takes them; false with `error` set for a bad value.
  bool Read(k5861::MainOptions& options, k5861::ui::Language& language, QString& error) const {
    if (!parser_.positionalArguments().isEmpty()) {
      error = QStringLiteral("unknown argument '%1'").arg(parser_.positionalArguments().first());
      return false;
    }
    for (const QString& path : parser_.values(port_)) {
      if (path.isEmpty()) {
        error = QStringLiteral("--port needs a device path");
        return false;
      }
      options.extraPorts << path;
    }
    if (parser_.isSet(simulate_)) {
      const QString kind = parser_.value(simulate_);
      if (kind.size() != 1 || kind[0].unicode() > 0x7F || !kind[0].isLetter()) {
        error = QStringLiteral("--simulate=KIND needs one Latin letter, e.g. --simulate=U");
        return false;
      }
      options.simulateKind = static_cast<char>(kind[0].unicode());
    }
    options.openMonitor = parser_.isSet(monitor_);
    if (parser_.isSet(log_)) {
      options.logPath = parser_.value(log_);
      if (options.logPath.isEmpty()) {
        error = QStringLiteral("--log needs a file name");
        return false;
      }
    }
    options.openTrend = parser_.isSet(trend_);
    options.openOverview = parser_.isSet(overview_);
    if (parser_.isSet(lang_)) {
      const std::optional<k5861::ui::Language> named =
          k5861::ui::LanguageNamed(parser_.value(lang_));
      if (!named) {
        error = QStringLiteral("--lang takes ru or en");
        return false;
      }
      language = *named;
    }
    return true;
  }

 private:
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  QCommandLineOption port_;
  QCommandLineOption simulate_;
  QCommandLineOption monitor_;
  QCommandLineOption log_;
  QCommandLineOption trend_;
  QCommandLineOption overview_;
  QCommandLineOption lang_;
};

int Fail(const QString& error, const Options& options) {
  std::fprintf(stderr, "k5861: %s\n\n%s", error.toLocal8Bit().constData(),
               options.HelpText().toLocal8Bit().constData());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help, the version and our own mistakes are answered before the window system is reached,
  // so that they need no display. Options of the window system are not known yet here.
  {
    const QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k5861"));
    QCoreApplication::setApplicationVersion(QStringLiteral(K5861_VERSION));
    Options options;
    const bool parsed = options.Parse(QCoreApplication::arguments());
    if (options.Help()) {
      std::fputs(options.HelpText().toLocal8Bit().constData(), stdout);
      return 0;
    }
    if (options.Version()) {
      std::printf("k5861 %s\n", K5861_VERSION);
      return 0;
    }
    // With an option unknown here (maybe one of the window system's) its value may look like
    // a stray argument: the check after the window system has spoken then decides.
    k5861::MainOptions mainOptions;
    k5861::ui::Language language = k5861::ui::Language::Russian;
    QString error;
    if (!parsed) {
      if (!options.HasUnknownOptions()) return Fail(options.Error(), options);
    } else if (!options.Read(mainOptions, language, error)) {
      return Fail(error, options);
    }
  }

  k5861::ui::PrepareEventLoop();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(k5861::ui::kAppTitle));
  QApplication::setApplicationVersion(QStringLiteral(K5861_VERSION));
  k5861::ui::PrepareStyle();
  // The window system has taken its own options away: whatever is left must be ours.
  Options options;
  k5861::MainOptions mainOptions;
  // Russian whatever the system's language, unless English is asked for.
  k5861::ui::Language language = k5861::ui::Language::Russian;
  QString error;
  if (!options.Parse(QApplication::arguments())) return Fail(options.Error(), options);
  if (!options.Read(mainOptions, language, error)) return Fail(error, options);
  if (!k5861::ui::SetLanguage(language))
    std::fprintf(stderr, "k5861: the translations of the windows are missing from the program\n");

  k5861::TFormMain window(mainOptions);
  window.show();
  return QApplication::exec();
}
