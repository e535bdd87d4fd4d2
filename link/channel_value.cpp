/*
 * Splits a text at its first equals sign into channel name and finite number.
 */
#include "link/channel_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace k5861 {

std::optional<ChannelValue> ParseChannelValue(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == 0 || equals == std::string_view::npos || equals + 1 == text.size())
    return std::nullopt;
  const std::string number(text.substr(equals + 1));
  // strtod skips leading whitespace itself, so "Ua= 230" would otherwise pass.
  if (std::isspace(static_cast<unsigned char>(number.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // The end check refuses "230V"; isfinite refuses "inf", "nan" and an overflowing "1e999".
  if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
  return ChannelValue{std::string(text.substr(0, equals)), value};
}

}  // namespace k5861
