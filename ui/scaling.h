// The windows' designed coordinates and font, scaled to the screen.
#pragma once

#include <QFont>

class QWidget;

namespace k5861::ui {

// Layout designed at 120 pixels per inch, placed at the screen's logical DPI.
int Scaled(int designPixels);

// Puts `widget` at its design bounds, scaled; `offset` (screen pixels) is added to left and top,
// e.g. to stay inside a framed panel's border.
void Place(QWidget* widget, int left, int top, int width, int height, int offset = 0);

// The windows' font: the application's family at the design height of 13 pixels, scaled.
QFont DesignFont();

}  // namespace k5861::ui
