// The texts of the core that reach the operator (kind names, status lines, error messages) are
// written in Russian and marked where they stand with K5861_TEXT("Core", "..."), so that the
// translation tools of the window program find them. Whoever shows them says them through
// SayText: the original until a program sets a translator (the window program sets one for its
// chosen language), so the core itself stays free of any translation library.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the translation tools and leaves it as it is. The context is always "Core".
#define K5861_TEXT(context, text) text

namespace k5861 {

// Turns a marked text (UTF-8) into the chosen language; returns it unchanged when it has no
// translation.
using TextTranslator = std::function<std::string(std::string_view text)>;
void SetTextTranslator(TextTranslator translator);

// `text` in the chosen language.
std::string SayText(std::string_view text);

// `pattern` in the chosen language with %1, %2, ... replaced by `arguments` in order (each
// placeholder may stand anywhere, as the translation puts it).
std::string SayText(std::string_view pattern, std::initializer_list<std::string_view> arguments);

}  // namespace k5861
