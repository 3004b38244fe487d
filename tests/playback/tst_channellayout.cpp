// Where the cameras of a moment go in the picture area, for each layout, and where a dragged small picture
// stands after the area changes size.
#include "ChannelLayout.h"

#include <QTest>

// Registers Mode with Qt's meta-type system; without it addColumn<Mode> and QFETCH(Mode, ...)
// would not compile.
Q_DECLARE_METATYPE(ChannelLayout::Mode)

using Mode = ChannelLayout::Mode;

class TestChannelLayout : public QObject {
    Q_OBJECT
private slots:
    void placements_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("companions");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QPointF>("pipPlace");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QList<QRect>>("small");
        const QSize area(800, 450);
        // With no companion only the main rectangle is expected, filling the whole area, and the
        // companion list is empty.
        QTest::newRow("no companion") << area << 0 << Mode::PictureInPicture << QPointF(1, 1)
                                      << QRect(0, 0, 800, 450) << QList<QRect>{};
        // A small picture is a quarter of the area's width and height, rounded down, held 12
        // pixels from the corner that pipPlace names: 800 - 12 - 200 = 588 and 450 - 12 - 112 =
        // 326.
        QTest::newRow("pip, bottom right")
            << area << 1 << Mode::PictureInPicture << QPointF(1, 1) << QRect(0, 0, 800, 450)
            << QList<QRect>{QRect(588, 326, 200, 112)};
        QTest::newRow("pip, top left") << area << 1 << Mode::PictureInPicture << QPointF(0, 0)
                                       << QRect(0, 0, 800, 450) << QList<QRect>{QRect(12, 12, 200, 112)};
        // A second small picture stacks above the first with the same 12-pixel gap: 326 - 12 - 112
        // = 202.
        QTest::newRow("pip, two one above the other")
            << area << 2 << Mode::PictureInPicture << QPointF(1, 1) << QRect(0, 0, 800, 450)
            << QList<QRect>{QRect(588, 202, 200, 112), QRect(588, 326, 200, 112)};
        QTest::newRow("side by side") << area << 1 << Mode::SideBySide << QPointF(1, 1)
                                      << QRect(0, 0, 400, 450) << QList<QRect>{QRect(400, 0, 400, 450)};
        // With an odd area the main camera gets the smaller half of the width, 400 of 801, and the
        // companions split the height 225 and 226, the odd pixel going to the last.
        QTest::newRow("side by side, three cameras, odd height")
            << QSize(801, 451) << 2 << Mode::SideBySide << QPointF(1, 1) << QRect(0, 0, 400, 451)
            << QList<QRect>{QRect(400, 0, 401, 225), QRect(400, 225, 401, 226)};
        // Hidden still returns one entry per companion, each a null QRect, so the list length
        // matches the companion count.
        QTest::newRow("hidden") << area << 2 << Mode::Hidden << QPointF(1, 1) << QRect(0, 0, 800, 450)
                                << QList<QRect>{QRect(), QRect()};
        // This row fixes the result when the 12-pixel margins exceed the area: the picture keeps
        // the margin and a quarter size rounded down, 20 / 4 = 5 and 10 / 4 = 2.
        QTest::newRow("area too small for the margins")
            << QSize(20, 10) << 1 << Mode::PictureInPicture << QPointF(1, 1) << QRect(0, 0, 20, 10)
            << QList<QRect>{QRect(12, 12, 5, 2)};
    }
    void placements() {
        QFETCH(QSize, area);
        QFETCH(int, companions);
        QFETCH(Mode, mode);
        QFETCH(QPointF, pipPlace);
        QFETCH(QRect, main);
        QFETCH(QList<QRect>, small);
        const ChannelLayout::Placement placement = ChannelLayout::place(area, companions, mode, pipPlace);
        QCOMPARE(placement.main, main);
        QCOMPARE(placement.companions, small);
    }

    void aDraggedPictureKeepsItsCornerWhenTheAreaGrows() {
        const QSize area(800, 450);
        // A point left of and below the area comes back as the fraction (0, 1): x held at 0 and y
        // at 1, the bottom-left corner.
        const QPointF place = ChannelLayout::pipPlaceFor(area, 1, QPoint(-50, 9999)); // past the bottom left
        QCOMPARE(place, QPointF(0, 1));
        const ChannelLayout::Placement bigger =
            ChannelLayout::place(QSize(1600, 900), 1, Mode::PictureInPicture, place);
        // The fraction, not the pixel point, carries across sizes: at 1600x900 the picture is 225
        // high and stays 12 pixels from the bottom-left, so its top is 900 - 12 - 225 = 663.
        QCOMPARE(bigger.companions.value(0).topLeft(), QPoint(12, 900 - 12 - 225));
    }

    void theKeyCyclesThroughEveryLayout() {
        QCOMPARE(ChannelLayout::next(Mode::PictureInPicture), Mode::SideBySide);
        QCOMPARE(ChannelLayout::next(Mode::SideBySide), Mode::Hidden);
        QCOMPARE(ChannelLayout::next(Mode::Hidden), Mode::PictureInPicture);
    }
};

QTEST_GUILESS_MAIN(TestChannelLayout)
#include "tst_channellayout.moc"
