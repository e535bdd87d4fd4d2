// The bcrypt computation behind password_hash.h: libxcrypt where the build found it
// (password_hash_xcrypt.cpp), none otherwise (password_hash_none.cpp).
#pragma once

#include <string>
#include <string_view>

namespace k5861::exporter::backend {

extern const bool kAvailable;

// The bcrypt hash of `password` with the cost and salt of `setting` (a whole bcrypt hash will do);
// empty when it cannot be computed.
std::string BcryptHash(std::string_view password, std::string_view setting);

}  // namespace k5861::exporter::backend
