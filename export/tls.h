// TLS for the metrics server's connections: OpenSSL over the connection's own deadline stream, so
// a TLS client is held to the same deadline and worker bound as a plain one (the handshake too).
// tls_openssl.cpp where the build found OpenSSL, tls_none.cpp otherwise.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include "export/web_config.h"

namespace k5861::exporter {

// The server's certificate, key and client policy, loaded once; shared by the connections.
class TlsContext;

// Loads `settings` (certificate chain, key, client CA file). Null, with the reason in the run's
// language in `error`, when a file is no certificate or key, the key is not the certificate's,
// or the build has no TLS.
std::shared_ptr<TlsContext> MakeTlsContext(const TlsSettings& settings, std::string* error);

// Does the handshake over `raw` and hands `serve` the stream of the plain text; false when the
// handshake fails (no client certificate where one is required, one not signed by the client
// CA, not TLS at all, the deadline) or `serve` returns false.
bool ServeTls(TlsContext& context, httplib::Stream& raw,
              const std::function<bool(httplib::Stream&)>& serve);

}  // namespace k5861::exporter
