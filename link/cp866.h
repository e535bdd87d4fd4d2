// The user text travels in the DOS Cyrillic code page (866); the windows show UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k5861 {

// Converts code page 866 bytes to UTF-8. The text ends at its first zero byte: nothing behind it
// is returned. Every other byte maps to one character (0x01..0x7F as ASCII).
std::string Cp866ToUtf8(std::string_view oem);

// Converts UTF-8 to code page 866, one byte per character. A character the code page lacks
// becomes '?'; a malformed UTF-8 sequence becomes one '?'.
std::string Utf8ToCp866(std::string_view utf8);

// The characters of `utf8` that code page 866 lacks, each once, in the order they first appear,
// as UTF-8 (a malformed sequence as U+FFFD). Empty when the whole text can be written.
std::vector<std::string> CharactersOutsideCp866(std::string_view utf8);

}  // namespace k5861
