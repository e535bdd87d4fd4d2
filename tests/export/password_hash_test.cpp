// The bcrypt check of the web configuration's users, against published vectors of the scheme
// (the first three are crypt_blowfish's own test vectors) and hashes made by libxcrypt once and
// written down here, so that another implementation behind the same call is held to them too.
#include "export/password_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k5861::exporter {
namespace {

struct Vector {
  const char* password;
  const char* hash;
};

const std::vector<Vector> kVectors{
    {"U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"},
    {"", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.7uG0VCzI2bS7j6ymqJi9CdcdxiRTWNy"},
    {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789chars after 72 are "
     "ignored",
     "$2a$05$abcdefghijklmnopqrstuu5s2v8.iXieOjg/.AySBTTZIIVFJeBui"},
    // The same scheme under its later names.
    {"U*U", "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"},
    {"U*U", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"},
    {"hunter2", "$2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm"},
    {"пароль", "$2y$10$0123456789ABCDEFGHIJKuHtEEaKDcLQ816P7LDYZNXtsZtX3RZ8u"},
};

class PasswordHash : public testing::Test {
 protected:
  void SetUp() override {
    if (!PasswordCheckAvailable()) GTEST_SKIP() << "built without a bcrypt implementation";
  }
};

TEST_F(PasswordHash, EachVectorsPasswordMatchesItsHash) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.hash);
    EXPECT_EQ(BcryptHashError(vector.hash), "");
    EXPECT_TRUE(VerifyPassword(vector.password, vector.hash));
  }
}

TEST_F(PasswordHash, AnyOtherPasswordDoesNot) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.hash);
    const std::string password = vector.password;
    if (password.size() < 72) EXPECT_FALSE(VerifyPassword(password + "x", vector.hash));
    if (!password.empty()) {
      std::string changed = password;
      changed[0] = static_cast<char>(changed[0] ^ 1);
      EXPECT_FALSE(VerifyPassword(changed, vector.hash));
      EXPECT_FALSE(VerifyPassword(password.substr(1), vector.hash));
    }
  }
}

TEST_F(PasswordHash, OnlyTheFirst72BytesOfAPasswordCount) {
  const Vector& long_one = kVectors[2];
  const std::string password = long_one.password;
  EXPECT_TRUE(VerifyPassword(password.substr(0, 72), long_one.hash));
  EXPECT_TRUE(VerifyPassword(password.substr(0, 72) + "other tail", long_one.hash));
  EXPECT_FALSE(VerifyPassword(password.substr(0, 71), long_one.hash));
  std::string changed = password;
  changed[71] = '#';
  EXPECT_FALSE(VerifyPassword(changed, long_one.hash));
}

TEST_F(PasswordHash, APasswordWithANulMatchesNothing) {
  // "U*U" followed by a NUL and more: cut at the NUL it would pass for "U*U".
  EXPECT_FALSE(VerifyPassword(std::string("U*U\0tail", 8), kVectors[0].hash));
}

TEST_F(PasswordHash, ADigestChangedInItsLastCharacterDoesNotMatch) {
  std::string hash = kVectors[0].hash;
  hash.back() = hash.back() == 'W' ? 'X' : 'W';
  EXPECT_EQ(BcryptHashError(hash), "");
  EXPECT_FALSE(VerifyPassword(kVectors[0].password, hash));
}

TEST_F(PasswordHash, WhatIsNoBcryptHashIsRefusedWithItsReason) {
  struct Case {
    const char* hash;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"secret", "not a bcrypt hash (it begins $2a$, $2b$ or $2y$)"},
      {"$1$saltsalt$qjXMvbEw8oaL.CzflDugX/", "not a bcrypt hash (it begins $2a$, $2b$ or $2y$)"},
      {"$2x$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW",
       "not a bcrypt hash (it begins $2a$, $2b$ or $2y$)"},
      {"$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOe",
       "not a bcrypt hash (60 characters: $2b$, the cost, $, salt and digest)"},
      {"$2b$5$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeWW",
       "not a bcrypt hash (60 characters: $2b$, the cost, $, salt and digest)"},
      {"$2b$03$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW",
       "bcrypt cost 3 is outside 4..31"},
      {"$2b$32$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW",
       "bcrypt cost 32 is outside 4..31"},
      {"$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOe+",
       "not a bcrypt hash (a character outside its alphabet at 60)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash);
    EXPECT_EQ(BcryptHashError(c.hash), c.reason);
    EXPECT_FALSE(VerifyPassword("U*U", c.hash));
  }
}

}  // namespace
}  // namespace k5861::exporter
