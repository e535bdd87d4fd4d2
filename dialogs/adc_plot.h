// A small waveform view of raw ADC samples: the samples in the order read, scaled to the range
// they span, redrawn as they arrive.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

namespace k5861 {

class AdcPlot : public QWidget {
  Q_OBJECT

 public:
  explicit AdcPlot(QWidget* parent = nullptr);

  void Clear();
  void AddSample(std::int16_t sample);
  const std::vector<std::int16_t>& Samples() const { return samples_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::int16_t> samples_;
  int min_ = 0;
  int max_ = 0;
};

}  // namespace k5861
