// The main window as after an identification that found `kind` with `version`: the reply put
// into its link's reply buffer and taken as every identification's caller takes it. For tests
// of what a kind shows or offers that do not look at the identification itself.
#pragma once

#include <cstdint>

#include "link/frame.h"
#include "main/form_main.h"

namespace k5861::test {

inline void AsIdentified(TFormMain& form, std::uint8_t kind, std::uint8_t version = 0) {
  ReplyBytes& reply = form.HostLink().ReplyFrame;
  reply[kRepMantissaHigh] = kind;
  reply[kRepExponent] = version;
  form.TakeIdentification();
}

}  // namespace k5861::test
