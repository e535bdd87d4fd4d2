/*
 * Switches translations while the program runs and renders the core's texts in the language set.
 * One static pair of slots owns the translators: SetLanguage empties both, fills the one the
 * language needs, then gives the core two callbacks. Lookups happen at the moment of each call, so
 * a string already fetched keeps its old language. The application object must exist before a
 * language is set.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>
#include <string>

#include "link/texts.h"

namespace k5861::ui {
namespace {

// Compiled into the program (translations/ and Qt's own Russian texts).
constexpr const char* kOurEnglish = ":/i18n/k5861_en.qm";
constexpr const char* kQtRussian = ":/i18n/qtbase_ru.qm";
// The context of the core's texts, as K5861_TEXT gives it.
constexpr const char* kCoreContext = "Core";

struct Installed {
  std::unique_ptr<QTranslator> ours;
  std::unique_ptr<QTranslator> qt;
};

Installed& installed() {
  static Installed instance;
  return instance;
}

// Loads `file` and installs it; false when it cannot be loaded.
bool Install(std::unique_ptr<QTranslator>& slot, const char* file) {
  // Held locally until loading succeeds, so a failure installs nothing and leaves the slot empty.
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromLatin1(file))) return false;
  // Qt keeps only the pointer; the slot must keep the translator alive while it is installed.
  QCoreApplication::installTranslator(translator.get());
  slot = std::move(translator);
  return true;
}

}  // namespace

std::optional<Language> LanguageNamed(const QString& name) {
  if (name == QStringLiteral("ru")) return Language::Russian;
  if (name == QStringLiteral("en")) return Language::English;
  return std::nullopt;
}

bool SetLanguage(Language language) {
  Installed& now = installed();
  // Each language fills a different slot, so both are cleared; otherwise going from Russian to
  // English would leave Qt's Russian texts installed.
  for (auto* slot : {&now.ours, &now.qt})
    if (*slot) {
      QCoreApplication::removeTranslator(slot->get());
      slot->reset();
    }
  const bool loaded =
      language == Language::English ? Install(now.ours, kOurEnglish) : Install(now.qt, kQtRussian);
  SetSerialReasonSayer(
      [](const SerialError& error) { return SerialReasonText(error).toStdString(); });
  SetTextTranslator([](std::string_view text) {
    // A string_view need not end in a null, which translate() relies on.
    const std::string source(text);
    return QCoreApplication::translate(kCoreContext, source.c_str()).toStdString();
  });
  return loaded;
}

QString CoreText(std::string_view utf8) { return QString::fromStdString(SayText(utf8)); }

QString SerialReasonText(const SerialError& error) {
  QString text = CoreText(SerialErrorWords(error.kind));
  // Code 0 adds no parentheses.
  if (error.code != 0)
    text += QStringLiteral(" (") +
            QString::fromStdString(
                SayText(K5861_TEXT("Core", "код %1"), {std::to_string(error.code)})) +
            QStringLiteral(")");
  return text;
}

QString SayReadingText(const QString& text) {
  // The ratios' captions: a Latin K with a Cyrillic index.
  static const char* const kCaptions[] = {QT_TRANSLATE_NOOP("k5861::Readings", "Kн"),
                                          QT_TRANSLATE_NOOP("k5861::Readings", "Kт")};
  for (const char* caption : kCaptions) {
    const QString source = QString::fromUtf8(caption);
    // Only the prefix is exchanged: "Kн = 5" keeps " = 5". The size counts UTF-16 units (2 here),
    // not the caption's 3 UTF-8 bytes.
    if (text.startsWith(source))
      return QCoreApplication::translate("k5861::Readings", caption) + text.mid(source.size());
  }
  return text;
}

}  // namespace k5861::ui
