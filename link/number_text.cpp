#include "link/number_text.h"

#include <charconv>

namespace k5861 {

std::string NumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace k5861
