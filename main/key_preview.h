// Key preview for a window: it sees every key press meant for one of its widgets, once, before
// the widget does, and never takes the key away from it. Not while a modal dialog runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace k5861 {

class KeyPreview : public QObject {
 public:
  // Watches the application's events for `window` and hands each press to `preview`, until
  // destroyed (before the window).
  KeyPreview(QWidget* window, std::function<void(QKeyEvent*)> preview);
  ~KeyPreview() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void(QKeyEvent*)> preview_;
  // The key press seen last, and where (its propagation is not a new press), until the event
  // loop runs again.
  const QEvent* lastEvent_ = nullptr;
  QPointer<QWidget> lastReceiver_;
  bool forgetQueued_ = false;
};

}  // namespace k5861
