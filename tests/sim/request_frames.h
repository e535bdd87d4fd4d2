// A well-formed request frame for the simulator tests.
#pragma once

#include <cstdint>

#include "link/frame.h"

namespace k5861::sim {

inline RequestBytes MakeRequest(std::uint8_t address, std::uint8_t command, std::uint8_t d0 = 0,
                                std::uint8_t d1 = 0, std::uint8_t d2 = 0) {
  RequestBytes r{};
  r[kReqD0] = d0;
  r[kReqD1] = d1;
  r[kReqD2] = d2;
  CompleteRequest(r, address, command);
  return r;
}

}  // namespace k5861::sim
