// Windows on screen at any scale: kept inside the screens, placed beside each other, framed.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace k5861::ui {

// `wanted` (a window's frame) as it is when it lies inside `available`; otherwise moved into it,
// and cut to it where it is larger.
QRect FitInto(const QRect& wanted, const QRect& available);
// Where a window of `size` goes beside `anchor` (another window's frame) without covering it:
// right of it when that part of `available` has room, else left, else below, else above; where
// none has room for the whole window, the side that keeps most of it, the window cut to that side
// but never below `minimum`; only when no side holds even that does it overlap the anchor.
QRect BesideOf(const QRect& anchor, const QSize& size, const QRect& available,
               const QSize& minimum = QSize(0, 0));
// `placed` (where a window would go) moved down and right by `step` as often as it takes not to
// cover where the title bars of `open` (the frames of the windows placed before, which it will
// lie over) begin: their top-left corners, half a step in. Each try is kept inside `available`
// (the part of the screen the window was placed in). Windows opened one after another beside the
// same window lie as a cascade, each title bar showing, not one over another. At most one try
// more than there are open windows; when none keeps off, the last try.
QRect Cascaded(const QRect& placed, const std::vector<QRect>& open, const QRect& available,
               int step);
// The parts of `available` right of, left of, below and above `anchor`, in that order (empty
// where the anchor reaches the edge).
std::vector<QRect> FreeSides(const QRect& anchor, const QRect& available);
// The part of the screens the windows may use: that of the screen `widget` is on (the primary
// screen without one).
QRect AvailableGeometry(const QWidget* widget);
// Gives `window` the frame `frame` (outer bounds, the window frame included). A window the system
// has not framed yet is taken to get `expectedMargins` (those of a window already framed).
void SetFrame(QWidget* window, const QRect& frame, const QMargins& expectedMargins = {});
// The margins the system's frame adds around `window`'s client area (none before it is shown).
QMargins FrameMargins(const QWidget* window);
// The smaller of `designed` and `available` in each direction.
QSize MinimumWithin(const QSize& designed, const QSize& available);

}  // namespace k5861::ui
