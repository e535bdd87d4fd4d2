#include "main/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace k5861 {

KeyPreview::KeyPreview(QWidget* window, std::function<void(QKeyEvent*)> preview)
    : window_(window), preview_(std::move(preview)) {
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget() != nullptr)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != window_) return false;
  // An unhandled key travels on to the parents; those deliveries are the same press, all made
  // before the event loop runs again. The system builds each press where the last one lay, so
  // the event's address alone does not tell a new press from a delivery of the last: a press
  // the loop has come back after is forgotten, and a press to a parent after it (the focus gone
  // to the window after "Стоп") is a new one.
  const bool propagated = event == lastEvent_ && lastReceiver_ != nullptr &&
                          widget != lastReceiver_ && widget->isAncestorOf(lastReceiver_);
  if (!propagated) preview_(static_cast<QKeyEvent*>(event));
  // Noted after the preview: a loop it runs (a dialog) must not forget this press while it is
  // still on its way to the parents.
  lastEvent_ = event;
  lastReceiver_ = widget;
  if (!forgetQueued_) {
    forgetQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
          forgetQueued_ = false;
          lastEvent_ = nullptr;
          lastReceiver_ = nullptr;
        },
        Qt::QueuedConnection);
  }
  return false;
}

}  // namespace k5861
