// The numbers of the main poll: one record a completed cycle, as the window showed them; the
// readings log that writes them.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <vector>

#include "link/commands.h"
#include "monitor/form_monitor.h"
#include "readings/cycle_record.h"
#include "support/ui_fixture.h"
#include "ui/dialog_exec.h"
#include "ui/language.h"

namespace k5861::test {
namespace {

// Runs the main poll against a simulated instrument and compares three views of each cycle: the
// CycleRecord the form emits, the texts in its fields, and the row the readings log writes.
// Collect hooks cycleCompleted and fills records and shown in step, so index i in both means the
// same cycle; it needs the form to exist and must run before the poll starts, or early cycles go
// unrecorded. The tests then script line faults, tick until enough records or a message box
// arrive, and stop the exchange before checking. The later tests cover a log that fails while
// writing or opening, from the monitor's checkbox, StartLog or the start options.
class ReadingsTest : public UiFixture {
 protected:
  // Records every cycleCompleted, with the texts the window showed for its readings then.
  void Collect() {
    // The form is also the context object, so the connection ends with it. The texts are read
    // inside the handler because the next cycle may overwrite the fields.
    QObject::connect(form.get(), &TFormMain::cycleCompleted, form.get(),
                     [this](const CycleRecord& record) {
                       records.push_back(record);
                       QStringList texts;
                       for (const Reading& reading : record.readings)
                         texts << form->FieldEdit(reading.field)->text();
                       shown.push_back(texts);
                     });
  }
  std::vector<CycleRecord> records;
  std::vector<QStringList> shown;
};

// A wattmeter whose phase B reactive power does not answer in the first cycle.
TEST_F(ReadingsTest, EachCompletedCycleIsOneRecordOfTheNumbersShown) {
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();  // no exchange fails but the one scripted, however loaded the machine
  // With skip = 1 the first reactive power read is answered and the second, phase B, gets silence.
  // The fault is spent after that, so the second cycle reads Qb normally.
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadReactivePower, .skip = 1});
  Collect();
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return records.size() >= 2; }));
  form->StopExchange();
  for (std::size_t cycle : {0u, 1u}) {
    SCOPED_TRACE(cycle);
    const CycleRecord& record = records[cycle];
    EXPECT_EQ(record.kind, 'P');
    EXPECT_EQ(record.address, 0);
    ASSERT_EQ(record.readings.size(), KindReadings('P').size());
    for (std::size_t i = 0; i < record.readings.size(); ++i) {
      const Reading& reading = record.readings[i];
      SCOPED_TRACE(reading.name);
      const QString text = shown[cycle][static_cast<qsizetype>(i)];
      // Only Qb of cycle 0 may lack a value. A failed item keeps its place in the list without a
      // value, which is why the sizes still match above.
      EXPECT_EQ(reading.value.has_value(), !(cycle == 0 && reading.name == "Qb"));
      if (reading.value)
        EXPECT_TRUE(text.contains(QString::asprintf("%.3f", *reading.value))) << text.toStdString();
      else
        EXPECT_TRUE(text.contains("???")) << text.toStdString();
    }
    EXPECT_EQ(record.userText, sim::Instrument::Make('P', 0).UserTextUtf8());
  }
}

