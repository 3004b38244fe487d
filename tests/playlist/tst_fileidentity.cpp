// Which row a file is: paths of one file (relative, with "..", through links) find the listed row; other
// files, files that do not exist and names that are not UTF-8 get the key of their canonical path.
#include "FileIdentity.h"
#include "MyCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Only the path is set, because place matches a file against the rows' keys and reads nothing else
// from an entry.
PlayListEntry row(const QString& key) {
    auto body = std::make_shared<PlayListEntryBody>();
    body->path = key;
    return PlayListEntry(body);
}

// The lone 0xE9 byte is not valid UTF-8, so paths built from this name exercise keys and lookups
// that must keep the raw bytes rather than pass through a QString.
const QByteArray kNotUtf8 = "caf\xe9.mp4"; // Latin-1, as an old camera names it

} // namespace

class TestFileIdentity : public QObject {
    Q_OBJECT
private:
    // Holds the files and links that initTestCase creates; QTemporaryDir removes the folder when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Canonical, so that keyOf gives the same keys that place derives from resolved paths.
    QByteArray m_root; // the folder's canonical path
    // initTestCase changes the current directory, and cleanupTestCase restores it from this value.
    QString m_previousDir;

    // Builds the key from bytes rather than from a QString, so a name that is not UTF-8 keeps its
    // bytes. The same helper makes both the listed rows and the expected keys, so the two always
    // agree.
    QString keyOf(const QByteArray& relative) const {
        return MyCache::fileKey(MyCache::urlOfLocalFile(m_root + "/" + relative));
    }
    // Opening for writing creates an empty file. A failed QVERIFY returns only from this helper,
    // but the test is still marked as failed.
    void touch(const QByteArray& relative) const {
        QFile file(QFile::decodeName(m_root + "/" + relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase() {
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        QVERIFY(QDir().mkpath(m_dir.filePath("media")));
        touch("media/clip.mp4");
        touch("media/other.mp4");
        touch("media/" + kNotUtf8);
        // Link targets are relative, so they resolve against the folder that holds the link:
        // link.mp4 and other-link.mp4 point into media, and folder-link stands for media itself.
        QCOMPARE(::symlink("media/clip.mp4", (m_root + "/link.mp4").constData()), 0);
        QCOMPARE(::symlink("media/other.mp4", (m_root + "/other-link.mp4").constData()), 0);
        QCOMPARE(::symlink("media", (m_root + "/folder-link").constData()), 0);
        m_previousDir = QDir::currentPath();
        // place passes most paths relative, so they must resolve under the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path())); // relative paths are taken from here
    }
    void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

    void place_data() {
        QTest::addColumn<QByteArrayList>("listed"); // rows' keys, as paths under the folder
        QTest::addColumn<QByteArray>("path");       // the file being added; relative unless it starts with /
        QTest::addColumn<QByteArray>("key");        // the key it is listed under, as a path under the folder
        QTest::addColumn<bool>("present");

        const QByteArrayList clip{"media/clip.mp4"};
        QTest::newRow("the same path")
            << clip << QByteArray("media/clip.mp4") << QByteArray("media/clip.mp4") << true;
        QTest::newRow("relative with .")
            << clip << QByteArray("./media/clip.mp4") << QByteArray("media/clip.mp4") << true;
        QTest::newRow("through ..") << clip << QByteArray("media/../media/./clip.mp4")
                                    << QByteArray("media/clip.mp4") << true;
        QTest::newRow("a link to the file")
            << clip << QByteArray("link.mp4") << QByteArray("media/clip.mp4") << true;
        QTest::newRow("a link to its folder")
            << clip << QByteArray("folder-link/clip.mp4") << QByteArray("media/clip.mp4") << true;
        // The listed key other.mp4 names no existing file. The match comes from link.mp4, which
        // resolves to the added file, and the row keeps its link key rather than the canonical
        // path.
        QTest::newRow("the row keeps the link it was listed under")
            << QByteArrayList{"other.mp4", "link.mp4"} << QByteArray("media/clip.mp4")
            << QByteArray("link.mp4") << true;
        // Both rows resolve to media/clip.mp4, and the row that comes first in list order is
        // returned.
        QTest::newRow("the first of two rows of one file")
            << QByteArrayList{"folder-link/clip.mp4", "link.mp4"} << QByteArray("media/../link.mp4")
            << QByteArray("folder-link/clip.mp4") << true;
        QTest::newRow("another file in the folder")
            << clip << QByteArray("folder-link/other.mp4") << QByteArray("media/other.mp4") << false;
        QTest::newRow("a new file by a link is listed as itself")
            << clip << QByteArray("other-link.mp4") << QByteArray("media/other.mp4") << false;
        // Here gone does not exist, yet gone/.. still collapses. folder-link resolves to media, so
        // the key becomes media/missing.mp4.
        QTest::newRow("a file that does not exist") << clip << QByteArray("folder-link/gone/../missing.mp4")
                                                    << QByteArray("media/missing.mp4") << false;
        // The listed file no longer exists, yet the added path still matches it once the folder
        // link is resolved and the dots are cleaned.
        QTest::newRow("a listed file that has gone, by another path")
            << QByteArrayList{"media/gone.mp4"} << QByteArray("folder-link/./gone.mp4")
            << QByteArray("media/gone.mp4") << true;
        QTest::newRow("a folder that does not exist")
            << clip << QByteArray("nowhere/../nowhere/x.mp4") << QByteArray("nowhere/x.mp4") << false;
        QTest::newRow("a name that is not UTF-8")
            << clip << QByteArray("folder-link/" + kNotUtf8) << QByteArray("media/" + kNotUtf8) << false;
        QTest::newRow("a listed name that is not UTF-8, by a link")
            << QByteArrayList{"media/" + kNotUtf8} << QByteArray("folder-link/../media/" + kNotUtf8)
            << QByteArray("media/" + kNotUtf8) << true;
        QTest::newRow("an empty list")
            << QByteArrayList{} << QByteArray("link.mp4") << QByteArray("media/clip.mp4") << false;
    }
    // Each case is placed twice with one FileIdentity::Rows object: once relative and once
    // prefixed with m_root. Both calls must yield the same key and listed flag.
    void place() {
        QFETCH(QByteArrayList, listed);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, key);
        QFETCH(bool, present);
        PlayList rows;
        for (const QByteArray& relative : listed)
            rows.push_back(row(keyOf(relative)));
        FileIdentity::Rows identity;
        const FileIdentity::Place place = identity.place(path, rows);
        QCOMPARE(place.key, keyOf(key));
        QCOMPARE(place.listed, present);
        // Given absolute, the same.
        const FileIdentity::Place absolute = identity.place(m_root + "/" + path, rows);
        QCOMPARE(absolute.key, place.key);
        QCOMPARE(absolute.listed, present);
    }

    // The E9 byte is percent-encoded as %E9 in the key, and localPathBytes turns the key back into
    // the original bytes.
    void keysOfNamesThatAreNotUtf8KeepTheirBytes() {
        const QString key = keyOf("media/" + kNotUtf8);
        QVERIFY2(key.endsWith("/media/caf%E9.mp4"), qPrintable(key));
        QCOMPARE(MyCache::localPathBytes(key), m_root + "/media/" + kNotUtf8);
    }

    // The cleaning is purely textual: ".." at the root is dropped, so /../../a.mp4 becomes /a.mp4,
    // and /a/.. leaves only "/".
    void cleanPath_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("clean");
        QTest::newRow("plain") << QByteArray("/a/b.mp4") << QByteArray("/a/b.mp4");
        QTest::newRow("dots and slashes") << QByteArray("/a/./b//../c.mp4") << QByteArray("/a/c.mp4");
        QTest::newRow("above the root") << QByteArray("/../../a.mp4") << QByteArray("/a.mp4");
        QTest::newRow("the root") << QByteArray("/a/..") << QByteArray("/");
    }
    void cleanPath() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, clean);
        QCOMPARE(FileIdentity::cleanPath(path), clean);
    }
};

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
