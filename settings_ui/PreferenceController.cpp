/*
 * Builds the preferences dialog with the speed unit pair, the interface language list, the route
 * colour switch, four driving event thresholds and a Close button. Each control stores its setting
 * the moment it changes. Most of them then post an asynchronous notification. The speed unit is
 * the exception: it goes through AppUserDefaults::chooseSpeedType. showSettingsInForce sets the
 * speed buttons and the language list from the state in force. It runs once at construction, on
 * every show, and whenever a kSelectSpeed or kUserLanguage notification arrives, so the dialog
 * follows changes made elsewhere.
 */
#include "PreferenceController.h"

#include "AppLanguageManager.h"
#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "DrivingEventSettings.h"
#include "InterfaceLanguage.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "RadioPair.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

PreferenceController::PreferenceController(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(AppResources::localized("setting"));
    auto* form = new QFormLayout(this);
    auto* row = new QHBoxLayout;
    form->addRow(AppResources::localized("速度单位"), row);
    // Both showSettingsInForce and speedUnitChange read button id 0 as km/h and any other id as
    // mph, so the order of the two texts here decides the meaning.
    m_speedUnitRadio = addRadioPair(this, row, AppResources::localized("km_speedUnit"),
                                    AppResources::localized("mph_speedUnit"));

    m_languageList = new QComboBox(this);
    m_languageList->setAccessibleName(tr("Language"));
    // Item i of the list is InterfaceLanguage index i. showSettingsInForce selects by that index,
    // and languageChange bounds-checks against kCount.
    for (int i = 0; i < InterfaceLanguage::kCount; ++i)
        m_languageList->addItem(InterfaceLanguage::nativeTitle(i));
    form->addRow(tr("Language"), m_languageList);
    m_languageNote = new QLabel(tr("A new language is used from the next start."), this);
    m_languageNote->setWordWrap(true);
    form->addRow(QString(), m_languageNote);

    // The map: the route in one colour, or coloured by the speed of each second.
    m_routeColours = new QCheckBox(tr("Colour the route by speed"), this);
    m_routeColours->setChecked(SettingsStore::shared().value(SettingsKeys::kRouteSpeedColours).toBool());
    form->addRow(AppResources::localized("地图"), m_routeColours);
    // Connected after the initial setChecked, so loading the stored value neither writes it back
    // nor posts a notification.
    connect(m_routeColours, &QCheckBox::toggled, this, [](bool on) {
        SettingsStore::shared().setValue(SettingsKeys::kRouteSpeedColours, on);
        NotificationCenter::defaultCenter().postAsync(NotificationNames::kRouteColours, QVariant());
    });

    // The driving events: what counts as hard braking or acceleration, a sharp turn, an impact.
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    // Each row holds a label, a settings key, the value in force, a maximum and a step. The step
    // doubles as the minimum.
    const struct {
        QString label;
        const char* key;
        double value;
        double maximum;
        double step;
    } rows[4] = {
        {tr("Hard braking or acceleration (km/h in one second)"), SettingsKeys::kEventSpeedChange,
         thresholds.speedChangeKmhPerSecond, 100, 1},
        {tr("Sharp turn (g sideways)"), SettingsKeys::kEventLateralG, thresholds.lateralG, 5, 0.05},
        {tr("Impact (g away from 1 g)"), SettingsKeys::kEventImpactG, thresholds.impactG, 10, 0.1},
        {tr("Impact (g change on one axis in one second)"), SettingsKeys::kEventAxisJumpG,
         thresholds.axisJumpG, 10, 0.1},
    };
    auto* heading = new QLabel("<b>" + tr("Driving events") + "</b>", this);
    form->addRow(heading);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QDoubleSpinBox(this);
        box->setDecimals(2); // shown in the reader's locale ("12,00" in German); stored as a number
        // The lowest allowed value is one step, so a threshold can never be zero; for example, a
        // sharp turn ranges from 0.05 g to 5 g.
        box->setRange(rows[i].step, rows[i].maximum);
        box->setSingleStep(rows[i].step);
        // The value is set before the valueChanged connection below, so showing the stored
        // thresholds stores nothing.
        box->setValue(rows[i].value);
        box->setAccessibleName(rows[i].label);
        box->setKeyboardTracking(false); // stored when typing ends, not at every key
        form->addRow(rows[i].label, box);
        // The key pointer is copied out, because the lambda outlives the local rows array.
        const char* key = rows[i].key;
        connect(box, &QDoubleSpinBox::valueChanged, this, [key](double value) {
            // Stored as float, the precision DrivingEventSettings thresholds are written in, and
            // the listeners are told on a later turn of the event loop.
            SettingsStore::shared().setValue(key, static_cast<float>(value));
            NotificationCenter::defaultCenter().postAsync(NotificationNames::kEventThresholds, QVariant());
        });
        m_thresholds[i] = box;
    }

    // Every choice applies at once; Close (or Escape) only closes the window, also where no window
    // manager draws a title bar.
    m_closeButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    form->addRow(m_closeButtons);
    connect(m_closeButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // idClicked and activated are emitted only on user action. Filling the controls here, and
    // later from the observers, therefore never writes a setting back.
    showSettingsInForce();
    connect(m_speedUnitRadio, &QButtonGroup::idClicked, this, &PreferenceController::speedUnitChange);
    connect(m_languageList, &QComboBox::activated, this, &PreferenceController::languageChange);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both notifications refresh the whole view, whichever setting changed.
    for (const char* name : {NotificationNames::kSelectSpeed, NotificationNames::kUserLanguage})
        center.addObserver(name, this, [this](const QVariant&) { showSettingsInForce(); });
}

// Refreshed again on every show, before the base class shows the window.
void PreferenceController::showEvent(QShowEvent* event) {
    showSettingsInForce();
    QDialog::showEvent(event);
}

void PreferenceController::showSettingsInForce() {
    const bool kmh = AppManager::sharedManager().speedType() == AppManager::kSpeedKmh;
    m_speedUnitRadio->button(kmh ? 0 : 1)->setChecked(true);
    // A negative index means no language was chosen. The installed translation is used next, and
    // the system's preferred languages come last.
    int language = InterfaceLanguage::chosenIndex();
    if (language < 0) {
        language = AppResources::installedLanguage() >= 0
                       ? AppResources::installedLanguage()
                       : InterfaceLanguage::indexForPreferred(AppLanguageManager::preferredLanguages());
    }
    m_languageList->setCurrentIndex(language);
}

void PreferenceController::speedUnitChange(int column) {
    AppUserDefaults::chooseSpeedType(column == 0 ? AppManager::kSpeedKmh : AppManager::kSpeedMph,
                                     AppUserDefaults::SpeedUnitPlace::Preferences);
}

void PreferenceController::languageChange(int index) {
    // activated can report -1 or an index outside the known languages; such indexes store nothing.
    if (index < 0 || index >= InterfaceLanguage::kCount)
        return;
    const QString title = m_languageList->itemText(index);
    // The language is stored by its native title, not by index, and the title also travels with
    // the notification.
    SettingsStore::shared().setValue(SettingsKeys::kUserLanguage, title);
    NotificationCenter::defaultCenter().postAsync(NotificationNames::kUserLanguage, title);
}
