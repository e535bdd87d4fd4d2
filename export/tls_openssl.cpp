#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509err.h>

#include <climits>

#include "export/tls.h"
#include "link/texts.h"

namespace k5861::exporter {

namespace {

// OpenSSL's reason for the last failure on this thread, its queue emptied.
std::string OpenSslReason() {
  std::string reason;
  while (const unsigned long code = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    reason = text;  // the last one is the most particular
  }
  return reason.empty() ? std::string("?") : reason;
}

// A BIO that reads and writes through an httplib::Stream: the connection's deadline and stop
// hold for every byte OpenSSL moves.
int StreamWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);  // the stream waits itself: never "try again"
  auto* stream = static_cast<httplib::Stream*>(BIO_get_data(bio));
  const ssize_t sent = stream->write(data, static_cast<size_t>(size));
  return sent > 0 ? static_cast<int>(sent) : -1;
}

int StreamRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  auto* stream = static_cast<httplib::Stream*>(BIO_get_data(bio));
  const ssize_t got = stream->read(data, static_cast<size_t>(size));
  return got > 0 ? static_cast<int>(got) : (got == 0 ? 0 : -1);  // 0: the client closed
}

long StreamControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int StreamCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* StreamMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "k5861 stream");
    BIO_meth_set_write(made, StreamWrite);
    BIO_meth_set_read(made, StreamRead);
    BIO_meth_set_ctrl(made, StreamControl);
    BIO_meth_set_create(made, StreamCreate);
    return made;
  }();
  return method;
}

// Takes any certificate the client gives (the policies that ask for one but do not check it).
int AcceptAnyCertificate(int, X509_STORE_CTX*) { return 1; }

// The plain text of one TLS connection.
class TlsStream : public httplib::Stream {
 public:
  TlsStream(SSL* ssl, httplib::Stream& raw) : ssl_(ssl), raw_(raw) {}

  bool is_readable() const override { return SSL_pending(ssl_) > 0 || raw_.is_readable(); }
  bool is_writable() const override { return raw_.is_writable(); }
  ssize_t read(char* ptr, size_t size) override {
    const int got = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    return got > 0 ? got : (SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (size == 0) return 0;
    const int sent = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    return sent > 0 ? sent : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    raw_.get_remote_ip_and_port(ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    raw_.get_local_ip_and_port(ip, port);
  }
  socket_t socket() const override { return raw_.socket(); }

 private:
  SSL* ssl_;
  httplib::Stream& raw_;
};

}  // namespace

class TlsContext {
 public:
  explicit TlsContext(SSL_CTX* context) : context_(context) {}
  ~TlsContext() { SSL_CTX_free(context_); }
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  SSL_CTX* get() const { return context_; }

 private:
  SSL_CTX* context_;
};

std::shared_ptr<TlsContext> MakeTlsContext(const TlsSettings& settings, std::string* error) {
  ERR_clear_error();
  SSL_CTX* made = SSL_CTX_new(TLS_server_method());
  if (made == nullptr) {
    if (error) *error = SayText("TLS cannot start (%1)", {OpenSslReason()});
    return nullptr;
  }
  auto context = std::make_shared<TlsContext>(made);
  SSL_CTX* ctx = context->get();
  // TLS 1.2 at least, as the exporters' format has it by default.
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  const auto fail = [&](std::string_view pattern, const std::string& file) {
    if (error) *error = SayText(pattern, {file, OpenSslReason()});
    return nullptr;
  };
  if (SSL_CTX_use_certificate_chain_file(ctx, settings.certFile.c_str()) != 1)
    return fail("%1 is no certificate this program can use (%2)", settings.certFile);
  if (SSL_CTX_use_PrivateKey_file(ctx, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    // A good key of another certificate is refused there already: said as such.
    if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH)
      return fail("the key %1 is not the certificate's (%2)", settings.keyFile);
    return fail("%1 is no key this program can use (%2)", settings.keyFile);
  }
  if (SSL_CTX_check_private_key(ctx) != 1)
    return fail("the key %1 is not the certificate's (%2)", settings.keyFile);

  int mode = SSL_VERIFY_NONE;
  switch (settings.clientAuth) {
    case ClientAuth::NoClientCert:
      break;
    case ClientAuth::RequestClientCert:
      mode = SSL_VERIFY_PEER;
      break;
    case ClientAuth::RequireAnyClientCert:
    case ClientAuth::RequireAndVerifyClientCert:
      mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
      break;
    case ClientAuth::VerifyClientCertIfGiven:
      mode = SSL_VERIFY_PEER;
      break;
  }
  const bool checked = settings.clientAuth == ClientAuth::VerifyClientCertIfGiven ||
                       settings.clientAuth == ClientAuth::RequireAndVerifyClientCert;
  if (!settings.clientCaFile.empty()) {
    if (SSL_CTX_load_verify_locations(ctx, settings.clientCaFile.c_str(), nullptr) != 1)
      return fail("%1 is no certificate this program can use (%2)", settings.clientCaFile);
    // The CA's names go to the client, so that it picks the certificate they sign.
    if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(settings.clientCaFile.c_str()))
      SSL_CTX_set_client_CA_list(ctx, names);
  }
  SSL_CTX_set_verify(ctx, mode, checked ? nullptr : AcceptAnyCertificate);
  return context;
}

bool ServeTls(TlsContext& context, httplib::Stream& raw,
              const std::function<bool(httplib::Stream&)>& serve) {
  SSL* ssl = SSL_new(context.get());
  if (ssl == nullptr) return false;
  BIO* bio = BIO_new(StreamMethod());
  if (bio == nullptr) {
    SSL_free(ssl);
    return false;
  }
  BIO_set_data(bio, &raw);
  SSL_set_bio(ssl, bio, bio);  // the SSL owns the BIO from here
  bool served = false;
  if (SSL_accept(ssl) == 1) {
    TlsStream stream(ssl, raw);
    served = serve(stream);
    SSL_shutdown(ssl);  // our close_notify; the client's is not waited for
  }
  SSL_free(ssl);
  ERR_clear_error();  // a failed handshake leaves nothing on this worker's queue
  return served;
}

}  // namespace k5861::exporter
