// The Authorization header of basic authentication taken apart: what is one and what is not.
#include "export/basic_auth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k5861::exporter {
namespace {

TEST(BasicCredentials, EachHeaderGivesItsUserAndPasswordOrNone) {
  struct Case {
    const char* header;
    bool valid;
    const char* user;
    const char* password;
  };
  const std::vector<Case> cases{
      {"Basic YWxpY2U6aHVudGVyMg==", true, "alice", "hunter2"},
      {"basic YWxpY2U6aHVudGVyMg==", true, "alice", "hunter2"},  // the scheme in any case
      {"BASIC   YWxpY2U6aHVudGVyMg==  ", true, "alice", "hunter2"},
      {"Basic YWxpY2U6YTpi", true, "alice", "a:b"},  // the password may hold colons
      {"Basic OnB3", true, "", "pw"},                // ":pw"
      {"Basic YWxpY2U6", true, "alice", ""},         // "alice:"
      {"Basic YQ==", false, "", ""},                 // "a": no colon
      {"Basic YWxpY2U6aHVudGVyMg=", false, "", ""},  // padding cut short
      {"Basic YWxp=2U6", false, "", ""},             // a character after '='
      {"Basic YWxpY2U6aHVudGVyMg!=", false, "", ""},
      {"Bearer YWxpY2U6aHVudGVyMg==", false, "", ""},
      {"Basic", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const auto credentials = BasicCredentials(c.header);
    ASSERT_EQ(credentials.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(credentials->user, c.user);
    EXPECT_EQ(credentials->password, c.password);
  }
}

}  // namespace
}  // namespace k5861::exporter