// Splits one CSV line (without its line end) into its fields.
QStringList CsvFields(const QString& line) {
  // The list starts with one empty field so that back() is valid from the first character. An
  // empty line thus gives one empty field, and "a,,b" gives three.
  QStringList fields{QString()};
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    // A doubled quote inside a quoted field stands for one quote, and the extra step skips its
    // twin. This test must come before the plain quote case, which would otherwise close the
    // field: "say ""hi""" reads as say "hi", the last quote of the three closing it.
    if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
      fields.back() += c;
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
    } else if (c == u',' && !quoted) {
      // Only a comma outside quotes starts a new field, so x,"1,5" gives x and 1,5.
      fields << QString();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Returns an empty list when the file cannot be opened, which the caller's line count then
// catches. The file is read without the Text flag, so a CR before a line end would stay in the
// last cell and fail its comparison.
QStringList FileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The line end of the last row leaves one empty piece after the split. Only that one is dropped,
  // so a blank line elsewhere still counts.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Switched on in the monitor, off, and on again for the same file: one header, a row per cycle.
TEST_F(ReadingsTest, LogHasOneHeaderAndARowPerCycleWithTheFailedItemEmpty) {
  StartLine({sim::Instrument::Make('P', 0)});
  InstantLine();  // no exchange fails but the one scripted, however loaded the machine
  line.AddFault({.fault = sim::Fault::Silent, .command = kCmdReadReactivePower, .skip = 1});
  Collect();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("readings.csv");
  ui::SetSaveNameHandler([&](const QString&, const QString&) { return path; });
  form->OpenMonitor();
  TFormMonitor& monitor = *form->Monitor();
  // Two openings of the same path, for two cycles and then one. The second must append: with three
  // records the file has four lines, and a repeated header or a truncated file would break that
  // count.
  for (const std::size_t cycles : {2u, 1u}) {
    monitor.CheckBoxLog->click();
    ASSERT_TRUE(form->Log().IsOpen());
    EXPECT_TRUE(monitor.CheckBoxLog->isChecked());
    const std::size_t before = records.size();
    form->SpeedButtonStart->click();
    ASSERT_TRUE(TickUntil([&] { return records.size() >= before + cycles; }));
    form->StopExchange();
    EXPECT_TRUE(monitor.LabelLog->text().contains(path));
    // The label counts the rows since this opening, not those in the file, hence the difference
    // from before.
    EXPECT_TRUE(monitor.LabelLog->text().endsWith(QString::number(records.size() - before)));
    monitor.CheckBoxLog->click();
    EXPECT_FALSE(form->Log().IsOpen());
  }
  // The handler holds a reference to the local path, so it is taken away before path goes out of
  // scope.
  ui::SetSaveNameHandler(nullptr);
  EXPECT_TRUE(boxes.empty());

  const QStringList lines = FileLines(path);
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(records.size()) + 1);
  QStringList header{"time", "port", "rate", "address", "kind"};
  // The window's log names its columns in ASCII as the command line does ("Kn", not "Kн").
  header << "Ia"
         << "Ib"
         << "Ic"
         << "Ua"
         << "Ub"
         << "Uc"
         << "Pa"
         << "Pb"
         << "Pc"
         << "P"
         << "Qa"
         << "Qb"
         << "Qc"
         << "Q"
         << "Kn"
         << "Kt"
         << "Pmax";
  header << "text"
         << "status"
         << "failed";
  EXPECT_EQ(CsvFields(lines[0]), header);
  // UTC with exactly three decimals of a second, such as 2024-01-02T03:04:05.678Z.
  const QRegularExpression isoTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const CycleRecord& record = records[i];
    const QStringList cells = CsvFields(lines[static_cast<qsizetype>(i) + 1]);
    ASSERT_EQ(cells.size(), header.size());
    EXPECT_TRUE(isoTime.match(cells[0]).hasMatch()) << cells[0].toStdString();
    EXPECT_EQ(cells[1].toStdString(), line.DevicePath());
    EXPECT_EQ(cells[2], "19200");
    EXPECT_EQ(cells[3], "0");
    EXPECT_EQ(cells[4], "P");
    for (std::size_t r = 0; r < record.readings.size(); ++r) {
      // Five columns (time, port, rate, address, kind) come before the readings, so Ia is cell 5
      // and Qb, the twelfth reading, is cell 16.
      const QString cell = cells[static_cast<qsizetype>(r) + 5];
      const auto& value = record.readings[r].value;
      const bool failed = i == 0 && record.readings[r].name == "Qb";
      EXPECT_EQ(value.has_value(), !failed) << record.readings[r].name;
      // The comparison is exact, so the log must write enough digits for the text to turn back
      // into the same double; the three decimals shown in the window would not do.
      if (value)
        EXPECT_EQ(cell.toDouble(), *value) << record.readings[r].name;
      else
        EXPECT_TRUE(cell.isEmpty());
    }
    // The last column names the failed items. Only the first row has one, as the fault is not
    // repeated in the second opening.
    EXPECT_EQ(cells.back(), i == 0 ? "Qb" : "");
  }
}

