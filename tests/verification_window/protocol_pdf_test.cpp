// The protocol saved as PDF, read back by poppler's pdftotext: the page says what the HTML page
// says (the instrument, the operator's fields, the figures as found and as left, the verdict).
#include <QProcess>
#include <QStandardPaths>

#include "verification_window/form_verification_fixture.h"

namespace k5861::test {
namespace {

// The text of the PDF at `path`, laid out as on the page; empty when it cannot be read.
QString PdfText(const QString& path) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) {
    ADD_FAILURE() << "pdftotext is missing (Debian's poppler-utils, scripts/packages-build.txt)";
    return {};
  }
  QProcess process;
  process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                       path, QStringLiteral("-")});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(VerificationWindowTest, SavedPdfShowsTheFiguresAsFoundAndAsLeft) {
  MeasureVoltmeterOnePercentHigh();
  window->ButtonCalibrate->click();
  ASSERT_TRUE(WaitForRun());
  ASSERT_TRUE(window->Record() && window->Record()->calibrated);

  const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
  ASSERT_TRUE(window->SaveProtocol(pdf));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
  file.close();

  const QString text = PdfText(pdf);
  for (const char* shown :
       {"Протокол поверки", "TV5861", "Иванов И. И.", "Калибратор К-1", "0042", "101.000", "+1.000",
        "100.000", "+0.000", "не годен", "годен", "выполнена", "Прибор годен"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

}  // namespace
}  // namespace k5861::test
