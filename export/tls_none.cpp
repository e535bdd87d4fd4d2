// A build without OpenSSL: a web configuration that asks for TLS is refused at start.
#include "export/tls.h"
#include "link/texts.h"

namespace k5861::exporter {

class TlsContext {};

std::shared_ptr<TlsContext> MakeTlsContext(const TlsSettings&, std::string* error) {
  if (error) *error = SayText("this build of the program has no TLS");
  return nullptr;
}

bool ServeTls(TlsContext&, httplib::Stream&, const std::function<bool(httplib::Stream&)>&) {
  return false;
}

}  // namespace k5861::exporter
