// The shared window services: number entry, the operator's error box, the save question.
#include <gtest/gtest.h>

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "link/exchange.h"
#include "ui/dialog_exec.h"
#include "ui/message_box.h"
#include "ui/number_parsing.h"

namespace k5861::ui {
namespace {

// Checks the services that windows share: reading a typed number, reporting an OperatorError in a
// box, building message boxes and completing a save name. No dialog waits for a user, as
// SetBoxHandler and SetSaveNameHandler put a lambda in its place that notes the request and
// answers at once. The default locale and both handlers are global, so each test that changes one
// puts it back: LocaleScope does so in its destructor, the handlers are reset with nullptr.
class LocaleScope {
 public:
  explicit LocaleScope(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
  ~LocaleScope() { QLocale::setDefault(saved_); }

 private:
  // Its default constructor copies the current default locale, and members are built before the
  // constructor's body runs, so the old locale is held before the new one is set.
  QLocale saved_;
};

TEST(TextToFloat, AcceptsCommaAndPointAlwaysAndTheLocaleSeparator) {
  struct Row {
    QLocale::Language locale;
    const char* text;
    std::optional<double> value;  // none: refused
  };
  // A separator needs digits on both sides, so "1." and ".5" are refused while "007" passes.
  // Spaces are dropped at the ends only. "1e999" is well formed but too large for a double. In
  // German the point groups thousands, yet "1.25" must give 1.25 and not 125.
  const std::vector<Row> rows{
      {QLocale::English, "12", 12.0},
      {QLocale::English, "-1,5", -1.5},
      {QLocale::English, "+2.25", 2.25},
      {QLocale::English, "  3,5  ", 3.5},
      {QLocale::English, "1e3", 1000.0},
      {QLocale::English, "1,5E-2", 0.015},
      {QLocale::English, "007", 7.0},
      {QLocale::German, "1,25", 1.25},
      {QLocale::German, "1.25", 1.25},  // as the readings show it, whatever the locale
      {QLocale::Russian, "-0.5e1", -5.0},
      {QLocale::English, "1.", std::nullopt},
      {QLocale::English, ".5", std::nullopt},
      {QLocale::English, "1,2.3", std::nullopt},
      {QLocale::English, "", std::nullopt},
      {QLocale::English, "   ", std::nullopt},
      {QLocale::English, "abc", std::nullopt},
      {QLocale::English, "1,", std::nullopt},
      {QLocale::English, ",5", std::nullopt},
      {QLocale::English, "1.2.3", std::nullopt},
      {QLocale::English, "1e", std::nullopt},
      {QLocale::English, "--1", std::nullopt},
      {QLocale::English, "1 2", std::nullopt},
      {QLocale::English, "1,5x", std::nullopt},
      {QLocale::English, "1e999", std::nullopt},
      {QLocale::English, "0x10", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.text << "\" locale " << row.locale);
    LocaleScope locale(row.locale);
    const QString text = QString::fromUtf8(row.text);
    if (row.value) {
      EXPECT_DOUBLE_EQ(TextToFloat(text), *row.value);
      continue;
    }
    try {
      TextToFloat(text);
      // Reached only when nothing was thrown; the failure is noted and the remaining rows still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const OperatorError& error) {
      // The message quotes the text as typed, untrimmed: three spaces appear as three spaces
      // between the quotes.
      EXPECT_EQ(QString::fromUtf8(error.what()),
                "'" + text + "' is not a valid floating point value");
    }
  }
}

TEST(OperatorErrorBox, CarriesTheTitleAndOneFullStop) {
  std::vector<BoxRequest> shown;
  // Records each box and answers Ok, where a real modal box would hold up the test.
  SetBoxHandler([&](const BoxRequest& request) {
    shown.push_back(request);
    return BoxAnswer::Ok;
  });
  EXPECT_FALSE(Guarded(nullptr, [] { throw OperatorError("Ошибка подключения к СОМ-порту"); }));
  EXPECT_FALSE(Guarded(nullptr, [] { throw OperatorError("Уже с точкой."); }));
  EXPECT_TRUE(Guarded(nullptr, [] {}));
  // The handler refers to the local list, so it must be removed before the test returns.
  SetBoxHandler(nullptr);

  // Two boxes for three calls: the one that threw nothing showed none.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, QString("k5861"));
  EXPECT_EQ(shown[0].text, QString("Ошибка подключения к СОМ-порту."));
  EXPECT_EQ(shown[0].icon, BoxIcon::Error);
  EXPECT_EQ(shown[0].buttons, BoxButtons::Ok);
  EXPECT_EQ(shown[1].text, QString("Уже с точкой."));
}

TEST(MessageBox, AQuestionDefaultsToYesUnlessNoIsAsked) {
  // Also checks that a Windows line end, "\r\n", becomes a single "\n" in the box.
  const std::unique_ptr<QMessageBox> plain =
      MakeBox(nullptr, BoxRequest{"caption", "a\r\nb", BoxIcon::Warning, BoxButtons::YesNo});
  EXPECT_EQ(plain->defaultButton(), plain->button(QMessageBox::Yes));
  EXPECT_EQ(plain->text(), QStringLiteral("a\nb"));
  const std::unique_ptr<QMessageBox> careful =
      MakeBox(nullptr, BoxRequest{"caption", "text", BoxIcon::Warning, BoxButtons::YesNo, true});
  // Without this, a missing No button could let the next comparison pass as null equal to null.
  ASSERT_NE(careful->button(QMessageBox::No), nullptr);
  EXPECT_EQ(careful->defaultButton(), careful->button(QMessageBox::No));
  const std::unique_ptr<QMessageBox> note = MakeBox(nullptr, BoxRequest{"caption", "text"});
  EXPECT_EQ(note->buttons().size(), 1);
  EXPECT_EQ(note->button(QMessageBox::Yes), nullptr);
}

TEST(AskSaveFileName, AddsTheDefaultSuffixToABareName) {
  struct Row {
    const char* answer;
    const char* expected;
  };
  // An empty answer stays empty and does not become ".txt". In "/tmp/run.d/adc" the dot belongs to
  // the directory, so the name still counts as bare.
  for (const Row row : {Row{"adc", "adc.txt"}, Row{"adc.csv", "adc.csv"}, Row{"", ""},
                        Row{"/tmp/run.d/adc", "/tmp/run.d/adc.txt"}}) {
    SCOPED_TRACE(row.answer);
    QString askedFilter;
    // Holds references to this pass's row and filter; the next pass installs a new handler before
    // asking again.
    SetSaveNameHandler([&](const QString& filter, const QString&) {
      askedFilter = filter;
      return QString::fromUtf8(row.answer);
    });
    EXPECT_EQ(AskSaveFileName(nullptr, "текстовые (*.txt)", "txt"),
              QString::fromUtf8(row.expected));
    EXPECT_EQ(askedFilter, QString("текстовые (*.txt)"));
  }
  SetSaveNameHandler(nullptr);
}

}  // namespace
}  // namespace k5861::ui
