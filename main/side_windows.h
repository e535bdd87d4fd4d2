// The main window's windows of their own: the traffic monitor (F12), the trend (F11), the line
// overview (F9) and the verification (F8). The monitor, the overview and the verification are
// made at their first opening, the trend with the
// window (it gathers the cycles from the start). Each goes beside the main window, inside the
// screen, at its first opening; later openings leave it where the operator put it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace k5861 {

class TFormMonitor;
class TFormOverview;
class TFormTrend;
class TFormVerification;

class SideWindows {
 public:
  // How the windows made at their first opening are made (children of the main window).
  struct Makers {
    std::function<TFormMonitor*()> monitor;
    std::function<TFormOverview*()> overview;
    std::function<TFormVerification*()> verification;
  };

  // `main` owns the windows and outlives this.
  SideWindows(QWidget* main, Makers makers);
  SideWindows(const SideWindows&) = delete;
  SideWindows& operator=(const SideWindows&) = delete;

  // None before the first opening (the trend is always there).
  TFormMonitor* Monitor() const;
  TFormOverview* Overview() const;
  TFormVerification* Verification() const;
  TFormTrend* Trend() const { return trend_; }

  // Shows the window, raised and active, placed at its first opening.
  void OpenMonitor();
  void OpenOverview();
  void OpenTrend();
  void OpenVerification();

  // The main window is shown for the first time: the system has framed it now, so the windows
  // placed before go beside that frame.
  void MainShown();

 private:
  // Beside the main window, inside the screen, never smaller than its controls need, and off
  // the corners of the windows of `before` that are shown (a cascade).
  void PlaceBeside(QWidget* window, const std::vector<const QWidget*>& before);
  // The windows of their own (none for one not made yet).
  std::vector<const QWidget*> Open() const;
  static void Raise(QWidget* window);

  QWidget* main_;
  Makers makers_;
  QPointer<TFormMonitor> monitor_;
  QPointer<TFormOverview> overview_;
  QPointer<TFormVerification> verification_;
  TFormTrend* trend_ = nullptr;
  bool trendPlaced_ = false;
  // Placed before the main window had its frame: placed again when it is first shown.
  std::vector<QPointer<QWidget>> placedEarly_;
  bool mainShown_ = false;
};

}  // namespace k5861
