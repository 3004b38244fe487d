// File → Open Recent's list rules and the desktop's recently-used list (XBEL), without a display.

#include "RecentFiles.h"
#include "RecentlyUsedXbel.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds card clip URLs from small numbers, so clips({3, 1}) yields the clip3 URL and then the
// clip1 URL. The rows compare lists by order, so the order of the numbers is the expected order of
// the list.
QStringList clips(std::initializer_list<int> numbers) {
    QStringList entries;
    for (int n : numbers)
        entries << QStringLiteral("file:///card/clip%1.MP4").arg(n);
    return entries;
}

// The application given to every XBEL call. Its name is how a bookmark's application element is
// found again, and its exec string shows up in the written file wrapped in single quotes.
const RecentlyUsedXbel::Application kApp{"Kestrun Player", "kestrun-player %u"};

// Fixed instants that differ only by minute. Each carries 250 ms, so the written timestamps must
// include the six-digit fraction: at(30) is written with the time part 08:30:00.250000Z.
QDateTime at(int minute) {
    return QDateTime(QDate(2026, 3, 14), QTime(8, minute, 0, 250), Qt::UTC);
}

// Looks only at the root's direct bookmark children and returns the first whose href matches
// exactly. When none matches it returns a null element, whose attributes read as empty strings, so
// a failed lookup fails the comparisons below.
QDomElement bookmarkOf(const QDomDocument& doc, const QString& href) {
    for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
         b = b.nextSiblingElement("bookmark")) {
        if (b.attribute("href") == href)
            return b;
    }
    return {};
}

// Searches every descendant element by its full prefixed tag name and returns the first whose name
// attribute matches. It returns a null element when no application has that name.
QDomElement applicationOf(const QDomElement& bookmark, const QString& name) {
    const QDomNodeList apps = bookmark.elementsByTagName("bookmark:application");
    for (int i = 0; i < apps.size(); ++i) {
        if (apps.at(i).toElement().attribute("name") == name)
            return apps.at(i).toElement();
    }
    return {};
}

} // namespace

