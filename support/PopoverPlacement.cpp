/*
 * Computes global top-left corners for popovers. nextTo and centredOn each pick a first place, and
 * both then pass it through inside, which pulls it into the available area.
 */
#include "PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

QPoint nextTo(const QRect& anchor, const QSize& size, const QRect& available) {
    // For an anchor at x 100 that is 40 wide, center().x() is 119, so adding one gives the true
    // middle, 120. A popover 60 wide then starts at 90.
    const int x = anchor.center().x() + 1 - size.width() / 2;
    const int below = anchor.bottom() + 1;
    const int above = anchor.top() - size.height();
    // bottom() is the last row inside the rectangle, so a popover of height h placed below ends at
    // below + h - 1.
    const bool roomBelow = below + size.height() - 1 <= available.bottom();
    const bool roomAbove = above >= available.top();
    return inside(QPoint(x, !roomBelow && roomAbove ? above : below), size, available);
}

QPoint centredOn(const QRect& target, const QSize& size, const QRect& available) {
    return inside(target.center() - QPoint(size.width() / 2, size.height() / 2), size, available);
}

QPoint inside(QPoint place, const QSize& size, const QRect& available) {
    // An invalid area, such as one from a window without a screen, leaves the place unchanged.
    if (!available.isValid())
        return place;
    // Right and bottom edges first, so that a popover larger than the area keeps its top left corner in it.
    place.setX(std::min(place.x(), available.right() + 1 - size.width()));
    place.setY(std::min(place.y(), available.bottom() + 1 - size.height()));
    place.setX(std::max(place.x(), available.left()));
    place.setY(std::max(place.y(), available.top()));
    return place;
}

} // namespace PopoverPlacement
