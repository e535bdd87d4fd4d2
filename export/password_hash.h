// The passwords of the web configuration's users, kept as bcrypt hashes ("$2b$10$" and 53
// characters of salt and digest; "$2a$" and "$2y$" are the same scheme under older names).
#pragma once

#include <string>
#include <string_view>

namespace k5861::exporter {

// Why `hash` is no bcrypt hash this program can check (in the run's language); empty when it is
// one. Checked when the configuration is read, so a mistyped hash is refused at start rather than
// refusing every password later.
std::string BcryptHashError(std::string_view hash);

// True when `password` is the one `hash` was made from. The work is the hash's cost (2^cost
// rounds, some 50 ms at cost 10) and the comparison of the digests takes the same time wherever
// they differ. False for a hash BcryptHashError refuses. bcrypt reads at most 72 bytes of a
// password: longer ones match on their first 72.
bool VerifyPassword(std::string_view password, std::string_view hash);

// False in a build without a bcrypt implementation: the configuration's users are then refused
// at start with BcryptHashError's reason.
bool PasswordCheckAvailable();

}  // namespace k5861::exporter
