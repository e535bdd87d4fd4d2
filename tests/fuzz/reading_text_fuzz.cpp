// The reading text for any value, prefix, unit and separator: prefix first, unit last, the
// number between them at least 10 characters wide.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "polling/reading_text.h"

using k5861::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace k5861;
  double value = 0;
  if (size < sizeof value + 3) return 0;
  std::memcpy(&value, data, sizeof value);
  const std::string_view rest(reinterpret_cast<const char*>(data) + sizeof value,
                              size - sizeof value);
  // Prefix, unit and separator are the rest in three parts of the lengths its first bytes say.
  const std::size_t prefixLength = static_cast<std::uint8_t>(rest[0]) % 8;
  const std::size_t unitLength = static_cast<std::uint8_t>(rest[1]) % 4;
  const std::string_view text = rest.substr(2);
  const std::string_view prefix = text.substr(0, prefixLength);
  const std::string_view unit = text.substr(prefix.size(), unitLength);
  const std::string_view separator = text.substr(prefix.size() + unit.size(), 2);

  const std::string shown = ReadingText(prefix, value, unit, separator.empty() ? "." : separator);
  Require(shown.size() >= prefix.size() + 10 + unit.size(),
          "the number takes 10 characters at least");
  Require(shown.compare(0, prefix.size(), prefix) == 0, "the prefix comes first");
  Require(shown.compare(shown.size() - unit.size(), unit.size(), unit) == 0, "the unit comes last");
  return 0;
}
