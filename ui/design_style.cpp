/*
 * Wraps the platform's style and limits the size of check and radio marks, leaving other metrics
 * as they are.
 */
#include "ui/design_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>

namespace k5861::ui {

int DesignStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
  const int base = QProxyStyle::pixelMetric(metric, option, widget);
  switch (metric) {
    // A 20 pixel mark in a button 17 pixels high becomes 17 by 17; without a button, or with no
    // height yet, the platform's size stands.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      // Square marks stay square: both sides follow the button's height.
      if (qobject_cast<const QAbstractButton*>(widget) != nullptr && widget->height() > 0)
        return std::min(base, widget->height());
      return base;
    default:
      return base;
  }
}

void PrepareStyle() {
  // A repeated call keeps the style already set.
  if (qobject_cast<DesignStyle*>(QApplication::style()) == nullptr)
    QApplication::setStyle(new DesignStyle);  // the application owns it
}

}  // namespace k5861::ui
