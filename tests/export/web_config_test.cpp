// The web configuration file: a good file read with its paths taken from the file's folder, and
// every kind of bad one refused with the line and key at fault and the reason.
#include "export/web_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/password_hash.h"

namespace k5861::exporter {
namespace {

// A value in bcrypt's form, shared by the tests that name a user. In the "a:b" case it leaves the
// user name as the only thing to refuse.
constexpr const char* kHash = "$2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm";

// A folder of its own holding a certificate, a key and a CA file (their contents are not read
// here: the server loads them) and the configuration under test.
class WebConfigFile : public testing::Test {
 protected:
  // Runs before each test and builds a folder named after that test, so tests running side by side
  // in separate processes do not overwrite each other's files.
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("k5861-web-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run that ended before TearDown may have left; a stray file could
    // otherwise make a path exist that a test needs absent.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "tls");
    // These three are the only files under tls. The refusal of tls/missing.key depends on that
    // name staying out of this list.
    for (const char* name : {"tls/server.crt", "tls/server.key", "tls/clients.crt"})
      std::ofstream(folder_ / name) << "PEM\n";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes every text to the same web.yml, so in a loop each case replaces the one before. The
  // temporary stream is destroyed at the end of its statement, which flushes and closes the file
  // before the path is handed to the loader.
  std::string Write(const std::string& text) {
    const auto path = folder_ / "web.yml";
    std::ofstream(path) << text;
    return path.string();
  }
  // As the program names it: the system's separators.
  std::string In(const char* name) const { return (folder_ / name).make_preferred().string(); }

  std::filesystem::path folder_;
};

TEST_F(WebConfigFile, TlsAndUsersAreReadWithPathsFromTheFilesFolder) {
  // The skip returns from the test here, so a build that cannot check passwords is not failed for
  // refusing the users below.
  if (!PasswordCheckAvailable()) GTEST_SKIP() << "built without a bcrypt implementation";
  // Each path is spelt differently: relative to the folder, already full, and with "." and ".."
  // steps. All must come out in the form In() gives, so ./tls/../tls/clients.crt is expected as
  // the folder's tls/clients.crt with the detour removed.
  const std::string path = Write(
      "tls_server_config:\n"
      "  cert_file: tls/server.crt\n"
      "  key_file: " +
      In("tls/server.key") +
      "\n"
      "  client_ca_file: ./tls/../tls/clients.crt\n"
      "  client_auth_type: VerifyClientCertIfGiven\n"
      "basic_auth_users:\n"
      "  alice: " +
      kHash +
      "\n"
      "  \"bob smith\": '" +
      kHash + "'\n");
  std::string error;
  const auto config = LoadWebConfig(path, &error);
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_TRUE(config) << error;
  ASSERT_TRUE(config->tls);
  EXPECT_EQ(config->tls->certFile, In("tls/server.crt"));
  EXPECT_EQ(config->tls->keyFile, In("tls/server.key"));
  EXPECT_EQ(config->tls->clientCaFile, In("tls/clients.crt"));
  EXPECT_EQ(config->tls->clientAuth, ClientAuth::VerifyClientCertIfGiven);
  // Compares the whole map, so an extra user fails too, and the quotes around bob smith and his
  // hash must not become part of the values.
  EXPECT_EQ(config->users,
            (std::map<std::string, std::string>{{"alice", kHash}, {"bob smith", kHash}}));
}

// With no type given, the CA file decides: without one no certificate is asked for, with one a
// verified certificate is required. The last two cases give a type that needs no CA file, and it
// must be kept as written.
TEST_F(WebConfigFile, TheClientAuthTypeFollowsTheCaFileWhenNotGiven) {
  struct Case {
    std::string tls;
    ClientAuth auth;
  };
  const std::vector<Case> cases{
      {"  cert_file: tls/server.crt\n  key_file: tls/server.key\n", ClientAuth::NoClientCert},
      {"  cert_file: tls/server.crt\n  key_file: tls/server.key\n  client_ca_file: "
       "tls/clients.crt\n",
       ClientAuth::RequireAndVerifyClientCert},
      {"  cert_file: tls/server.crt\n  key_file: tls/server.key\n  client_auth_type: "
       "RequireAnyClientCert\n",
       ClientAuth::RequireAnyClientCert},
      {"  cert_file: tls/server.crt\n  key_file: tls/server.key\n  client_auth_type: "
       "RequestClientCert\n",
       ClientAuth::RequestClientCert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tls);
    std::string error;
    const auto config = LoadWebConfig(Write("tls_server_config:\n" + c.tls), &error);
    // A failure here leaves the whole test, so the remaining cases do not run; a wrong type below
    // only marks its own case and the loop goes on.
    ASSERT_TRUE(config && config->tls) << error;
    EXPECT_EQ(config->tls->clientAuth, c.auth);
    EXPECT_TRUE(config->users.empty());
  }
}

// Empty text is a valid configuration, not an error: the loader returns a value with TLS absent
// and no users.
TEST_F(WebConfigFile, AnEmptyFileAsksForNothing) {
  std::string error;
  const auto config = LoadWebConfig(Write(""), &error);
  ASSERT_TRUE(config) << error;
  EXPECT_FALSE(config->tls);
  EXPECT_TRUE(config->users.empty());
}

TEST_F(WebConfigFile, ABadFileIsRefusedWithWhereAndWhy) {
  struct Case {
    std::string text;
    std::string error;  // after "PATH"
  };
  const std::string tls = "tls_server_config:\n  cert_file: tls/server.crt\n";
  // A key that is present but wrong is reported at its own line, while one that is missing is
  // reported at the line of its section, here 1. No expected text may be empty, since the loop
  // looks at its last character.
  const std::vector<Case> cases{
      {"- a\n- b\n", ": a mapping of keys is expected at the top"},
      {"tls_server_config: [\n", ":2: end of sequence flow not found"},
      {"listen: 1\n",
       ":1: listen: unknown key (the file takes tls_server_config and "
       "basic_auth_users)"},
      {"rate_limit:\n  burst: 2\n", ":1: rate_limit: not supported by this program"},
      {"tls_server_config: yes\n", ":1: tls_server_config: a mapping of keys is expected"},
      {tls, ":1: tls_server_config.key_file: TLS needs a key"},
      {"tls_server_config:\n  key_file: tls/server.key\n",
       ":1: tls_server_config.cert_file: TLS needs a certificate"},
      {tls + "  key_file: tls/missing.key\n",
       ":3: tls_server_config.key_file: " + In("tls/missing.key") + ": "},
      {tls + "  key_file: tls/server.key\n  min_version: TLS13\n",
       ":4: tls_server_config.min_version: not supported by this program"},
      {tls + "  key_file: tls/server.key\n  keyfile: x\n",
       ":4: tls_server_config.keyfile: unknown key (TLS takes cert_file, key_file, "
       "client_ca_file, client_auth_type)"},
      {tls + "  key_file: tls/server.key\n  cert_file: tls/server.crt\n",
       ":4: tls_server_config.cert_file: given twice"},
      {tls + "  key_file: tls/server.key\n  client_auth_type: RequireClientCert\n",
       ":4: tls_server_config.client_auth_type: RequireClientCert is none of NoClientCert, "
       "RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven, "
       "RequireAndVerifyClientCert"},
      {tls + "  key_file: tls/server.key\n  client_auth_type: RequireAndVerifyClientCert\n",
       ":1: tls_server_config.client_ca_file: RequireAndVerifyClientCert checks client "
       "certificates against client_ca_file, which is missing"},
      {tls + "  key_file: tls/server.key\n  client_ca_file: tls/clients.crt\n"
             "  client_auth_type: NoClientCert\n",
       ":1: tls_server_config.client_auth_type: client_ca_file is given but NoClientCert asks "
       "for no client certificate"},
      {tls + "  key_file: [a, b]\n", ":3: tls_server_config.key_file: a text is expected"},
      {"basic_auth_users:\n  - alice\n",
       ":2: basic_auth_users: a mapping of users to bcrypt hashes is expected"},
      {"basic_auth_users:\n  \"a:b\": " + std::string(kHash) + "\n",
       ":2: basic_auth_users.a:b: a user name is not empty and holds no colon"},
  };
  // A final space in the expected text switches the case to comparing only the beginning, so a
  // space left there by accident would stop the rest of the message from being checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = Write(c.text);
    std::string error;
    EXPECT_FALSE(LoadWebConfig(path, &error));
    // A missing file's reason is the system's: compared up to it.
    if (c.error.back() == ' ')
      EXPECT_EQ(error.substr(0, path.size() + c.error.size()), path + c.error);
    else
      EXPECT_EQ(error, path + c.error);
  }
}

TEST_F(WebConfigFile, AUserWhoseHashIsNotBcryptIsRefusedWithTheHashsReason) {
  const std::string path = Write("basic_auth_users:\n  alice: plain-password\n");
  std::string error;
  EXPECT_FALSE(LoadWebConfig(path, &error));
  EXPECT_EQ(error, path + ":2: basic_auth_users.alice: " + BcryptHashError("plain-password"));
}

TEST_F(WebConfigFile, AMissingFileIsRefusedWithItsPath) {
  std::string error;
  EXPECT_FALSE(LoadWebConfig(In("none.yml"), &error));
  // Searching backwards from position 0 can match only at the start, so this checks that the error
  // begins with the path and leaves the reason after it open. No line number is expected, as there
  // is no text to point into.
  EXPECT_EQ(error.rfind(In("none.yml") + ": ", 0), 0u) << error;
}

}  // namespace
}  // namespace k5861::exporter
