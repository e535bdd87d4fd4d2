#include <crypt.h>

#include <cstring>
#include <memory>

#include "export/password_hash_backend.h"

namespace k5861::exporter::backend {

const bool kAvailable = true;

std::string BcryptHash(std::string_view password, std::string_view setting) {
  // The phrase ends at its first NUL for crypt: one inside the password would cut it short, so
  // such a password matches nothing.
  if (password.find('\0') != std::string_view::npos) return {};
  const std::string phrase(password);
  const std::string salt(setting);
  // crypt_data is some 32 KB: on the heap, zeroed as crypt_rn wants it the first time.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* hashed = crypt_rn(phrase.c_str(), salt.c_str(), data.get(), sizeof(crypt_data));
  std::string result = hashed != nullptr && hashed[0] != '*' ? std::string(hashed) : std::string();
  // The password's traces in the work area do not outlive the call.
  std::memset(data.get(), 0, sizeof(crypt_data));
  return result;
}

}  // namespace k5861::exporter::backend
