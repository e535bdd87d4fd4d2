// The language of the windows. Our texts are written in Russian; English comes from our own
// translation, compiled into the program. Russian also loads Qt's own Russian texts, so that the
// file dialogs and the Yes/No buttons speak it too. The texts of the core follow through the
// core's translator (link/texts.h).
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "link/serial_error.h"

namespace k5861::ui {

// A UTF-8 text of the core as a QString.
inline QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

enum class Language { Russian, English };

// "ru" or "en"; nothing for any other name.
std::optional<Language> LanguageNamed(const QString& name);

// Installs the translations of `language` in the running application, in place of those of the
// language set before. The windows created afterwards speak it. Returns false when a
// translation could not be loaded (the texts then stay as written).
bool SetLanguage(Language language);

// A text of the core (marked with K5861_TEXT) in the language set.
QString CoreText(std::string_view utf8);

// Why a port failed, in the language set: our own words for the kind of error, the system's
// code in parentheses ("нет такого устройства (код 2)"). SetLanguage makes the link say its
// reasons so.
QString SerialReasonText(const SerialError& error);

// The reading captions the core writes with Cyrillic letters ("Kн = ", "Kт = ") in the language
// set; every other text unchanged.
QString SayReadingText(const QString& text);

}  // namespace k5861::ui
