// The kind table: the model a program without a window names is the one the status line shows.
#include "link/kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "link/frame.h"
#include "link/number_text.h"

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

// The kind byte as the monitor, the command line and the metrics show it: a printable letter as
// itself, a space, a control byte, DEL and the upper half as their code.
TEST(Kinds, KindByteAsLetterOrCode) {
  const struct {
    std::uint8_t kind;
    bool letter;
    const char* text;
  } cases[] = {
      {'P', true, "P"},      {'!', true, "!"},      {'~', true, "~"},      {' ', false, "0x20"},
      {0x07, false, "0x07"}, {0x7F, false, "0x7F"}, {0x86, false, "0x86"}, {0x00, false, "0x00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindLetter(c.kind).has_value(), c.letter) << c.text;
    if (c.letter) {
      EXPECT_EQ(*KindLetter(c.kind), static_cast<char>(c.kind));
    }
    EXPECT_EQ(KindByteText(c.kind), c.text);
  }
  EXPECT_EQ(ByteText(0x9E), "0x9E");
  EXPECT_EQ(ByteText(0xFF), "0xFF");
}

// What each kind's readings are, from the kind table: the quantity a metric is named by and the
// phase it is labelled with; the setpoints measure the kind's own quantity, the ratios none.
TEST(Kinds, ReadingsKnowTheirQuantityAndPhase) {
  const struct {
    std::uint8_t kind;
    Field field;
    std::optional<ReadingMeaning> meaning;
  } cases[] = {
      {'I', Field::Ua, ReadingMeaning{'I', kNoPhase}},
      {'U', Field::Ua, ReadingMeaning{'U', kNoPhase}},
      {'F', Field::Max, ReadingMeaning{'F', kNoPhase}},
      {'I', Field::Ki, ReadingMeaning{0, kNoPhase}},
      {'P', Field::Ib, ReadingMeaning{'I', kPhaseB}},
      {'P', Field::Uc, ReadingMeaning{'U', kPhaseC}},
      {'Q', Field::Qa, ReadingMeaning{'Q', kPhaseA}},
      {'P', Field::P, ReadingMeaning{'P', kPhaseTotal}},
      {'P', Field::Max, ReadingMeaning{'P', kNoPhase}},
      {'Q', Field::Max, std::nullopt},
      {'F', Field::Ku, std::nullopt},
      {'Z', Field::Ua, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.kind)) + " field " +
                 std::to_string(static_cast<int>(c.field)));
    const std::optional<ReadingMeaning> meaning = MeaningOf(c.kind, c.field);
    ASSERT_EQ(meaning.has_value(), c.meaning.has_value());
    if (!meaning) continue;
    EXPECT_EQ(meaning->quantity, c.meaning->quantity);
    EXPECT_EQ(meaning->phase, c.meaning->phase);
  }
}

// Each kind has its own word for the command line's messages.
TEST(Kinds, EachKindHasItsWord) {
  std::set<std::string_view> words;
  for (const KindInfo& kind : Kinds()) {
    EXPECT_FALSE(kind.word.empty()) << kind.letter;
    words.insert(kind.word);
  }
  EXPECT_EQ(words.size(), Kinds().size());
  EXPECT_EQ(FindKind('F')->word, "frequency meter");
}

}  // namespace
}  // namespace k5861
