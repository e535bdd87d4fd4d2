/*
 * Reports bcrypt as unavailable and answers each hash request with the empty failure result.
 */
#include "export/password_hash_backend.h"

namespace k5861::exporter::backend {

const bool kAvailable = false;

std::string BcryptHash(std::string_view, std::string_view) { return {}; }

}  // namespace k5861::exporter::backend
