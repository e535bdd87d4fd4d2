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
// A text said of a count, in the catalogue's plural forms (the language's order; Russian: the
// form of 1 and 21, of 2..4 and 22..24, of 0 and 5..20).
struct PluralTexts {
  std::string_view source;  // as written where it is said: the English for counts other than 1
  std::string_view forms[3];
};
// The catalogue's English for the core's texts (generated; sources in Russian).
extern const TextPair kEnglishCoreTexts[];
extern const std::size_t kEnglishCoreTextsCount;
extern const PluralTexts kEnglishCoreTextsPlurals[];
extern const std::size_t kEnglishCoreTextsPluralsCount;
// The catalogue's Russian for the command line's own texts (generated; sources in English).
extern const TextPair kRussianCliTexts[];
extern const std::size_t kRussianCliTextsCount;
extern const PluralTexts kRussianCliTextsPlurals[];
extern const std::size_t kRussianCliTextsPluralsCount;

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

// A text said of `count`: `one` in English for a count of 1, `other` for any other; in Russian
// the catalogue's plural form of `other` for the count. %n is replaced by the count, %1, %2, ...
// by `args` as in Say.
std::string SayCount(std::string_view one, std::string_view other, long long count,
                     std::initializer_list<std::string_view> args = {});

// Which of Russian's three plural forms a count takes: 0 (1, 21, 101), 1 (2..4, 22..24), 2 (0,
// 5..20, 25..30, 111).
int RussianPluralForm(long long count);

}  // namespace k5861::cli
