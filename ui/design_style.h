// The application's style: the platform's own, with the few metrics the designed bounds need.
// The windows keep the bounds they were drawn with; a style whose check marks are taller than a
// designed check box would cut their bottom edge, so a check or radio mark is never taller than
// its button.
#pragma once

#include <QProxyStyle>

namespace k5861::ui {

class DesignStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

// Call once the QApplication exists, before the first window: sets DesignStyle over the
// platform's style.
void PrepareStyle();

}  // namespace k5861::ui
