// Export Track's writing: the chosen clips' tracks in each format, re-read from the files that are still
// there; clips without a position; what the user is told of each outcome.
#include "ClipWriter.h"
#include "MyCache.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "TrackExport.h"
#include "TrackExportNotice.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Outcome = TrackExport::Outcome;
using Status = TrackExport::Outcome::Status;
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(Outcome)

class TestTrackExport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;
    QTemporaryDir m_media;

    // The file key of a clip in the media folder.
    QString keyOf(const QString& name) const {
        return MyCache::fileKey(QUrl::fromLocalFile(m_media.filePath(name)));
    }
    QByteArray contents(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
    }

    void cleanupTestCase() { QVERIFY(SettingsStore::shared().flush()); } // while its folder is there

    void tracksInEachFormat() {
        TestFiles::write(m_media, "export.mp4", ClipWriter::bareClip(SyntheticDrive::world().messages()));
        const QString key = MyCache::fileKey(QUrl::fromLocalFile(m_media.filePath("export.mp4")));
        MyCache::syncPlayList({PlayListEntry::fromTrackInfo(key, TrackInfo{}),
                               PlayListEntry::fromTrackInfo("file:///gone/away.mp4", TrackInfo{})});
        const QString gpx = m_media.filePath("out.gpx");
        const Outcome written = TrackExport::write({key, "file:///gone/away.mp4"}, gpx, "GPX (*.gpx)");
        QCOMPARE(written.status, Status::Written);
        QCOMPARE(written.emptyClips, QStringList{"away.mp4"});
        QFile file(gpx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("<trk>"), 1);   // one track per clip with a position: the stored row has none
        QCOMPARE(text.count("<trkpt"), 60); // re-read from the file, with the records' times
        QVERIFY(text.contains("<time>2024-06-01T08:30:00Z</time>"));
        QProcess xmllint;
        xmllint.start("xmllint", {"--noout", gpx});
        QVERIFY(xmllint.waitForFinished(20000));
        QCOMPARE(xmllint.exitCode(), 0); // well-formed
        const QString geojson = m_media.filePath("out.geojson");
        QCOMPARE(TrackExport::write({key, "file:///gone/away.mp4"}, geojson, "GeoJSON (*.geojson)").status,
                 Status::Written);
        QFile geoFile(geojson);
        QVERIFY(geoFile.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonArray features =
            QJsonDocument::fromJson(geoFile.readAll(), &error).object()["features"].toArray();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(features.size(), 2);
        QCOMPARE(features[0].toObject()["geometry"].toObject()["coordinates"].toArray().size(), 60);
        QVERIFY(features[1].toObject()["geometry"].isNull());
        const QString csv = m_media.filePath("out.csv");
        QCOMPARE(TrackExport::write({key}, csv, "CSV (*.csv)").status, Status::Written);
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        QVERIFY(csvFile.readLine().startsWith("file,second,utc_time"));
    }

    void eventsFollowTheThresholds() {
        // The driving events alone, with the thresholds of the settings: a hard stop, then no event once
        // the threshold is above what the stop loses in a second.
        SyntheticDrive stop = SyntheticDrive::world();
        stop.hardStopSecond = 20;
        TestFiles::write(m_media, "stop.mp4", ClipWriter::bareClip(stop.messages()));
        const QString stopKey = MyCache::fileKey(QUrl::fromLocalFile(m_media.filePath("stop.mp4")));
        const QString events = m_media.filePath("events.csv");
        const auto eventRows = [&] {
            QFile in(events);
            return in.open(QIODevice::ReadOnly) ? in.readAll().trimmed().split('\n') : QList<QByteArray>();
        };
        const Outcome found = TrackExport::write({stopKey}, events, "Events CSV (*.csv)");
        QCOMPARE(found.status, Status::Written);
        QVERIFY(found.events && found.emptyClips.isEmpty());
        QCOMPARE(eventRows().size(), 2);
        QVERIFY(eventRows().at(0).startsWith("file,kind,second"));
        QVERIFY2(eventRows().at(1).contains(",hard_braking,"), eventRows().at(1).constData());
        SettingsStore::shared().setValue(SettingsKeys::kEventSpeedChange, 60.0f);
        const Outcome none = TrackExport::write({stopKey}, events, "Events CSV (*.csv)");
        QCOMPARE(none.status, Status::Written); // a header alone: no event, as asked
        QCOMPARE(none.emptyClips, QStringList{"stop.mp4"});
        QCOMPARE(eventRows().size(), 1);
        SettingsStore::shared().remove(SettingsKeys::kEventSpeedChange);
    }

    // A clip without GPS (a file the camera wrote without a GPS index) writes no track: alone, nothing is
    // written and what lay at the path stays; between two clips with GPS, theirs are written and it is named.
    void clipsWithoutGps_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QStringList>("emptyClips");
        const QStringList between{"drive 1.mp4", "plain.mp4", "drive 2.mp4"};
        for (const char* filter : {"GPX (*.gpx)", "KML (*.kml)", "CSV (*.csv)", "GeoJSON (*.geojson)"}) {
            const QString format = QString(filter).section(' ', 0, 0);
            QTest::newRow(qPrintable(format + ", alone"))
                << filter << QStringList{"plain.mp4"} << Status::NothingToExport << QStringList{"plain.mp4"};
            QTest::newRow(qPrintable(format + ", between two with GPS"))
                << filter << between << Status::Written << QStringList{"plain.mp4"};
        }
        QTest::newRow("Events CSV, alone") // the events need no position: a header alone says there is none
            << "Events CSV (*.csv)" << QStringList{"plain.mp4"} << Status::Written
            << QStringList{"plain.mp4"};
    }
    void clipsWithoutGps() {
        QFETCH(QString, filter);
        QFETCH(QStringList, clips);
        QFETCH(Status, status);
        QFETCH(QStringList, emptyClips);
        SyntheticDrive first = SyntheticDrive::world();
        first.seconds = 5;
        TestFiles::write(m_media, "drive 1.mp4", ClipWriter::bareClip(first.messages()));
        TestFiles::write(m_media, "plain.mp4", ClipWriter::box("moov", ClipWriter::box("mvhd", {})));
        TestFiles::write(m_media, "drive 2.mp4", ClipWriter::bareClip(first.next().messages()));
        QStringList keys;
        for (const QString& clip : clips)
            keys << keyOf(clip);
        const QString path = m_media.filePath("no gps.out");
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly) && before.write("an earlier export\n") > 0);
        before.close();

        const Outcome outcome = TrackExport::write(keys, path, filter);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.emptyClips, emptyClips);
        QCOMPARE(outcome.clips, int(clips.size()));
        const QByteArray text = contents(path);
        if (status == Status::NothingToExport) {
            QCOMPARE(text, QByteArray("an earlier export\n"));
            return;
        }
        QVERIFY(!text.contains("an earlier export"));
        for (const QString& clip : clips) {
            // GeoJSON keeps a feature without geometry for the clip, with its name and figures.
            const bool named = clip != "plain.mp4" || filter.startsWith("GeoJSON");
            QVERIFY2(text.contains(clip.toUtf8()) == named, qPrintable(clip + " in\n" + text));
        }
    }

    void aFileThatCannotBeWrittenSaysWhy() {
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = 3;
        TestFiles::write(m_media, "short.mp4", ClipWriter::bareClip(drive.messages()));
        const Outcome outcome = TrackExport::write(
            {keyOf("short.mp4")}, m_media.filePath("no such folder/short.gpx"), "GPX (*.gpx)");
        QCOMPARE(outcome.status, Status::Failed);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(!QFileInfo::exists(m_media.filePath("no such folder")));
    }

    // What the user reads: a notice for a file written (naming the clips without a position, a few by name),
    // a box for nothing written and for a failure, with the reason.
    void noticeTexts_data() {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");
        const auto outcome = [](Status status, int clips, QStringList empty, bool events = false) {
            Outcome o;
            o.status = status;
            o.clips = clips;
            o.emptyClips = std::move(empty);
            o.events = events;
            o.error = "Permission denied";
            return o;
        };
        QTest::newRow("written") << outcome(Status::Written, 3, {}) << "Track exported to /out/trip.gpx";
        QTest::newRow("one without GPS")
            << outcome(Status::Written, 3, {"parking.ts"})
            << "Track exported to /out/trip.gpx; no GPS position in “parking.ts”";
        QTest::newRow("many without GPS")
            << outcome(Status::Written, 6, {"a.ts", "b.ts", "c.ts", "d.ts", "e.ts"})
            << "Track exported to /out/trip.gpx; no GPS position in “a.ts”, “b.ts”, “c.ts” and 2 more";
        QTest::newRow("nothing to export")
            << outcome(Status::NothingToExport, 2, {"a.ts", "b.ts"})
            << "No track was exported: none of the chosen clips has a GPS position.";
        QTest::newRow("events") << outcome(Status::Written, 2, {"calm.mp4"}, true)
                                << "Driving events exported to /out/trip.gpx";
        QTest::newRow("no events") << outcome(Status::Written, 2, {"a.mp4", "b.mp4"}, true)
                                   << "Exported to /out/trip.gpx: no driving events in the chosen clips";
        QTest::newRow("failed") << outcome(Status::Failed, 1, {})
                                << "The export could not be written to /out/trip.gpx: Permission denied.";
    }
    void noticeTexts() {
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        QCOMPARE(TrackExportNotice::text(outcome, "/out/trip.gpx"), text);
    }
};

QTEST_GUILESS_MAIN(TestTrackExport)
#include "tst_trackexport.moc"
