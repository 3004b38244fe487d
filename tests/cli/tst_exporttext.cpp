// The exporters' text pieces: names that are not UTF-8, markup, numbers that are not finite; the driving
// events in CSV and as GPX waypoints; no track for a clip without a position.
#include "CsvTrackWriter.h"
#include "EventsCsvWriter.h"
#include "ExportText.h"
#include "GpxTrackWriter.h"
#include "KmlTrackWriter.h"

#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <memory>

class TestExportText : public QObject {
    Q_OBJECT
private slots:
    void validUtf8_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Each expected row shows the rule: every byte that is not part of a well-formed sequence
        // becomes its own U+FFFD, so a bad sequence of n bytes yields n replacements rather than
        // one.
        const QByteArray r = "\xef\xbf\xbd"; // U+FFFD
        QTest::newRow("ascii") << QByteArray("clip 01.mp4") << QByteArray("clip 01.mp4");
        QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa4\xe8\xa1\x8c\xf0\x9f\x9a\x97")
                                                   << QByteArray("\xc3\xa4\xe8\xa1\x8c\xf0\x9f\x9a\x97");
        // 0xE4 opens a three-byte sequence, but 'h' is no continuation byte, so only the 0xE4 is
        // replaced and "hrt" is kept.
        QTest::newRow("latin-1") << QByteArray("f\xe4hrt") << "f" + r + "hrt";
        QTest::newRow("lone continuation") << QByteArray("a\x80z") << "a" + r + "z";
        // The truncated sequence yields two replacements, one per leftover byte, not one for the
        // whole fragment.
        QTest::newRow("cut-off sequence") << QByteArray("a\xe8\xa1") << "a" + r + r;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << r + r;
        // A UTF-16 surrogate encoded in UTF-8 is rejected byte by byte: three bytes, three
        // replacements.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << r + r + r;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << r + r + r + r;
        QTest::newRow("0xff") << QByteArray("\xff") << r;
    }
    void validUtf8() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // The function works on std::string, so the test data goes in and out through QByteArray's
        // std::string conversions.
        QCOMPARE(QByteArray::fromStdString(ExportText::validUtf8(input.toStdString())), expected);
    }

    void jsonString_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("22.543209") << QByteArray("\"22.543209\"");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("controls") << QByteArray("\t\n\x01") << QByteArray("\"\\t\\n\\u0001\"");
        QTest::newRow("line separator") << QByteArray("\xe2\x80\xa8") << QByteArray("\"\\u2028\"");
        // Bytes that are not UTF-8 are replaced before quoting, so the JSON string is always valid
        // UTF-8.
        QTest::newRow("not utf-8") << QByteArray("\xff.mp4") << QByteArray("\"\xef\xbf\xbd.mp4\"");
    }
    void jsonString() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        std::string out;
        ExportText::appendJsonString(out, input.toStdString());
        QCOMPARE(QByteArray::fromStdString(out), expected);
    }

    void xmlText_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // All five markup characters become entities, including both quote kinds, so the result
        // fits in element text or in an attribute.
        QTest::newRow("markup") << QByteArray("<a & 'b'>\"")
                                << QByteArray("&lt;a &amp; &apos;b&apos;&gt;&quot;");
        // 0x01 becomes '?' while the tab is kept, since tab is a legal XML character and 0x01 is
        // not.
        QTest::newRow("control") << QByteArray("a\x01\tb") << QByteArray("a?\tb");
        // U+FFFE and U+FFFF are well-formed UTF-8 but not legal XML characters, so each becomes
        // '?' rather than U+FFFD.
        QTest::newRow("non-characters") << QByteArray("\xef\xbf\xbe\xef\xbf\xbf") << QByteArray("??");
        // An invalid byte becomes U+FFFD, not '?'. Compare this with the non-character row above.
        QTest::newRow("not utf-8") << QByteArray("\xe4") << QByteArray("\xef\xbf\xbd");
    }
    void xmlText() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(ExportText::xmlEscaped(input.toStdString())), expected);
    }

    void csvKeepsBytes() {
        // Unlike JSON and XML, CSV gets no UTF-8 repair: the Latin-1 byte passes through
        // unchanged.
        QCOMPARE(ExportText::csvField("f\xe4hrt.mp4"), std::string("f\xe4hrt.mp4"));
        // The comma forces quoting, and each embedded quote is doubled.
        QCOMPARE(ExportText::csvField("a,\"b\""), std::string("\"a,\"\"b\"\"\""));
    }

    void notFiniteIsNull() {
        std::string out;
        ExportText::appendNumber(out, std::numeric_limits<float>::infinity());
        out += ',';
        ExportText::appendNumber(out, -std::numeric_limits<double>::infinity());
        out += ',';
        ExportText::appendNumber(out, std::numeric_limits<float>::quiet_NaN());
        out += ',';
        ExportText::appendNumber(out, 113.94f);
        // Infinities and NaN of either width print as null, and the float 113.94f prints as
        // "113.94" rather than with the extra digits of its double widening.
        QCOMPARE(out, std::string("null,null,null,113.94"));
    }

    void eventsCsvRows() {
        // A bump at a second whose position is off the globe and whose speed is not finite; a hard braking
        // before it at a proper position, with a time.
        ExportTrack track;
        track.path = "a,b.mp4";
        // The speed drop from 40 to 30 knots at second 1 gives -10 × 1.852 = -18.520 km/h and a
        // speed of 30 × 1.852 = 55.56. The z jump from 1024 to 3584 at second 2 is reported as
        // 2.500, which is 2560/1024.
        track.info.videoDatas = std::vector<TrackSample>{sample("22.500000", "114.000000", 40, 1024),
                                                         sample("22.500100", "114.000100", 30, 1024),
                                                         sample("95.000000", "114.000200", kInf, 3584)};
        // There are only two entries, so second 2 has no time and its row's utc_time stays empty.
        track.times = {std::nullopt, RecordClock{2024, 6, 1, 8, 30, 1}};
        EventsCsvWriter writer;
        QCOMPARE(writer.begin(),
                 std::string("file,kind,second,utc_time,latitude,longitude,speed_kmh,value\n"));
        // The path holds a comma and is quoted. Rows follow the seconds, so braking comes before
        // the impact. The impact's latitude of 95 drops both coordinates, and its infinite speed
        // prints as null.
        QCOMPARE(writer.track(track), std::string("\"a,b.mp4\",hard_braking,1,2024-06-01T08:30:01Z,22.500100,"
                                                  "114.000100,55.56,-18.520\n"
                                                  "\"a,b.mp4\",impact,2,,,,null,2.500\n"));
        QCOMPARE(writer.end(), std::string());
        // A track without samples yields no rows at all.
        QCOMPARE(writer.track(ExportTrack{"none.mp4", {}, {}}), std::string());
    }

    void gpxWaypointsComeBeforeEveryTrack() {
        ExportTrack calm;
        calm.path = "calm.mp4";
        calm.info.videoDatas = std::vector<TrackSample>{sample("22.500000", "114.000000", 30, 1024)};
        ExportTrack bumpy;
        bumpy.path = "bumpy.mp4";
        bumpy.info.videoDatas = std::vector<TrackSample>{
            sample("22.500000", "114.000000", 30, 1024), sample("22.500100", "114.000100", 30, 3584),
            sample("22.500200", "114.000200", 30, 1024), sample("0.000000", "0.000000", 30, 3584)};
        bumpy.times = {std::nullopt, RecordClock{2024, 6, 1, 8, 30, 1}};
        GpxTrackWriter writer;
        for (int run = 0; run < 2; ++run) { // a writer used again starts a new document
            const std::string head = writer.begin();
            // track() returns only waypoints; the calm clip has none, and its track is held back
            // for end().
            QCOMPARE(writer.track(calm), std::string());
            // The bump and its way back are one event; the one without a position is no waypoint.
            QCOMPARE(writer.track(bumpy), std::string("  <wpt lat=\"22.500100\" lon=\"114.000100\"><time>"
                                                      "2024-06-01T08:30:01Z</time><name>Impact</name><type>"
                                                      "impact</type></wpt>\n"));
            // end() writes every buffered track, so all waypoints come before the first trk.
            const std::string tail = writer.end();
            QVERIFY(tail.find("<name>calm.mp4</name>") < tail.find("<name>bumpy.mp4</name>"));
            // Fifteen lines. This matches five per track for two tracks, plus one per point with a
            // position (one for calm, three for bumpy, the 0,0 sample left out), plus the closing
            // line.
            QCOMPARE(std::count(tail.begin(), tail.end(), '\n'), std::ptrdiff_t(2 * 5 + 1 + 3 + 1));
            QVERIFY(tail.ends_with("</trk>\n</gpx>\n"));
        }
    }

    // A clip without a position (no samples at all, or samples recorded without a fix) writes no track of its
    // own, alone or between clips that have one: no empty, unnamed track for a reader to show.
    void noTrackWithoutPosition_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QStringList>("tracks"); // "name:points" of each track written, in order
        // Each of the three formats gets the same four rows.
        for (const char* format : {"gpx", "kml", "csv"}) {
            const QString f = format;
            QTest::newRow(qPrintable(f + ", no samples alone"))
                << f << QStringList{"none.mp4"} << QStringList{};
            QTest::newRow(qPrintable(f + ", no fix alone")) << f << QStringList{"nofix.mp4"} << QStringList{};
            // The clip helper gives each ordinary clip two positioned samples, hence ":2". Names
            // are bare file names even though the paths carry "/media/".
            QTest::newRow(qPrintable(f + ", no samples between two"))
                << f << QStringList{"a.mp4", "none.mp4", "b.mp4"} << QStringList{"a.mp4:2", "b.mp4:2"};
            QTest::newRow(qPrintable(f + ", no fix between two"))
                << f << QStringList{"a.mp4", "nofix.mp4", "b.mp4"} << QStringList{"a.mp4:2", "b.mp4:2"};
        }
    }
    void noTrackWithoutPosition() {
        QFETCH(QString, format);
        QFETCH(QStringList, clips);
        QFETCH(QStringList, tracks);
        // All three writers share TrackExportWriter's begin, track and end, so one loop drives
        // each format.
        std::unique_ptr<TrackExportWriter> writer;
        if (format == "gpx")
            writer = std::make_unique<GpxTrackWriter>();
        else if (format == "kml")
            writer = std::make_unique<KmlTrackWriter>();
        else
            writer = std::make_unique<CsvTrackWriter>();
        std::string text = writer->begin();
        for (const QString& name : clips)
            text += writer->track(clip(name));
        text += writer->end();
        const QByteArray document = QByteArray::fromStdString(text);
        // Neither name may appear anywhere, so the no-fix clip's bump must not leave a waypoint
        // either.
        QVERIFY2(!document.contains("none.mp4") && !document.contains("nofix.mp4"), document.constData());
        QCOMPARE(format == "csv" ? csvTracks(document) : xmlTracks(document), tracks);
    }

