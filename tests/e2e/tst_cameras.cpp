// The cameras of one moment on the real window under Xvfb, with the real engines: a front clip whose row
// lists a rear clip of the same minute (as a card's import stores it) plays with the rear picture beside it.
// Each test clip carries its frame number as a bar code (16 bars, the lowest bit on the left) and its
// camera as the colour of a strip under the bars (front blue, rear red); both are read back from the screen
// to measure how far the two pictures are apart, after a while of playing, after a seek, at double speed
// and paused. A click on the small picture swaps the two; C cycles picture in picture, side by side and the
// main picture alone; the small picture is dragged to another corner.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "ChannelArea.h"
#include "CompanionPlayers.h"
#include "MyCache.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlayListStore.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "RowChannels.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr int kFps = 30;
constexpr int kSeconds = 20;

// A clip whose frames show their number in 16 bars over 150 of its 180 lines, above a strip of its colour.
QStringList barCodedClip(int cb, int cr) {
    const QString source =
        QString("color=c=black:s=320x180:r=%1:d=%2,format=yuv420p,"
                "geq=lum='if(lt(Y\\,150)\\,if(mod(floor(N/pow(2\\,floor(X/20)))\\,2)\\,230\\,25)\\,128)':"
                "cb='%3':cr='%4'")
            .arg(kFps)
            .arg(kSeconds)
            .arg(cb)
            .arg(cr);
    return {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-crf", "12", "-g", "30", "-pix_fmt", "yuv420p"};
}

struct Reading {
    int frame = -1;
    char camera = '?'; // 'F' blue strip, 'R' red strip
};

// The frame number and the camera of the picture painted in `rect` (global coordinates) of `screen`: the
// surface draws the 16:9 picture fitted into its rectangle.
Reading read(const QImage& screen, const QRect& rect) {
    const double scale = std::min(rect.width() / 320.0, rect.height() / 180.0);
    const double left = rect.x() + (rect.width() - 320 * scale) / 2;
    const double top = rect.y() + (rect.height() - 180 * scale) / 2;
    Reading reading;
    if (scale <= 0)
        return reading;
    int frame = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const QColor c = screen.pixelColor(int(left + (bit * 20 + 10) * scale), int(top + 70 * scale));
        if (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() > 128)
            frame |= 1 << bit;
    }
    reading.frame = frame;
    const QColor strip = screen.pixelColor(int(left + 160 * scale), int(top + 168 * scale));
    reading.camera = strip.blue() > strip.red() + 40 ? 'F' : strip.red() > strip.blue() + 40 ? 'R' : '?';
    return reading;
}

} // namespace

