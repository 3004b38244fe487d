#include "RecordingOrder.h"

#include <QTest>

namespace {

PlayListEntry row(const QString& name, std::optional<QString> gps = std::nullopt) {
    return PlayListEntry::fromTrackInfo("file:///card/DCIM/" + name, TrackInfo{}, std::move(gps));
}

// Modification times as the test gives them: "CLIP0001.MP4" at 00:25 UTC, nothing for the others.
QDateTime modified(const QString& key) {
    if (key.endsWith(QLatin1String("/CLIP0001.MP4")))
        return QDateTime(QDate(2024, 6, 1), QTime(0, 25), Qt::UTC);
    return {};
}

QStringList names(const PlayList& rows) {
    QStringList list;
    for (const PlayListEntry& entry : rows)
        list << entry.path()->section(u'/', -1);
    return list;
}

} // namespace

class TestRecordingOrder : public QObject {
    Q_OBJECT
private slots:
    void gpsThenNameThenFileDate() {
        // GPS (UTC) before the name's time, the file's date where neither is known; one time keeps its
        // rows' order; no time at all goes last.
        const PlayList rows{row("NOTIME.MP4"), row("20240601_083000_F.MP4", "2024-06-01T00:30:00Z"),
                            row("CLIP0001.MP4"), row("20240601_083000_X.MP4", "2024-06-01T00:30:00Z"),
                            row("20240601_002000_R.MP4")};
        QCOMPARE(names(RecordingOrder::sorted(rows, &modified)),
                 (QStringList{"20240601_002000_R.MP4", "CLIP0001.MP4", "20240601_083000_F.MP4",
                              "20240601_083000_X.MP4", "NOTIME.MP4"}));
    }

    void theFileDateIsAskedOnlyWhenNeeded() {
        int asked = 0;
        const RecordingOrder::ModifiedTime counting = [&asked](const QString& key) {
            ++asked;
            return modified(key);
        };
        RecordingOrder::sorted(
            {row("20240601_002000_R.MP4"), row("A.MP4", "2024-06-01T00:30:00Z"), row("CLIP0001.MP4")},
            counting);
        QCOMPARE(asked, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordingOrder)
#include "tst_recordingorder.moc"
