/*
 * Settles the language of a run and says texts in it. The generated arrays become lookup maps on
 * first use; Say and SayCount search them, fall back to the English they were given, and let Fill
 * put in the values. The language is one variable shared by these functions: UseLanguage writes it
 * and installs the matching translator for the core's texts, so it has to run before anything is
 * said in Russian.
 */
#include "cli/language.h"

#include <cstdlib>
#include <map>

#include "link/texts.h"

namespace k5861::cli {

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    // The first non-empty value decides alone: LC_ALL=C with LANG=ru_RU.UTF-8 gives English, while
    // an empty LC_ALL passes the choice on.
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("ru") ? Language::Russian : Language::English;
  }
  return Language::English;
}

Language ChooseLanguage(const std::string& option) {
  if (option == "ru") return Language::Russian;
  if (option == "en") return Language::English;
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

namespace {

Language& RunLanguage() {
  static Language language = Language::English;
  return language;
}

// Keys and values are views, so the characters behind `pairs` must outlive the table; of two pairs
// with the same source, emplace keeps the first.
std::map<std::string_view, std::string_view> TableOf(const TextPair* pairs, std::size_t count) {
  std::map<std::string_view, std::string_view> table;
  for (std::size_t i = 0; i < count; ++i) table.emplace(pairs[i].source, pairs[i].translation);
  return table;
}

const std::map<std::string_view, std::string_view>& RussianTable() {
  static const std::map<std::string_view, std::string_view> russian =
      TableOf(kRussianCliTexts, kRussianCliTextsCount);
  return russian;
}

// Keyed by the English for counts other than 1, so SayCount looks up `other` even when the count
// is 1.
const std::map<std::string_view, const PluralTexts*>& RussianPlurals() {
  static const std::map<std::string_view, const PluralTexts*> plurals = [] {
    std::map<std::string_view, const PluralTexts*> table;
    for (std::size_t i = 0; i < kRussianCliTextsPluralsCount; ++i)
      table.emplace(kRussianCliTextsPlurals[i].source, &kRussianCliTextsPlurals[i]);
    return table;
  }();
  return plurals;
}

// `text` with %1..%9 replaced by `args` and %n by `count` (when there is one), each once where it
// stands (a value that holds "%2" is not read again).
std::string Fill(std::string_view text, std::initializer_list<std::string_view> args,
                 const std::string* count = nullptr) {
  std::string said;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // For a character below '1' this is a huge index, which the range tests on `next` keep out.
    // With two args, %3 gives index 2 and stays in the text as written; %10 reads as %1 followed
    // by a 0.
    const std::size_t index = static_cast<std::size_t>(next - '1');
    if (text[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
      said += *(args.begin() + index);
      ++i;
    } else if (text[i] == '%' && next == 'n' && count != nullptr) {
      said += *count;
      ++i;
    } else {
      said += text[i];
    }
  }
  return said;
}

}  // namespace

std::string Say(std::string_view english, std::initializer_list<std::string_view> args) {
  std::string_view text = english;
  if (RunLanguage() == Language::Russian) {
    const auto found = RussianTable().find(english);
    if (found != RussianTable().end()) text = found->second;
  }
  return Fill(text, args);
}

int RussianPluralForm(long long count) {
  const long long n = count < 0 ? -count : count;
  const long long ten = n % 10, hundred = n % 100;
  // The last two digits single out the teens: 21 gives 0 and 22 gives 1, but 11 and 112 fail both
  // tests and give 2.
  if (ten == 1 && hundred != 11) return 0;
  if (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14)) return 1;
  return 2;
}

std::string SayCount(std::string_view one, std::string_view other, long long count,
                     std::initializer_list<std::string_view> args) {
  std::string_view text = count == 1 ? one : other;
  if (RunLanguage() == Language::Russian) {
    const auto found = RussianPlurals().find(other);
    if (found != RussianPlurals().end()) text = found->second->forms[RussianPluralForm(count)];
  }
  const std::string number = std::to_string(count);
  return Fill(text, args, &number);
}

Language CurrentLanguage() { return RunLanguage(); }

void UseLanguage(Language language) {
  RunLanguage() = language;
  if (language == Language::Russian) {
    // The core's own texts are Russian as written; the headless layers' texts (the lines'
    // configuration, the listening address) are English as written and have their Russian
    // in the command line's catalogue.
    SetTextTranslator([](std::string_view text) {
      const auto found = RussianTable().find(text);
      return std::string(found != RussianTable().end() ? found->second : text);
    });
    return;
  }
  // Static because a lambda without captures can use it only so, and because the translator still
  // reads it after this function has returned.
  static const std::map<std::string_view, std::string_view> english =
      TableOf(kEnglishCoreTexts, kEnglishCoreTextsCount);
  SetTextTranslator([](std::string_view text) {
    const auto found = english.find(text);
    return std::string(found != english.end() ? found->second : text);
  });
}

}  // namespace k5861::cli
