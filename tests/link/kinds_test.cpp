// The kind table: the model a program without a window names is the one the status line shows.
#include "link/kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace k5861 {
namespace {

TEST(Kinds, TheModelIsTheOneTheStatusLineNames) {
  for (const KindInfo& kind : Kinds()) {
    SCOPED_TRACE(std::string(1, static_cast<char>(kind.letter)));
    EXPECT_FALSE(kind.model.empty());
    EXPECT_EQ(std::string(kind.statusText)
                  .rfind(std::string(kind.name) + " " + std::string(kind.model) + ",", 0),
              0u)
        << kind.statusText;
  }
}

}  // namespace
}  // namespace k5861
