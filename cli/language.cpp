#include "cli/language.h"

#include <cstdlib>
#include <map>

#include "link/texts.h"

namespace k5861::cli {

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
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

}  // namespace

std::string Say(std::string_view english, std::initializer_list<std::string_view> args) {
  std::string_view text = english;
  if (RunLanguage() == Language::Russian) {
    const auto found = RussianTable().find(english);
    if (found != RussianTable().end()) text = found->second;
  }
  // %1..%9, each replaced once where it stands (a value that holds "%2" is not read again).
  std::string said;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const std::size_t index = static_cast<std::size_t>(next - '1');
    if (text[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
      said += *(args.begin() + index);
      ++i;
    } else {
      said += text[i];
    }
  }
  return said;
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
  static const std::map<std::string_view, std::string_view> english =
      TableOf(kEnglishCoreTexts, kEnglishCoreTextsCount);
  SetTextTranslator([](std::string_view text) {
    const auto found = english.find(text);
    return std::string(found != english.end() ? found->second : text);
  });
}

}  // namespace k5861::cli
