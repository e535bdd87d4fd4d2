// The core's texts: said as written until a translator is set, then as it says them, with the
// arguments put where the translation has their placeholders.
#include "link/texts.h"

#include <gtest/gtest.h>

#include <map>

namespace k5861 {
namespace {

struct TranslatorScope {
  ~TranslatorScope() { SetTextTranslator(nullptr); }
};

TEST(CoreTexts, SaidAsWrittenOrAsTheTranslatorSaysWithArgumentsInPlace) {
  TranslatorScope scope;
  const char* const busy = K5861_TEXT("Core", "Порт занят программой %1: закройте её и повторите.");
  EXPECT_EQ(SayText(busy, {"minicom (PID 7)"}),
            "Порт занят программой minicom (PID 7): закройте её и повторите.");

  const std::map<std::string, std::string> english{
      {busy, "%1 holds the port: close it and try again."},
      {"%1 из %2", "%2: %1"},
  };
  SetTextTranslator([&english](std::string_view text) {
    const auto found = english.find(std::string(text));
    return found != english.end() ? found->second : std::string(text);
  });
  struct Row {
    const char* pattern;
    std::initializer_list<std::string_view> arguments;
    const char* said;
  };
  const Row rows[] = {
      {busy, {"minicom (PID 7)"}, "minicom (PID 7) holds the port: close it and try again."},
      {"%1 из %2", {"3", "5"}, "5: 3"},              // the translation reorders them
      {"без перевода %1", {"x"}, "без перевода x"},  // no translation: as written
      {"100% и %3", {"a"}, "100% и %3"},             // no such argument: left as it is
      {"%1%1", {"ab"}, "abab"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SayText(row.pattern, row.arguments), row.said) << row.pattern;
  EXPECT_EQ(SayText(busy), "%1 holds the port: close it and try again.");
}

}  // namespace
}  // namespace k5861
