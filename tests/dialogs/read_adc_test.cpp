// The ADC capture dialog against the simulated line: the requests, the sample file byte for
// byte, the list, and what happens when the file, the line or the operator interrupts.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "dialogs/read_adc.h"
#include "link/commands.h"
#include "plot/plot_widget.h"
#include "service/adc_capture.h"
#include "support/ui_fixture.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

sim::Instrument WithSamples(char kind, std::uint8_t address, int channel,
                            std::vector<std::int16_t> samples) {
  auto instrument = sim::Instrument::Make(kind, address);
  instrument.adcSamples[channel] = std::move(samples);
  return instrument;
}

class ReadAdcTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    ui::SetSaveNameHandler(nullptr);
    UiFixture::TearDown();
  }

  // Opens the capture dialog with Alt+F in the main window (the last identification having
  // found `kind`) and runs `body` inside its modal loop; "Закрыть" afterwards if still open.
  void InAdc(std::uint8_t kind, const std::function<void(TFormReadADC&)>& body) {
    AsIdentified(*form, kind);
    bool ran = false;
    OnNext<TFormReadADC>([&](TFormReadADC& dialog) {
      ran = true;
      body(dialog);
      if (dialog.isVisible()) dialog.ButtonClose->click();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier);
    QCoreApplication::sendEvent(form->SpinEditAdr, &press);
    EXPECT_TRUE(ran) << "Alt+F did not open the capture dialog";
  }

  // "Прочитать" for `count` samples, the save question answered with `fileName`.
  void Capture(TFormReadADC& dialog, const QString& fileName, int count) {
    ui::SetSaveNameHandler([this, fileName](const QString& filter, const QString& suffix) {
      saveQuestions.push_back(filter + "|" + suffix);
      return fileName;
    });
    dialog.SpinEditNum->setValue(count);
    dialog.ButtonOK->click();
  }

  static QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  static QStringList Lines(const TFormReadADC& dialog) {
    return dialog.MemoData->toPlainText().split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  std::vector<QString> saveQuestions;
};

TEST_F(ReadAdcTest, SamplesGoToTheFileAsSignedDecimalLines) {
  StartLine({WithSamples('I', 0, 1, {-200, 32767, -32768, 0})});
  const QString path = dir.filePath("samples.txt");

  QStringList lines;
  bool groupHidden = false;
  int progress = -1;
  std::vector<QPointF> plotted;
  std::vector<double> xTicks;
  PlotWidget::Range yRange;
  InAdc('I', [&](TFormReadADC& d) {
    groupHidden = d.RadioGroup1->isHidden();
    Capture(d, path, 4);
    lines = Lines(d);
    progress = d.CaptureProgress->value();
    plotted = d.Plot->Series(0).points;
    xTicks = d.Plot->XTicks();
    yRange = d.Plot->YRange();
  });

  EXPECT_EQ(FileBytes(path), QByteArray("-200\r\n32767\r\n-32768\r\n0\r\n"));
  EXPECT_EQ(lines, QStringList({"-200", "32767", "-32768", "0"}));
  EXPECT_TRUE(groupHidden);
  EXPECT_EQ(progress, 4);
  // Plotted against the sample numbers, the value axis spanning them all.
  EXPECT_EQ(plotted, (std::vector<QPointF>{{1, -200}, {2, 32767}, {3, -32768}, {4, 0}}));
  ASSERT_FALSE(xTicks.empty());
  EXPECT_GE(xTicks.front(), 1);
  EXPECT_LE(xTicks.back(), 4);
  EXPECT_LT(yRange.low, -32768);
  EXPECT_GT(yRange.high, 32767);
  EXPECT_EQ(saveQuestions, std::vector<QString>{"текстовые(*.txt)|txt"});
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Stopped());
}

