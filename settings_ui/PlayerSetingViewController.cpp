/*
 * Builds the settings panel: three pairs of option buttons (speed unit, coordinate format, map), a
 * language list, version and licence text, and Cancel and OK. A click on an option applies it at
 * once through selectSpeedSetAction, and notifications about these settings redraw the buttons
 * through showSettingsInForce. The language choice is only held in m_languageStr until OK stores
 * it. Enter maps to OK and Escape to Cancel, and an event filter makes sure an Escape that closes
 * the open language list does not also cancel the panel.
 */
#include "PlayerSetingViewController.h"

#include "AppLanguageManager.h"
#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "InterfaceLanguage.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

// The option buttons: the one that is on stands out (filled with the highlight colour, bold, ticked), so
// that each pair reads at a glance whatever the theme.
constexpr const char* kOptionStyle =
    "QPushButton[option=\"true\"] { padding: 4px 10px; border: 1px solid palette(mid); border-radius: 4px;"
    " background: palette(button); color: palette(button-text); }"
    "QPushButton[option=\"true\"]:checked { background: palette(highlight); color: palette(highlighted-text);"
    " border-color: palette(highlight); font-weight: bold; }"
    "QPushButton[option=\"true\"]:disabled { color: palette(mid); }";

// Every option value is written as its text code, for example "0" or "1" for the map.
void store(const char* key, const QString& value) {
    SettingsStore::shared().setValue(key, value);
}

// This panel observes kSelectMapType and kSelectLatitudeFormat itself, so its own announcements
// come back to showSettingsInForce.
void announce(const char* name, const QString& object) {
    NotificationCenter::defaultCenter().postAsync(name, object); // after this action has returned
}

} // namespace

