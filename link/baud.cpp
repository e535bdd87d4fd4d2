#include "link/baud.h"

namespace k5861 {

int BaudIndexOf(int baud) {
  for (std::size_t i = 0; i < kBaudRates.size(); ++i)
    if (kBaudRates[i] == baud) return static_cast<int>(i);
  return -1;
}

int BaudTimeMs(int k, int baud) {
  const int quotient = k / baud;
  const int twiceRemainder = 2 * (k % baud);
  if (twiceRemainder > baud) return quotient + 1;
  if (twiceRemainder == baud) return quotient + (quotient & 1);  // a tie goes to the even one
  return quotient;
}

}  // namespace k5861
