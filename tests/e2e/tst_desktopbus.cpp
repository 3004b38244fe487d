// The real player (build/bin/kestrun-player) on a private session bus under Xvfb, as a desktop meets it:
// media keys and the media widget through playerctl (MPRIS), its screen kept on while a clip plays through
// a stand-in org.freedesktop.ScreenSaver served by this test, and a start without any session bus.

#include "TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kClipSeconds = 20;
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kestrun");

// Runs a program to its end while this test's event loop goes on (the stand-in screen saver answers
// meanwhile); its standard output, trimmed.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForStarted();
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, kWaitMs))
        process.kill();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString playerctl(const QStringList& arguments) {
    return run("playerctl", QStringList{"--player=kestrun"} + arguments);
}

// The screen, grey, one byte a pixel (the pointer left out).
QByteArray screenFrame() {
    QProcess grab;
    grab.start("ffmpeg", {"-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                          "1440x900", "-i", qEnvironmentVariable("DISPLAY"), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "gray", "-"});
    grab.waitForStarted();
    if (!QTest::qWaitFor([&grab] { return grab.state() == QProcess::NotRunning; }, kWaitMs))
        grab.kill();
    return grab.readAllStandardOutput();
}

// Whether the picture changes within a second.
bool screenMoves() {
    const QByteArray before = screenFrame();
    QTest::qWait(1000);
    const QByteArray after = screenFrame();
    return !before.isEmpty() && before.size() == after.size() && before != after;
}

} // namespace

// A stand-in for the desktop's screen saver: who holds the screen on, and every release.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QSet<uint> held;
    int inhibits = 0;
    int releases = 0;
    QStringList reasons;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        reasons << application + " / " + reason;
        ++inhibits;
        held.insert(++m_next);
        return m_next;
    }
    void UnInhibit(uint cookie) {
        ++releases;
        held.remove(cookie);
    }

private:
    uint m_next = 0;
};

// A stand-in for the desktop portal's Inhibit, where no screen saver answers: a request object per
// inhibition, which its Close ends.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    QSet<QString> held;
    QList<uint> flags;
    QStringList reasons;

public slots:
    QDBusObjectPath Inhibit(const QString&, uint what, const QVariantMap& options);

private:
    int m_next = 0;
};

class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    FakePortalRequest(FakePortal* portal, const QString& path)
        : QObject(portal)
        , m_portal(portal)
        , m_path(path) {}

public slots:
    void Close() {
        m_portal->held.remove(m_path);
        QDBusConnection::sessionBus().unregisterObject(m_path);
        deleteLater();
    }

private:
    FakePortal* m_portal;
    QString m_path;
};

QDBusObjectPath FakePortal::Inhibit(const QString&, uint what, const QVariantMap& options) {
    const QString path = QString("/org/freedesktop/portal/desktop/request/kestrun/%1").arg(++m_next);
    QDBusConnection::sessionBus().registerObject(path, new FakePortalRequest(this, path),
                                                 QDBusConnection::ExportAllSlots);
    held.insert(path);
    flags << what;
    reasons << options.value("reason").toString();
    return QDBusObjectPath(path);
}

class TestDesktopBus : public QObject {
    Q_OBJECT
public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player") && changed.contains("PlaybackStatus"))
            m_statuses << changed.value("PlaybackStatus").toString();
        if (changed.contains("Metadata"))
            ++m_metadataChanges;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            m_announced.insert(it.key(), it.value());
    }
    void seeked(qlonglong position) { m_seeks << position; }