TEST_F(ReadAdcTest, RequestsCarryTheChannelOfTheSelectedItem) {
  struct Case {
    char kind;
    std::uint8_t address;
    int item;  // -1: left as the dialog opens
    int channel;
    bool groupHidden;
  };
  const Case cases[] = {
      {'I', 1, -1, 1, true},
      {'U', 2, -1, 1, true},
      {'P', 3, 6, 7, false},  // "Vref"
      {'Q', 4, 3, 4, false},  // "Ia"
  };
  std::vector<sim::Instrument> instruments;
  for (const Case& c : cases)
    instruments.push_back(WithSamples(c.kind, c.address, c.channel, {1, 2}));
  StartLine(instruments);
  InstantLine();  // what is asked for; the capture at the line's pace is the test above

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind));
    form->SpinEditAdr->setValue(c.address);
    form->HostLink().RequestFrame[kReqD0] = 0x55;  // a leftover the request must overwrite
    line.ClearTraffic();
    bool hidden = false;
    InAdc(static_cast<std::uint8_t>(c.kind), [&](TFormReadADC& d) {
      hidden = d.RadioGroup1->isHidden();
      if (c.item >= 0) d.RadioItems[static_cast<std::size_t>(c.item)]->click();
      Capture(d, dir.filePath(QString("%1.txt").arg(c.kind)), 2);
    });
    EXPECT_EQ(hidden, c.groupHidden);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
      EXPECT_EQ(request.bytes[1], c.address);
      EXPECT_EQ(request.bytes[2], kCmdReadAdcSample);
      EXPECT_EQ(request.bytes[3], c.channel);
    }
  }
}

TEST_F(ReadAdcTest, CountZeroReplacesTheFileWithAnEmptyOneAndSendsNothing) {
  StartLine({WithSamples('U', 0, 1, {5})});
  const QString path = dir.filePath("old.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier capture\r\n");
  }
  InAdc('U', [&](TFormReadADC& d) { Capture(d, path, 0); });
  EXPECT_EQ(FileBytes(path), QByteArray());
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(portOpens, 1);
  EXPECT_TRUE(Stopped());
}

TEST_F(ReadAdcTest, AFailedExchangeEndsTheCaptureWithTheSamplesBeforeIt) {
  StartLine({WithSamples('P', 0, 1, {11, 22, 33, 44, 55})});
  InstantLine();
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadAdcSample, .skip = 3});
  const QString path = dir.filePath("short.txt");

  QStringList lines;
  InAdc('P', [&](TFormReadADC& d) {
    Capture(d, path, 10);
    lines = Lines(d);
  });
  EXPECT_EQ(FileBytes(path), QByteArray("11\r\n22\r\n33\r\n"));
  EXPECT_EQ(lines, QStringList({"11", "22", "33"}));
  EXPECT_EQ(Requests().size(), 4u);  // nothing after the failed one
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Stopped());
}

TEST_F(ReadAdcTest, TwoCapturesInOneOpeningShareTheListButNotTheFile) {
  StartLine({WithSamples('Q', 0, 1, {1, 2, 3, 4, 5, 6})});
  InstantLine();
  const QString first = dir.filePath("first.txt");
  const QString second = dir.filePath("second.txt");

  QStringList lines;
  InAdc('Q', [&](TFormReadADC& d) {
    Capture(d, first, 3);
    Capture(d, second, 3);
    lines = Lines(d);
  });
  EXPECT_EQ(lines, QStringList({"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(FileBytes(first), QByteArray("1\r\n2\r\n3\r\n"));
  EXPECT_EQ(FileBytes(second), QByteArray("4\r\n5\r\n6\r\n"));
}

// The file's failures are made with POSIX means: a named pipe, a device link, a size limit.
#ifndef _WIN32
TEST_F(ReadAdcTest, FileProblemsReachTheOperatorAndLeaveThePortClosed) {
  struct Case {
    const char* name;
    QString path;  // what the save question answers
    bool errorBox;
    int portOpens;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {"cancelled", QString(), false, 0, ""},
      {"cannot create", dir.filePath("missing/samples.txt"), true, 0,
       "нет такого файла или папки (код 2)"},
      // A file that grows past the size limit the case sets: every flush fails.
      {"cannot write", dir.filePath("limited.txt"), true, 1, "файл слишком велик (код 27)"},
      // Refused before the port opens: a named pipe would hang the window in the open.
      {"named pipe", dir.filePath("pipe.txt"), true, 0, service::kNotAFileError},
      {"device", dir.filePath("full.txt"), true, 0, service::kNotAFileError},
      {"folder", dir.filePath("folder.txt"), true, 0, service::kNotAFileError},
  };
  ASSERT_EQ(mkfifo(cases[3].path.toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), cases[4].path));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
  StartLine({WithSamples('I', 0, 1, {7, 8, 9})});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const bool limited = &c == &cases[2];
    if (limited) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      rlimit none = saved;
      none.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &none);
    }
    boxes.clear();
    portOpens = 0;
    line.ClearTraffic();
    QStringList lines;
    bool buttonEnabled = false;
    InAdc('I', [&](TFormReadADC& d) {
      Capture(d, c.path, 3);
      lines = Lines(d);
      buttonEnabled = d.ButtonOK->isEnabled();
    });
    if (limited) {
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_TRUE(lines.isEmpty()) << "listed samples that are not in the file";
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(portOpens, c.portOpens);
    EXPECT_EQ(Requests().size(), c.portOpens == 0 ? 0u : 1u);  // the write fails on the first
    EXPECT_TRUE(Stopped());
    ASSERT_EQ(boxes.size(), c.errorBox ? 1u : 0u);
    if (c.errorBox) {
      EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
      EXPECT_TRUE(boxes[0].text.contains(c.path)) << boxes[0].text.toStdString();
      EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.reason)))
          << boxes[0].text.toStdString();
    }
  }
}
#endif

