// The text of a value read from the instrument: prefix, number, unit.
#pragma once

#include <string>
#include <string_view>

namespace k5861 {

// The number as "%-10.3f" would give it, rounded on the value's exact decimal expansion with
// halves away from zero (0.0625 -> "0.063"), no minus sign on a value that rounds to zero,
// `decimalSeparator` in place of the point, left-aligned and padded with spaces to 10
// characters, never cut. Magnitudes of 10^18 and above are written in scientific form with
// three decimals ("1.235e+18"); NaN and infinities as "nan" / "inf" / "-inf".
std::string FormatReadingNumber(double value, std::string_view decimalSeparator = ".");

// prefix + FormatReadingNumber(value) + unit, e.g. "Ia = 1.500     A".
std::string ReadingText(std::string_view prefix, double value, std::string_view unit,
                        std::string_view decimalSeparator = ".");

// What an edit shows after a failed exchange.
inline constexpr std::string_view kFailedReading = "???";

}  // namespace k5861
