// The language of a k5861-cli run: Russian or English, from --lang or else from the locale's
// messages language. The core's texts (kind names, the port's messages) are said in it through
// SayText; the English comes from the translation catalogue (translations/k5861_en.ts), turned
// into a table at build time (core_texts.cmake), so the program needs no translation library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace k5861::cli {

struct TextPair {
  std::string_view source;  // as marked in the core (Russian)
  std::string_view english;
};
// The catalogue's English for the core's texts (generated).
extern const TextPair kEnglishCoreTexts[];
extern const std::size_t kEnglishCoreTextCount;

enum class Language { Russian, English };

// The messages language the environment names: LC_ALL, else LC_MESSAGES, else LANG (the first
// that is set and not empty); Russian for one that begins with "ru", English otherwise (also
// for "C" and "POSIX"). Null pointers stand for unset variables.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// "ru" or "en" as given with --lang; empty: the process environment's (LanguageOfLocale).
Language ChooseLanguage(const std::string& option);

// The core's texts in `language` from now on (Russian: as they are written).
void UseLanguage(Language language);

}  // namespace k5861::cli
