// Where popovers go: next to their control or centred on a window, always on the window's screen.
#include "PopoverPlacement.h"

#include <QTest>

class TestPopoverPlacement : public QObject {
    Q_OBJECT
private slots:
    void nextTo_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QSize panel(300, 200);
        // The screen's available area is (0,0) 1440×870 (a panel below it).
        QTest::newRow("below, centred") << QRect(500, 100, 20, 20) << panel << QPoint(360, 120);
        QTest::newRow("no room below: above") << QRect(500, 800, 20, 20) << panel << QPoint(360, 600);
        QTest::newRow("right edge of a maximized window")
            << QRect(1416, 40, 24, 24) << panel << QPoint(1140, 64);
        QTest::newRow("left edge") << QRect(0, 40, 24, 24) << panel << QPoint(0, 64);
        QTest::newRow("no room below or above: pushed up from the bottom")
            << QRect(500, 400, 20, 20) << QSize(300, 600) << QPoint(360, 270);
        QTest::newRow("larger than the screen: its top left corner stays on it")
            << QRect(1416, 40, 24, 24) << QSize(1600, 1000) << QPoint(0, 0);
    }
    void nextTo() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        const QRect available(0, 0, 1440, 870);
        const QPoint place = PopoverPlacement::nextTo(anchor, size, available);
        QCOMPARE(place, expected);
        if (size.width() <= available.width() && size.height() <= available.height())
            QVERIFY(available.contains(QRect(place, size)));
    }

    void centredOnAWindowPartlyOffTheScreen() {
        const QRect second(1440, 0, 1920, 1080); // the screen on the right of the first
        QCOMPARE(PopoverPlacement::centredOn(QRect(1640, 100, 800, 600), QSize(200, 100), second),
                 QPoint(1939, 349));
        // The window hangs off the screen's left edge: the popover stays on the screen.
        QCOMPARE(PopoverPlacement::centredOn(QRect(1040, 100, 600, 600), QSize(500, 100), second),
                 QPoint(1440, 349));
    }

    void noScreenLeavesThePlace() {
        QCOMPARE(PopoverPlacement::inside(QPoint(-50, 7000), QSize(10, 10), QRect()), QPoint(-50, 7000));
    }
};

QTEST_APPLESS_MAIN(TestPopoverPlacement)
#include "tst_popoverplacement.moc"
