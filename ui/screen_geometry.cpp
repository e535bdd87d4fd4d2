#include "ui/screen_geometry.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace k5861::ui {

QRect FitInto(const QRect& wanted, const QRect& available) {
  QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
  if (fitted.right() > available.right()) fitted.moveRight(available.right());
  if (fitted.bottom() > available.bottom()) fitted.moveBottom(available.bottom());
  if (fitted.left() < available.left()) fitted.moveLeft(available.left());
  if (fitted.top() < available.top()) fitted.moveTop(available.top());
  return fitted;
}

std::vector<QRect> FreeSides(const QRect& anchor, const QRect& available) {
  const QRect a = anchor.intersected(available);
  return {
      QRect(QPoint(a.right() + 1, available.top()), available.bottomRight()),
      QRect(available.topLeft(), QPoint(a.left() - 1, available.bottom())),
      QRect(QPoint(available.left(), a.bottom() + 1), available.bottomRight()),
      QRect(available.topLeft(), QPoint(available.right(), a.top() - 1)),
  };
}

QRect BesideOf(const QRect& anchor, const QSize& size, const QRect& available,
               const QSize& minimum) {
  // Each side's free part of the screen, in the order of preference; the window starts level
  // with the anchor's top (or left) edge and moves only as far as the side needs.
  const std::vector<QRect> sides = FreeSides(anchor, available);
  const QPoint starts[] = {QPoint(sides[0].left(), anchor.top()),
                           QPoint(sides[1].right() + 1 - size.width(), anchor.top()),
                           QPoint(anchor.left(), sides[2].top()),
                           QPoint(anchor.left(), sides[3].bottom() + 1 - size.height())};
  // The first side with room for the whole window.
  for (std::size_t i = 0; i < sides.size(); ++i)
    if (sides[i].width() >= size.width() && sides[i].height() >= size.height())
      return FitInto(QRect(starts[i], size), sides[i]);
  // Else the side that keeps most of it, cut to the side, where its minimum fits there.
  long long bestArea = -1;
  QRect best;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (sides[i].width() < minimum.width() || sides[i].height() < minimum.height()) continue;
    const QRect placed = FitInto(QRect(starts[i], size), sides[i]);
    const long long area = static_cast<long long>(placed.width()) * placed.height();
    if (area > bestArea) {
      bestArea = area;
      best = placed;
    }
  }
  if (bestArea >= 0) return best;
  // No side has room even for its minimum: over the anchor as little as the screen allows.
  return FitInto(QRect(starts[0], size), available);
}

QRect Cascaded(const QRect& placed, const std::vector<QRect>& open, const QRect& available,
               int step) {
  // A window opened later lies over those before it: it must not cover where their title bars
  // begin.
  const auto covers = [&](const QRect& frame) {
    for (const QRect& other : open)
      if (frame.contains(other.topLeft() + QPoint(step / 2, step / 2))) return true;
    return false;
  };
  QRect tried = placed;
  for (std::size_t k = 0; k <= open.size(); ++k) {
    const int shift = static_cast<int>(k) * step;
    tried = FitInto(placed.translated(shift, shift), available);
    if (!covers(tried)) return tried;
  }
  return tried;
}

QRect AvailableGeometry(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void SetFrame(QWidget* window, const QRect& frame, const QMargins& expectedMargins) {
  QMargins margins = FrameMargins(window);
  if (margins.isNull()) margins = expectedMargins;
  const QSize client = frame.size().shrunkBy(margins).expandedTo(window->minimumSize());
  window->resize(client.boundedTo(window->maximumSize()));
  window->move(frame.topLeft());
}

QSize MinimumWithin(const QSize& designed, const QSize& available) {
  return designed.boundedTo(available);
}

}  // namespace k5861::ui