// A disk that is full: the log stops at its first row, says so, and counts no row as written.
TEST_F(ReadingsTest, WriteErrorStopsTheLogWithAMessage) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full";
#endif
  StartLine({sim::Instrument::Make('U', 0)});
  InstantLine();
  Collect();
  form->OpenMonitor();
  // Linux lets /dev/full be opened but answers writes with ENOSPC, so StartLog succeeds and the
  // failure shows up only once the poll runs.
  ASSERT_TRUE(form->StartLog("/dev/full"));
  EXPECT_TRUE(form->Monitor()->CheckBoxLog->isChecked());
  form->SpeedButtonStart->click();
  ASSERT_TRUE(TickUntil([&] { return !boxes.empty(); }));
  EXPECT_TRUE(Running()) << "the poll goes on without the log";
  form->StopExchange();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
  EXPECT_TRUE(boxes[0].text.contains("/dev/full")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8("на диске нет места (код %1)").arg(ENOSPC)))
      << boxes[0].text.toStdString();
  // The system's own wording must not leak into the box, since it does not follow the window's
  // language.
  EXPECT_FALSE(boxes[0].text.contains(QString::fromUtf8(std::strerror(ENOSPC))));
  // The message ends with the number of rows written, here none.
  EXPECT_TRUE(boxes[0].text.endsWith(": 0")) << boxes[0].text.toStdString();
  EXPECT_FALSE(form->Log().IsOpen());
  EXPECT_FALSE(form->Monitor()->CheckBoxLog->isChecked());
  EXPECT_EQ(form->Log().Rows(), 0);
}

// The reason a log cannot be opened is said in the window's language, with the system's code:
// the system's own text is in the machine's language.
TEST_F(ReadingsTest, OpenErrorIsSaidInTheWindowsLanguage) {
  LanguageScope scope;
  struct Case {
    ui::Language language;
    QString message;
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("no such folder/log.csv");
  const Case cases[] = {
      {ui::Language::Russian, QString::fromUtf8("Журнал показаний не открыт: %1 "
                                                "(нет такого файла или папки (код %2))")
                                  .arg(path)
                                  .arg(ENOENT)},
      {ui::Language::English,
       QStringLiteral("Readings log not opened: %1 (no such file or folder (code %2))")
           .arg(path)
           .arg(ENOENT)},
  };
  StartLine({});
  form->OpenMonitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    ui::SetLanguage(c.language);
    // Boxes of the previous language are dropped so that boxes[0] belongs to this case.
    boxes.clear();
    EXPECT_FALSE(form->StartLog(path));
    // The box is allowed to come after StartLog has returned, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
    EXPECT_EQ(boxes[0].text.toStdString(), c.message.toStdString());
    EXPECT_FALSE(form->Log().IsOpen());
  }
}

TEST_F(ReadingsTest, LogOptionOpensTheFileAtStartOrSaysWhyNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MainOptions options;
  options.listSystemPorts = false;
  for (const QString& path : {dir.filePath("log.csv"), dir.filePath("no such folder/log.csv")}) {
    SCOPED_TRACE(path.toStdString());
    boxes.clear();
    options.logPath = path;
    // A new window for each path, gone at the end of the pass. A log that cannot be opened does
    // not keep the window from being built.
    TFormMain window(options);
    const bool opens = !path.contains("no such");
    EXPECT_EQ(window.Log().IsOpen(), opens);
    if (opens) {
      EXPECT_EQ(QString::fromStdString(window.Log().Path()), path);
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
      EXPECT_TRUE(boxes[0].text.contains(path));
    }
  }
}

}  // namespace
}  // namespace k5861::test