PlayerSetingViewController::PlayerSetingViewController(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setVerticalSpacing(10);
    const auto caption = [this](const char* key) {
        return new QLabel(AppResources::localized(key), this);
    };
    setStyleSheet(kOptionStyle);
    // setAutoExclusive(false): each pair is kept exclusive by hand, in selectSpeedSetAction and in
    // showSettingsInForce. Each button is registered in m_buttons under its tag.
    const auto option = [this](int tag, const QString& title) {
        auto* b = new QPushButton(title, this);
        b->setCheckable(true);
        b->setAutoExclusive(false);
        b->setProperty("tag", tag);
        b->setProperty("option", true);
        // Room for the ticked, bold title, so that turning a button on never cuts its text.
        QFont bold = b->font();
        bold.setBold(true);
        b->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("✓ ") + title) + 32);
        // Runs on every check change, whether from a click or from setOn. The tick in the text and
        // the accessible description both show which button of a pair is on.
        connect(b, &QPushButton::toggled, b, [b, title](bool on) {
            b->setText(on ? QStringLiteral("✓ ") + title : title);
            b->setAccessibleDescription(on ? tr("selected") : QString());
        });
        // The action hangs on clicked, not toggled, so setOn calls from showSettingsInForce store
        // and announce nothing. A click on a button that is already on unchecks it first;
        // selectSpeedSetAction turns it back on at once.
        connect(b, &QPushButton::clicked, this, [this, tag] { selectSpeedSetAction(tag); });
        m_buttons[tag] = b;
        return b;
    };

    auto* name = caption("app名称");
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    name->setFont(bold);
    grid->addWidget(name, 0, 0, 1, 3);
    grid->addWidget(caption("速度单位"), 1, 0);
    grid->addWidget(option(SpeedKmh, AppResources::localized("km_speedUnit")), 1, 1);
    grid->addWidget(option(SpeedMph, AppResources::localized("mph_speedUnit")), 1, 2);
    grid->addWidget(caption("经纬度"), 2, 0);
    grid->addWidget(option(CoordinatesDms, AppResources::localized("度/分/秒")), 2, 1);
    grid->addWidget(option(CoordinatesDecimal, AppResources::localized("小数点显示")), 2, 2);
    grid->addWidget(caption("地图"), 3, 0);
    grid->addWidget(option(MapGoogle, AppResources::localized("Google Map")), 3, 1);
    grid->addWidget(option(MapBaidu, AppResources::localized("百度地图")), 3, 2);

    grid->addWidget(new QLabel(tr("Language"), this), 4, 0);
    m_listView = new QComboBox(this);
    m_listView->setAccessibleName(tr("Language"));
    m_listView->view()->installEventFilter(this); // its open list's Escape closes the list alone
    grid->addWidget(m_listView, 4, 1, 1, 2);
    m_languageNote = new QLabel(tr("A new language is used from the next start."), this);
    m_languageNote->setWordWrap(true);
    QFont small = m_languageNote->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_languageNote->setFont(small);
    grid->addWidget(m_languageNote, 5, 1, 1, 2);

    // The version and the licences of what ships with the player. The project has no web site or support
    // address of its own, so those lines are left out.
    m_connectLabel = new QLabel(this);
    m_connectLabel->setWordWrap(true);
    m_connectLabel->setText(AppResources::versionText() + "\n" + AppResources::localized("许可"));
    // At most five lines of text plus a small margin, so a long licence text cannot stretch the
    // panel.
    m_connectLabel->setMaximumHeight(5 * m_connectLabel->fontMetrics().lineSpacing() + 4);
    grid->addWidget(m_connectLabel, 6, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* sure = new QPushButton(AppResources::localized("Alert_Sure"), this);
    sure->setDefault(true);
    m_sure = sure;
    connect(cancel, &QPushButton::clicked, this, [this] { closePageButtonAction(Cancel); });
    connect(sure, &QPushButton::clicked, this, [this] { closePageButtonAction(Sure); });
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(sure);
    grid->addLayout(buttons, 7, 0, 1, 3);

    // The buttons show the settings in force before the observers are added; from then on, changes
    // made elsewhere while the panel is open are mirrored.
    showSettingsInForce();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {NotificationNames::kSelectSpeed, NotificationNames::kSelectMapType,
                             NotificationNames::kSelectLatitudeFormat}) {
        center.addObserver(name, this, [this](const QVariant&) { showSettingsInForce(); });
    }

    // The language list: the nine languages of the interface, each named in itself, so that a reader finds
    // their own whatever the interface speaks. It shows the language chosen and confirmed, else the one the
    // interface follows.
    m_listView->clear();
    for (int i = 0; i < InterfaceLanguage::kCount; ++i)
        m_dataArray << InterfaceLanguage::nativeTitle(i);
    m_listView->addItems(m_dataArray);
    // The script prefix matches both the Simplified and the Traditional Chinese system tags.
    const bool chineseSystem = AppLanguageManager::systemCurrentLanguage().startsWith("zh-Han");
    // The starting row comes from one of three sources. A stored choice (index 0 or more) is shown
    // and kept in m_languageStr. Otherwise a Chinese system shows Simplified Chinese and keeps it
    // too, so OK stores it. Otherwise the installed language, or the best match for the preferred
    // languages, is only shown: m_languageStr is not set in that branch.
    int current = InterfaceLanguage::chosenIndex();
    if (current >= 0) {
        m_languageStr = m_dataArray.at(current);
    } else if (chineseSystem) {
        m_languageStr = m_dataArray.at(InterfaceLanguage::kSimplifiedChinese);
        current = InterfaceLanguage::kSimplifiedChinese;
    } else {
        current = AppResources::installedLanguage() >= 0
                      ? AppResources::installedLanguage()
                      : InterfaceLanguage::indexForPreferred(AppLanguageManager::preferredLanguages());
    }
    m_listView->setCurrentIndex(current);
    // Only the button is disabled; the stored map type is untouched, and showSettingsInForce can
    // still show Google checked.
    if (chineseSystem)
        m_buttons[MapGoogle]->setEnabled(false);
    // activated fires only on a user choice, so the setCurrentIndex calls in this code never count
    // as one.
    connect(m_listView, &QComboBox::activated, this, &PlayerSetingViewController::userSelectLanguage);
}

// Copies AppManager's speed, coordinate and map values onto the buttons. If a value matches
// neither option of its pair, that pair is left as it was. m_speedUnit follows the shown speed, so
// OK applies that unit again.
void PlayerSetingViewController::showSettingsInForce() {
    const AppManager& manager = AppManager::sharedManager();
    if (manager.speedType() == AppManager::kSpeedKmh) {
        setOn(SpeedKmh, true);
        setOn(SpeedMph, false);
        m_speedUnit = AppManager::kSpeedKmh;
    } else if (manager.speedType() == AppManager::kSpeedMph) {
        setOn(SpeedMph, true);
        setOn(SpeedKmh, false);
        m_speedUnit = AppManager::kSpeedMph;
    }
    // The coordinate format in force: the stored choice, or the default when none (or none usable) is stored.
    if (manager.languageShowType() == AppManager::kCoordinatesDms) {
        setOn(CoordinatesDms, true);
        setOn(CoordinatesDecimal, false);
    } else if (manager.languageShowType() == AppManager::kCoordinatesDecimal) {
        setOn(CoordinatesDecimal, true);
        setOn(CoordinatesDms, false);
    }
    if (manager.mapType() == AppManager::kMapGoogle) {
        setOn(MapGoogle, true);
        setOn(MapBaidu, false);
    } else if (manager.mapType() == AppManager::kMapBaidu) {
        setOn(MapBaidu, true);
        setOn(MapGoogle, false);
    }
}

// Only tags 1 to 6 map to a button; any other tag gives null, which setOn ignores.
QPushButton* PlayerSetingViewController::button(int tag) const {
    return tag >= 1 && tag <= 6 ? m_buttons[tag] : nullptr;
}

