/*
 * Computes where the main picture and its companions go from the area's size, their count, the
 * mode and a fractional picture-in-picture place, and turns a dragged top-left corner back into
 * that fraction. place and pipPlaceFor share pipSize and pipBlock, so a fraction from a drag puts
 * the block where the drag left it.
 */
#include "ChannelLayout.h"

#include <algorithm>
#include <cmath>

// The cycle is picture-in-picture, then side by side, then hidden, then back to
// picture-in-picture.
ChannelLayout::Mode ChannelLayout::next(Mode mode) {
    switch (mode) {
    case Mode::PictureInPicture:
        return Mode::SideBySide;
    case Mode::SideBySide:
        return Mode::Hidden;
    case Mode::Hidden:
        break;
    }
    return Mode::PictureInPicture;
}

QSize ChannelLayout::pipSize(const QSize& area) {
    const int width = static_cast<int>(std::lround(area.width() * kPipShare));
    // A 1280-wide area gives 320 by 180.
    return {width, width * 9 / 16};
}

QSize ChannelLayout::pipBlock(const QSize& area, int companions) {
    const QSize one = pipSize(area);
    return {one.width(), companions * one.height() + std::max(0, companions - 1) * kMargin};
}

ChannelLayout::Placement ChannelLayout::place(const QSize& area, int companions, Mode mode,
                                              QPointF pipPlace) {
    Placement placement;
    const QRect whole(QPoint(0, 0), area);
    companions = std::max(0, companions);
    if (companions == 0 || mode == Mode::Hidden) {
        placement.main = whole;
        // One empty rectangle per companion keeps every companion index valid.
        for (int i = 0; i < companions; ++i)
            placement.companions.append(QRect());
        return placement;
    }
    if (mode == Mode::SideBySide) {
        const int half = area.width() / 2;
        placement.main = QRect(0, 0, half, area.height());
        const int height = area.height() / companions;
        for (int i = 0; i < companions; ++i) {
            // The last companion takes the rounding remainder: 1000 high with 3 companions gives
            // 333, 333 and 334.
            const int bottom = i == companions - 1 ? area.height() : (i + 1) * height;
            placement.companions.append(QRect(half, i * height, area.width() - half, bottom - i * height));
        }
        return placement;
    }
    placement.main = whole;
    const QSize one = pipSize(area);
    const QSize block = pipBlock(area, companions);
    // Room never goes below zero, so a block larger than the area stands at the margin whatever
    // the fraction.
    const int roomX = std::max(0, area.width() - 2 * kMargin - block.width());
    const int roomY = std::max(0, area.height() - 2 * kMargin - block.height());
    const int left = kMargin + static_cast<int>(std::lround(std::clamp(pipPlace.x(), 0.0, 1.0) * roomX));
    const int top = kMargin + static_cast<int>(std::lround(std::clamp(pipPlace.y(), 0.0, 1.0) * roomY));
    for (int i = 0; i < companions; ++i)
        placement.companions.append(QRect(QPoint(left, top + i * (one.height() + kMargin)), one));
    return placement;
}

QPointF ChannelLayout::pipPlaceFor(const QSize& area, int companions, const QPoint& topLeft) {
    // At least one companion, so the block has a height.
    const QSize block = pipBlock(area, std::max(1, companions));
    const int roomX = area.width() - 2 * kMargin - block.width();
    const int roomY = area.height() - 2 * kMargin - block.height();
    const auto fraction = [](int at, int room) {
        // With no room the fraction is 1, which place() multiplies by zero room anyway.
        return room > 0 ? std::clamp(double(at - kMargin) / room, 0.0, 1.0) : 1.0;
    };
    return {fraction(topLeft.x(), roomX), fraction(topLeft.y(), roomY)};
}
