/*
 * Converts client certificate policies to and from their text names through one shared table, so
 * both directions agree.
 */
#include <array>

#include "export/web_config.h"

namespace k5861::exporter {
namespace {

struct AuthName {
  ClientAuth auth;
  const char* name;
};
constexpr std::array<AuthName, 5> kAuthNames{{
    {ClientAuth::NoClientCert, "NoClientCert"},
    {ClientAuth::RequestClientCert, "RequestClientCert"},
    {ClientAuth::RequireAnyClientCert, "RequireAnyClientCert"},
    {ClientAuth::VerifyClientCertIfGiven, "VerifyClientCertIfGiven"},
    {ClientAuth::RequireAndVerifyClientCert, "RequireAndVerifyClientCert"},
}};

}  // namespace

const char* ClientAuthName(ClientAuth auth) {
  for (const AuthName& known : kAuthNames)
    if (known.auth == auth) return known.name;
  // Reached only for a value outside the table.
  return "";
}

// The match is exact, including case: "NoClientCert" is found, "noclientcert" gives nullopt.
std::optional<ClientAuth> ClientAuthFromName(std::string_view name) {
  for (const AuthName& known : kAuthNames)
    if (name == known.name) return known.auth;
  return std::nullopt;
}

}  // namespace k5861::exporter
