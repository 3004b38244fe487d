// What an open leaves out: every kind of path that is not a regular file, sorted out from real paths, and
// the notice that names them, in English.
#include "AppResources.h"
#include "SkippedPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Kind = SkippedPaths::Kind;
Q_DECLARE_METATYPE(SkippedPaths::Kind)

class TestSkippedPaths : public QObject {
    Q_OBJECT
private:
    // Holds every filesystem object the rows refer to; it lives for the whole test case, so the
    // paths made in initTestCase stay valid.
    QTemporaryDir m_dir;
    // The descriptor of the bound Unix socket, closed in cleanupTestCase.
    int m_socket = -1;

    // Gives the path in the local 8-bit encoding that POSIX calls such as mkfifo and symlink take.
    QByteArray path(const QString& name) const { return QFile::encodeName(m_dir.filePath(name)); }

private slots:
    void initTestCase() {
        // Loads English translations so the notice text below is in English; "en" is the language
        // picked for "en-US".
        QCOMPARE(AppResources::installTranslations({"en-US"}), QString("en"));
        QFile file(m_dir.filePath("clip.mp4"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A folder whose name holds quotes and markup; the expected notice text carries that name
        // unchanged.
        QVERIFY(QDir(m_dir.path()).mkdir("q'\"<font color=red size=7>BIG"));
        QCOMPARE(::mkfifo(path("fifo").constData(), 0600), 0);
        QCOMPARE(::symlink("clip.mp4", path("link to clip.mp4").constData()), 0);
        QCOMPARE(::symlink("q'\"<font color=red size=7>BIG", path("link to folder").constData()), 0);
        // A link named loop that points to itself, so it can never be resolved.
        QCOMPARE(::symlink("loop", path("loop").constData()), 0);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = path("socket");
        // sun_path must fit the path and the zero byte after it, which the zero-filled address
        // supplies; a temporary path that is too long fails here.
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        // Binding creates the socket file at that path.
        QCOMPARE(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void cleanupTestCase() { ::close(m_socket); }

    void sortOut_data() {
        QTest::addColumn<QString>("given"); // under the temporary folder, unless it is a URL or absolute
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        // Kept rows check only that the URL passes through.
        QTest::newRow("a file") << "clip.mp4" << true << "" << Kind::Missing;
        QTest::newRow("a link to a file") << "link to clip.mp4" << true << "" << Kind::Missing;
        QTest::newRow("a folder") << "q'\"<font color=red size=7>BIG" << false
                                  << "q'\"<font color=red size=7>BIG" << Kind::Folder;
        QTest::newRow("a folder named with its slash")
            << "q'\"<font color=red size=7>BIG/" << false << "q'\"<font color=red size=7>BIG" << Kind::Folder;
        QTest::newRow("a link to a folder") << "link to folder" << false << "link to folder" << Kind::Folder;
        QTest::newRow("a FIFO") << "fifo" << false << "fifo" << Kind::Pipe;
        QTest::newRow("a device") << "/dev/null" << false << "null" << Kind::Device;
        QTest::newRow("a socket") << "socket" << false << "socket" << Kind::Socket;
        QTest::newRow("not there") << "gone.mp4" << false << "gone.mp4" << Kind::Missing;
        // A path below a regular file is reported as missing, named by its last part.
        QTest::newRow("under a file") << "clip.mp4/inside.mp4" << false << "inside.mp4" << Kind::Missing;
        QTest::newRow("a link to itself") << "loop" << false << "loop" << Kind::Unreadable;
        // The root is reported with "/" as its name.
        QTest::newRow("the root") << "/" << false << "/" << Kind::Folder;
        // A URL that is not a local file is named by its whole text, and its path is the string as
        // given.
        QTest::newRow("not a local file")
            << "http://127.0.0.1/clip.mp4" << false << "http://127.0.0.1/clip.mp4" << Kind::Missing;
    }
    void sortOut() {
        QFETCH(QString, given);
        QFETCH(bool, kept);
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        // A string holding "://" is taken as a URL, one starting with '/' as an absolute path, and
        // anything else as a name under the temporary folder.
        const QUrl url = given.contains("://")   ? QUrl(given)
                         : given.startsWith('/') ? QUrl::fromLocalFile(given)
                                                 : QUrl::fromLocalFile(m_dir.filePath(given));
        const QUrl file = QUrl::fromLocalFile(m_dir.filePath("clip.mp4"));
        QList<SkippedPaths::Item> skipped;
        // The candidate sits between two copies of a good file, so the test sees that order is
        // kept and that a repeated kept file is not dropped.
        const QList<QUrl> files = SkippedPaths::sortOut({file, url, file}, &skipped);
        QCOMPARE(files, kept ? (QList<QUrl>{file, url, file}) : (QList<QUrl>{file, file}));
        QCOMPARE(skipped.size(), kept ? 0 : 1);
        if (!kept) {
            QCOMPARE(skipped.first().name, name);
            QCOMPARE(skipped.first().kind, kind);
            QCOMPARE(skipped.first().path, url.isLocalFile() ? url.toLocalFile() : given);
        }
    }

    // noticeText counts every item but names at most five. Seven items name five and end with "and
    // 2 more", and zero items give an empty string.
    void noticeText_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1 item not opened: “q'\"<font color=red size=7>BIG” (a folder)";
        QTest::newRow("two")
            << 2 << "2 items not opened: “q'\"<font color=red size=7>BIG” (a folder), “fifo” (a pipe)";
        QTest::newRow("seven")
            << 7
            << "7 items not opened: “q'\"<font color=red size=7>BIG” (a folder), “fifo” (a pipe), “null” (a "
               "device), “socket” (a socket), “gone.mp4” (not found) and 2 more";
    }
    void noticeText() {
        QFETCH(int, items);
        QFETCH(QString, text);
        // Items 6 and 7 fall past the fifth, so even the seven-item row never shows the
        // placeholder name; nameWithPlaceholders checks that name on its own.
        const QList<SkippedPaths::Item> all{{"q'\"<font color=red size=7>BIG", "", Kind::Folder},
                                            {"fifo", "", Kind::Pipe},
                                            {"null", "", Kind::Device},
                                            {"socket", "", Kind::Socket},
                                            {"gone.mp4", "", Kind::Missing},
                                            {"loop", "", Kind::Unreadable},
                                            {"%1 %2 %n", "", Kind::Folder}};
        // mid(0, items) takes the first items entries of the list.
        QCOMPARE(SkippedPaths::noticeText(all.mid(0, items)), text);
    }

    void nameWithPlaceholders() {
        // A name with "%1" is shown as it is, never filled in.
        QCOMPARE(SkippedPaths::noticeText({{"%1 %2 %n", "", Kind::Socket}}),
                 "1 item not opened: “%1 %2 %n” (a socket)");
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestSkippedPaths)
#include "tst_skippedpaths.moc"
