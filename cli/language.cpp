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

void UseLanguage(Language language) {
  if (language == Language::Russian) {
    SetTextTranslator(nullptr);
    return;
  }
  static const std::map<std::string_view, std::string_view> english = [] {
    std::map<std::string_view, std::string_view> table;
    for (std::size_t i = 0; i < kEnglishCoreTextCount; ++i)
      table.emplace(kEnglishCoreTexts[i].source, kEnglishCoreTexts[i].english);
    return table;
  }();
  SetTextTranslator([](std::string_view text) {
    const auto found = english.find(text);
    return std::string(found != english.end() ? found->second : text);
  });
}

}  // namespace k5861::cli
