// A drive of three clips on the real window under Xvfb with the real engine, as a person uses the seek bar
// that spans the trip: Trip clicked on the transport bar, a click in the last clip, a drag across a
// boundary, Right across a boundary, N into the next clip's event, In and Out points in two clips saved as
// one file, and the drive played over two boundaries. Each clip shows its number and its frame's as a bar
// code (clip k, frame n: k × 1000 + n in 16 bars, the lowest bit on the left), read back from the screen:
// nothing else may show between the last frame of a clip and the first of the next.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "ChannelArea.h"
#include "MediaTrackReader.h"
#include "MyCustomSlider.h"
#include "PlatformEngine.h"
#include "PlayerHarness.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "TransportBar.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kFps = 30;
constexpr int kSeconds = 6;
constexpr double kTrip = 3 * kSeconds;

QStringList barCodedClip(int clip) {
    const QString source =
        QString(
            "color=c=black:s=320x180:r=%1:d=%2,format=yuv420p,"
            "geq=lum='if(lt(Y\\,150)\\,if(mod(floor((N+%3)/pow(2\\,floor(X/20)))\\,2)\\,230\\,25)\\,128)':"
            "cb=128:cr=128")
            .arg(kFps)
            .arg(kSeconds)
            .arg(clip * 1000);
    return {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-crf", "12", "-g", "30", "-pix_fmt", "yuv420p"};
}

} // namespace

