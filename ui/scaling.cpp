#include "ui/scaling.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace k5861::ui {

int Scaled(int designPixels) {
  constexpr double kDesignDpi = 120.0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  return static_cast<int>(std::lround(designPixels * dpi / kDesignDpi));
}

void Place(QWidget* widget, int left, int top, int width, int height, int offset) {
  widget->setGeometry(offset + Scaled(left), offset + Scaled(top), Scaled(width), Scaled(height));
}

QFont DesignFont() {
  constexpr int kDesignFontPixels = 13;
  QFont font = QApplication::font();
  // The layout was drawn for a narrow sans serif; the first family installed of these comes
  // closest, the application's own is the fallback.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed"), font.family()});
  font.setPixelSize(Scaled(kDesignFontPixels));
  return font;
}

}  // namespace k5861::ui