// The reason a sample file cannot be created is said in the window's language, with the system's
// code: the system's own text is in the machine's language.
TEST_F(ReadAdcTest, CreateErrorIsSaidInTheWindowsLanguage) {
  LanguageScope scope;
  struct Case {
    ui::Language language;
    QString message;
  };
  const QString path = dir.filePath("missing/samples.txt");
  const QString shown = QDir::toNativeSeparators(path);
  const Case cases[] = {
      {ui::Language::Russian,
       QString::fromUtf8("Не удалось создать файл «%1»: нет такого файла или папки (код %2).")
           .arg(shown)
           .arg(ENOENT)},
      {ui::Language::English,
       QStringLiteral("Cannot create the file \"%1\": no such file or folder (code %2).")
           .arg(shown)
           .arg(ENOENT)},
  };
  StartLine({WithSamples('I', 0, 1, {7, 8, 9})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    ui::SetLanguage(c.language);
    boxes.clear();
    portOpens = 0;
    InAdc('I', [&](TFormReadADC& d) { Capture(d, path, 3); });
    EXPECT_EQ(portOpens, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
    EXPECT_EQ(boxes[0].text.toStdString(), c.message.toStdString());
  }
}

// On the instant line: on the paced one a reply that came late on a loaded machine ended the
// capture (an unanswered sample) before the close it was meant to meet.
TEST_F(ReadAdcTest, ClosingDuringACaptureKeepsEverySampleReadAndClosesAfterIt) {
  StartLine({WithSamples('U', 0, 1, {10, 20, 30})});
  InstantLine();
  const QString path = dir.filePath("interrupted.txt");

  bool buttonDisabledDuring = false, closedAfter = false, buttonEnabledAfter = false;
  QStringList lines;
  InAdc('U', [&](TFormReadADC& d) {
    QTimer watch(&d);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (Requests().size() < 3) return;
      watch.stop();
      buttonDisabledDuring = d.Capturing() && !d.ButtonOK->isEnabled();
      d.close();  // the window's close box
    });
    watch.start();
    Capture(d, path, 500);
    lines = Lines(d);
    buttonEnabledAfter = d.ButtonOK->isEnabled();
    closedAfter = WaitUntil([&] { return !d.isVisible(); }, 2s);
  });

  EXPECT_TRUE(buttonDisabledDuring);
  EXPECT_TRUE(buttonEnabledAfter);
  EXPECT_TRUE(closedAfter) << "the close asked for during the capture was lost";
  EXPECT_GE(lines.size(), 3);
  EXPECT_LT(lines.size(), 500);
  EXPECT_EQ(FileBytes(path), (lines.join("\r\n") + "\r\n").toLatin1());
  EXPECT_TRUE(Stopped());
}

}  // namespace
}  // namespace k5861::test
