// Shared settings, the speed-unit helper, preferred languages and time text.
#include "AppLanguageManager.h"
#include "AppManager.h"
#include "AppUserDefaults.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "SettingsStore.h"
#include "TimeFormatUtils.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

// Tests the language defaults, the shared AppManager, the speed-unit keys and their notifications,
// language tags and time text. All tests share one settings store in a temporary config folder and
// run in order, so keys one test leaves are seen by the next.
class TestAppSettings : public QObject {
    Q_OBJECT
private:
    // Temporary config home that initTestCase sets through XDG_CONFIG_HOME before the shared store
    // is recreated.
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
    }

    // Defaults by language tag: in these rows speed type 1 comes only from en-GB. Map type 1 comes
    // only from Chinese with a Hans or Hant script subtag, so zh-CN without a script gets 2 and 0,
    // like the empty tag.
    void languageDefaults_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("speedType");
        QTest::addColumn<int>("mapType");
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << 2 << 1;
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << 2 << 1;
        QTest::newRow("en-GB") << "en-GB" << 1 << 0;
        QTest::newRow("fr") << "fr" << 2 << 0;
        QTest::newRow("zh without script") << "zh-CN" << 2 << 0;
        QTest::newRow("none") << "" << 2 << 0;
    }
    void languageDefaults() {
        QFETCH(QString, language);
        QFETCH(int, speedType);
        QFETCH(int, mapType);
        const AppManager::Defaults d = AppManager::defaultsForLanguage(language);
        QCOMPARE(d.speedType, speedType);
        QCOMPARE(d.mapType, mapType);
        // languageShowType defaults to 1 in every row.
        QCOMPARE(d.languageShowType, 1);
    }

    void sharedManagerStartsFromStoredChoices() {
        // English first (mph by language), but the user chose km/h last time; the map was never stored.
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-US"});
        SettingsStore::shared().setValue("userSpeed", "2");
        SettingsStore::shared().setValue("languageShowType", "7"); // not a valid choice: the default holds
        // Four threads ask for the shared manager at the same moment. Each must get the same
        // instance, so building the singleton must not race.
        AppManager* seen[4] = {};
        std::thread threads[4];
        for (int i = 0; i < 4; ++i)
            threads[i] = std::thread([&seen, i] { seen[i] = &AppManager::sharedManager(); });
        for (auto& t : threads)
            t.join();
        // Each address is compared with a later call from the main thread.
        for (AppManager* m : seen)
            QCOMPARE(m, &AppManager::sharedManager());
        AppManager& manager = AppManager::sharedManager();
        // speedType 2 comes from the stored key, and the stored 7 is rejected, which leaves 1.
        // Playback speed and play type start at 0.
        QCOMPARE(manager.speedType(), 2);
        QCOMPARE(manager.mapType(), 0);
        QCOMPARE(manager.languageShowType(), 1);
        QCOMPARE(manager.speedPlay(), 0);
        QCOMPARE(manager.playType(), 0);

        manager.setMapType(1);
        QVERIFY(!SettingsStore::shared().contains("userMap")); // setters do not store
        manager.storeDisplaySettings();                        // only the keys never written
        // The keys already written keep their stored strings, even the invalid "7". Only userMap,
        // never written, takes the manager's current map type, stored as the string "1".
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant("2"));
        QCOMPARE(SettingsStore::shared().value("userMap"), QVariant("1"));
        QCOMPARE(SettingsStore::shared().value("languageShowType"), QVariant("7"));
    }

    void speedUnit() {
        // With the key removed, initSpeedUnitUserDefault returns no value but stores mileph as the
        // default.
        SettingsStore::shared().remove("speed_unit");
        QCOMPARE(AppUserDefaults::initSpeedUnitUserDefault(), std::nullopt);
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant("mileph"));
        SettingsStore::shared().remove("speed_unit");
        // Asked twice after the key is removed, so a second read must give the same mph answer.
        QVERIFY(!AppUserDefaults::isKMPH());
        QVERIFY(!AppUserDefaults::isKMPH());
        AppUserDefaults::setSpeedUnit("kmph");
        QVERIFY(AppUserDefaults::isKMPH());
        AppUserDefaults::setSpeedUnit("mileph");
        QVERIFY(!AppUserDefaults::isKMPH());
    }

    // Each place that can choose a unit gets a km/h row and an mph row. Only the transport bar and
    // the preferences post the speed-unit notification at once.
    void chosenSpeedUnitIsTheUnitInForce_data() {
        using Place = AppUserDefaults::SpeedUnitPlace;
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("speedType");
        QTest::addColumn<int>("inForce");
        QTest::addColumn<QString>("userSpeed");
        QTest::addColumn<QString>("speedUnit");
        QTest::addColumn<bool>("speedUnitPosted");
        const struct {
            const char* name;
            Place place;
            bool speedUnitPosted;
        } places[] = {{"view menu", Place::ViewMenu, false},
                      {"settings panel", Place::SettingsPanel, false},
                      {"transport bar", Place::TransportBar, true},
                      {"preferences", Place::Preferences, true}};
        for (const auto& p : places) {
            // Columns in order: place, chosen type, type then in force, expected userSpeed and
            // speed_unit strings, and whether kSpeedUnit is posted.
            QTest::addRow("%s km/h", p.name) << int(p.place) << 2 << 2 << "2"
                                             << "kmph" << p.speedUnitPosted;
            QTest::addRow("%s mph", p.name) << int(p.place) << 1 << 1 << "1"
                                            << "mileph" << p.speedUnitPosted;
        }
        // Anything but km/h counts as mph.
        QTest::addRow("settings panel, unit 7") << int(Place::SettingsPanel) << 7 << 1 << "1"
                                                << "mileph" << false;
    }
    void chosenSpeedUnitIsTheUnitInForce() {
        QFETCH(int, place);
        QFETCH(int, speedType);
        QFETCH(int, inForce);
        QFETCH(QString, userSpeed);
        QFETCH(QString, speedUnit);
        QFETCH(bool, speedUnitPosted);
        // Start from the other unit everywhere.
        AppManager::sharedManager().setSpeedType(inForce == 2 ? 1 : 2);
        SettingsStore::shared().setValue("userSpeed", inForce == 2 ? "1" : "2");
        SettingsStore::shared().setValue("speed_unit", inForce == 2 ? "mileph" : "kmph");
        // One QObject serves as the observer for both notifications and lives only for this row.
        QObject observer;
        QStringList posts;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Records kSpeedUnit posts in arrival order, so the test can tell which notification came
        // first.
        center.addObserver(NotificationNames::kSpeedUnit, &observer,
                           [&](const QVariant&) { posts << "speed_unit_notification"; });
        // Records the posted object together with both stored keys and the manager's type at the
        // moment of delivery. The final string therefore shows that every update happened before
        // the post.
        center.addObserver(NotificationNames::kSelectSpeed, &observer, [&](const QVariant& object) {
            // By now every key and AppManager hold the unit.
            posts << "selestSpeedNSNotification " + object.toString() + " " +
                         SettingsStore::shared().stringValue("userSpeed") + " " +
                         SettingsStore::shared().stringValue("speed_unit") + " " +
                         QString::number(AppManager::sharedManager().speedType());
        });

        // Whatever the place, the type, both keys and isKMPH end up on the unit in force; the
        // place only decides whether kSpeedUnit is posted.
        AppUserDefaults::chooseSpeedType(speedType, AppUserDefaults::SpeedUnitPlace(place));
        QCOMPARE(AppManager::sharedManager().speedType(), inForce);
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant(userSpeed));
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant(speedUnit));
        QCOMPARE(AppUserDefaults::isKMPH(), inForce == 2);
        // "speed_unit_notification" at once where it is posted; the unit's notification after the choice.
        QCOMPARE(posts, speedUnitPosted ? QStringList{"speed_unit_notification"} : QStringList());
        // Worked for a km/h row: the object, userSpeed, speed_unit and type give
        // "selestSpeedNSNotification 2 2 kmph 2".
        const QString selected = "selestSpeedNSNotification " + userSpeed + " " + userSpeed + " " +
                                 speedUnit + " " + QString::number(inForce);
        // QTRY_COMPARE runs the event loop until the later kSelectSpeed post arrives, or until its
        // default timeout runs out.
        QTRY_COMPARE(posts.size(), speedUnitPosted ? 2 : 1);
        QCOMPARE(posts.last(), selected);
    }

    void startUpBringsSpeedUnitInLine() {
        // followUnitInForce rewrites speed_unit from the manager's type, both over a stale value
        // and over a missing key.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        SettingsStore::shared().setValue("speed_unit", "mileph"); // left by a run that kept them apart
        AppUserDefaults::followUnitInForce();
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant("kmph"));
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedMph);
        SettingsStore::shared().remove("speed_unit");
        AppUserDefaults::followUnitInForce();
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant("mileph"));
        // Leaves km/h in force for the tests that follow.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
    }

    void preferredLanguages() {
        // The first stored preferred language is taken as the system language, with its region
        // kept.
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"de-DE", "en"});
        QCOMPARE(AppLanguageManager::systemCurrentLanguage(), QString("de-DE"));
        SettingsStore::shared().remove("AppleLanguages");
        // Once the stored list is removed, the C locale name must not appear among the preferred
        // languages.
        QVERIFY(!AppLanguageManager::preferredLanguages().contains("C"));
    }

    // Locale names become tags: underscores turn into hyphens, an encoding suffix after the dot is
    // dropped, and Chinese regions gain a script (CN Hans, TW and HK Hant). C gives an empty tag.
    void normalizedTags_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh-Hans-CN";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh-Hant-TW";
        QTest::newRow("zh_HK.UTF-8") << "zh_HK.UTF-8"
                                     << "zh-Hant-HK";
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN"
                                    << "zh-Hans-CN";
        QTest::newRow("en_GB") << "en_GB"
                               << "en-GB";
        QTest::newRow("fr") << "fr"
                            << "fr";
        QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8"
                                     << "de-DE";
        QTest::newRow("C") << "C"
                           << "";
    }
    void normalizedTags() {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QCOMPARE(AppLanguageManager::normalizedTag(name), tag);
    }

    // Times under an hour are mm:ss. From 3600 on, an unpadded hour is added: 3725 = 1 h 2 min 5 s
    // gives 1:02:05. Negative input gives 00:00.
    void timeText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("5") << 5 << "00:05";
        QTest::newRow("60") << 60 << "01:00";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("600") << 600 << "10:00";
        QTest::newRow("3599") << 3599 << "59:59";
        QTest::newRow("3600") << 3600 << "1:00:00";
        QTest::newRow("3725") << 3725 << "1:02:05";
        QTest::newRow("36000") << 36000 << "10:00:00";
        QTest::newRow("negative") << -5 << "00:00";
    }
    void timeText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeFormatUtils::stringFromSeconds(seconds), text);
    }

    // Pads to two digits, so 9 becomes 09 while 10 stays 10.
    void preZero() {
        QCOMPARE(TimeFormatUtils::stringAddPreZero(9), QString("09"));
        QCOMPARE(TimeFormatUtils::stringAddPreZero(0), QString("00"));
        QCOMPARE(TimeFormatUtils::stringAddPreZero(10), QString("10"));
    }
};

// The GUI-less main is enough here, since these tests draw no pixmaps or windows.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
