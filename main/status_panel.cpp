#include "main/status_panel.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <utility>

#include "link/exchange.h"
#include "link/kinds.h"
#include "link/serial_error.h"
#include "main/main_text.h"
#include "ui/language.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

const char* const kNotFoundStatus = QT_TRANSLATE_NOOP("k5861::TFormMain", "Прибор не найден");

// Calls `clicked` when the watched widget is clicked (the left button let go over it).
class ClickFilter : public QObject {
 public:
  explicit ClickFilter(std::function<void()> clicked) : clicked_(std::move(clicked)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      clicked_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> clicked_;
};

}  // namespace

QString LostLinkStatus(const QString& port, const QString& reason) {
  return MainText(QT_TRANSLATE_NOOP("k5861::TFormMain", "Связь потеряна: %1 (%2)"))
      .arg(port, reason);
}

StatusPanel::StatusPanel(QFrame* panel) : designed_(MainText(kNotFoundStatus)) {
  const int inset = panel->frameWidth();
  label_ = new QLabel(designed_, panel);
  label_->setObjectName(QStringLiteral("Label1"));
  label_->move(inset, inset);
  label_->adjustSize();
  activity_ = new QProgressBar(panel);
  activity_->setObjectName(QStringLiteral("ProgressBar1"));
  activity_->setRange(0, kActivityMax);
  activity_->setValue(0);
  activity_->setTextVisible(false);
  ui::Place(activity_, 384, 0, 289, 17, inset);

  reportTimer_ = new QTimer(panel);
  reportTimer_->setSingleShot(true);
  reportTimer_->setInterval(kWriteReportMs);
  QObject::connect(reportTimer_, &QTimer::timeout, panel, [this]() { ShowStatus(designed_); });
  clicks_ = std::make_unique<ClickFilter>([this]() { ShowLastReport(); });
  label_->installEventFilter(clicks_.get());
}

// A filter that goes away takes itself off the label.
StatusPanel::~StatusPanel() = default;

void StatusPanel::ShowStatus(const QString& text) {
  designed_ = text;
  reportTimer_->stop();
  ShowText(text);
}

void StatusPanel::ShowKind(std::uint8_t letter, std::uint8_t version) {
  if (const KindInfo* kind = FindKind(letter))
    ShowStatus(ui::CoreText(kind->statusText) + QString::number(version));
}

void StatusPanel::ShowLost(const std::string& port, const SerialError& error) {
  ShowStatus(LostLinkStatus(QString::fromStdString(port),
                            QString::fromStdString(SerialErrorReason(error))));
}

void StatusPanel::ShowNotFound() { ShowStatus(MainText(kNotFoundStatus)); }

void StatusPanel::ReportWrite(const QString& text) {
  lastReport_ = text;
  ShowText(text);
  reportTimer_->start();
}

void StatusPanel::ShowLastReport() {
  if (!lastReport_.isEmpty()) ReportWrite(lastReport_);
}

void StatusPanel::ShowText(const QString& text) {
  label_->setText(text);
  label_->adjustSize();
  // A text that runs into the activity bar is shown over it, the bar hidden meanwhile.
  const bool fits = label_->geometry().right() < activity_->geometry().left();
  activity_->setVisible(fits);
  if (!fits) label_->raise();
  // The whole text, and the last report after it has given way to the own text.
  QString tip = text;
  if (!lastReport_.isEmpty() && lastReport_ != text) tip += QStringLiteral("\n") + lastReport_;
  label_->setToolTip(tip);
}

int StatusPanel::ReportMs() const { return reportTimer_->interval(); }

void StatusPanel::SetReportMs(int ms) { reportTimer_->setInterval(ms); }

void StatusPanel::ShowActivity(int position) {
  // A progress bar repaints at once on every change; the activity is drawn with the edits in
  // the next paint instead, so that a poll step does not wait for it.
  activity_->setUpdatesEnabled(false);
  activity_->setValue(position);
  activity_->setUpdatesEnabled(true);  // schedules the paint
}

}  // namespace k5861
