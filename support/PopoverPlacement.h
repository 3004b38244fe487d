#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a popover goes, in global coordinates: next to the control that opened it or centred on a window,
// and always inside the available area of the screen that shows that window (a maximized window puts its
// controls at the screen's edges).
namespace PopoverPlacement {

// Below `anchor`, centred on it; above it when there is no room below and there is room above.
QPoint nextTo(const QRect& anchor, const QSize& size, const QRect& available);
// Centred on `target`.
QPoint centredOn(const QRect& target, const QSize& size, const QRect& available);
// `place` moved just enough for a rectangle of `size` to lie inside `available`; when it is larger than
// `available`, its top left corner stays inside.
QPoint inside(QPoint place, const QSize& size, const QRect& available);

} // namespace PopoverPlacement