void PlayerSetingViewController::setOn(int tag, bool on) {
    if (QPushButton* b = button(tag))
        b->setChecked(on);
}

// Turns the clicked button on, unchecks its partner, and applies the value. Speed goes through
// AppUserDefaults::chooseSpeedType; coordinates and map are set in AppManager, stored and
// announced. Example: Baidu stores "1" under kUserMap, posts kSelectMapType with "1" and unchecks
// Google.
void PlayerSetingViewController::selectSpeedSetAction(int tag) {
    setOn(tag, true);
    AppManager& manager = AppManager::sharedManager();
    switch (tag) {
    case SpeedKmh:
        setOn(SpeedMph, false);
        m_speedUnit = AppManager::kSpeedKmh;
        AppUserDefaults::chooseSpeedType(m_speedUnit, AppUserDefaults::SpeedUnitPlace::SettingsPanel);
        break;
    case SpeedMph:
        setOn(SpeedKmh, false);
        m_speedUnit = AppManager::kSpeedMph;
        AppUserDefaults::chooseSpeedType(m_speedUnit, AppUserDefaults::SpeedUnitPlace::SettingsPanel);
        break;
    case CoordinatesDms:
        manager.setLanguageShowType(AppManager::kCoordinatesDms);
        // The same code is stored and announced: "2" for degrees/minutes/seconds, "1" for decimal.
        store(SettingsKeys::kLanguageShowType, "2");
        announce(NotificationNames::kSelectLatitudeFormat, "2");
        setOn(CoordinatesDecimal, false);
        break;
    case CoordinatesDecimal:
        manager.setLanguageShowType(AppManager::kCoordinatesDecimal);
        store(SettingsKeys::kLanguageShowType, "1");
        announce(NotificationNames::kSelectLatitudeFormat, "1");
        setOn(CoordinatesDms, false);
        break;
    case MapGoogle:
        // The Google button selects the Google map, whatever language is chosen in the list.
        manager.setMapType(AppManager::kMapGoogle);
        store(SettingsKeys::kUserMap, "0");
        announce(NotificationNames::kSelectMapType, "0");
        setOn(MapBaidu, false);
        break;
    case MapBaidu:
        manager.setMapType(AppManager::kMapBaidu);
        store(SettingsKeys::kUserMap, "1");
        announce(NotificationNames::kSelectMapType, "1");
        setOn(MapGoogle, false);
        break;
    default:
        break;
    }
}

// An index outside the list is ignored. A valid one is kept for OK and shown in the list.
void PlayerSetingViewController::userSelectLanguage(int index) {
    if (index < 0 || index >= m_dataArray.size())
        return;
    m_languageStr = m_dataArray.at(index);
    m_listView->setCurrentIndex(index);
}

// Cancel only closes; options applied on click stay applied. OK applies the speed unit again and
// stores the chosen language, or removes the stored language when none was chosen. It then
// announces the language (empty text when none) and closes.
void PlayerSetingViewController::closePageButtonAction(int tag) {
    if (tag == Cancel) {
        emit closeRequested();
    } else if (tag == Sure) {
        AppUserDefaults::chooseSpeedType(m_speedUnit, AppUserDefaults::SpeedUnitPlace::SettingsPanel);
        if (m_languageStr)
            store(SettingsKeys::kUserLanguage, *m_languageStr);
        else
            SettingsStore::shared().remove(SettingsKeys::kUserLanguage);
        announce(NotificationNames::kUserLanguage, m_languageStr.value_or(QString()));
        emit closeRequested();
    }
}

void PlayerSetingViewController::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closePageButtonAction(Sure);
        return;
    case Qt::Key_Escape:
        // std::exchange reads and clears the flag in one step: the Escape that just closed the
        // language list is used up here, and the next Escape cancels.
        if (!std::exchange(m_escapeClosedList, false))
            closePageButtonAction(Cancel);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The open language list closes on the Escape's shortcut check, and the key press itself then reaches the
// panel, the popup under it: that press is the list's, not a Cancel.
bool PlayerSetingViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listView->view() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Set on either the ShortcutOverride or the KeyPress of the list's view. The zero-delay
        // timer clears it once the current events are handled, so a flag nobody used cannot
        // swallow a later Escape.
        m_escapeClosedList = true;
        QTimer::singleShot(0, this, [this] { m_escapeClosedList = false; });
    }
    // Passes the base result on, so the list still handles its own Escape.
    return QWidget::eventFilter(watched, event);
}

// When focus lies outside the panel, OK gets it, so Enter and Escape reach keyPressEvent.
void PlayerSetingViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A popup has no focus of its own to hand on: without this, keys reach the popover and not the panel.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_sure->setFocus(Qt::PopupFocusReason);
}
