// The ADC capture dialog: reads a series of raw samples of one input channel, one exchange per
// sample, into a text file the operator names, listing and plotting them as they arrive.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace k5861 {

class DialogHost;
class PlotWidget;

class TFormReadADC : public QDialog {
  Q_OBJECT

 public:
  // `host` owns the link, the address and the kind; its window is the dialog's parent.
  explicit TFormReadADC(DialogHost* host);

  // --- Controls of the design; each objectName is its member name. ---
  QGroupBox* RadioGroup1 = nullptr;           // "Канал": the channel, items Ua .. Vref
  std::array<QRadioButton*, 7> RadioItems{};  // the group's items, in order
  QSpinBox* SpinEditNum = nullptr;            // how many samples
  QPlainTextEdit* MemoData = nullptr;         // every sample of this opening, one per line
  QPushButton* ButtonOK = nullptr;            // "Прочитать"
  QPushButton* ButtonClose = nullptr;         // "Закрыть"
  // --- Beside the design: the capture's waveform and its progress. ---
  PlotWidget* Plot = nullptr;  // one series: the samples against their numbers, from 1
  QProgressBar* CaptureProgress = nullptr;

  // The selected item of RadioGroup1, 0 .. 6; the request's channel is this plus one.
  int ItemIndex() const;
  void SetItemIndex(int index);

  void FormCreate();
  // "Прочитать": asks for the file, then reads SpinEditNum samples into it and into MemoData.
  // The capture ends early at the first failed exchange, at the first failed write to the file,
  // or after the sample in progress when the dialog is closed.
  void ButtonOKClick();

  bool Capturing() const { return capturing_; }

  // A close asked for during a capture is carried out when the capture has ended.
  void done(int result) override;

 private:
  void BuildLayout();
  // Puts the samples read since the last call into the list and the waveform, and the
  // progress and the window's activity where they stand.
  void ShowCaptured();

  // What a capture has read but not yet shown: kept between a reply and the next request, shown
  // while the next reply is on the line.
  std::vector<std::int16_t> unshown_;
  int samplesDone_ = 0;
  std::optional<int> activity_;
  std::function<void(int)> showActivity_;  // the window's own activity hook

  DialogHost& host_;
  QButtonGroup* items_ = nullptr;
  bool capturing_ = false;
  bool closePending_ = false;
  int pendingResult_ = Rejected;
};

}  // namespace k5861
