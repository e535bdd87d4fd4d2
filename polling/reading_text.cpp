#include "polling/reading_text.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace k5861 {

namespace {

constexpr std::size_t kNumberWidth = 10;
// Below this magnitude the integer part has at most 18 digits and fits a uint64.
constexpr double kFixedLimit = 1e18;

// Characters, not bytes: a multi-byte separator counts once.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0u) != 0x80u) ++n;
  return n;
}

std::string PadRight(std::string text) {
  const std::size_t length = Utf8Length(text);
  if (length < kNumberWidth) text.append(kNumberWidth - length, ' ');
  return text;
}

// A finite double as mantissa * 2^exponent with an integer mantissa below 2^53.
struct Binary {
  std::uint64_t mantissa;
  int exponent;
};

Binary Split(double magnitude) {
  int e2 = 0;
  const double f = std::frexp(magnitude, &e2);  // f in [0.5, 1), or 0
  // f carries at most 53 significant bits, so f * 2^53 is an exact integer.
  return {static_cast<std::uint64_t>(std::ldexp(f, 53)), e2 - 53};
}

// |value| * 1000 rounded half away from zero, exactly, as integer part and thousandths.
// Requires |value| < 1e18.
void RoundThousandths(double magnitude, std::uint64_t& integerPart, unsigned& thousandths) {
  const Binary b = Split(magnitude);
  if (b.exponent >= 0) {  // an integer (below 1e18, so it fits)
    integerPart = b.mantissa << b.exponent;
    thousandths = 0;
    return;
  }
  const int k = -b.exponent;
  // mantissa * 1000 < 2^63; with k >= 64 the scaled value is below 1/2 and rounds to 0.
  std::uint64_t scaled = 0;
  if (k < 64) scaled = (b.mantissa * 1000u + (std::uint64_t{1} << (k - 1))) >> k;
  integerPart = scaled / 1000u;
  thousandths = static_cast<unsigned>(scaled % 1000u);
}

// The exact decimal digits of an integer-valued magnitude >= 1e18 (most significant first).
std::string IntegerDigits(double magnitude) {
  const Binary b = Split(magnitude);
  // Little-endian limbs in base 10^9; the mantissa times 2^exponent, exponent > 0 here.
  constexpr std::uint64_t kBase = 1000000000u;
  std::vector<std::uint64_t> limbs;
  for (std::uint64_t m = b.mantissa; m != 0; m /= kBase) limbs.push_back(m % kBase);
  for (int left = b.exponent; left > 0;) {
    const int shift = left < 32 ? left : 32;  // limb * 2^32 + carry stays below 2^64
    left -= shift;
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t v = (limb << shift) + carry;
      limb = v % kBase;
      carry = v / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    digits.append(9 - part.size(), '0');
    digits += part;
  }
  return digits;
}

// "d.ddde+XX" with four significant digits rounded half away from zero.
std::string Scientific(double magnitude, std::string_view separator) {
  const std::string digits = IntegerDigits(magnitude);
  int exponent = static_cast<int>(digits.size()) - 1;
  unsigned lead = static_cast<unsigned>(std::stoul(digits.substr(0, 4)));
  if (digits[4] >= '5') ++lead;  // a half (5 followed by zeros) goes away from zero too
  if (lead == 10000) {
    lead = 1000;
    ++exponent;
  }
  const std::string leadText = std::to_string(lead);
  std::string text = leadText.substr(0, 1);
  text += separator;
  text += leadText.substr(1);
  text += 'e';
  text += exponent < 0 ? '-' : '+';
  const std::string expText = std::to_string(exponent < 0 ? -exponent : exponent);
  if (expText.size() < 2) text += '0';
  text += expText;
  return text;
}

}  // namespace

std::string FormatReadingNumber(double value, std::string_view decimalSeparator) {
  // The regional settings may give no separator; a point stands in then.
  const std::string_view separator =
      decimalSeparator.empty() ? std::string_view(".") : decimalSeparator;
  if (std::isnan(value)) return PadRight("nan");
  if (std::isinf(value)) return PadRight(value < 0 ? "-inf" : "inf");

  const double magnitude = std::fabs(value);
  if (magnitude >= kFixedLimit) {
    std::string text = std::signbit(value) ? "-" : "";
    return PadRight(text + Scientific(magnitude, separator));
  }

  std::uint64_t integerPart = 0;
  unsigned thousandths = 0;
  RoundThousandths(magnitude, integerPart, thousandths);
  std::string text;
  // A value that rounds to zero is shown without its sign.
  if (std::signbit(value) && (integerPart != 0 || thousandths != 0)) text += '-';
  text += std::to_string(integerPart);
  text += separator;
  const std::string fraction = std::to_string(thousandths);
  text.append(3 - fraction.size(), '0');
  text += fraction;
  return PadRight(std::move(text));
}

std::string ReadingText(std::string_view prefix, double value, std::string_view unit,
                        std::string_view decimalSeparator) {
  std::string text(prefix);
  text += FormatReadingNumber(value, decimalSeparator);
  text += unit;
  return text;
}

}  // namespace k5861
