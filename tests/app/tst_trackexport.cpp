// Export Track's writing: the chosen clips' tracks in each format, re-read from the files that are still
// there.
#include "ClipWriter.h"
#include "MyCache.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "TrackExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestTrackExport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;
    QTemporaryDir m_media;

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
        QVERIFY(TrackExport::write({key, "file:///gone/away.mp4"}, gpx, "GPX (*.gpx)"));
        QFile file(gpx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("<trk>"), 2);   // one track per clip
        QCOMPARE(text.count("<trkpt"), 60); // re-read from the file, with the records' times
        QVERIFY(text.contains("<time>2024-06-01T08:30:00Z</time>"));
        QProcess xmllint;
        xmllint.start("xmllint", {"--noout", gpx});
        QVERIFY(xmllint.waitForFinished(20000));
        QCOMPARE(xmllint.exitCode(), 0); // well-formed
        const QString geojson = m_media.filePath("out.geojson");
        QVERIFY(TrackExport::write({key, "file:///gone/away.mp4"}, geojson, "GeoJSON (*.geojson)"));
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
        QVERIFY(TrackExport::write({key}, csv, "CSV (*.csv)"));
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
        QVERIFY(TrackExport::write({stopKey}, events, "Events CSV (*.csv)"));
        QCOMPARE(eventRows().size(), 2);
        QVERIFY(eventRows().at(0).startsWith("file,kind,second"));
        QVERIFY2(eventRows().at(1).contains(",hard_braking,"), eventRows().at(1).constData());
        SettingsStore::shared().setValue(SettingsKeys::kEventSpeedChange, 60.0f);
        QVERIFY(TrackExport::write({stopKey}, events, "Events CSV (*.csv)"));
        QCOMPARE(eventRows().size(), 1);
        SettingsStore::shared().remove(SettingsKeys::kEventSpeedChange);
    }
};

QTEST_GUILESS_MAIN(TestTrackExport)
#include "tst_trackexport.moc"