class TestTripBar : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QList<QUrl> m_drive;

    VideoViewController* video() const { return m_player->video(); }
    MyCustomSlider* bar() const { return video()->timeSlider(); }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_player->window(), key, modifiers);
    }
    QPoint barPoint(double tripSecond) const {
        return QPoint(qRound(bar()->xOf(tripSecond / kTrip)), bar()->height() / 2);
    }
    bool plays(int clip, double from, double to) const {
        const double at = video()->currentTime();
        return video()->activeUrl() == std::optional<QUrl>(m_drive[clip]) && at >= from && at <= to;
    }
    bool paused() const { return !video()->platformEngine()->isPlaying(); }

    // The number the main picture shows now (-1 when none can be read).
    int shownNumber() const {
        const QRect rect = video()->channelArea()->mainPictureRect();
        const double scale = std::min(rect.width() / 320.0, rect.height() / 180.0);
        const QPoint origin = video()->channelArea()->mapToGlobal(
            QPoint(qRound(rect.x() + (rect.width() - 320 * scale) / 2),
                   qRound(rect.y() + (rect.height() - 180 * scale) / 2 + 70 * scale)));
        const QImage line = QGuiApplication::primaryScreen()
                                ->grabWindow(0, origin.x(), origin.y(), qRound(320 * scale), 1)
                                .toImage();
        if (line.isNull())
            return -1;
        int number = 0;
        for (int bit = 0; bit < 16; ++bit) {
            const QColor c = line.pixelColor(std::min(line.width() - 1, int((bit * 20 + 10) * scale)), 0);
            if (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() > 128)
                number |= 1 << bit;
        }
        return number;
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = kSeconds;
        for (int part = 1; part <= 3; ++part) {
            if (part == 2)
                drive.bumpSecond = 3; // an event in the middle clip: a jolt
            m_drive << m_player->clip(QString("2024_0601_08300%1_F.mp4").arg(part), barCodedClip(part),
                                      drive);
            drive = drive.next();
        }
        SettingsStore::shared().setValue(SettingsKeys::kTripTimeline, false);
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        m_player->window()->resize(1300, 820);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls(m_drive);
        QVERIFY(opened.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(plays(0, 0.3, kSeconds), 20000);
    }

    void theBarSpansTheTrip() {
        QCOMPARE(video()->totalTimeField()->text(), QString("00:06"));
        QVERIFY(bar()->ticks().isEmpty());
        QToolButton* trip = video()->controlView()->tripButton();
        QCOMPARE(trip->text(), QString("Trip"));
        QTest::mouseClick(trip, Qt::LeftButton);
        QVERIFY(trip->isChecked());
        QVERIFY(SettingsStore::shared().value(SettingsKeys::kTripTimeline).toBool());
        // Two boundaries as ticks, the trip's length, the middle clip's hard stop among the marks.
        QTRY_COMPARE(bar()->ticks().size(), 2);
        QVERIFY(std::abs(bar()->ticks()[0] - 1.0 / 3) < 0.01 && std::abs(bar()->ticks()[1] - 2.0 / 3) < 0.01);
        QCOMPARE(video()->totalTimeField()->text(), QString("00:18"));
        QTRY_VERIFY(!bar()->marks().isEmpty());
        QVERIFY(bar()->marks().first().fraction > 1.0 / 3 && bar()->marks().first().fraction < 2.0 / 3);
        m_player->screenshot("tripbar", "1-trip-bar");
    }

    void aClickInTheLastClipPlaysItThere() {
        QTest::mouseClick(bar(), Qt::LeftButton, {}, barPoint(15.5)); // the last clip's 3.5 s
        QTRY_VERIFY_WITH_TIMEOUT(plays(2, 2.5, 5), 20000);
        QVERIFY(!paused());
        // The bar says where the trip is.
        QTRY_VERIFY(video()->currentTimeField()->text() >= QString("00:14"));
    }

    void aDragAcrossABoundary() {
        QTest::mousePress(bar(), Qt::LeftButton, {}, barPoint(16));
        QTest::mouseMove(bar(), barPoint(11));
        QTest::mouseMove(bar(), barPoint(8.2)); // the middle clip's 2.2 s
        QCOMPARE(video()->currentTimeField()->text(), QString("00:08"));
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, barPoint(8.2));
        QTRY_VERIFY_WITH_TIMEOUT(plays(1, 1.5, 4), 20000);
    }

    void rightAndLeftAcrossBoundaries() {
        pressKey(Qt::Key_Space);
        QTRY_VERIFY(paused());
        QTest::mouseClick(bar(), Qt::LeftButton, {}, barPoint(4)); // the first clip's 4 s, paused
        QTRY_VERIFY_WITH_TIMEOUT(plays(0, 3, 5) && paused(), 20000);
        pressKey(Qt::Key_Right); // 9 s of the trip: the middle clip's 3 s, still paused
        QTRY_VERIFY_WITH_TIMEOUT(plays(1, 2, 4.5), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(paused(), 10000);
        pressKey(Qt::Key_Right);
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left); // quick presses add up: back to the first clip's 4 s
        QTRY_VERIFY_WITH_TIMEOUT(plays(0, 3, 5), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(paused(), 10000);
    }

    void nGoesToTheNextClipsEvent() {
        pressKey(Qt::Key_N);
        QTRY_VERIFY_WITH_TIMEOUT(plays(1, 2, 4.5), 20000);
    }

    void inAndOutInTwoClipsSaveThePartBetween() {
        QTest::mouseClick(bar(), Qt::LeftButton, {}, barPoint(3)); // the first clip's 3 s
        QTRY_VERIFY_WITH_TIMEOUT(plays(0, 2, 4) && paused(), 20000);
        const double in = video()->currentTime();
        pressKey(Qt::Key_I);
        QTest::mouseClick(bar(), Qt::LeftButton, {}, barPoint(10)); // the middle clip's 4 s
        QTRY_VERIFY_WITH_TIMEOUT(plays(1, 3, 5) && paused(), 20000);
        const double out = kSeconds + video()->currentTime();
        pressKey(Qt::Key_O);
        QTRY_VERIFY(video()->inPoint() && video()->outPoint());
        QVERIFY(std::abs(*video()->inPoint() - in) < 0.1 && std::abs(*video()->outPoint() - out) < 0.1);

        QPointer<QFileDialog> dialog;
        QObject context; // the connection ends with this test
        connect(video(), &VideoViewController::saveDialogShown, &context,
                [&dialog](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        QSignalSpy saved(video(), &VideoViewController::clipSaved);
        QVERIFY(m_player->chooseFromMenu({"File", "Save Clip…"}));
        QTRY_VERIFY(dialog && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        const QString folder = m_player->mediaPath("saved");
        QVERIFY(QDir().mkpath(folder));
        dialog->setDirectory(folder);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name && name->text().contains("part of a trip, 2 clips"));
        name->clear();
        QTest::keyClicks(name, "cut in.mp4");
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(saved.wait(60000));
        QVERIFY2(saved.first().at(1).toBool(), qPrintable(saved.first().at(2).toString()));
        // From the key frame at or before the in point (a key frame a second) to the out point.
        const double length =
            MediaTrackReader::length(QFile::encodeName(QDir(folder).filePath("cut in.mp4")));
        QVERIFY2(length > out - in - 0.2 && length < out - in + 1.2, qPrintable(QString::number(length)));
        m_player->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
    }

    // From the first clip's last two seconds to the last clip's first second: at each boundary the last
    // frames of one clip are followed by the first frames of the next, with nothing between them.
    void theDrivePlaysOnOverItsBoundaries() {
        QTest::mouseClick(bar(), Qt::LeftButton, {}, barPoint(kSeconds - 2));
        QTRY_VERIFY_WITH_TIMEOUT(plays(0, 3, 5) && paused(), 20000);
        pressKey(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!paused(), 10000);
        QList<std::pair<qint64, int>> readings; // ms, number
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && (readings.isEmpty() || readings.last().second < 3000 + kFps)) {
            const int number = shownNumber();
            if (readings.isEmpty() || readings.last().second != number)
                readings.append({clock.elapsed(), number});
            QTest::qWait(2);
        }
        m_player->screenshot("tripbar", "2-played-over-the-boundaries");
        for (int clip = 1; clip <= 2; ++clip) {
            const int next = (clip + 1) * 1000;
            const auto first = std::find_if(readings.begin(), readings.end(), [next](const auto& r) {
                return r.second >= next && r.second < next + 999;
            });
            QVERIFY2(first != readings.end(), qPrintable(QString("clip %1 never showed").arg(clip + 1)));
            const auto before = std::prev(first);
            QVERIFY2(
                first != readings.begin() && before->second >= clip * 1000 + kSeconds * kFps - 3 &&
                    before->second < clip * 1000 + kSeconds * kFps,
                qPrintable(QString("before clip %1's first frame: %2").arg(clip + 1).arg(before->second)));
            QVERIFY2(first->second <= next + 2, qPrintable(QString::number(first->second)));
            qInfo("boundary %d: frame %d, then frame %d of the next clip %lld ms later", clip,
                  before->second % 1000, first->second % 1000, first->first - before->first);
        }
    }

    void theChoiceIsKept() {
        m_player->stop();
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        QVERIFY(video()->controlView()->tripButton()->isChecked());
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestTripBar)
#include "tst_tripbar.moc"
