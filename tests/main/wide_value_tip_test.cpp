// The wide-value tool tip of the readings' edits, as numbers: the room a frame leaves, and the
// tool tip only for a text wider than that room.
#include "main/wide_value_tip.h"

#include <gtest/gtest.h>

namespace k5861 {
namespace {

TEST(WideValueTip, RoomIsTheWidthLessFrameMarginsAndInnerMargin) {
  struct Row {
    EditFrame frame;
    int room;
  };
  const Row rows[] = {
      {{.width = 100, .frameWidth = 2, .marginLeft = 0, .marginRight = 0}, 92},
      {{.width = 100, .frameWidth = 1, .marginLeft = 3, .marginRight = 5}, 86},
      {{.width = 10, .frameWidth = 2, .marginLeft = 4, .marginRight = 4}, 0},  // never below 0
      {{.width = 0}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frame.width);
    EXPECT_EQ(TextRoom(row.frame), row.room);
  }
}

TEST(WideValueTip, OnlyATextWiderThanTheRoomHasTheToolTip) {
  struct Row {
    int textWidth;
    int room;
    bool tip;
  };
  const Row rows[] = {
      {93, 92, true}, {92, 92, false}, {10, 92, false}, {1, 0, true}, {0, 0, false}};
  const QString shown = QStringLiteral("Цех 3, ввод 1, шкаф 12");
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.textWidth << " in " << row.room);
    EXPECT_EQ(WideValueTip(shown, row.textWidth, row.room), row.tip ? shown : QString());
  }
}

}  // namespace
}  // namespace k5861