class TestRecentFiles : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the stored list, the paths opened in one go, and the list expected from
    // added(). Together the rows pin the rules: the newest comes first, a batch keeps its own
    // order ahead of older entries, a repeat moves up instead of being duplicated, the list holds
    // ten, a folder's trailing slash makes no second entry, and empty strings are ignored.
    void added_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first") << QStringList() << clips({1}) << clips({1});
        QTest::newRow("newest first") << clips({1, 2}) << clips({3}) << clips({3, 1, 2});
        QTest::newRow("a batch: its first is the newest") << clips({1}) << clips({4, 5}) << clips({4, 5, 1});
        QTest::newRow("opened again moves to the top") << clips({1, 2, 3}) << clips({3}) << clips({3, 1, 2});
        QTest::newRow("twice in one batch") << clips({1}) << clips({2, 2}) << clips({2, 1});
        // Ten stored plus one opened makes eleven, so clip10, the last and oldest, falls off.
        QTest::newRow("ten kept, the oldest dropped") << clips({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) << clips({11})
                                                      << clips({11, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        // Twelve opened at once against one stored: the batch's first ten fill the list, so
        // clip31, clip32 and the stored clip1 are all dropped.
        QTest::newRow("a big batch keeps its first ten")
            << clips({1}) << clips({21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32})
            << clips({21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
        // The stored form with a slash is replaced by the newly opened form without it, and that
        // entry moves to the top.
        QTest::newRow("a folder with or without its slash is one entry")
            << QStringList{"file:///media/card/", "file:///x.MP4"} << QStringList{"file:///media/card"}
            << QStringList{"file:///media/card", "file:///x.MP4"};
        // A batch holding only an empty string leaves the stored list unchanged.
        QTest::newRow("empty entries passed over") << clips({1}) << QStringList{QString()} << clips({1});
    }
    void added() {
        QFETCH(QStringList, list);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, expected);
        // added() takes the old list and the batch and returns the new list; no state carries from
        // one row to the next.
        QCOMPARE(RecentFiles::added(list, opened), expected);
    }

    // Labels decode percent-escapes and drop a folder's trailing slash. Only when two entries
    // share a file name do both get their folder after a dash; a name that appears once, such as
    // 2.MP4, stays bare.
    void labels_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("names") << QStringList{"file:///card/A%20B.MP4", "file:///media/card/"}
                               << QStringList{"A B.MP4", "card"};
        QTest::newRow("the same name twice: with its folder")
            << QStringList{"file:///card/Front/0001.MP4", "file:///card/Rear/0001.MP4", "file:///x/2.MP4"}
            << QStringList{"0001.MP4 — /card/Front", "0001.MP4 — /card/Rear", "2.MP4"};
    }
    void labels() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QCOMPARE(RecentFiles::labels(entries), expected);
        // A trailing slash marks a folder entry, the same form the "names" row shows as "card".
        QVERIFY(RecentFiles::isFolder("file:///media/card/"));
        QVERIFY(!RecentFiles::isFolder("file:///media/card/x.MP4"));
    }

    // A new list: the bookmark a desktop's programs read, with its times, MIME type and application.
    void xbelNewList() {
        // An empty existing text stands for a list that does not exist yet. The result is optional
        // and holds text only when a merge was possible.
        const auto text =
            RecentlyUsedXbel::merged({}, {{"file:///card/A%20B.MP4", "video/mp4"}}, at(30), kApp);
        QVERIFY(text);
        QVERIFY(text->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QDomDocument doc;
        QVERIFY(doc.setContent(*text, true)); // namespace-aware: every prefix is declared
        // A second, plain parse keeps prefixed names such as "mime:mime-type" as tag names, which
        // is what the lookups below match on.
        QDomDocument plain;
        QVERIFY(plain.setContent(*text));
        const QDomElement b = bookmarkOf(plain, "file:///card/A%20B.MP4");
        QVERIFY(!b.isNull());
        // A new bookmark gets the same instant for added, modified and visited.
        for (const char* attribute : {"added", "modified", "visited"})
            QCOMPARE(b.attribute(attribute), QString("2026-03-14T08:30:00.250000Z"));
        QCOMPARE(b.elementsByTagName("mime:mime-type").at(0).toElement().attribute("type"),
                 QString("video/mp4"));
        QCOMPARE(b.firstChildElement("info").firstChildElement("metadata").attribute("owner"),
                 QString("http://freedesktop.org"));
        const QDomElement app = applicationOf(b, "Kestrun Player");
        // The exec string is written wrapped in single quotes.
        QCOMPARE(app.attribute("exec"), QString("'kestrun-player %u'"));
        // A first record starts this application's count at 1 and stamps its modified time with
        // the record instant.
        QCOMPARE(app.attribute("count"), QString("1"));
        QCOMPARE(app.attribute("modified"), QString("2026-03-14T08:30:00.250000Z"));
    }

    // An existing list keeps every other bookmark and application; a file opened again is visited again.
    void xbelMerge() {
        // A list written by other programs. One bookmark belongs only to another application. The
        // other is the clip opened again below, which already names this application with count 2
        // and a second application with count 1.
        const QByteArray existing =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
            "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2025-01-01T10:00:00.000000Z\" "
            "modified=\"2025-01-01T10:00:00.000000Z\" visited=\"2025-01-01T10:00:00.000000Z\">\n"
            "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type "
            "type=\"text/plain\"/><bookmark:applications><bookmark:application name=\"gedit\" "
            "exec=\"&apos;gedit %u&apos;\" modified=\"2025-01-01T10:00:00.000000Z\" "
            "count=\"3\"/></bookmark:applications></metadata></info>\n"
            "  </bookmark>\n"
            "  <bookmark href=\"file:///card/1.MP4\" added=\"2025-02-01T10:00:00.000000Z\" "
            "modified=\"2025-02-01T10:00:00.000000Z\" visited=\"2025-02-01T10:00:00.000000Z\">\n"
            "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type "
            "type=\"video/mp4\"/><bookmark:applications><bookmark:application name=\"Kestrun Player\" "
            "exec=\"&apos;kestrun-player %u&apos;\" modified=\"2025-02-01T10:00:00.000000Z\" "
            "count=\"2\"/><bookmark:application name=\"Videos\" exec=\"&apos;totem %u&apos;\" "
            "modified=\"2025-02-01T10:00:00.000000Z\" "
            "count=\"1\"/></bookmark:applications></metadata></info>\n"
            "  </bookmark>\n"
            "</xbel>\n";
        // Opens the listed clip again and a folder not yet listed, at a later minute.
        const auto text = RecentlyUsedXbel::merged(
            existing, {{"file:///card/1.MP4", "video/mp4"}, {"file:///card/", "inode/directory"}}, at(45),
            kApp);
        QVERIFY(text);
        QDomDocument doc;
        QVERIFY(doc.setContent(*text));
        // Two old bookmarks plus the one new folder make three, so opening the clip again must not
        // add a duplicate.
        QCOMPARE(doc.documentElement().elementsByTagName("bookmark").size(), 3);
        const QDomElement notes = bookmarkOf(doc, "file:///home/u/notes.txt");
        // The bookmark that was not opened keeps its old visited time and its own application's
        // count.
        QCOMPARE(notes.attribute("visited"), QString("2025-01-01T10:00:00.000000Z"));
        QCOMPARE(applicationOf(notes, "gedit").attribute("count"), QString("3"));
        const QDomElement clip = bookmarkOf(doc, "file:///card/1.MP4");
        // For a listed file, added keeps its first value while visited moves to the new instant.
        QCOMPARE(clip.attribute("added"), QString("2025-02-01T10:00:00.000000Z"));
        QCOMPARE(clip.attribute("visited"), QString("2026-03-14T08:45:00.250000Z"));
        // Exactly one MIME element: the merge must not add a second one to a bookmark that already
        // has one.
        QCOMPARE(clip.elementsByTagName("mime:mime-type").size(), 1);
        // This application's count goes from 2 to 3, while the other application's count on the
        // same bookmark stays 1.
        QCOMPARE(applicationOf(clip, "Kestrun Player").attribute("count"), QString("3"));
        QCOMPARE(applicationOf(clip, "Videos").attribute("count"), QString("1"));
        // The folder is recorded with the directory MIME type the caller passed, and its href
        // keeps the trailing slash.
        const QDomElement card = bookmarkOf(doc, "file:///card/");
        QCOMPARE(card.elementsByTagName("mime:mime-type").at(0).toElement().attribute("type"),
                 QString("inode/directory"));
    }

    // A file that is not an XBEL list is never touched: not merged, not replaced.
    void xbelLeavesOtherFilesAlone_data() {
        // Three inputs that are not XBEL lists: text cut off inside an attribute, binary bytes,
        // and well-formed XML whose root is not xbel.
        QTest::addColumn<QByteArray>("existing");
        QTest::newRow("cut short") << QByteArray(
            "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=");
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n");
        QTest::newRow("another document") << QByteArray("<html><body/></html>");
    }
    void xbelLeavesOtherFilesAlone() {
        QFETCH(QByteArray, existing);
        // merged() returns no text for any of them, so there is nothing to write.
        QVERIFY(!RecentlyUsedXbel::merged(existing, {{"file:///x.MP4", "video/mp4"}}, at(1), kApp));
        QTemporaryDir dir;
        const QString path = dir.filePath("recently-used.xbel");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existing);
        file.close();
        // record() reports failure, and reading the file back whole must give exactly the bytes
        // written before.
        QVERIFY(!RecentlyUsedXbel::record(path, {{"file:///x.MP4", "video/mp4"}}, at(1), kApp));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), existing);
    }

    // The file is made with its folder, and read back on the next record.
    void xbelRecordTwice() {
        QTemporaryDir dir;
        // The data folder does not exist yet, so the first record must create it.
        const QString path = dir.filePath("data/recently-used.xbel");
        QVERIFY(RecentlyUsedXbel::record(path, {{"file:///a.MP4", "video/mp4"}}, at(1), kApp));
        // The second call must read back what the first wrote: a is counted twice and b is added,
        // which makes two bookmarks in all.
        QVERIFY(RecentlyUsedXbel::record(
            path, {{"file:///a.MP4", "video/mp4"}, {"file:///b.MP4", "video/mp4"}}, at(2), kApp));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(file.readAll()));
        QCOMPARE(doc.documentElement().elementsByTagName("bookmark").size(), 2);
        QCOMPARE(applicationOf(bookmarkOf(doc, "file:///a.MP4"), "Kestrun Player").attribute("count"),
                 QString("2"));
        // Only the final file is left in the folder, so no side file remains once record returns.
        QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files), QStringList{"recently-used.xbel"});
    }

    // The path follows XDG_DATA_HOME when it is set and falls back to .local/share under the home
    // folder when it is not. The saved value is written back afterwards.
    void xbelDefaultPath() {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/kestrun-data");
        QCOMPARE(RecentlyUsedXbel::defaultPath(), QString("/tmp/kestrun-data/recently-used.xbel"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(RecentlyUsedXbel::defaultPath(), QDir::homePath() + "/.local/share/recently-used.xbel");
        qputenv("XDG_DATA_HOME", saved);
    }
};

// Runs without a GUI application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