private:
    static constexpr float kInf = std::numeric_limits<float>::infinity();

    // knots goes into spd and north angle is fixed. Callers use z 1024 for a calm sample and 3584
    // for a bump.
    static TrackSample sample(const char* lat, const char* lon, float knots, float z) {
        TrackSample s;
        s.gpsLat = lat;
        s.gpsLgt = lon;
        s.spd = knots;
        s.northAngle = 90;
        s.gsensorZ = z;
        return s;
    }

    // A clip by its name: "none…" has no samples, "nofix…" two samples without a fix (with a bump, an event
    // without a position), any other two samples with a position.
    static ExportTrack clip(const QString& name) {
        ExportTrack track;
        // The "/media/" prefix lets the track checks show that writers name a track by its last
        // path component.
        track.path = "/media/" + name.toStdString();
        if (name.startsWith("nofix")) {
            // Coordinates of 0.000000 stand for a sample recorded without a fix.
            track.info.videoDatas = std::vector<TrackSample>{sample("0.000000", "0.000000", 30, 1024),
                                                             sample("0.000000", "0.000000", 30, 3584)};
        } else if (!name.startsWith("none")) {
            track.info.videoDatas = std::vector<TrackSample>{sample("22.500000", "114.000000", 30, 1024),
                                                             sample("22.500100", "114.000100", 30, 1024)};
        }
        return track;
    }

    // "name:points" of each <trk> (GPX) or Placemark (KML), in order; a markup error as "error: …".
    static QStringList xmlTracks(const QByteArray& document) {
        QStringList tracks;
        QXmlStreamReader reader(document);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = reader.name();
            if (name == QLatin1String("trk") || name == QLatin1String("Placemark")) {
                // A new entry starts empty, so a track with no <name> shows up as an empty entry
                // and fails the comparison.
                tracks << QString();
            } else if (!tracks.isEmpty() && name == QLatin1String("name")) {
                // The name resets the count to 0, which only works because the name comes before
                // the points.
                tracks.last() = reader.readElementText() + ":0";
            } else if (!tracks.isEmpty() && name == QLatin1String("trkpt")) {
                tracks.last() = tracks.last().section(':', 0, 0) + ':' +
                                QString::number(tracks.last().section(':', 1).toInt() + 1);
            } else if (!tracks.isEmpty() && name == QLatin1String("coordinates")) {
                // simplified() collapses all whitespace runs, so tuples are counted as spaces + 1;
                // for example, "a b c" gives 3.
                const QString points = reader.readElementText().simplified();
                tracks.last() = tracks.last().section(':', 0, 0) + ':' +
                                QString::number(points.isEmpty() ? 0 : points.count(' ') + 1);
            }
        }
        // An error replaces the whole list, so the comparison fails with the parser's message in
        // view.
        if (reader.hasError())
            return {"error: " + reader.errorString()};
        return tracks;
    }

    // "name:rows" of each file's rows after the header, in order.
    static QStringList csvTracks(const QByteArray& document) {
        QStringList tracks;
        // trimmed() drops the final newline, so no empty last row is counted; mid(1) skips the
        // header.
        const QList<QByteArray> rows = document.trimmed().split('\n');
        for (const QByteArray& row : rows.mid(1)) {
            // The file is the first field, cut after its last '/' to match the bare names
            // expected.
            const QString name = QString::fromUtf8(row).section(',', 0, 0).section('/', -1);
            // Only adjacent rows are grouped, so a name that recurs after another file starts a
            // new entry.
            if (tracks.isEmpty() || tracks.last().section(':', 0, 0) != name)
                tracks << name + ":0";
            tracks.last() = name + ':' + QString::number(tracks.last().section(':', 1).toInt() + 1);
        }
        return tracks;
    }
};

QTEST_GUILESS_MAIN(TestExportText)
#include "tst_exporttext.moc"
