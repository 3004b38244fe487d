// N and Shift+N across the clips of the list: the next event a little ahead, the previous one before the
// position less a second, and on into the nearest clip that has events.
#include "EventNavigator.h"

#include <QTest>

using Events = std::vector<std::vector<double>>;
// Registers the event table and the optional Stop so they can be columns of the data table and
// come out of QFETCH.
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(std::optional<EventNavigator::Stop>)

namespace {
// Clip 0: events at 6 and 14 (twice: a hard stop that jolts); clip 1: none; clip 2: one at 5; clip 3: none.
const Events kList = {{6, 14, 14}, {}, {5}, {}};
// Wraps a Stop in an optional so rows compare with the type that step returns.
std::optional<EventNavigator::Stop> at(std::size_t clip, double second) {
    return EventNavigator::Stop{clip, second};
}
} // namespace

class TestEventNavigator : public QObject {
    Q_OBJECT
private slots:
    void step_data() {
        QTest::addColumn<Events>("events");
        QTest::addColumn<int>("clip");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("next");
        QTest::addColumn<std::optional<EventNavigator::Stop>>("expected");
        const std::optional<EventNavigator::Stop> none;

        QTest::newRow("next from the start") << kList << 0 << 0.0 << true << at(0, 6);
        QTest::newRow("next passes the event just reached") << kList << 0 << 6.0 << true << at(0, 14);
        // Next skips an event half a second or less ahead: from 5.5 the event at 6 is 0.5 ahead
        // and passed over, while from 5.4 it is 0.6 ahead and becomes the stop.
        QTest::newRow("next, an event half a second ahead is passed")
            << kList << 0 << 5.5 << true << at(0, 14);
        QTest::newRow("next, just more than half a second ahead") << kList << 0 << 5.4 << true << at(0, 6);
        // From 14.0 both entries at 14 are passed and clip 1 has none, so the stop is clip 2's
        // event at 5.
        QTest::newRow("next after the clip's last: the next clip with events")
            << kList << 0 << 14.0 << true << at(2, 5);
        QTest::newRow("next from a clip without events") << kList << 1 << 3.0 << true << at(2, 5);
        QTest::newRow("next after the list's last event") << kList << 2 << 5.0 << true << none;
        QTest::newRow("next from the last clip") << kList << 3 << 0.0 << true << none;

        QTest::newRow("previous, well past an event") << kList << 0 << 20.0 << false << at(0, 14);
        // Previous looks strictly before the position less one second: from 15.0 the limit is 14.0
        // and 14 is not before it, so 6; from 15.1 the limit 14.1 lets 14 through.
        QTest::newRow("previous, two seconds past it: that event")
            << kList << 0 << 16.0 << false << at(0, 14);
        QTest::newRow("previous, at the event just reached: the one before")
            << kList << 0 << 14.0 << false << at(0, 6);
        QTest::newRow("previous, under a second past it: the one before")
            << kList << 0 << 14.9 << false << at(0, 6);
        QTest::newRow("previous, exactly a second past it: the one before")
            << kList << 0 << 15.0 << false << at(0, 6);
        QTest::newRow("previous, just over a second past it: that event")
            << kList << 0 << 15.1 << false << at(0, 14);
        // From 5.0 in clip 2 the limit is 4.0, nothing in clip 2 lies before it and clip 1 is
        // empty, so the stop is clip 0's last event.
        QTest::newRow("previous before the clip's first: the earlier clip's last")
            << kList << 2 << 5.0 << false << at(0, 14);
        QTest::newRow("previous from a clip without events") << kList << 3 << 9.0 << false << at(2, 5);
        QTest::newRow("previous before the list's first event") << kList << 0 << 6.0 << false << none;

        // An empty list and a clip index past its end both give no stop.
        QTest::newRow("no clips") << Events{} << 0 << 0.0 << true << none;
        QTest::newRow("a clip outside the list") << kList << 7 << 0.0 << false << none;
    }
    void step() {
        QFETCH(Events, events);
        QFETCH(int, clip);
        QFETCH(double, position);
        QFETCH(bool, next);
        QFETCH(std::optional<EventNavigator::Stop>, expected);
        // The clip column is an int for the data table and is cast to the size_t that step takes.
        const auto stop = EventNavigator::step(events, static_cast<std::size_t>(clip), position, next);
        // Presence is compared first; when it differs QCOMPARE returns, so expected is only
        // dereferenced when both hold a value.
        QCOMPARE(stop.has_value(), expected.has_value());
        if (stop) {
            QCOMPARE(stop->clip, expected->clip);
            QCOMPARE(stop->second, expected->second);
        }
    }

    // Shift+N pressed again and again from wherever a jump lands walks back through every event.
    void previousWalksBackThroughEveryEvent() {
        std::size_t clip = 2;
        double position = 5.0;
        QList<double> reached;
        // The loop ends when step gives no stop; traced: 5.0 in clip 2 gives 14, then 14.4 gives
        // 6, then 6.4 has limit 5.4 with nothing earlier, so it stops.
        while (const auto stop = EventNavigator::step(kList, clip, position, false)) {
            clip = stop->clip;
            // The extra 0.4 s stays inside the one-second window, so each press still steps past
            // the event it landed on, and the doubled 14 is reached once.
            position = stop->second + 0.4; // played on a little before the next press
            reached << stop->second;
        }
        QCOMPARE(reached, (QList<double>{14, 6}));
    }
};

QTEST_APPLESS_MAIN(TestEventNavigator)
#include "tst_eventnavigator.moc"
