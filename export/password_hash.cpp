/*
 * Checks the form of a bcrypt hash and tests a password against one. VerifyPassword runs the form
 * check first, so the backend gets only well-formed hashes, and a build without a backend refuses
 * every password.
 */
#include "export/password_hash.h"

#include "export/password_hash_backend.h"
#include "link/texts.h"

namespace k5861::exporter {

namespace {

// bcrypt's own base-64 alphabet (not the one of MIME).
bool IsBcryptBase64(char c) {
  return c == '.' || c == '/' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

// "$2b$" + two digits of cost + "$" + 22 characters of salt and 31 of digest.
constexpr std::size_t kBcryptLength = 60;
constexpr int kMinCost = 4;
constexpr int kMaxCost = 31;

}  // namespace

std::string BcryptHashError(std::string_view hash) {
  if (!PasswordCheckAvailable())
    return SayText("this build of the program cannot check bcrypt hashes");
  const bool prefix = hash.size() >= 4 && hash[0] == '$' && hash[1] == '2' &&
                      (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y') && hash[3] == '$';
  if (!prefix) return SayText("not a bcrypt hash (it begins $2a$, $2b$ or $2y$)");
  // The length is tested first, so the indexes after it stay within the text.
  if (hash.size() != kBcryptLength || hash[6] != '$' || hash[4] < '0' || hash[4] > '9' ||
      hash[5] < '0' || hash[5] > '9')
    return SayText("not a bcrypt hash (60 characters: $2b$, the cost, $, salt and digest)");
  // The two digits as a number: "12" gives 1 * 10 + 2 = 12.
  const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
  if (cost < kMinCost || cost > kMaxCost)
    return SayText("bcrypt cost %1 is outside %2..%3",
                   {std::to_string(cost), std::to_string(kMinCost), std::to_string(kMaxCost)});
  // Salt and digest begin at index 7, after "$2b$", two digits and "$"; the message counts
  // positions from 1.
  for (std::size_t i = 7; i < hash.size(); ++i)
    if (!IsBcryptBase64(hash[i]))
      return SayText("not a bcrypt hash (a character outside its alphabet at %1)",
                     {std::to_string(i + 1)});
  return {};
}

bool VerifyPassword(std::string_view password, std::string_view hash) {
  if (!BcryptHashError(hash).empty()) return false;
  // The stored hash is passed along because it holds the cost and salt that the password must be
  // hashed with again.
  const std::string computed = backend::BcryptHash(password, hash);
  // An empty or shorter result ends here; the loop below would read past its end.
  if (computed.size() != hash.size()) return false;
  // The digests compared in constant time: every byte, whatever the first difference.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < hash.size(); ++i)
    difference |= static_cast<unsigned char>(computed[i] ^ hash[i]);
  return difference == 0;
}

bool PasswordCheckAvailable() { return backend::kAvailable; }

}  // namespace k5861::exporter
