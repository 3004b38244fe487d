#pragma once

#include <QString>

#include <optional>

// The speed unit in force, and its "speed_unit" echo ("kmph" or "mileph") that the transport bar and the
// preferences window used to keep apart from it.
class AppUserDefaults {
public:
    AppUserDefaults() = delete;

    static constexpr const char* kKmph = "kmph";
    static constexpr const char* kMileph = "mileph";

    // The stored unit; when none is stored, stores "mileph" and returns nothing.
    static std::optional<QString> initSpeedUnitUserDefault();
    static bool isKMPH();
    static void setSpeedUnit(const QString& unit);

    // The places where the user chooses the speed unit.
    enum class SpeedUnitPlace { ViewMenu, SettingsPanel, TransportBar, Preferences };

    // The one rule for choosing the speed unit, wherever it is chosen: AppManager's speedType becomes
    // kSpeedKmh when `speedType` is kSpeedKmh, else kSpeedMph; "userSpeed" holds it ("2" or "1") and
    // "speed_unit" its word ("kmph" or "mileph"). Then the transport bar and the preferences window post
    // "speed_unit_notification" (no object, at once), and every place posts "selestSpeedNSNotification"
    // with "2" or "1" on a later turn of the main loop, so that its observers find the unit stored and set.
    // Main thread.
    static void chooseSpeedType(int speedType, SpeedUnitPlace place);
    // Start-up: "speed_unit" follows the unit in force (AppManager's speedType).
    static void followUnitInForce();
};
