// The dashboard's Clip / Trip switch as a person uses it on the real window under Xvfb with the real engine:
// a drive in three clips and a lone clip opened, Trip clicked, the drive played into its second clip, the
// average, maximum and distance read from the labels against the tracks' speeds; Clip shows the clip's own
// figures again; a lone clip shows its own with the switch disabled; the next start keeps the choice.
#include "AppDelegate.h"
#include "AppManager.h"
#include "CVDisplayViewController.h"
#include "CVWindowController.h"
#include "FiguresScopeSwitch.h"
#include "MyCache.h"
#include "PlatformEngine.h"
#include "PlayerHarness.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "VideoViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {
constexpr int kSeconds = 12; // long enough for the drive's speeds to rise and fall
} // namespace

class TestDashboardTrip : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QList<QUrl> m_drive; // three clips of one drive
    QUrl m_lone;         // a clip of another day

    VideoViewController* video() const { return m_player->video(); }
    CVDisplayViewController* display() const { return m_player->display(); }
    FiguresScopeSwitch* scope() const { return display()->figuresScope(); }

    QWidget* keyTarget() const {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : m_player->window();
    }

    // The average, maximum and distance labels as they read.
    QStringList shown() const {
        return {display()->aevSpeedLabel()->text(), display()->maxSpeedLabel()->text(),
                display()->distanceLabel()->text()};
    }

    // The same figures worked out from the tracks: every second of `clips` but the last, and the last one's
    // seconds 0 to `second`, in the unit in force.
    static QStringList expected(const QList<QUrl>& clips, qint64 second) {
        double distance = 0, maximum = 0;
        qint64 seconds = 0;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            const auto samples = MyCache::findGpsDatas(MyCache::fileKey(clips[c]));
            const qint64 count = c + 1 < clips.size() ? qint64(samples->size())
                                                      : std::min<qint64>(second + 1, qint64(samples->size()));
            for (qint64 i = 0; i < count; ++i) {
                distance += samples->at(i).spd;
                maximum = std::max(maximum, double(samples->at(i).spd));
            }
            seconds += count;
        }
        const int unit = AppManager::sharedManager().speedType();
        return {QString::number(CVDisplayViewController::roundedSpeed(distance / double(seconds), unit)),
                QString::number(CVDisplayViewController::roundedSpeed(maximum, unit)),
                CVDisplayViewController::distanceText(float(distance), unit)};
    }

    // A clip's own figures, as its row keeps them.
    static QStringList clipFigures(const QUrl& clip) {
        const QVariantMap summary = MyCache::findFileMessage(MyCache::fileKey(clip));
        const int unit = AppManager::sharedManager().speedType();
        return {
            QString::number(CVDisplayViewController::roundedSpeed(summary.value("aevSpeed").toFloat(), unit)),
            QString::number(CVDisplayViewController::roundedSpeed(summary.value("maxSpeed").toFloat(), unit)),
            CVDisplayViewController::distanceText(summary.value("totailDistance").toFloat(), unit)};
    }

    bool open(const QList<QUrl>& clips) {
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls(clips);
        return opened.wait(30000);
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = kSeconds;
        drive.cruiseKnots = 90;
        for (int part = 1; part <= 3; ++part) {
            m_drive << m_player->clip(QString("drive-%1.mp4").arg(part), PlayerHarness::h264(kSeconds),
                                      drive);
            drive = drive.next();
        }
        SyntheticDrive lone = SyntheticDrive::china();
        lone.day = 2;
        lone.seconds = kSeconds;
        m_lone = m_player->clip("lone.mp4", PlayerHarness::h264(kSeconds), lone);
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        QVERIFY(open(m_drive + QList<QUrl>{m_lone}));
    }

    void tripFiguresIntoTheSecondClip() {
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_drive[0]), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(scope()->isEnabled(), 10000);
        QVERIFY(!scope()->tripChosen());
        QTest::mouseClick(scope()->tripButton(), Qt::LeftButton);
        QVERIFY(scope()->tripButton()->isChecked());
        QCOMPARE(SettingsStore::shared().stringValue(SettingsKeys::kDashboardFigures), QString("trip"));
        // On to the end of the first clip (Right twice: ten seconds) and into the second, then paused there:
        // the first clip whole and the second so far.
        QTest::keyClick(keyTarget(), Qt::Key_Right);
        QTest::keyClick(keyTarget(), Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(
            video()->activeUrl() == std::optional<QUrl>(m_drive[1]) && video()->currentTime() >= 1.5, 30000);
        QTest::keyClick(keyTarget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!video()->platformEngine()->isPlaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), expected(m_drive.mid(0, 2), qint64(video()->currentTime())),
                                  10000);
        const QStringList trip = shown();
        m_player->screenshot("dashboardtrip", "1-trip-in-the-second-clip");
        // The trip's distance so far is beyond the second clip's whole distance alone.
        QVERIFY2(trip != clipFigures(m_drive[1]), qPrintable(trip.join(" | ")));

        QTest::mouseClick(scope()->clipButton(), Qt::LeftButton);
        QCOMPARE(shown(), clipFigures(m_drive[1]));
        QCOMPARE(SettingsStore::shared().stringValue(SettingsKeys::kDashboardFigures), QString("clip"));
        QTest::mouseClick(scope()->tripButton(), Qt::LeftButton);
        QCOMPARE(shown(), trip);
    }

    void aLoneClipShowsItsOwnFigures() {
        QVERIFY(open({m_lone}));
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_lone), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!scope()->isEnabled(), 10000);
        QVERIFY(scope()->clipButton()->isChecked());
        QVERIFY(scope()->tripChosen()); // the choice stays for the next trip
        QTRY_COMPARE_WITH_TIMEOUT(shown(), clipFigures(m_lone), 10000);
        m_player->screenshot("dashboardtrip", "2-lone-clip");
    }

    void theNextStartKeepsTheChoice() {
        m_player->stop();
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        QVERIFY(scope()->tripChosen());
        // The drive's last clip played into its second second: the whole trip up to there.
        QVERIFY(open({m_drive[2]}));
        QTRY_VERIFY_WITH_TIMEOUT(
            video()->activeUrl() == std::optional<QUrl>(m_drive[2]) && video()->currentTime() >= 1.5, 30000);
        QTest::keyClick(keyTarget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!video()->platformEngine()->isPlaying(), 10000);
        QVERIFY(scope()->isEnabled() && scope()->tripButton()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(shown(), expected(m_drive, qint64(video()->currentTime())), 10000);
        m_player->screenshot("dashboardtrip", "3-after-a-restart");
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestDashboardTrip)
#include "tst_dashboardtrip.moc"
