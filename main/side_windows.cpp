#include "main/side_windows.h"

#include <QTimer>
#include <utility>

#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "trend/trend_window.h"
#include "ui/screen_geometry.h"
#include "verification_window/form_verification.h"

namespace k5861 {

SideWindows::SideWindows(QWidget* main, Makers makers)
    : main_(main), makers_(std::move(makers)), trend_(new TFormTrend(main)) {}

TFormMonitor* SideWindows::Monitor() const { return monitor_.data(); }

TFormOverview* SideWindows::Overview() const { return overview_.data(); }

TFormVerification* SideWindows::Verification() const { return verification_.data(); }

void SideWindows::OpenMonitor() {
  if (!monitor_) {
    monitor_ = makers_.monitor();
    PlaceBeside(monitor_);
  }
  Raise(monitor_);
}

void SideWindows::OpenOverview() {
  if (!overview_) {
    overview_ = makers_.overview();
    PlaceBeside(overview_);
  }
  Raise(overview_);
}

void SideWindows::OpenVerification() {
  if (!verification_) {
    verification_ = makers_.verification();
    PlaceBeside(verification_);
  }
  Raise(verification_);
}

void SideWindows::OpenTrend() {
  if (!trendPlaced_) {
    PlaceBeside(trend_);
    trendPlaced_ = true;
  }
  Raise(trend_);
}

void SideWindows::Raise(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

void SideWindows::PlaceBeside(QWidget* window) {
  const QRect available = ui::AvailableGeometry(main_);
  const QMargins margins = ui::FrameMargins(main_);
  // Never smaller than its controls need, nor larger than the screen.
  window->setMinimumSize(
      ui::MinimumWithin(window->minimumSizeHint(), available.size().shrunkBy(margins)));
  QSize size = window->frameGeometry().size();
  if (ui::FrameMargins(window).isNull()) size = size.grownBy(margins);
  ui::SetFrame(
      window,
      ui::BesideOf(main_->frameGeometry(), size, available, window->minimumSize().grownBy(margins)),
      margins);
  if (!mainShown_) placedEarly_.push_back(window);
}

void SideWindows::MainShown() {
  if (mainShown_) return;
  mainShown_ = true;
  // The system frames the window once it is shown: beside that frame, when it is known.
  QTimer::singleShot(0, main_, [this]() {
    for (const QPointer<QWidget>& window : placedEarly_)
      if (window) PlaceBeside(window);
    placedEarly_.clear();
  });
}

}  // namespace k5861