private:
    QTemporaryDir m_dir;
    QStringList m_clips;
    FakeScreenSaver m_screenSaver;
    FakePortal m_portal;
    QStringList m_statuses;
    int m_metadataChanges = 0;
    QVariantMap m_announced; // the last value announced for each property
    QList<qlonglong> m_seeks;

    QProcess* startPlayer(const QProcessEnvironment& environment) {
        auto* player = new QProcess(this);
        player->setProcessEnvironment(environment);
        player->setProcessChannelMode(QProcess::SeparateChannels);
        player->start(QString(KESTRUN_BIN_DIR) + "/kestrun-player", m_clips);
        player->waitForStarted();
        return player;
    }

    QProcessEnvironment playerEnvironment(const QString& name) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath(name + "/config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath(name + "/data"));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath(name + "/runtime"));
        QDir().mkpath(m_dir.filePath(name + "/runtime"));
        QFile::setPermissions(m_dir.filePath(name + "/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }

private slots:
    // A player a failed check left running is ended, so that the next check starts alone.
    void cleanup() {
        for (QProcess* player : findChildren<QProcess*>()) {
            if (player->state() != QProcess::NotRunning) {
                player->kill();
                player->waitForFinished(5000);
            }
        }
    }

    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run under dbus-run-session");
        QVERIFY2(run("sh", {"-c", "command -v playerctl"}).size() > 0, "playerctl is missing");
        // Three clips of one drive, with their GPS records (their recording times follow one another).
        for (int part = 0; part < 3; ++part) {
            const QString raw = m_dir.filePath(QString("raw%1.mp4").arg(part));
            QString error;
            QVERIFY2(
                TestFiles::runFfmpeg({"-y", "-f", "lavfi", "-i",
                                      QString("testsrc=size=320x180:rate=10:duration=%1").arg(kClipSeconds),
                                      "-pix_fmt", "yuv420p", "-g", "10", raw},
                                     &error),
                qPrintable(error));
            const QString clip = m_dir.filePath(QString("drive-%1.MP4").arg(part + 1));
            int code = -1;
            run(QString(KESTRUN_BIN_DIR) + "/kestrun-clip",
                {"--from", raw, "--drive", "world", "--seconds", QString::number(kClipSeconds), "--part",
                 QString::number(part), clip},
                &code);
            QCOMPARE(code, 0);
            m_clips << clip;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &m_screenSaver,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
    }

    // playerctl drives the running player: play-pause, position, next, volume, loop; its metadata; the
    // screen moves while it plays and stands still while it is paused; the screen saver is held while
    // it plays, released on pause and on quit.
    void mediaKeysAndScreenSaver() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.connect(kService, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", this,
                            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(bus.connect(kService, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Seeked",
                            this, SLOT(seeked(qlonglong))));
        QProcess* player = startPlayer(playerEnvironment("mpris"));

        // The first clip plays, under its name, and the desktop sees it.
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), 30000);
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("drive-1.MP4"));
        QCOMPARE(playerctl({"metadata", "xesam:url"}), QUrl::fromLocalFile(m_clips[0]).toString());
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"metadata", "mpris:length"}),
                                  QString::number(kClipSeconds * 1000000), kWaitMs);
        const QString recorded = playerctl({"metadata", "xesam:contentCreated"});
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").match(recorded).hasMatch(),
                 qPrintable(recorded));
        QVERIFY(playerctl({"metadata", "mpris:trackid"}).contains("/org/kestrun/player/track/"));
        QCOMPARE(run("playerctl", {"--list-all"}), QString("kestrun"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 1, kWaitMs);
        QCOMPARE(m_screenSaver.reasons.first(), QString("Kestrun Player / Playing a recording"));
        QVERIFY(screenMoves());

        // Pause: the picture stands still, the screen saver may blank the screen again.
        playerctl({"play-pause"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Paused"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_statuses.contains("Paused"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 0, kWaitMs);
        QVERIFY(m_screenSaver.releases >= 1);
        QTest::qWait(500);
        QVERIFY(!screenMoves());

        // Position: set while paused, read back, said with Seeked; the clip stays paused.
        playerctl({"position", "7"});
        QTRY_VERIFY_WITH_TIMEOUT(m_seeks.contains(7000000), kWaitMs);
        QCOMPARE(playerctl({"position"}).toDouble(), 7.0);
        QCOMPARE(playerctl({"status"}), QString("Paused"));
        playerctl({"position", "3-"});
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playerctl({"position"}).toDouble() - 4.0) < 0.2, kWaitMs);

        // Play again: held again; then the next clip.
        playerctl({"play"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 1, kWaitMs);
        const int metadataChanges = m_metadataChanges;
        playerctl({"next"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"metadata", "xesam:title"}), QString("drive-2.MP4"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_metadataChanges > metadataChanges, kWaitMs);
        QVERIFY(playerctl({"metadata", "xesam:contentCreated"}) > recorded); // recorded after the first
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), kWaitMs);
        QVERIFY(screenMoves());
        playerctl({"previous"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"metadata", "xesam:title"}), QString("drive-1.MP4"), kWaitMs);

        // Volume, repeat and speed, as the player's own controls set them.
        playerctl({"volume", "0.3"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"volume"}).toDouble(), 0.3, kWaitMs);
        playerctl({"loop", "Track"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"loop"}), QString("Track"), kWaitMs);
        playerctl({"loop", "None"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"loop"}), QString("None"), kWaitMs);
        QDBusMessage setRate = QDBusMessage::createMethodCall(kService, "/org/mpris/MediaPlayer2",
                                                              "org.freedesktop.DBus.Properties", "Set");
        setRate << QString("org.mpris.MediaPlayer2.Player") << QString("Rate")
                << QVariant::fromValue(QDBusVariant(2.0));
        const QDBusPendingCall rateSet = bus.asyncCall(setRate);
        QVERIFY(QTest::qWaitFor([&rateSet] { return rateSet.isFinished(); }, kWaitMs));
        QVERIFY(!rateSet.isError());
        QDBusMessage getRate = QDBusMessage::createMethodCall(kService, "/org/mpris/MediaPlayer2",
                                                              "org.freedesktop.DBus.Properties", "Get");
        getRate << QString("org.mpris.MediaPlayer2.Player") << QString("Rate");
        QTRY_COMPARE_WITH_TIMEOUT(
            bus.call(getRate).arguments().value(0).value<QDBusVariant>().variant().toDouble(), 2.0, kWaitMs);
        // Each change was announced as it happened.
        QTRY_COMPARE_WITH_TIMEOUT(m_announced.value("Rate").toDouble(), 2.0, kWaitMs);
        QCOMPARE(m_announced.value("Volume").toDouble(), 0.3);
        QCOMPARE(m_announced.value("LoopStatus").toString(), QString("None"));
        QVERIFY(m_statuses.contains("Playing"));

        // The end of the last clip: nothing plays, the screen is let go.
        playerctl({"next"});
        playerctl({"next"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"metadata", "xesam:title"}), QString("drive-3.MP4"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 1, kWaitMs);
        playerctl({"position", QString::number(kClipSeconds - 2)});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Paused"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 0, kWaitMs);

        // Quit through the media player interface while a clip plays: the screen is let go.
        playerctl({"previous"});
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"metadata", "xesam:title"}), QString("drive-2.MP4"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.held.size(), 1, kWaitMs);
        const int releases = m_screenSaver.releases;
        bus.asyncCall(QDBusMessage::createMethodCall(kService, "/org/mpris/MediaPlayer2",
                                                     "org.mpris.MediaPlayer2", "Quit"));
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(player->exitStatus(), QProcess::NormalExit);
        QCOMPARE(player->exitCode(), 0);
        QCOMPARE(m_screenSaver.held.size(), 0);
        QCOMPARE(m_screenSaver.releases, releases + 1);
        QVERIFY(!bus.interface()->isServiceRegistered(kService));
    }

    // Where no screen saver answers, the desktop portal's Inhibit (idle) holds the screen, and closing its
    // request lets it go: on pause and on quit.
    void portalWhereNoScreenSaver() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.unregisterService("org.freedesktop.ScreenSaver"));
        QVERIFY(bus.registerObject("/org/freedesktop/portal/desktop", &m_portal,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));
        QProcess* player = startPlayer(playerEnvironment("portal"));
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_portal.held.size(), 1, kWaitMs);
        QCOMPARE(m_portal.flags.first(), 8u); // idle: the screen saver and blanking
        QCOMPARE(m_portal.reasons.first(), QString("Playing a recording"));
        playerctl({"pause"});
        QTRY_COMPARE_WITH_TIMEOUT(m_portal.held.size(), 0, kWaitMs);
        playerctl({"play"});
        QTRY_COMPARE_WITH_TIMEOUT(m_portal.held.size(), 1, kWaitMs);
        bus.asyncCall(QDBusMessage::createMethodCall(kService, "/org/mpris/MediaPlayer2",
                                                     "org.mpris.MediaPlayer2", "Quit"));
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(player->exitCode(), 0);
        QCOMPARE(m_portal.held.size(), 0);
        QCOMPARE(m_portal.flags.size(), 2);
        QCOMPARE(m_screenSaver.held.size(), 0);
    }

    // Without the bus's address in the environment, the session's socket in the runtime folder is the bus.
    void sessionBusFoundByItsSocket() {
        QProcessEnvironment env = playerEnvironment("socket");
        const QString address = env.value("DBUS_SESSION_BUS_ADDRESS");
        const QString path = QRegularExpression("unix:path=([^,]+)").match(address).captured(1);
        if (path.isEmpty())
            QSKIP("the private bus has no socket path");
        QVERIFY(QFile::link(path, env.value("XDG_RUNTIME_DIR") + "/bus"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        QProcess* player = startPlayer(env);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({"status"}), QString("Playing"), 30000);
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("drive-1.MP4"));
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            kService, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", "Quit"));
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(player->exitCode(), 0);
    }

    // Without a session bus the player plays as before and says so in one log line at most, with no
    // window of its own about it.
    void noSessionBus() {
        QProcessEnvironment env = playerEnvironment("nobus");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("QT_LOGGING_RULES", "kestrun*=true");
        QProcess* player = startPlayer(env);
        QVERIFY(QTest::qWaitFor(
            [] {
                return run("xdotool", {"search", "--onlyvisible", "--name", "^Kestrun Player$"}).size() > 0;
            },
            30000));
        QTest::qWait(3000);
        QVERIFY(screenMoves());
        // One window: no message box beside the main window.
        QCOMPARE(run("xdotool", {"search", "--onlyvisible", "--name", "Kestrun"}).split('\n').size(), 1);
        player->terminate();
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), QProcess::NotRunning, kWaitMs);
        QCOMPARE(player->exitStatus(), QProcess::NormalExit);
        const QString log = QString::fromUtf8(player->readAllStandardError());
        QCOMPARE(log.count("session bus", Qt::CaseInsensitive), 1);
        QVERIFY2(!log.contains("MPRIS"), qPrintable(log));
        QCOMPARE(m_screenSaver.held.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDesktopBus)
#include "tst_desktopbus.moc"
