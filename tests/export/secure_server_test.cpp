// The metrics server behind its web configuration, read by Debian's curl over 127.0.0.1: basic
// authentication (401 with a challenge, 200 with a user's password), TLS checked by the client
// against a CA made here with openssl, every client certificate policy against no certificate,
// one the client CA signed and one it did not, and certificates or keys the server cannot use
// refused at start with OpenSSL's reason, before the address is bound.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "export/http_server.h"
#include "export/password_hash.h"
#include "support/run_command.h"

namespace k5861::exporter {
namespace {

using test::RunCommand;

// "hunter2" at the least cost: the test's requests stay quick.
constexpr const char* kHash = "$2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm";

// A CA, a server certificate it signs for 127.0.0.1, a client certificate it signs and one it
// does not (self-signed), made once for the program's run.
class Certificates {
 public:
  static const Certificates& Get() {
    static const Certificates made;
    return made;
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  bool Made() const { return made_; }

 private:
  Certificates() {
    folder_ = std::filesystem::temp_directory_path() / ("k5861-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
    std::ofstream(folder_ / "client.ext") << "extendedKeyUsage=clientAuth\n";
    const std::string in = "sh -c \"cd " + folder_.string() + " && ";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";
    const std::vector<std::string> steps{
        "openssl req -x509" + key + " -keyout ca.key -out ca.crt -subj /CN=k5861-test-ca",
        "openssl req" + key + " -keyout server.key -out server.csr -subj /CN=127.0.0.1",
        "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile server.ext -out server.crt",
        "openssl req" + key + " -keyout client.key -out client.csr -subj /CN=scraper",
        "openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile client.ext -out client.crt",
        "openssl req -x509" + key + " -keyout stranger.key -out stranger.crt -subj /CN=stranger",
        "printf 'not a certificate\\n' > garbage.pem",
    };
    made_ = true;
    for (const std::string& step : steps) {
      const auto output = RunCommand(in + step + "\"");
      if (output.exit != 0) {
        ADD_FAILURE() << step << ": " << output.text;
        made_ = false;
      }
    }
  }
  ~Certificates() { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  bool made_ = false;
};

// The server on a port of its own with `web`, its page "k5861_test 1".
struct SecureServed {
  MetricsServer server;
  int port = 0;
  explicit SecureServed(WebConfig web, ServerLimits limits = {}) {
    server.SetWebConfig(std::move(web));
    std::string error;
    ListenAddress address;
    address.port = 0;
    EXPECT_TRUE(server.Start(
        address, [] { return std::string("k5861_test 1\n"); }, &error, limits))
        << error;
    port = server.Port();
  }
};

// curl's answer: the status and the response's head and body, or its exit code when it got none.
struct CurlAnswer {
  int exit = -1;
  std::string text;  // -i: the head, then the body
};

CurlAnswer Curl(bool tls, int port, const std::string& options, const char* page = "/metrics") {
  const auto output =
      RunCommand("curl -sS -i --max-time 10 " + options + " " + (tls ? "https" : "http") +
                 "://127.0.0.1:" + std::to_string(port) + page);
  return {output.exit, output.text};
}

bool Ok(const CurlAnswer& answer) {
  return answer.exit == 0 && answer.text.rfind("HTTP/1.1 200", 0) == 0 &&
         answer.text.find("\r\n\r\nk5861_test 1\n") != std::string::npos;
}

TlsSettings ServerTls(ClientAuth auth = ClientAuth::NoClientCert, bool withCa = false) {
  const auto& files = Certificates::Get();
  return {files.Path("server.crt"), files.Path("server.key"),
          withCa ? files.Path("ca.crt") : std::string(), auth};
}

class SecureServer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Certificates::Get().Made()) << "openssl could not make the certificates";
  }
};

TEST_F(SecureServer, ARequestWithoutAUsersPasswordIsRefusedWithAChallenge) {
  if (!PasswordCheckAvailable()) GTEST_SKIP() << "built without a bcrypt implementation";
  SecureServed served(WebConfig{std::nullopt, {{"alice", kHash}}});
  struct Case {
    std::string options;
    const char* page;
    bool served;
  };
  const std::vector<Case> cases{
      {"", "/metrics", false},
      {"-u alice:hunter3", "/metrics", false},
      {"-u alice:", "/metrics", false},
      {"-u bob:hunter2", "/metrics", false},
      {"-H 'Authorization: Basic !!!!'", "/metrics", false},
      {"-H 'Authorization: Bearer hunter2'", "/metrics", false},
      {"", "/", false},
      {"", "/nothing-here", false},
      {"-u alice:hunter2", "/metrics", true},
      {"-H 'Authorization: basic YWxpY2U6aHVudGVyMg=='", "/metrics", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " " + c.page);
    const CurlAnswer answer = Curl(false, served.port, c.options, c.page);
    if (c.served) {
      EXPECT_TRUE(Ok(answer)) << answer.text;
    } else {
      EXPECT_EQ(answer.text.rfind("HTTP/1.1 401", 0), 0u) << answer.text;
      EXPECT_NE(answer.text.find("WWW-Authenticate: Basic realm=\"k5861\""), std::string::npos);
      EXPECT_EQ(answer.text.find("k5861_test"), std::string::npos);
    }
  }
}

TEST_F(SecureServer, TheStatusPageIsServedAtTheRootBehindTheSameUsers) {
  if (!PasswordCheckAvailable()) GTEST_SKIP() << "built without a bcrypt implementation";
  MetricsServer server;
  server.SetWebConfig(WebConfig{std::nullopt, {{"alice", kHash}}});
  server.SetStatusPage([] { return std::string("<p>status &amp; more</p>\n"); });
  ListenAddress address;
  address.port = 0;
  std::string error;
  ASSERT_TRUE(server.Start(
      address, [] { return std::string("k5861_test 1\n"); }, &error))
      << error;
  const CurlAnswer refused = Curl(false, server.Port(), "", "/");
  EXPECT_EQ(refused.text.rfind("HTTP/1.1 401", 0), 0u) << refused.text;
  EXPECT_EQ(refused.text.find("status"), std::string::npos);
  const CurlAnswer page = Curl(false, server.Port(), "-u alice:hunter2", "/");
  EXPECT_EQ(page.text.rfind("HTTP/1.1 200", 0), 0u) << page.text;
  EXPECT_NE(page.text.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(page.text.find("\r\n\r\n<p>status &amp; more</p>\n"), std::string::npos);
}

TEST_F(SecureServer, TlsIsServedWithACertificateTheClientChecks) {
  const auto& files = Certificates::Get();
  SecureServed served(WebConfig{ServerTls(), {}});
  EXPECT_TRUE(Ok(Curl(true, served.port, "--cacert " + files.Path("ca.crt"))));
  // Another CA's word is not taken for it: the client refuses the server.
  EXPECT_NE(Curl(true, served.port, "--cacert " + files.Path("stranger.crt")).exit, 0);
  // Plain HTTP to the TLS port gets no page.
  EXPECT_FALSE(Ok(Curl(false, served.port, "")));
  // The server still serves after them.
  EXPECT_TRUE(Ok(Curl(true, served.port, "--cacert " + files.Path("ca.crt"))));
}

TEST_F(SecureServer, TlsAndUsersTogether) {
  if (!PasswordCheckAvailable()) GTEST_SKIP() << "built without a bcrypt implementation";
  const std::string ca = "--cacert " + Certificates::Get().Path("ca.crt");
  SecureServed served(WebConfig{ServerTls(), {{"alice", kHash}}});
  EXPECT_EQ(Curl(true, served.port, ca).text.rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_TRUE(Ok(Curl(true, served.port, ca + " -u alice:hunter2")));
}

TEST_F(SecureServer, EachClientCertificatePolicyTakesTheClientsItShould) {
  const auto& files = Certificates::Get();
  const std::string ca = "--cacert " + files.Path("ca.crt");
  const std::string signedCert =
      ca + " --cert " + files.Path("client.crt") + " --key " + files.Path("client.key");
  const std::string strangerCert =
      ca + " --cert " + files.Path("stranger.crt") + " --key " + files.Path("stranger.key");
  struct Case {
    ClientAuth auth;
    bool none, signedByCa, stranger;  // whether each client is served
  };
  const std::vector<Case> cases{
      {ClientAuth::NoClientCert, true, true, true},
      {ClientAuth::RequestClientCert, true, true, true},
      {ClientAuth::RequireAnyClientCert, false, true, true},
      {ClientAuth::VerifyClientCertIfGiven, true, true, false},
      {ClientAuth::RequireAndVerifyClientCert, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ClientAuthName(c.auth));
    SecureServed served(WebConfig{ServerTls(c.auth, c.auth != ClientAuth::NoClientCert), {}});
    EXPECT_EQ(Ok(Curl(true, served.port, ca)), c.none);
    EXPECT_EQ(Ok(Curl(true, served.port, signedCert)), c.signedByCa);
    EXPECT_EQ(Ok(Curl(true, served.port, strangerCert)), c.stranger);
  }
}

// A connection that never begins its handshake: closed with the object.
class SilentConnection {
 public:
  explicit SilentConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~SilentConnection() { ::close(fd_); }
  SilentConnection(const SilentConnection&) = delete;
  SilentConnection& operator=(const SilentConnection&) = delete;

 private:
  int fd_;
};

TEST_F(SecureServer, AHandshakeThatNeverComesHoldsAWorkerOnlyUntilTheDeadline) {
  using namespace std::chrono_literals;
  const std::string ca = "--cacert " + Certificates::Get().Path("ca.crt");
  SecureServed served(WebConfig{ServerTls(), {}}, ServerLimits{2, 400ms});
  {
    SilentConnection one(served.port);
    // Served beside it: a worker is still free.
    EXPECT_TRUE(Ok(Curl(true, served.port, ca)));
  }
  SilentConnection one(served.port);
  SilentConnection two(served.port);
  // Both workers are held by the silent ones until their deadline, then free again while the
  // connections stay open.
  bool served_again = false;
  for (int i = 0; i < 50 && !served_again; ++i) {
    served_again = Ok(Curl(true, served.port, ca));
    if (!served_again) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served_again);
}

TEST_F(SecureServer, ACertificateOrKeyItCannotUseIsRefusedAtStart) {
  const auto& files = Certificates::Get();
  struct Case {
    const char* cert;
    const char* key;
    const char* ca;
    std::string error;  // its beginning; OpenSSL's reason follows
  };
  const std::vector<Case> cases{
      {"garbage.pem", "server.key", "", files.Path("garbage.pem") + " is no certificate"},
      {"server.key", "server.key", "", files.Path("server.key") + " is no certificate"},
      {"server.crt", "garbage.pem", "", files.Path("garbage.pem") + " is no key"},
      {"server.crt", "client.key", "", "the key " + files.Path("client.key") + " is not the"},
      {"server.crt", "server.key", "garbage.pem", files.Path("garbage.pem") + " is no certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    MetricsServer server;
    server.SetWebConfig(WebConfig{
        TlsSettings{files.Path(c.cert), files.Path(c.key), *c.ca ? files.Path(c.ca) : "",
                    *c.ca ? ClientAuth::RequireAndVerifyClientCert : ClientAuth::NoClientCert},
        {}});
    ListenAddress address;
    address.port = 0;
    std::string error;
    EXPECT_FALSE(server.Start(
        address, [] { return std::string(); }, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_NE(error.find(" ("), std::string::npos) << error;  // with OpenSSL's reason
    EXPECT_EQ(server.Port(), 0);                              // nothing bound
  }
}

}  // namespace
}  // namespace k5861::exporter
