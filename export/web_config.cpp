/*
 * Turns the YAML text of the web configuration into a WebConfig, or into one error message that
 * names the place. LoadWebConfig reads the file and passes its text and folder to ParseWebConfig,
 * where a Reader walks the parsed tree. The Reader stops at the first problem by throwing
 * ConfigError, which ParseWebConfig catches together with the YAML parser's own exceptions, so
 * callers see nullopt and a text for both. The files named in the configuration are only opened
 * here as a test; their content is not looked at.
 */
#include "export/web_config.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "export/password_hash.h"
#include "link/file_error.h"
#include "link/texts.h"

namespace k5861::exporter {
namespace {

// The two policies that cannot work without a CA file; Tls refuses them when none is given.
bool ChecksAgainstCa(ClientAuth auth) {
  return auth == ClientAuth::VerifyClientCertIfGiven ||
         auth == ClientAuth::RequireAndVerifyClientCert;
}

// A path as UTF-8 text, as the program names files everywhere.
std::string Utf8(const std::filesystem::path& path) {
  // u8string yields char8_t, which does not convert to std::string, so the bytes are copied one by
  // one.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Carries the finished message, place included, from any depth of the Reader to ParseWebConfig and
// goes no further.
struct ConfigError {
  std::string text;
};

// Keys of the format this program knows but does not honour: refused by name, so that a file
// written for another exporter does not seem to work while it is ignored.
constexpr std::array<const char*, 9> kTlsNotHonoured{"cert",
                                                     "key",
                                                     "client_ca",
                                                     "client_allowed_sans",
                                                     "cipher_suites",
                                                     "min_version",
                                                     "max_version",
                                                     "prefer_server_cipher_suites",
                                                     "curve_preferences"};

// Holds the file's name for messages and its folder for relative paths; it keeps no state between
// calls, so the results travel only through return values.
class Reader {
 public:
  Reader(std::string name, std::string folder)
      : name_(std::move(name)), folder_(std::move(folder)) {}

  // Never returns, so the code after a failed check can rely on what was checked.
  [[noreturn]] void Fail(const YAML::Node& node, const std::string& key,
                         const std::string& reason) const {
    const YAML::Mark mark = node.Mark();
    std::string where = name_;
    if (mark.line >= 0) where += ":" + std::to_string(mark.line + 1);
    throw ConfigError{where + ": " + key + ": " + reason};
  }

  WebConfig Read(const YAML::Node& root) const {
    WebConfig config;
    if (root.IsNull()) return config;  // an empty file: plain HTTP, no users
    // There is no key to name at this point, so the message is built without Fail.
    if (!root.IsMap())
      throw ConfigError{name_ + ": " + SayText("a mapping of keys is expected at the top")};
    for (const auto& [key, at, value] : Entries(root, "")) {
      if (key == "tls_server_config")
        config.tls = Tls(at, value);
      else if (key == "basic_auth_users")
        config.users = Users(value);
      else if (key == "http_server_config" || key == "rate_limit")
        Fail(at, key, SayText("not supported by this program"));
      else
        Fail(at, key,
             SayText("unknown key (the file takes tls_server_config and basic_auth_users)"));
    }
    return config;
  }

 private:
  struct Entry {
    std::string key;  // its path from the top: "tls_server_config.cert_file"
    YAML::Node at;    // the key itself (where its line is)
    YAML::Node value;
  };

  // The entries of a mapping in file order, a key given twice refused.
  std::vector<Entry> Entries(const YAML::Node& map, const std::string& where) const {
    std::vector<Entry> entries;
    std::set<std::string> seen;
    for (const auto& entry : map) {
      if (!entry.first.IsScalar()) Fail(entry.first, where, SayText("a key is a text"));
      const std::string key = entry.first.Scalar();
      const std::string path = where.empty() ? key : where + "." + key;
      // The set covers this one mapping only; the same key may occur in another.
      if (!seen.insert(key).second) Fail(entry.first, path, SayText("given twice"));
      entries.push_back({path, entry.first, entry.second});
    }
    return entries;
  }

  std::string Text(const YAML::Node& node, const std::string& key) const {
    // A key with nothing after it is a null node and not a scalar, so it is refused just like a
    // quoted empty text.
    if (!node.IsScalar() || node.Scalar().empty()) Fail(node, key, SayText("a text is expected"));
    return node.Scalar();
  }

  // A file named in the configuration: relative to the configuration's folder, and readable now.
  std::string File(const YAML::Node& node, const std::string& key) const {
    std::string path = Text(node, key);
    const std::filesystem::path named = PathFromUtf8(path);
    // With the folder "conf", "../tls/a.crt" becomes "tls/a.crt". An empty folder leaves the path
    // relative to the working folder.
    if (named.is_relative() && !folder_.empty())
      path = Utf8((PathFromUtf8(folder_) / named).lexically_normal());
    // Cleared first, so that the reason given below cannot be left over from an earlier call.
    errno = 0;
    std::ifstream probe(PathFromUtf8(path), std::ios::binary);
    if (!probe) Fail(node, key, path + ": " + FileErrorReason(errno));
    return path;
  }

  // Collects the keys first and checks how they fit together after the loop, because they may come
  // in any order in the file.
  TlsSettings Tls(const YAML::Node& at, const YAML::Node& node) const {
    const std::string where = "tls_server_config";
    if (!node.IsMap()) Fail(node, where, SayText("a mapping of keys is expected"));
    TlsSettings tls;
    // Stays empty when the key is absent, which differs from an explicit NoClientCert: beside a CA
    // file, the first becomes RequireAndVerifyClientCert and the second is refused below.
    std::optional<ClientAuth> auth;
    for (const auto& [key, keyAt, value] : Entries(node, where)) {
      // Drops the prefix and its dot: 18 characters of "tls_server_config.cert_file" leave
      // "cert_file".
      const std::string name = key.substr(where.size() + 1);
      if (name == "cert_file") {
        tls.certFile = File(value, key);
      } else if (name == "key_file") {
        tls.keyFile = File(value, key);
      } else if (name == "client_ca_file") {
        tls.clientCaFile = File(value, key);
      } else if (name == "client_auth_type") {
        const std::string text = Text(value, key);
        auth = ClientAuthFromName(text);
        if (!auth)
          Fail(value, key,
               SayText("%1 is none of NoClientCert, RequestClientCert, RequireAnyClientCert, "
                       "VerifyClientCertIfGiven, RequireAndVerifyClientCert",
                       {text}));
      } else if (std::find(kTlsNotHonoured.begin(), kTlsNotHonoured.end(), name) !=
                 kTlsNotHonoured.end()) {
        Fail(keyAt, key, SayText("not supported by this program"));
      } else {
        Fail(keyAt, key,
             SayText("unknown key (TLS takes cert_file, key_file, client_ca_file, "
                     "client_auth_type)"));
      }
    }
    // A missing key has no line of its own, so the message points at the tls_server_config key.
    if (tls.certFile.empty()) Fail(at, where + ".cert_file", SayText("TLS needs a certificate"));
    if (tls.keyFile.empty()) Fail(at, where + ".key_file", SayText("TLS needs a key"));
    // As the format has it: a CA file alone asks for verified client certificates.
    tls.clientAuth =
        auth.value_or(tls.clientCaFile.empty() ? ClientAuth::NoClientCert
                                               : ClientAuth::RequireAndVerifyClientCert);
    if (ChecksAgainstCa(tls.clientAuth) && tls.clientCaFile.empty())
      Fail(at, where + ".client_ca_file",
           SayText("%1 checks client certificates against client_ca_file, which is missing",
                   {ClientAuthName(tls.clientAuth)}));
    if (tls.clientAuth == ClientAuth::NoClientCert && !tls.clientCaFile.empty())
      Fail(at, where + ".client_auth_type",
           SayText("client_ca_file is given but NoClientCert asks for no client certificate"));
    return tls;
  }

  std::map<std::string, std::string> Users(const YAML::Node& node) const {
    const std::string where = "basic_auth_users";
    std::map<std::string, std::string> users;
    // The key with nothing after it counts as no users, whereas an empty tls_server_config is
    // refused.
    if (node.IsNull()) return users;
    if (!node.IsMap())
      Fail(node, where, SayText("a mapping of users to bcrypt hashes is expected"));
    for (const auto& [key, at, value] : Entries(node, where)) {
      // Cut by the length of the prefix and not at a dot, so a user name such as "j.doe" stays
      // whole.
      const std::string user = key.substr(where.size() + 1);
      // Basic authentication sends "user:password" and splits it at the first colon, so a name
      // with a colon could never match.
      if (user.empty() || user.find(':') != std::string::npos)
        Fail(at, key, SayText("a user name is not empty and holds no colon"));
      const std::string hash = Text(value, key);
      if (const std::string reason = BcryptHashError(hash); !reason.empty())
        Fail(value, key, reason);
      // Always inserts, as Entries has already refused a name given twice.
      users.emplace(user, hash);
    }
    return users;
  }

  std::string name_;
  std::string folder_;
};

}  // namespace

// `name` serves only for messages and need not be a real file. On failure `error` may be null; the
// result is nullopt either way.
std::optional<WebConfig> ParseWebConfig(const std::string& text, const std::string& name,
                                        const std::string& folder, std::string* error) {
  try {
    // Parsing and reading share the try block, since the YAML library can throw in both.
    return Reader(name, folder).Read(YAML::Load(text));
  } catch (const ConfigError& failed) {
    if (error) *error = failed.text;
  } catch (const YAML::Exception& failed) {
    // The parser's own words (English: they come from the library), with its line.
    if (error)
      *error = name + (failed.mark.line >= 0 ? ":" + std::to_string(failed.mark.line + 1) : "") +
               ": " + failed.msg;
  }
  return std::nullopt;
}

std::optional<WebConfig> LoadWebConfig(const std::string& path, std::string* error) {
  errno = 0;
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  if (!file) {
    if (error) *error = path + ": " + FileErrorReason(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // Empty for a bare file name such as "web.yml"; File then leaves relative paths as they are.
  const std::string folder = Utf8(PathFromUtf8(path).parent_path());
  return ParseWebConfig(text.str(), path, folder, error);
}

}  // namespace k5861::exporter
