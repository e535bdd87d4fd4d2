// The tool tip of a reading's edit: a value wider than the edit shows its beginning there, and
// whole in the tool tip. Pure: the caller measures, so the rule is tested without a window.
#pragma once

#include <QString>

class QLineEdit;

namespace k5861 {

// What of a line edit's width is not room for its text.
struct EditFrame {
  int width = 0;       // the edit's whole width, in pixels
  int frameWidth = 0;  // the style's frame, each side
  int marginLeft = 0;  // the edit's text margins
  int marginRight = 0;
};

// Pixels a line edit leaves inside its frame, text margins and the edit's own inner margin of
// 2 pixels a side; never below 0.
int TextRoom(const EditFrame& frame);

// `shown` as the tool tip when it is `textWidth` pixels wide and that is more than `room`; no
// tool tip (empty) when it fits.
QString WideValueTip(const QString& shown, int textWidth, int room);

// The frame of `edit` as its style draws it now.
EditFrame FrameOf(const QLineEdit& edit);

}  // namespace k5861
