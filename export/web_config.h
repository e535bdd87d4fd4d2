// The web configuration of the metrics server, in the YAML format Prometheus exporters share:
//
//   tls_server_config:
//     cert_file: server.crt          # relative paths are read from the file's folder
//     key_file: server.key
//     client_ca_file: clients.crt    # optional
//     client_auth_type: RequireAndVerifyClientCert   # optional
//   basic_auth_users:
//     alice: $2y$10$...              # bcrypt hashes
//
// Read once at start; everything that can be checked without a client is checked then (the YAML,
// every key, the files, the hashes), so a bad file stops the program before it polls a line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace k5861::exporter {

// Whether the server asks a client for its certificate, and what it takes.
enum class ClientAuth {
  NoClientCert,                // none asked for
  RequestClientCert,           // asked for; any certificate or none taken, none checked
  RequireAnyClientCert,        // one required; not checked against client_ca_file
  VerifyClientCertIfGiven,     // none needed; one given must be signed by client_ca_file
  RequireAndVerifyClientCert,  // one required and signed by client_ca_file
};

// The name of `auth` in the file ("RequireAndVerifyClientCert"), and the other way round.
const char* ClientAuthName(ClientAuth auth);
std::optional<ClientAuth> ClientAuthFromName(std::string_view name);

struct TlsSettings {
  std::string certFile;      // absolute, or relative to the working folder when the file was
  std::string keyFile;       // given by a relative path
  std::string clientCaFile;  // empty when none
  ClientAuth clientAuth = ClientAuth::NoClientCert;
};

struct WebConfig {
  std::optional<TlsSettings> tls;  // none: plain HTTP
  // User name -> bcrypt hash; empty: no authentication asked.
  std::map<std::string, std::string> users;
};

// Reads the file at `path` (UTF-8). Nullopt with "PATH:LINE: KEY: REASON" (or "PATH: REASON") in
// `error` when it cannot be read, is no YAML, holds a key this program does not know or cannot
// honour, names a file that cannot be opened, or a hash that is not bcrypt. The certificate and
// key themselves are loaded by the server (MetricsServer::Start), which says why one is refused.
std::optional<WebConfig> LoadWebConfig(const std::string& path, std::string* error);

// The same from a text, its relative paths taken from `folder` (for the tests and the fuzzer).
std::optional<WebConfig> ParseWebConfig(const std::string& text, const std::string& name,
                                        const std::string& folder, std::string* error);

}  // namespace k5861::exporter
