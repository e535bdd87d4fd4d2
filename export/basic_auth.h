// HTTP basic authentication of the metrics server's requests against the web configuration's
// users (their bcrypt hashes).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace k5861::exporter {

// The user and password an Authorization header carries ("Basic " and base 64 of "user:password");
// nullopt when it is not one.
struct Credentials {
  std::string user;
  std::string password;
};
std::optional<Credentials> BasicCredentials(std::string_view authorization);

// True when `authorization` names one of `users` with the password of its hash. An unknown user
// costs the same hash as a known one, so the time taken does not tell the names.
bool BasicAuthAccepted(std::string_view authorization,
                       const std::map<std::string, std::string>& users);

}  // namespace k5861::exporter
