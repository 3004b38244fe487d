#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>

// Where the pictures of a moment's cameras go in the picture area: the main picture and its companions as
// picture-in-picture (each a quarter of the width, in a corner the user may move them from), side by side
// (the main on the left half, the companions one above the other on the right), or hidden (the main
// alone). Pure logic.
class ChannelLayout {
public:
    enum class Mode { PictureInPicture, SideBySide, Hidden };
    static constexpr int kMargin = 12;        // between a small picture and the edge of the area
    static constexpr double kPipShare = 0.25; // of the area's width

    // The mode after `mode` for the key that cycles them.
    static Mode next(Mode mode);

    struct Placement {
        QRect main;
        QList<QRect> companions; // empty rectangles while hidden
    };
    // `pipPlace`: where the small pictures stand, as a fraction (0 to 1) of the room they can move in, from
    // the top left; (1, 1) is the bottom right corner.
    static Placement place(const QSize& area, int companions, Mode mode, QPointF pipPlace = {1, 1});
    // The place a small picture dragged to `topLeft` stands at, as place() takes it.
    static QPointF pipPlaceFor(const QSize& area, int companions, const QPoint& topLeft);

private:
    static QSize pipSize(const QSize& area);
    static QSize pipBlock(const QSize& area, int companions); // the small pictures one above the other
};