class TestCameras : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QUrl m_front, m_rear;

    VideoViewController* video() const { return m_player->video(); }
    ChannelArea* area() const { return video()->channelArea(); }

    QRect global(const QRect& rect) const { return QRect(area()->mapToGlobal(rect.topLeft()), rect.size()); }

    // Both pictures as the screen shows them now: (main picture, small picture).
    std::pair<Reading, Reading> readScreen() const {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return {read(screen, global(area()->mainPictureRect())),
                read(screen, global(area()->companionRect(0)))};
    }

    // The largest distance in frames between the two pictures over `samples` readings a tenth of a second
    // apart; -1 when a picture could not be read.
    int worstDrift(int samples) const {
        int worst = 0;
        for (int i = 0; i < samples; ++i) {
            const auto [main, small] = readScreen();
            if (main.frame < 0 || small.frame < 0)
                return -1;
            worst = std::max(worst, std::abs(main.frame - small.frame));
            QTest::qWait(100);
        }
        return worst;
    }

    // Waits until the two pictures are at most a frame apart five readings in a row, then measures the
    // worst over a second; how long they took to come into step is logged.
    int driftOnceInStep(const char* what, int samples = 10) const {
        QElapsedTimer clock;
        clock.start();
        int together = 0; // readings in a row at most a frame apart
        const bool inStep = QTest::qWaitFor(
            [this, &together] {
                const auto [main, small] = readScreen();
                const bool near =
                    main.frame >= 0 && small.frame >= 0 && std::abs(main.frame - small.frame) <= 1;
                together = near ? together + 1 : 0;
                if (near)
                    QTest::qWait(60);
                return together >= 5;
            },
            10000);
        const qint64 took = clock.elapsed();
        const int drift = inStep ? worstDrift(samples) : -1;
        qInfo().noquote() << what << ": in step after" << took << "ms, then at most" << drift
                          << "frames apart";
        return drift;
    }

    bool bothShowFrames() const {
        return video()->platformEngine()->surface()->frameTime() >= 0 &&
               video()->companions()->count() == 1 && video()->companions()->frameSeconds(0).has_value();
    }

    // A click at a place of the screen, given to the widget the window finds there.
    static void clickAt(const QPoint& global) {
        QWidget* target = QApplication::widgetAt(global);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_player->window(), key, modifiers);
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        SyntheticDrive drive = SyntheticDrive::china();
        drive.seconds = kSeconds;
        m_front = m_player->clip("20240601_083000_F.mp4", barCodedClip(200, 80), drive);
        m_rear = m_player->clip("20240601_083000_R.mp4", barCodedClip(80, 200), std::nullopt);
        // The list a card's import stored in an earlier run: the front clip's row lists the rear clip.
        QVariantMap row{{"key_path", MyCache::fileKey(m_front)}};
        RowChannels::write(row, "F", {{MyCache::fileKey(m_rear), "R"}}, RowChannels::Origin::Driving);
        PlayListStore::shared().append(PlayListEntry::fromDictionary(row));
        QVERIFY(PlayListStore::shared().flush(5000));
        PlayListStore::resetShared();
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        m_player->window()->resize(1300, 820);
    }

    void bothCamerasPlayInStep() {
        QListView* list = m_player->playlist()->tableView();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 40, row.center().y()));
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_front), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(bothShowFrames(), 20000);
        QCOMPARE(area()->mode(), ChannelLayout::Mode::PictureInPicture);
        const QRect small = area()->companionRect(0);
        QVERIFY2(std::abs(small.width() - area()->width() / 4) <= 1,
                 qPrintable(QString::number(small.width())));

        int drift = driftOnceInStep("playing");
        auto [main, rear] = readScreen();
        QCOMPARE(main.camera, 'F');
        QCOMPARE(rear.camera, 'R');
        m_player->screenshot("cameras", "1-picture-in-picture");
        QVERIFY2(drift >= 0 && drift <= 1, qPrintable(QString::number(drift)));

        pressKey(Qt::Key_Right); // 5 s on
        QTest::qWait(300);
        drift = driftOnceInStep("after a seek");
        QVERIFY2(drift >= 0 && drift <= 1, qPrintable(QString::number(drift)));

        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_Left);
        pressKey(Qt::Key_BracketRight); // 2×
        QTest::qWait(300);
        drift = driftOnceInStep("at 2x", 8);
        QVERIFY2(drift >= 0 && drift <= 1, qPrintable(QString::number(drift)));
        pressKey(Qt::Key_Backspace);

        pressKey(Qt::Key_Space); // paused: the same frame in both
        QTRY_VERIFY(!video()->platformEngine()->isPlaying());
        QTest::qWait(300);
        drift = driftOnceInStep("paused", 3);
        QVERIFY2(drift >= 0 && drift <= 1, qPrintable(QString::number(drift)));
        m_player->screenshot("cameras", "2-paused");

        // Frame steps: each key moves the picture by exactly one frame, and the rear camera shows the very
        // same frame.
        const auto frames = [this] {
            const auto [main, small] = readScreen();
            return QString("screen %1 %2, frame times %3 %4")
                .arg(main.frame)
                .arg(small.frame)
                .arg(video()->platformEngine()->surface()->frameTime())
                .arg(video()->companions()->frameSeconds(0).value_or(-1));
        };
        // Waits until both pictures show `frame`.
        const auto stepsTo = [this](int frame) {
            return QTest::qWaitFor(
                [this, frame] {
                    const auto [main, small] = readScreen();
                    return main.frame == frame && small.frame == frame;
                },
                5000);
        };
        const int before = readScreen().first.frame;
        pressKey(Qt::Key_Period);
        QVERIFY2(stepsTo(before + 1), qPrintable(QString("%1 (%2 before)").arg(frames()).arg(before)));
        pressKey(Qt::Key_Period); // quick presses add up
        pressKey(Qt::Key_Period);
        QVERIFY2(stepsTo(before + 3), qPrintable(QString("%1 (%2 before)").arg(frames()).arg(before)));
        pressKey(Qt::Key_Comma);
        QVERIFY2(stepsTo(before + 2), qPrintable(QString("%1 (%2 before)").arg(frames()).arg(before)));
        QVERIFY(!video()->platformEngine()->isPlaying());
    }

    void aClickSwapsAndCCyclesTheLayouts() {
        // The small picture clicked where the window shows it: the rear camera is the big one, the front
        // small. Events go to the widget the window gives them to at that place, as a real click's do.
        const QPoint rearCentre = global(area()->companionRect(0)).center();
        clickAt(rearCentre);
        QTRY_COMPARE(area()->swapped(), 0);
        QTest::qWait(300);
        auto [main, small] = readScreen();
        QCOMPARE(main.camera, 'F'); // the main file's picture, now in the small place
        QVERIFY(area()->mainPictureRect().width() < area()->width() / 2);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QCOMPARE(read(screen, global(area()->rect())).camera, 'R');
        m_player->screenshot("cameras", "3-swapped");
        // Clicked again: back.
        clickAt(global(area()->mainPictureRect()).center());
        QTRY_COMPARE(area()->swapped(), -1);

        // Dragged to the top left corner.
        const QPoint from = global(area()->companionRect(0)).center();
        QWidget* pressed = QApplication::widgetAt(from);
        QVERIFY(pressed);
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(from));
        const QPoint to = from - QPoint(2000, 2000);
        QMouseEvent move(QEvent::MouseMove, QPointF(pressed->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressed, &move);
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(to));
        QCOMPARE(area()->companionRect(0).topLeft(), QPoint(ChannelLayout::kMargin, ChannelLayout::kMargin));
        QCOMPARE(area()->swapped(), -1); // a drag is no click
        m_player->screenshot("cameras", "4-moved");

        // C: side by side, then the main picture alone, then picture in picture again; remembered.
        m_player->window()->activateWindow();
        pressKey(Qt::Key_C);
        QTRY_COMPARE(area()->mode(), ChannelLayout::Mode::SideBySide);
        QCOMPARE(area()->companionRect(0).width(), area()->width() - area()->width() / 2);
        QTest::qWait(500);
        std::tie(main, small) = readScreen();
        QCOMPARE(main.camera, 'F');
        QCOMPARE(small.camera, 'R');
        m_player->screenshot("cameras", "5-side-by-side");
        pressKey(Qt::Key_C);
        QTRY_COMPARE(area()->mode(), ChannelLayout::Mode::Hidden);
        QVERIFY(!video()->companions()->surface(0)->isVisible());
        QCOMPARE(SettingsStore::shared().value(SettingsKeys::kCameraLayout).toString(), QString("hidden"));
        pressKey(Qt::Key_C);
        QTRY_COMPARE(area()->mode(), ChannelLayout::Mode::PictureInPicture);
        QTRY_VERIFY(video()->companions()->surface(0)->isVisible());
    }

    void snapshotAndSaveClipKeepEveryCamera() {
        // Paused, Ctrl+S: a picture of each camera, the same moment in both.
        if (video()->platformEngine()->isPlaying())
            pressKey(Qt::Key_Space);
        QTRY_VERIFY(!video()->platformEngine()->isPlaying());
        QTemporaryDir pictures;
        video()->setSnapshotFolder(pictures.path());
        QTest::qWait(500);
        pressKey(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(QDir(pictures.path()).entryList(QDir::Files).size(), 2);
        QMap<char, int> frames;
        for (const QString& file : QDir(pictures.path()).entryList(QDir::Files)) {
            const QImage image(pictures.filePath(file));
            const Reading reading = read(image, QRect(0, 0, 320, 180)); // the frame at its own size, on top
            frames[reading.camera] = reading.frame;
            QVERIFY2(file.contains(reading.camera == 'F' ? "_F" : "_R"), qPrintable(file));
        }
        QVERIFY2(frames.contains('F') && frames.contains('R') && std::abs(frames['F'] - frames['R']) <= 1,
                 qPrintable(QString("%1 %2").arg(frames.value('F')).arg(frames.value('R'))));
        QVERIFY2(video()->noticeLabel()->text().contains("2 cameras"),
                 qPrintable(video()->noticeLabel()->text()));

        // Save Clip: the part of both cameras, the rear one named after its own clip.
        QPointer<QFileDialog> dialog;
        QObject context; // the connection ends with this test
        connect(video(), &VideoViewController::saveDialogShown, &context,
                [&dialog](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        QSignalSpy saved(video(), &VideoViewController::clipSaved);
        pressKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(dialog && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTemporaryDir folder;
        dialog->setDirectory(folder.path());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        const QString offered = name->text();
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(saved.wait(30000));
        QVERIFY2(saved.first().at(1).toBool(), qPrintable(saved.first().at(2).toString()));
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY2(files.contains(offered), qPrintable(files.join(", ")));
        files.removeAll(offered);
        QVERIFY2(files.first().startsWith("20240601_083000_R"), qPrintable(files.first()));
        QVERIFY2(video()->noticeLabel()->text().contains("Clips of 2 cameras saved to"),
                 qPrintable(video()->noticeLabel()->text()));
    }

    void anotherClipLeavesNoCompanion() {
        const QUrl plain = m_player->clip("plain.mp4", PlayerHarness::h264(3), std::nullopt);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({plain});
        QVERIFY(opened.wait(30000));
        QTRY_COMPARE(video()->activeUrl(), std::optional<QUrl>(plain));
        QCOMPARE(video()->companions()->count(), 0);
        QCOMPARE(area()->companionCount(), 0);
        QCOMPARE(area()->mainPictureRect(), area()->rect());
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestCameras)
#include "tst_cameras.moc"
