#include "main/side_windows.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "monitor/form_monitor.h"
#include "overview/form_overview.h"
#include "trend/trend_window.h"
#include "ui/scaling.h"
#include "ui/screen_geometry.h"
#include "verification_window/form_verification.h"

namespace k5861 {
namespace {

// How far each window opened beside the main window lies from one already there, design pixels
// (a title bar's height when the system's frame is not known yet).
constexpr int kCascadeStep = 28;

}  // namespace

SideWindows::SideWindows(QWidget* main, Makers makers)
    : main_(main), makers_(std::move(makers)), trend_(new TFormTrend(main)) {}

TFormMonitor* SideWindows::Monitor() const { return monitor_.data(); }

TFormOverview* SideWindows::Overview() const { return overview_.data(); }

TFormVerification* SideWindows::Verification() const { return verification_.data(); }

void SideWindows::OpenMonitor() {
  if (!monitor_) {
    monitor_ = makers_.monitor();
    PlaceBeside(monitor_, Open());
  }
  Raise(monitor_);
}

void SideWindows::OpenOverview() {
  if (!overview_) {
    overview_ = makers_.overview();
    PlaceBeside(overview_, Open());
  }
  Raise(overview_);
}

void SideWindows::OpenVerification() {
  if (!verification_) {
    verification_ = makers_.verification();
    PlaceBeside(verification_, Open());
  }
  Raise(verification_);
}

void SideWindows::OpenTrend() {
  if (!trendPlaced_) {
    PlaceBeside(trend_, Open());
    trendPlaced_ = true;
  }
  Raise(trend_);
}

void SideWindows::Raise(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

std::vector<const QWidget*> SideWindows::Open() const {
  return {monitor_.data(), overview_.data(), verification_.data(), trend_};
}

void SideWindows::PlaceBeside(QWidget* window, const std::vector<const QWidget*>& before) {
  const QRect available = ui::AvailableGeometry(main_);
  const QMargins margins = ui::FrameMargins(main_);
  // Never smaller than its controls need, nor larger than the screen.
  window->setMinimumSize(
      ui::MinimumWithin(window->minimumSizeHint(), available.size().shrunkBy(margins)));
  QSize size = window->frameGeometry().size();
  if (ui::FrameMargins(window).isNull()) size = size.grownBy(margins);
  // Beside the main window, and off the other windows already beside it.
  std::vector<QRect> open;
  for (const QWidget* other : before)
    if (other != nullptr && other != window && other->isVisible())
      open.push_back(other->frameGeometry());
  const QRect beside =
      ui::BesideOf(main_->frameGeometry(), size, available, window->minimumSize().grownBy(margins));
  // The cascade stays in the part of the screen beside the main window it was placed in.
  QRect area = available;
  for (const QRect& side : ui::FreeSides(main_->frameGeometry(), available))
    if (side.contains(beside)) area = side;
  ui::SetFrame(window,
               ui::Cascaded(beside, open, area, std::max(margins.top(), ui::Scaled(kCascadeStep))),
               margins);
  if (!mainShown_) placedEarly_.push_back(window);
}

void SideWindows::MainShown() {
  if (mainShown_) return;
  mainShown_ = true;
  // The system frames the window once it is shown: beside that frame, when it is known.
  QTimer::singleShot(0, main_, [this]() {
    // In the order they were opened, each off those placed again before it.
    std::vector<const QWidget*> placed;
    for (const QPointer<QWidget>& window : placedEarly_)
      if (window) {
        PlaceBeside(window, placed);
        placed.push_back(window);
      }
    placedEarly_.clear();
  });
}

}  // namespace k5861
