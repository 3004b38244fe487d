#include "JsonTextWriter.h"
#include "TestFiles.h"
#include "TrackDictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

class TestJsonTextWriter : public QObject {
    Q_OBJECT
private slots:
    void locale() { QVERIFY(TestFiles::localeAsExpected()); }

    // Each row gives the expected text for the default style and for Shortest; non-finite numbers
    // and an invalid QVariant both become null, since JSON has no literal for them.
    void values_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("double17g");
        QTest::addColumn<QByteArray>("shortest");
        // 113.94f is not exact in binary: widened to double it is 113.94000244140625, which is 17
        // significant digits, while the shortest text that reads back as the same float is 113.94.
        QTest::newRow("float") << QVariant(113.94f) << QByteArray("113.94000244140625")
                               << QByteArray("113.94");
        QTest::newRow("double") << QVariant(22.543209) << QByteArray("22.543209000000001")
                                << QByteArray("22.543209");
        QTest::newRow("whole") << QVariant(15.0f) << QByteArray("15") << QByteArray("15");
        QTest::newRow("int") << QVariant(-3) << QByteArray("-3") << QByteArray("-3");
        QTest::newRow("bool") << QVariant(true) << QByteArray("true") << QByteArray("true");
        QTest::newRow("nan") << QVariant(double(NAN)) << QByteArray("null") << QByteArray("null");
        QTest::newRow("infinity") << QVariant(float(INFINITY)) << QByteArray("null") << QByteArray("null");
        QTest::newRow("invalid") << QVariant() << QByteArray("null") << QByteArray("null");
        // write() escapes the newline as \n and also escapes U+2028, unlike appendQuotedMinimal
        // below, which leaves U+2028 as it is.
        QTest::newRow("escapes") << QVariant(QString("a\"b\\c\n\x01\u2028"))
                                 << QByteArray("\"a\\\"b\\\\c\\n\\u0001\\u2028\"")
                                 << QByteArray("\"a\\\"b\\\\c\\n\\u0001\\u2028\"");
        QTest::newRow("non-ASCII") << QVariant(QString::fromUtf8("速度😀")) << QByteArray("\"速度😀\"")
                                   << QByteArray("\"速度😀\"");
        QTest::newRow("list") << QVariant(QVariantList{1, "x", QVariantList{}}) << QByteArray("[1,\"x\",[]]")
                              << QByteArray("[1,\"x\",[]]");
        // QVariantMap keeps its keys sorted, so lat is written before lng whatever order the
        // initializer gives.
        QTest::newRow("map") << QVariant(QVariantMap{{"lng", 113.5}, {"lat", 22.25}})
                             << QByteArray("{\"lat\":22.25,\"lng\":113.5}")
                             << QByteArray("{\"lat\":22.25,\"lng\":113.5}");
    }
    void values() {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, double17g);
        QFETCH(QByteArray, shortest);
        QCOMPARE(JsonTextWriter::write(value), double17g);
        // The same value in the second style; the first QCOMPARE covers the default style.
        QCOMPARE(JsonTextWriter::write(value, JsonTextWriter::NumberStyle::Shortest), shortest);
    }

    void quotedMinimal_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("literal");
        QTest::newRow("empty") << QByteArray("") << QByteArray("\"\"");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        // Every control character as \u00XX, the common ones too; DEL is not a control character to JSON.
        QTest::newRow("controls") << QByteArray("\n\r\t\b\f\x01\x1f\x7f", 8)
                                  << QByteArray("\"\\u000a\\u000d\\u0009\\u0008\\u000c\\u0001\\u001f\x7f\"");
        // The explicit length 3 keeps the NUL and the b; without it QByteArray would stop at the
        // NUL.
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
        QTest::newRow("line separators as they are") // U+2028 and U+2029 in UTF-8
            << QByteArray("\xe2\x80\xa8\xe2\x80\xa9") << QByteArray("\"\xe2\x80\xa8\xe2\x80\xa9\"");
        QTest::newRow("non-ASCII") << QByteArray("速度😀") << QByteArray("\"速度😀\"");
        // 0xE9 on its own is not UTF-8; the writer copies it through rather than rejecting or
        // replacing it.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("caf\xe9") << QByteArray("\"caf\xe9\"");
    }
    void quotedMinimal() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, literal);
        std::string out = "x:";
        JsonTextWriter::appendQuotedMinimal(out, utf8.toStdString());
        QCOMPARE(QByteArray::fromStdString(out), "x:" + literal); // appended to what is there
        // The round trip is checked only for valid input: "caf\xe9" decodes to a replacement
        // character, so toUtf8 no longer matches and that row skips the parse.
        QJsonParseError error;
        if (QString::fromUtf8(utf8).toUtf8() == utf8) { // valid UTF-8 reads back as itself
            // The literal is wrapped in an array because QJsonDocument holds only an array or an
            // object, not a bare string.
            const QJsonDocument document = QJsonDocument::fromJson("[" + literal + "]", &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(document.array().at(0).toString(), QString::fromUtf8(utf8));
        }
    }

    void appendedNumbers_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("double17g");
        QTest::addColumn<QByteArray>("shortest");
        QTest::newRow("float") << 113.94f << QByteArray("113.94000244140625") << QByteArray("113.94");
        QTest::newRow("whole") << 15.0f << QByteArray("15") << QByteArray("15");
        // -0.0f keeps its sign in both styles.
        QTest::newRow("negative zero") << -0.0f << QByteArray("-0") << QByteArray("-0");
        QTest::newRow("nan") << float(NAN) << QByteArray("null") << QByteArray("null");
        QTest::newRow("infinity") << -float(INFINITY) << QByteArray("null") << QByteArray("null");
    }
    void appendedNumbers() {
        QFETCH(float, value);
        QFETCH(QByteArray, double17g);
        QFETCH(QByteArray, shortest);
        // Both styles run over the same value, each into a fresh buffer that already holds "[1,",
        // so the number must be appended and must not replace that text.
        for (const auto& [style, expected] : {std::pair{JsonTextWriter::NumberStyle::Double17g, double17g},
                                              std::pair{JsonTextWriter::NumberStyle::Shortest, shortest}}) {
            std::string out = "[1,";
            JsonTextWriter::appendNumber(out, value, style);
            QCOMPARE(QByteArray::fromStdString(out), "[1," + expected);
            // write() on a float QVariant must give exactly what appendNumber gives.
            QCOMPARE(JsonTextWriter::write(QVariant(value), style), expected); // as write() has it
        }
    }

    void trackDictionaryKeysAndTypes() {
        TrackInfo info;
        info.fileSize = 0.091f;
        info.fileTime = "2026-12-10 03:14:54";
        QVariantMap map = TrackDictionary::fromTrackInfo(info);
        // With only size and time set, the map still holds key_is_in_china; keys come back sorted
        // because the map is a QVariantMap.
        QCOMPARE(map.keys(), (QStringList{"file_size", "file_time", "key_is_in_china"}));
        QCOMPARE(map.value("file_size").typeId(), int(QMetaType::Float));
        QCOMPARE(map.value("key_is_in_china").typeId(), int(QMetaType::Bool));

        // One sample: latitude and longitude as strings, then five numbers.
        info.videoDatas = std::vector<TrackSample>{{"22.543209", "113.940002", 1, 2, 1024, 359, 45}};
        info.maxSpeed = 45;
        info.aevSpeed = 22.5f;
        info.totailDistance = 45;
        map = TrackDictionary::fromTrackInfo(info);
        // Setting the sample list and the speed and distance figures adds their four keys to the
        // three from before.
        QCOMPARE(map.keys(), (QStringList{"file_size", "file_time", "key_aev_speed", "key_is_in_china",
                                          "key_max_speed", "key_totail_distance", "key_video_datas"}));
        const QVariantMap sample = map.value("key_video_datas").toList().front().toMap();
        QCOMPARE(sample.keys(), (QStringList{"gps_lat", "gps_lgt", "gsensor_x", "gsensor_y", "gsensor_z",
                                             "north_angle", "spd"}));
        // Coordinates stay the text they were given, while the speed is a float.
        QCOMPARE(sample.value("gps_lat").typeId(), int(QMetaType::QString));
        QCOMPARE(sample.value("spd").typeId(), int(QMetaType::Float));
        // The writer's text is valid JSON.
        QJsonParseError error;
        QJsonDocument::fromJson(JsonTextWriter::write(map), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
};

QTEST_GUILESS_MAIN(TestJsonTextWriter)
#include "tst_jsontextwriter.moc"
