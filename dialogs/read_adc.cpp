/*
 * Samples one ADC channel of the instrument into a text file the operator names, and shows the
 * same samples as a list and a waveform. A capture runs inside the button handler: each sample
 * goes to the file, then to a queue, and the queue is drawn only while the link waits for a reply.
 * For that time the link's hooks are replaced by ones that refer to this dialog, and they are put
 * back before the handler ends. A close requested during a capture is remembered and carried out
 * after the clean-up.
 */
#include "dialogs/read_adc.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "link/exchange.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "plot/plot_widget.h"
#include "service/adc_capture.h"
#include "ui/dialog_exec.h"
#include "ui/dialog_host.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

namespace k5861 {

namespace {

// The position is the meaning: entry i labels the button with id i, and the capture asks for
// channel i + kFirstAdcChannel. Reordering the names alone would mislabel the samples.
constexpr const char* kChannelNames[] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Vref"};

QString ShownName(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

}  // namespace

TFormReadADC::TFormReadADC(DialogHost* host) : QDialog(host->HostWindow()), host_(*host) {
  setObjectName("FormReadADC");
  setWindowTitle(tr("Чтение АЦП"));
  setFont(ui::DesignFont());
  BuildLayout();
  FormCreate();
}

void TFormReadADC::BuildLayout() {
  // The designed client area is 328 x 401; the waveform and the progress take a column to the
  // right of it, so every designed control keeps its place.
  setFixedSize(ui::Scaled(636), ui::Scaled(401));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  RadioGroup1 = new QGroupBox(tr("Канал"), this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setToolTip(tr("Выберете необходимый канал"));
  ui::Place(RadioGroup1, 16, 32, 65, 217);
  auto* column = new QVBoxLayout(RadioGroup1);
  column->setContentsMargins(ui::Scaled(3), ui::Scaled(2), 0, ui::Scaled(2));
  column->setSpacing(0);
  items_ = new QButtonGroup(this);
  items_->setExclusive(true);
  for (int i = 0; i < static_cast<int>(RadioItems.size()); ++i) {
    auto* item = new QRadioButton(kChannelNames[i], RadioGroup1);
    item->setObjectName(QString("RadioGroup1Item%1").arg(i));
    column->addWidget(item);
    items_->addButton(item, i);
    RadioItems[static_cast<std::size_t>(i)] = item;
  }

  SpinEditNum = new QSpinBox(this);
  SpinEditNum->setObjectName("SpinEditNum");
  SpinEditNum->setRange(0, 50000);
  SpinEditNum->setValue(100);
  SpinEditNum->setToolTip(tr("Количество выборок"));
  ui::Place(SpinEditNum, 16, 289, 153, 26);

  MemoData = new QPlainTextEdit(this);
  MemoData->setObjectName("MemoData");
  MemoData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui::Place(MemoData, 200, 40, 73, 209);

  ButtonOK = new QPushButton(tr("Прочитать"), this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  ui::Place(ButtonOK, 17, 353, 104, 32);

  ButtonClose = new QPushButton(tr("Закрыть"), this);
  ButtonClose->setObjectName("ButtonClose");
  ButtonClose->setAutoDefault(false);
  ui::Place(ButtonClose, 200, 353, 105, 32);

  Plot = new PlotWidget(this);
  Plot->setObjectName("Plot");
  Plot->AddSeries(QString());
  ui::Place(Plot, 320, 32, 300, 217);

  CaptureProgress = new QProgressBar(this);
  CaptureProgress->setObjectName("CaptureProgress");
  // Not 0 to 0, which QProgressBar draws as a moving busy indicator.
  CaptureProgress->setRange(0, 1);
  CaptureProgress->setValue(0);
  CaptureProgress->setTextVisible(false);  // until the first capture
  ui::Place(CaptureProgress, 320, 289, 300, 26);

  QWidget* order[] = {ButtonOK, ButtonClose};
  setTabOrder(order[0], order[1]);
  QWidget* previous = ButtonClose;
  for (QRadioButton* item : RadioItems) {
    setTabOrder(previous, item);
    previous = item;
  }
  setTabOrder(previous, SpinEditNum);
  setTabOrder(SpinEditNum, MemoData);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormReadADC::ButtonOKClick);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormReadADC::FormCreate() {
  // Selected even when the group is hidden below, so ItemIndex() then still yields the first
  // channel.
  SetItemIndex(0);
  // A single-channel instrument is always sampled on channel 1.
  const KindInfo* kind = FindKind(host_.Kind());
  if (kind != nullptr && !kind->adcChannelChoice) RadioGroup1->hide();
}

// checkedId() is -1 when no button is checked; that counts as the first channel.
int TFormReadADC::ItemIndex() const { return std::max(0, items_->checkedId()); }

void TFormReadADC::SetItemIndex(int index) {
  if (index >= 0 && index < static_cast<int>(RadioItems.size()))
    RadioItems[static_cast<std::size_t>(index)]->setChecked(true);
}

// Runs one whole capture before it returns, with events handled inside it. The early returns come
// before capturing_ is set and the hooks are replaced, so they have nothing to undo.
void TFormReadADC::ButtonOKClick() {
  if (capturing_) return;  // Transact pumps messages; no capture inside a capture
  Link& link = host_.HostLink();
  const int channel = ItemIndex() + service::kFirstAdcChannel;
  link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(channel);

  const QString fileName = ui::AskSaveFileName(this, tr("текстовые(*.txt)"), "txt");
  if (fileName.isEmpty()) return;
  service::FileSampleSink file;
  if (!file.Open(fileName.toStdString())) {
    ui::ShowOperatorError(this,
                          tr("Не удалось создать файл «%1»: %2")
                              .arg(ShownName(fileName), QString::fromStdString(file.Error())));
    return;
  }

  capturing_ = true;
  ButtonOK->setEnabled(false);
  const int count = SpinEditNum->value();
  Plot->ClearPoints();
  // The axis starts at 1, the number of the first sample. A count of 0 or 1 gives 1 to 2, so the
  // range never has zero width.
  Plot->SetXRange(PlotWidget::Range{1, static_cast<double>(std::max(count, 2))});
  CaptureProgress->setRange(0, std::max(count, 1));
  // arg() fills in only %1 and leaves %v to the progress bar: a count of 100 gives "%v / 100",
  // shown as "37 / 100" after 37 samples.
  CaptureProgress->setFormat(QString("%v / %1").arg(count));
  CaptureProgress->setTextVisible(true);
  CaptureProgress->setValue(0);

  // File first, flushed and checked: what the list shows is always in the file. A close asked
  // for while a sample is read ends the capture after that sample.
  struct Shown : service::SampleSink, service::OperationControl {
    TFormReadADC& dialog;
    service::FileSampleSink& file;
    Shown(TFormReadADC& d, service::FileSampleSink& f) : dialog(d), file(f) {}
    bool Put(std::int16_t sample) override {
      // A sample the file refused is not queued, so it reaches neither the list nor the waveform.
      if (!file.Put(sample)) return false;
      dialog.unshown_.push_back(sample);
      return true;
    }
    std::string Error() const override { return file.Error(); }
    void Progress(int done, int /*total*/) override { dialog.samplesDone_ = done; }
    bool StopRequested() override { return dialog.closePending_; }
  } shown{*this, file};

  // Nothing is drawn between a sample's reply and the next request, so the samples follow each
  // other at the designed pace: the list, the waveform, the progress and the window's activity
  // are brought up to date, and the operator's events handled, in the wait for the next reply.
  const LinkHooks windowHooks = link.Hooks();
  unshown_.clear();
  samplesDone_ = 0;
  activity_.reset();
  showActivity_ = windowHooks.activity;
  link.Hooks().activity = [this](int position) { activity_ = position; };
  // Events are handled in the sleep hook below instead, where the time is spent waiting anyway.
  link.Hooks().pumpMessages = nullptr;
  link.Hooks().sleepMs = [this, sleep = windowHooks.sleepMs](int ms) {
    // Taken before the drawing, so that without a sleep hook the drawing counts as part of the
    // wait: 5 ms of drawing in a 20 ms wait leaves 15 ms to sleep, and a deadline already passed
    // adds none.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ShowCaptured();
    QCoreApplication::processEvents();
    if (sleep) {
      sleep(ms);
      return;
    }
    std::this_thread::sleep_until(until);
  };
  bool writeFailed = false;
  ui::Guarded(this, [&] {
    link.OpenPort();
    // The failed sample of an unanswered exchange leaves no line.
    writeFailed =
        service::CaptureAdc(link, host_.Address(), channel, count, shown, shown).sinkFailed;
  });
  // The temporary hooks hold a pointer to this dialog and must not stay in the link, which belongs
  // to the host.
  link.Hooks() = windowHooks;
  // Samples that arrived after the last wait are still queued. This comes before showActivity_ is
  // cleared, so the last activity position is passed on too.
  ShowCaptured();
  showActivity_ = nullptr;
  link.ClosePort();
  // Close() stands first so that it runs even after a failed write; either failure gives the one
  // message.
  if (!file.Close() || writeFailed)
    ui::ShowOperatorError(this,
                          tr("Ошибка записи в файл «%1»: %2")
                              .arg(ShownName(fileName), QString::fromStdString(file.Error())));

  capturing_ = false;
  ButtonOK->setEnabled(true);
  if (closePending_) {
    closePending_ = false;
    // Closed from the event loop, after this handler has returned.
    QMetaObject::invokeMethod(
        this, [this, result = pendingResult_] { QDialog::done(result); }, Qt::QueuedConnection);
  }
}

// Empties the queue filled by Put(), so a sample is drawn once however often this is called. Of
// several activity positions since the last call, only the latest is passed on.
void TFormReadADC::ShowCaptured() {
  for (const std::int16_t sample : unshown_) {
    MemoData->appendPlainText(QString::number(sample));
    // Numbered from the points already drawn: with 3 on the plot the next sample stands at 4.
    const auto number = static_cast<double>(Plot->Series(0).points.size() + 1);
    Plot->AppendPoint(0, QPointF(number, sample));
  }
  unshown_.clear();
  CaptureProgress->setValue(samplesDone_);
  if (activity_ && showActivity_) showActivity_(*activity_);
  activity_.reset();
}

// During a capture the request is only noted, because the handler still uses the dialog and the
// file. StopRequested() then reports it, and ButtonOKClick() closes with the result of the latest
// request.
void TFormReadADC::done(int result) {
  if (capturing_) {
    closePending_ = true;
    pendingResult_ = result;
    return;
  }
  QDialog::done(result);
}

}  // namespace k5861
