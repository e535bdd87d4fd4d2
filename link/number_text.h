// Numbers as text for files, pipes and the traffic monitor: the shortest text that reads back as
// exactly the same value, whatever the locale.
#pragma once

#include <cstdint>
#include <string>

namespace k5861 {

// The shortest text that reads back as exactly `value`, with a '.' for a decimal point whatever
// the locale: "1.5", "-75", "1e+20", "inf", "nan".
std::string NumberText(double value);

// A byte as code: "0x4A".
std::string ByteText(std::uint8_t value);

}  // namespace k5861
