// The language of a k5861-cli run: Russian or English, from --lang or else from the locale's
// messages language. The core's texts (kind names, the port's messages) are said in it through
// SayText; the English comes from the translation catalogue (translations/k5861_en.ts), turned
// into a table at build time (core_texts.cmake), so the program needs no translation library.
// The command line's own texts are written in English and said through Say; their Russian comes
// the same way from translations/k5861_cli_ru.ts (context Cli). So do the texts of the headless
// layers below the command line (lines/: its configuration file, the listening address), which
// are written in English and said through SayText. Option help stays English.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace k5861::cli {

struct TextPair {
  std::string_view source;  // as written where it is said
  std::string_view translation;
};
// The catalogue's English for the core's texts (generated; sources in Russian).
extern const TextPair kEnglishCoreTexts[];
extern const std::size_t kEnglishCoreTextsCount;
// The catalogue's Russian for the command line's own texts (generated; sources in English).
extern const TextPair kRussianCliTexts[];
extern const std::size_t kRussianCliTextsCount;

enum class Language { Russian, English };

// The messages language the environment names: LC_ALL, else LC_MESSAGES, else LANG (the first
// that is set and not empty); Russian for one that begins with "ru", English otherwise (also
// for "C" and "POSIX"). Null pointers stand for unset variables.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// "ru" or "en" as given with --lang; empty: the process environment's (LanguageOfLocale).
Language ChooseLanguage(const std::string& option);

// The core's texts, and Say's, in `language` from now on (the core's Russian and the command
// line's and the headless layers' English as they are written).
void UseLanguage(Language language);

// The language UseLanguage set last (English before it is called).
Language CurrentLanguage();

// One of the command line's own texts (English, as in its catalogue) in the run's language,
// with %1, %2, ... replaced by `args` in order. A text the catalogue lacks stays English.
std::string Say(std::string_view english, std::initializer_list<std::string_view> args = {});

}  // namespace k5861::cli
