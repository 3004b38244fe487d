/*
 * Keeps the stored speed-unit word in step with AppManager's speed type. chooseSpeedType sets the
 * type, "userSpeed" and the word, then posts the notifications. The other functions only read,
 * seed or write the word.
 */
#include "AppUserDefaults.h"

#include "AppManager.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

std::optional<QString> AppUserDefaults::initSpeedUnitUserDefault() {
    SettingsStore& store = SettingsStore::shared();
    // The first read seeds the store with "mileph" yet reports nothing this time. isKMPH then
    // compares nullopt with "kmph" and returns false.
    if (!store.contains(SettingsKeys::kSpeedUnit)) {
        store.setValue(SettingsKeys::kSpeedUnit, QString(kMileph));
        return std::nullopt;
    }
    return store.stringValue(SettingsKeys::kSpeedUnit);
}

bool AppUserDefaults::isKMPH() {
    return initSpeedUnitUserDefault() == QString(kKmph);
}

void AppUserDefaults::setSpeedUnit(const QString& unit) {
    SettingsStore::shared().setValue(SettingsKeys::kSpeedUnit, unit);
}

void AppUserDefaults::chooseSpeedType(int speedType, SpeedUnitPlace place) {
    const bool kmh = speedType == AppManager::kSpeedKmh;
    AppManager::sharedManager().setSpeedType(kmh ? AppManager::kSpeedKmh : AppManager::kSpeedMph);
    // "2" means km/h and "1" means mph, the same values that kSelectSpeed carries as its object.
    const QString userSpeed = kmh ? "2" : "1";
    SettingsStore::shared().setValue(SettingsKeys::kUserSpeed, userSpeed);
    setSpeedUnit(kmh ? kKmph : kMileph);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Only the transport bar and the preferences window post kSpeedUnit, and they do it
    // synchronously. The view menu and the settings panel skip it.
    if (place == SpeedUnitPlace::TransportBar || place == SpeedUnitPlace::Preferences)
        center.post(NotificationNames::kSpeedUnit);
    // Posted last and deferred, so its observers run after every value above is stored.
    center.postAsync(NotificationNames::kSelectSpeed, userSpeed);
}

void AppUserDefaults::followUnitInForce() {
    const QString unit = AppManager::sharedManager().speedType() == AppManager::kSpeedKmh ? kKmph : kMileph;
    // Writes only when the stored word differs, so a store that already matches is left alone.
    if (SettingsStore::shared().stringValue(SettingsKeys::kSpeedUnit) != unit)
        setSpeedUnit(unit);
}
