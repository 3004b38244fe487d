// The transport keys and controls as a person uses them, on the real window under Xvfb with the real engines
// and real clips: Shift+N walking back through the events of the list, paused or playing; quick Right
// presses adding up in both engines; the keys for volume, mute, speed and repeat; Tab through every control
// of the bar; the map keeping its arrows; the speed popup. Screenshots of each step go to the test artefacts.
#include "AppDelegate.h"
#include "AppManager.h"
#include "CVWebViewController.h"
#include "CVWindowController.h"
#include "MyCache.h"
#include "MyCustomSlider.h"
#include "PlatformEngine.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SpeedPlayerViewController.h"
#include "VideoViewController.h"
#include "VlcEngine.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>

class TestTransportKeys : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QUrl m_first, m_plain, m_second; // events at 6 and 14; none; one at 5
    QUrl m_mp4, m_ts;                // long clips for the seek keys, one per engine

    VideoViewController* video() const { return m_player->video(); }

    // Where the keyboard's keys go: the window's focus widget, as the window system delivers them.
    QWidget* keyTarget() const {
        QWidget* focus = QApplication::focusWidget();
        QWidget* active = QApplication::activeWindow();
        return focus ? focus : active ? active : m_player->window();
    }

    bool playing() const {
        return video()->isTSvideo() ? video()->vlcEngine()->isPlaying()
                                    : video()->platformEngine()->isPlaying();
    }

    // The file plays from the start in the main window, which has the focus.
    bool play(const QUrl& clip) {
        m_player->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_player->window()))
            return false;
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({clip});
        return opened.wait(30000) && QTest::qWaitFor(
                                         [&] {
                                             return video()->activeUrl() == std::optional<QUrl>(clip) &&
                                                    playing() && video()->currentTime() > 0.5;
                                         },
                                         30000);
    }

    // Paused, and the engine has stopped moving.
    bool pause() {
        QTest::keyClick(keyTarget(), Qt::Key_Space);
        return QTest::qWaitFor([&] { return !playing(); }, 10000);
    }

    // The clip that plays stands at `second` (the engine itself, not only the clock) and is paused.
    bool pausedAt(const QUrl& clip, double second) const {
        return video()->activeUrl() == std::optional<QUrl>(clip) && !playing() &&
               std::abs(video()->currentTime() - second) < 1.0 && video()->playButton()->isEnabled();
    }

    int elapsedSeconds() const {
        const QStringList parts = video()->currentTimeField()->text().split(':');
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    }

    static float storedVolume() { return SettingsStore::shared().floatValue(SettingsKeys::kVolume); }

    // The speed popup's content once it is shown.
    SpeedPlayerViewController* openSpeedPopup() {
        QTest::mouseClick(video()->playSpeedButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return video()->openPopover() && video()->openPopover()->isVisible(); }))
            return nullptr;
        if (!QTest::qWaitForWindowExposed(video()->openPopover()))
            return nullptr;
        return video()->openPopover()->findChild<SpeedPlayerViewController*>();
    }

    static QString pageJson(QWebEngineView* web, const QString& expression) {
        QString text;
        bool done = false;
        web->page()->runJavaScript("JSON.stringify(" + expression + ")", [&](const QVariant& result) {
            text = result.toString();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qWarning() << "the map page did not answer";
        return text;
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        qputenv("KESTRUN_MAP_DIR", KESTRUN_MAP_PAGES);
        SyntheticDrive first = SyntheticDrive::china();
        first.seconds = 20;
        first.hardStopSecond = 6;
        first.bumpSecond = 14;
        SyntheticDrive plain = SyntheticDrive::world();
        plain.seconds = 20;
        SyntheticDrive second = SyntheticDrive::world();
        second.seconds = 20;
        second.bumpSecond = 5;
        m_first = m_player->clip("first.mp4", PlayerHarness::h264(20), first);
        m_plain = m_player->clip("plain.mp4", PlayerHarness::h264(20), plain);
        m_second = m_player->clip("second.mp4", PlayerHarness::h264(20), second);
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = 40;
        m_mp4 = m_player->clip("long.mp4", PlayerHarness::h264(40), drive);
        // With a sound track, as cameras record (the VLC engine's volume is its sound output's).
        m_ts = m_player->clip(
            "long.ts",
            {"-f",       "lavfi",   "-i",           "testsrc=size=320x180:rate=10:duration=40",
             "-f",       "lavfi",   "-i",           "sine=frequency=300:sample_rate=48000:duration=40",
             "-c:v",     "libx265", "-x265-params", "log-level=none",
             "-pix_fmt", "yuv420p", "-g",           "10",
             "-c:a",     "aac",     "-shortest",    "-f",
             "mpegts"},
            std::nullopt);
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({m_first, m_plain, m_second});
        QVERIFY(opened.wait(30000));
    }

    // Paused, N and Shift+N go from event to event across the clips (over the clip without events) and the
    // file stays paused, in its own clip and in another one.
    void eventKeysKeepAPausedFilePaused() {
        QVERIFY(play(m_first));
        QVERIFY(pause());
        const auto events = MyCache::drivingEvents(MyCache::fileKey(m_first));
        QVERIFY(events && !events->empty() && events->front().second == 6 && events->back().second == 14);
        QTRY_VERIFY_WITH_TIMEOUT(video()->timeSlider()->marks().size() == qsizetype(events->size()), 20000);
        QTest::keyClick(keyTarget(), Qt::Key_Left); // from the start
        QTRY_VERIFY(video()->currentTime() < 0.5);
        const QList<std::pair<QUrl, double>> forward = {{m_first, 6}, {m_first, 14}, {m_second, 5}};
        for (const auto& [clip, second] : forward) {
            QTest::keyClick(keyTarget(), Qt::Key_N);
            QTRY_VERIFY2_WITH_TIMEOUT(pausedAt(clip, second),
                                      qPrintable(QString("%1 at %2, playing %3, for %4 at %5")
                                                     .arg(video()->activeUrl()->fileName())
                                                     .arg(video()->currentTime())
                                                     .arg(playing())
                                                     .arg(clip.fileName())
                                                     .arg(second)),
                                      30000);
        }
        m_player->screenshot("transportkeys", "1-next-event-paused");
        QTest::keyClick(keyTarget(), Qt::Key_N); // the list's last event: nothing further
        QVERIFY(pausedAt(m_second, 5));
        // Back again, pressed as soon as each jump shows: every event, none twice.
        const QList<std::pair<QUrl, double>> back = {{m_first, 14}, {m_first, 6}};
        for (const auto& [clip, second] : back) {
            QTest::keyClick(keyTarget(), Qt::Key_N, Qt::ShiftModifier);
            QTRY_VERIFY2_WITH_TIMEOUT(pausedAt(clip, second),
                                      qPrintable(QString("%1 at %2, playing %3, for %4 at %5")
                                                     .arg(video()->activeUrl()->fileName())
                                                     .arg(video()->currentTime())
                                                     .arg(playing())
                                                     .arg(clip.fileName())
                                                     .arg(second)),
                                      30000);
        }
        QCOMPARE(video()->playButton()->accessibleName(), QString("Play")); // the button says it is paused
        m_player->screenshot("transportkeys", "2-previous-event-paused");
    }

    // Playing, Shift+N well past an event goes to that event, and pressed again at once to the ones
    // before it, into the earlier clip.
    void previousEventWalksBackWhilePlaying() {
        QVERIFY(play(m_second));
        QTRY_VERIFY_WITH_TIMEOUT(video()->currentTime() > 8, 30000); // three seconds past its event
        const QList<std::pair<QUrl, double>> back = {{m_second, 5}, {m_first, 14}, {m_first, 6}};
        for (const auto& [clip, second] : back) {
            QTest::keyClick(keyTarget(), Qt::Key_N, Qt::ShiftModifier);
            QTRY_VERIFY2_WITH_TIMEOUT(video()->activeUrl() == std::optional<QUrl>(clip) &&
                                          std::abs(video()->currentTime() - second) < 0.9,
                                      qPrintable(QString("%1 at %2, for %3 at %4")
                                                     .arg(video()->activeUrl()->fileName())
                                                     .arg(video()->currentTime())
                                                     .arg(clip.fileName())
                                                     .arg(second)),
                                      30000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(playing(), 10000); // it played on
        m_player->screenshot("transportkeys", "3-previous-event-playing");
    }

    // Five quick presses of Right while paused move five times five seconds, and the file stays paused.
    void quickRightsAddUpWhilePaused_data() {
        QTest::addColumn<bool>("transportStream");
        QTest::newRow("platform engine (MP4)") << false;
        QTest::newRow("VLC engine (transport stream)") << true;
    }
    void quickRightsAddUpWhilePaused() {
        QFETCH(bool, transportStream);
        QVERIFY(play(transportStream ? m_ts : m_mp4));
        QCOMPARE(video()->isTSvideo(), transportStream);
        QVERIFY(pause());
        // The paused place settles (a VLC pause lands on the frame it had decoded).
        double start = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const double before = video()->currentTime();
                QTest::qWait(300);
                start = video()->currentTime();
                return before == start;
            },
            10000));
        QVERIFY(start < 10);
        for (int press = 0; press < 5; ++press)
            QTest::keyClick(keyTarget(), Qt::Key_Right);
        const double target = start + 25;
        // The platform engine seeks to whole seconds and the VLC engine by whole seconds: the place is less
        // than a second short of the target (a press lost, or landing a second short, is a whole second or
        // more), and the time label shows that place in whole seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(video()->currentTime() > target - 1.0 &&
                                      video()->currentTime() <= target + 0.5 &&
                                      std::abs(elapsedSeconds() - video()->currentTime()) < 1.0,
                                  qPrintable(QString("from %1 at %2 (%3)")
                                                 .arg(start)
                                                 .arg(video()->currentTime())
                                                 .arg(video()->currentTimeField()->text())),
                                  20000);
        QVERIFY(!playing());
        // Still paused once the engine has made the seeks: the time stands.
        double stands = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const double before = video()->currentTime();
                QTest::qWait(500);
                stands = video()->currentTime();
                return before == stands;
            },
            10000));
        QVERIFY2(std::abs(stands - target) <= 1.0, qPrintable(QString::number(stands)));
        QVERIFY(!playing());
        m_player->screenshot("transportkeys", QString("4-five-rights-") + (transportStream ? "ts" : "mp4"));
        // Back the same way, from the target of the last press.
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(keyTarget(), Qt::Key_Left);
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(video()->currentTime() - (target - 15)) <= 1.0,
                                  qPrintable(QString::number(video()->currentTime())), 20000);
        QVERIFY(!playing());
    }

    // Quick presses of Right while playing: the file lands on their sum and plays on from there (a burst
    // of seeks once left the platform engine's picture and time standing while it said it played).
    void quickRightsWhilePlayingPlayOn_data() {
        QTest::addColumn<bool>("transportStream");
        QTest::newRow("platform engine (MP4)") << false;
        QTest::newRow("VLC engine (transport stream)") << true;
    }
    void quickRightsWhilePlayingPlayOn() {
        QFETCH(bool, transportStream);
        QVERIFY(play(transportStream ? m_ts : m_mp4));
        QTest::keyClick(keyTarget(), Qt::Key_Left); // near the start, so that the sum is well inside the file
        QTRY_VERIFY_WITH_TIMEOUT(video()->currentTime() < 4, 10000);
        const double start = video()->currentTime();
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(keyTarget(), Qt::Key_Right);
        QTRY_VERIFY2_WITH_TIMEOUT(elapsedSeconds() >= int(start) + 14,
                                  qPrintable(video()->currentTimeField()->text()), 20000);
        const int landed = elapsedSeconds();
        QTRY_VERIFY2_WITH_TIMEOUT(elapsedSeconds() >= landed + 3,
                                  qPrintable(QString("landed at %1, now %2, playing %3")
                                                 .arg(landed)
                                                 .arg(video()->currentTimeField()->text())
                                                 .arg(playing())),
                                  15000);
        QVERIFY(playing());
        m_player->screenshot("transportkeys",
                             QString("4b-rights-playing-") + (transportStream ? "ts" : "mp4"));
    }

    // Volume, mute, speed and repeat by their keys, with the focus on the play list, in both engines and in
    // the video's full screen: the engine, the stored setting and the buttons follow.
    void volumeMuteSpeedAndRepeatKeys_data() {
        QTest::addColumn<bool>("transportStream");
        QTest::newRow("platform engine (MP4)") << false;
        QTest::newRow("VLC engine (transport stream)") << true;
    }
    void volumeMuteSpeedAndRepeatKeys() {
        QFETCH(bool, transportStream);
        QVERIFY(play(transportStream ? m_ts : m_mp4));
        playlist()->tableView()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), playlist()->tableView());
        const auto engineVolume = [&] {
            return transportStream ? video()->vlcEngine()->volume() / 100.0
                                   : double(video()->platformEngine()->volume());
        };
        const auto engineRate = [&] {
            return transportStream ? double(video()->vlcEngine()->rate())
                                   : double(video()->platformEngine()->rate());
        };
        SettingsStore::shared().setValue(SettingsKeys::kVolume, 0.5f);
        QTest::keyClick(keyTarget(), Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(storedVolume(), 0.6f);
        QTRY_VERIFY(video()->noticeLabel()->isVisible()); // said over the picture
        QCOMPARE(video()->noticeLabel()->text(), QString("Volume 60%"));
        QTRY_VERIFY2(std::abs(engineVolume() - 0.6) < 0.011, qPrintable(QString::number(engineVolume())));
        QTest::keyClick(keyTarget(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(keyTarget(), Qt::Key_Down, Qt::ControlModifier);
        QTRY_COMPARE(storedVolume(), 0.4f);
        QTRY_VERIFY2(std::abs(engineVolume() - 0.4) < 0.011, qPrintable(QString::number(engineVolume())));
        QCOMPARE(video()->voiceBtn()->property("muted"), QVariant(false));
        QTest::keyClick(keyTarget(), Qt::Key_M);
        QTRY_COMPARE(storedVolume(), 0.0f);
        QTRY_COMPARE(engineVolume(), 0.0);
        QCOMPARE(video()->voiceBtn()->property("muted"), QVariant(true));
        QCOMPARE(video()->noticeLabel()->text(), QString("Muted"));
        m_player->screenshot("transportkeys", QString("5-muted-") + (transportStream ? "ts" : "mp4"));
        QTest::keyClick(keyTarget(), Qt::Key_M);
        QTRY_COMPARE(storedVolume(), 0.4f);
        QTRY_VERIFY2(std::abs(engineVolume() - 0.4) < 0.011, qPrintable(QString::number(engineVolume())));
        QCOMPARE(video()->voiceBtn()->property("muted"), QVariant(false));

        const QList<std::pair<Qt::Key, double>> speeds = {
            {Qt::Key_BracketRight, 2},   {Qt::Key_BracketRight, 4},   {Qt::Key_BracketRight, 4},
            {Qt::Key_BracketLeft, 2},    {Qt::Key_Backspace, 1},      {Qt::Key_BracketLeft, 0.5},
            {Qt::Key_BracketLeft, 0.25}, {Qt::Key_BracketLeft, 0.25}, {Qt::Key_Backspace, 1}};
        for (const auto& [key, rate] : speeds) {
            QTest::keyClick(keyTarget(), key);
            QTRY_COMPARE(video()->currentRate(), rate);
            QTRY_COMPARE(engineRate(), rate);
            QCOMPARE(AppManager::sharedManager().speedPlay(), SpeedPlayerViewController::tagForRate(rate));
            QCOMPARE(video()->noticeLabel()->text(), "Speed " + QString::number(rate) + "×");
        }

        QVERIFY(!video()->loopButton()->isChecked());
        QTest::keyClick(keyTarget(), Qt::Key_R);
        QTRY_VERIFY(video()->loopButton()->isChecked());
        QCOMPARE(AppManager::sharedManager().playType(), 1); // the same clip again at its end
        m_player->screenshot("transportkeys", QString("6-repeat-") + (transportStream ? "ts" : "mp4"));
        QTest::keyClick(keyTarget(), Qt::Key_R);
        QTRY_VERIFY(!video()->loopButton()->isChecked());
        QCOMPARE(AppManager::sharedManager().playType(), 0);

        // In the video's full screen too.
        QTest::keyClick(keyTarget(), Qt::Key_F);
        QTRY_VERIFY(video()->isOtherOne() && video()->isFullScreen());
        QVERIFY(QTest::qWaitForWindowActive(video()));
        QTest::keyClick(keyTarget(), Qt::Key_BracketRight);
        QTRY_COMPARE(engineRate(), 2.0);
        QTest::keyClick(keyTarget(), Qt::Key_M);
        QTRY_COMPARE(storedVolume(), 0.0f);
        QTest::keyClick(keyTarget(), Qt::Key_R);
        QTRY_VERIFY(video()->loopButton()->isChecked());
        m_player->screenshot("transportkeys", QString("7-full-screen-") + (transportStream ? "ts" : "mp4"));
        QTest::keyClick(keyTarget(), Qt::Key_Backspace);
        QTest::keyClick(keyTarget(), Qt::Key_M);
        QTest::keyClick(keyTarget(), Qt::Key_R);
        QTRY_COMPARE(engineRate(), 1.0);
        QTRY_COMPARE(storedVolume(), 0.4f);
        QTRY_VERIFY(!video()->loopButton()->isChecked());
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QTRY_VERIFY(!video()->isOtherOne());
    }

    // Tab goes through every control of the transport bar, each showing that it has the focus; Return
    // presses the focused one.
    void tabReachesEveryControl() {
        m_player->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        playlist()->tableView()->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> controls = {
            video()->timeSlider(), video()->lasetButton(),     video()->playButton(), video()->nextButton(),
            video()->voiceBtn(),   video()->playSpeedButton(), video()->loopButton(), video()->fullButton()};
        QList<QWidget*> reached;
        for (int press = 0; press < 40 && reached.size() < controls.size(); ++press) {
            QTest::keyClick(keyTarget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (controls.contains(focus) && !reached.contains(focus)) {
                reached << focus;
                QVERIFY(focus->hasFocus());
                if (focus == video()->voiceBtn())
                    m_player->screenshot("transportkeys", "8-focus-ring-volume");
            }
        }
        for (QWidget* control : controls) {
            QStringList names;
            for (QWidget* w : reached)
                names << w->accessibleName();
            QVERIFY2(reached.contains(control),
                     qPrintable(control->accessibleName() + " not in " + names.join(", ")));
        }
        // The order is the bar's, left to right.
        QCOMPARE(reached, controls);
        // Return presses the focused button: the loop button goes on and off.
        video()->loopButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTRY_VERIFY(video()->loopButton()->isChecked());
        m_player->screenshot("transportkeys", "9-focus-ring-loop");
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTRY_VERIFY(!video()->loopButton()->isChecked());
    }

    // With the map focused the arrow keys move the map, not the video; elsewhere they seek again.
    void aFocusedMapKeepsItsArrows() {
        QVERIFY(play(m_mp4));
        QVERIFY(pause());
        CVWebViewController* map = m_player->map();
        QTRY_VERIFY_WITH_TIMEOUT(map->pageLoaded(), 30000);
        QWebEngineView* web = map->webview();
        QTRY_VERIFY_WITH_TIMEOUT(web->focusProxy() != nullptr, 10000);
        QWidget* surface = web->focusProxy();
        // Focus by a click on the map's corner, away from the route.
        const QPoint corner(20, surface->height() - 20);
        QTest::mouseMove(surface, corner);
        QTest::mouseClick(surface, Qt::LeftButton, {}, corner);
        QTRY_VERIFY(surface->hasFocus());
        QTRY_VERIFY(map->focusRing()->isVisible()); // the map shows that it has the keys
        const double before = video()->currentTime();
        const QString centre = pageJson(web, "kestrunMapState().center");
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(keyTarget(), Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(pageJson(web, "kestrunMapState().center") != centre, 10000);
        m_player->screenshot("transportkeys", "10-map-panned");
        QCOMPARE(video()->currentTime(), before);
        QVERIFY(!playing());
        // The play list's rows have the focus: Right seeks again.
        playlist()->tableView()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!map->focusRing()->isVisible());
        QTest::keyClick(keyTarget(), Qt::Key_Right);
        QTRY_VERIFY(video()->currentTime() >= before + 4);
    }

    // The speed popup marks the speed in force and closes once a speed is chosen.
    void speedPopupMarksTheSpeedAndCloses() {
        QVERIFY(play(m_mp4));
        SpeedPlayerViewController* speed = openSpeedPopup();
        QVERIFY(speed);
        QCOMPARE(speed->checkedTags(), QList<int>{3}); // 1x
        m_player->screenshot("transportkeys", "11-speed-popup");
        QTest::mouseClick(speed->buttons().at(1), Qt::LeftButton); // 2x
        QTRY_VERIFY(!video()->openPopover() || !video()->openPopover()->isVisible());
        QCOMPARE(video()->currentRate(), 2.0);
        QTRY_COMPARE(video()->platformEngine()->rate(), 2.0f);
        // The keys change the speed in force; the popup shows the one they set.
        QTest::keyClick(keyTarget(), Qt::Key_BracketLeft);
        QTRY_COMPARE(video()->currentRate(), 1.0);
        QTest::keyClick(keyTarget(), Qt::Key_BracketLeft);
        QTRY_COMPARE(video()->currentRate(), 0.5);
        speed = openSpeedPopup();
        QVERIFY(speed);
        QCOMPARE(speed->checkedTags(), QList<int>{4}); // 0.5x
        m_player->screenshot("transportkeys", "12-speed-popup-half");
        // By the keyboard: the focus starts on the speed in force; Up moves to 1x and Return chooses it.
        QTRY_COMPARE(QApplication::focusWidget(), speed->buttons().at(3));
        QTest::keyClick(keyTarget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), speed->buttons().at(2));
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTRY_VERIFY(!video()->openPopover() || !video()->openPopover()->isVisible());
        QCOMPARE(video()->currentRate(), 1.0);
    }

private:
    PlayListViewController* playlist() const { return m_player->playlist(); }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestTransportKeys)
#include "tst_transportkeys.moc"
