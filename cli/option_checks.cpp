/*
 * Builds CLI11 validators from closures that return an empty string to accept a value and the
 * refusal text to reject it. Each closure owns copies of its limits or values, because CLI11 calls
 * it later, during parsing. The text made by SetText serves both the refusal and the help.
 */
#include "cli/option_checks.h"

#include <algorithm>

#include "cli/language.h"

namespace k5861::cli {
namespace {

// "{table,csv,jsonl}"
template <typename T>
std::string SetText(const std::vector<T>& values) {
  std::string text = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ",";
    // std::to_string takes no std::string, so the branch that does not fit T must be discarded at
    // compile time.
    if constexpr (std::is_same_v<T, std::string>)
      text += values[i];
    else
      text += std::to_string(values[i]);
  }
  return text + "}";
}

}  // namespace

CLI::Validator InRange(int min, int max) {
  return CLI::Validator(
      [min, max](std::string& input) -> std::string {
        int value = 0;
        // Both ends count: with 1 to 5, "5" passes, while "6" and "abc" get the same refusal.
        if (CLI::detail::lexical_cast(input, value) && value >= min && value <= max) return {};
        return Say("Value %1 not in range %2 to %3",
                   {input, std::to_string(min), std::to_string(max)});
      },
      "INT in [" + std::to_string(min) + " - " + std::to_string(max) + "]");
}

CLI::Validator OneOf(std::vector<std::string> values) {
  // Made before the closure below moves `values` away.
  const std::string set = SetText(values);
  return CLI::Validator(
      [values = std::move(values), set](std::string& input) -> std::string {
        if (std::find(values.begin(), values.end(), input) != values.end()) return {};
        return Say("%1 not in %2", {input, set});
      },
      set);
}

CLI::Validator OneOf(std::span<const int> values) {
  const std::vector<int> list(values.begin(), values.end());
  const std::string set = SetText(list);
  return CLI::Validator(
      [list, set](std::string& input) -> std::string {
        int value = 0;
        // Not a number at all: CLI11 names the value alone.
        if (!CLI::detail::lexical_cast(input, value)) return input;
        // The parsed number is compared, so "0x10" matches 16; a refusal still quotes the input as
        // typed.
        if (std::find(list.begin(), list.end(), value) != list.end()) return {};
        return Say("%1 not in %2", {input, set});
      },
      set);
}

}  // namespace k5861::cli
