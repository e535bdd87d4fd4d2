/*
 * Formats numbers in stack buffers; the longest shortest-form double takes 24 characters.
 */
#include "link/number_text.h"

#include <charconv>
#include <cstdio>

namespace k5861 {

std::string NumberText(double value) {
  char text[32];
  // No terminating null is written, so result.ptr marks the end.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string ByteText(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace k5861
