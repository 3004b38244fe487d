// The part Save Clip offers and the name it gives it, on tables.
#include "IncidentController.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

class TestIncidentController : public QObject {
    Q_OBJECT

private slots:
    void range_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("length");
        QTest::addColumn<std::optional<double>>("in");
        QTest::addColumn<std::optional<double>>("out");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        const std::optional<double> none;
        QTest::newRow("no points: 20 s before, 10 s after") << 60.0 << 180.0 << none << none << 40.0 << 70.0;
        QTest::newRow("no points near the start") << 5.0 << 180.0 << none << none << 0.0 << 15.0;
        QTest::newRow("no points near the end") << 175.0 << 180.0 << none << none << 155.0 << 180.0;
        QTest::newRow("both points") << 60.0 << 180.0 << std::optional(12.0) << std::optional(100.0) << 12.0
                                     << 100.0;
        QTest::newRow("in point alone: 30 s from it")
            << 60.0 << 180.0 << std::optional(12.0) << none << 12.0 << 42.0;
        QTest::newRow("in point near the end")
            << 60.0 << 180.0 << std::optional(170.0) << none << 170.0 << 180.0;
        QTest::newRow("out point alone: 30 s up to it")
            << 60.0 << 180.0 << none << std::optional(100.0) << 70.0 << 100.0;
        QTest::newRow("out point near the start")
            << 60.0 << 180.0 << none << std::optional(10.0) << 0.0 << 10.0;
        QTest::newRow("length unknown") << 60.0 << -1.0 << none << none << 0.0 << 0.0;
    }
    void range() {
        QFETCH(double, position);
        QFETCH(double, length);
        QFETCH(std::optional<double>, in);
        QFETCH(std::optional<double>, out);
        QFETCH(double, from);
        QFETCH(double, to);
        const IncidentController::Range part = IncidentController::range(position, length, in, out);
        QCOMPARE(part.first, from);
        QCOMPARE(part.second, to);
    }

    void names_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("vlc");
        QTest::addColumn<QString>("name");
        QTest::newRow("an MP4") << "drive.MP4" << false << "drive 00-10 to 00-40.mp4";
        QTest::newRow("a MOV the platform plays") << "cabin.mov" << false << "cabin 00-10 to 00-40.mp4";
        QTest::newRow("a transport stream VLC plays") << "park.TS" << true << "park 00-10 to 00-40.TS";
        QTest::newRow("an MP4 VLC plays") << "hevc.mp4" << true << "hevc 00-10 to 00-40.mp4";
        QTest::newRow("dots in the name")
            << "2024.06.01 front.mp4" << false << "2024.06.01 front 00-10 to 00-40.mp4";
    }
    void names() {
        QFETCH(QString, file);
        QFETCH(bool, vlc);
        QFETCH(QString, name);
        const QString suffix = IncidentController::suffixFor(file, vlc);
        QCOMPARE(IncidentController::clipName(file, {10, 40}, suffix), name);
    }
};

QTEST_GUILESS_MAIN(TestIncidentController)
#include "tst_incidentcontroller.moc"
