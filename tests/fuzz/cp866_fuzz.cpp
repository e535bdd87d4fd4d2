// Code page 866 both ways: any bytes read as text write back the same; any text that names no
// missing character survives the trip to the instrument and back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "link/cp866.h"

using k5861::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace k5861;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string_view oem = input.substr(0, input.find('\0'));
  Require(Utf8ToCp866(Cp866ToUtf8(input)) == oem, "code page bytes survive the round trip");

  const std::string written = Utf8ToCp866(input);
  const auto missing = CharactersOutsideCp866(input);
  if (missing.empty() && input.find('\0') == std::string_view::npos)
    Require(Cp866ToUtf8(written) == input, "a text without missing characters comes back whole");
  if (!missing.empty())
    Require(written.find('?') != std::string::npos, "a missing character is written as '?'");
  for (const auto& character : missing)
    Require(!character.empty() && character.size() <= 4, "each missing character is one character");
  return 0;
}
