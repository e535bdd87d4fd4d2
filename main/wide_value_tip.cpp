/*
 * Decides whether a line edit cuts off its text, by comparing pixel widths.
 */
#include "main/wide_value_tip.h"

#include <QLineEdit>
#include <QStyle>
#include <algorithm>

namespace k5861 {

// Width 60, frame 2 and no margins leave 60 - 4 - 4 = 52; an edit narrower than its borders gives
// 0.
int TextRoom(const EditFrame& frame) {
  constexpr int kLineEditInnerMargin = 2;  // each side, inside the frame (QLineEdit's own)
  return std::max(0, frame.width - 2 * frame.frameWidth - frame.marginLeft - frame.marginRight -
                         2 * kLineEditInnerMargin);
}

// Text exactly as wide as the room gets no tip.
QString WideValueTip(const QString& shown, int textWidth, int room) {
  return textWidth > room ? shown : QString();
}

EditFrame FrameOf(const QLineEdit& edit) {
  const QMargins margins = edit.textMargins();
  return EditFrame{edit.width(), edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth),
                   margins.left(), margins.right()};
}

}  // namespace k5861
