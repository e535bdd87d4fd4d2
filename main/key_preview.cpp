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
  // An unhandled key travels on to the parents; those deliveries are the same press. The same
  // widget again is a new press: the system may build it where the last one lay.
  const bool propagated = event == lastEvent_ && lastReceiver_ != nullptr &&
                          widget != lastReceiver_ && widget->isAncestorOf(lastReceiver_);
  lastEvent_ = event;
  lastReceiver_ = widget;
  if (!propagated) preview_(static_cast<QKeyEvent*>(event));
  return false;
}

}  // namespace k5861
