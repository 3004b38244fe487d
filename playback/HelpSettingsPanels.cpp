/*
 * Builds two hidden frames over the view, a column of help buttons and a column of settings radio
 * rows, and shows one of them centred on demand. The constructor builds both at once, so both
 * accessors return live frames once it has run. The settings frame keeps its speed radios in step
 * with the stored unit through a notification observer and stores a new choice through
 * AppUserDefaults, while the map radios reload the map page. toggle() hides the other frame before
 * showing one, so at most one is up.
 */
#include "HelpSettingsPanels.h"
#include "KestrunLog.h"

#include "AppLinks.h"
#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "RadioPair.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's pages, from the compiled-in links resource.
QUrl makerLink(const char* name) {
    // The resource is read again on each call; an unreadable resource or a missing key gives an
    // empty URL.
    QFile file(":/links/links.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QUrl(QJsonDocument::fromJson(file.readAll()).object().value(name).toString());
}

} // namespace

HelpSettingsPanels::HelpSettingsPanels(QWidget* view)
    : QObject(view)
    , m_view(view) {
    buildHelp();
    buildSettings();
}

void HelpSettingsPanels::buildHelp() {
    const QString buttonStyle = "QPushButton { color: white; font-size: 14px; }";
    m_helpDialog = new QFrame(m_view);
    m_helpDialog->setAutoFillBackground(true);
    auto* help = new QVBoxLayout(m_helpDialog);
    // Each button is parented to the help frame and added to its column in call order; the lambda
    // captures the layout and the style by reference, so it is only usable inside this method.
    const auto helpButton = [&](const QString& title, auto action) {
        auto* button = new QPushButton(title, m_helpDialog);
        button->setStyleSheet(buttonStyle);
        connect(button, &QPushButton::clicked, this, action);
        help->addWidget(button);
        return button;
    };
    helpButton(AppResources::localized("打开文件"), [this] {
        // Each action hides the panel first; opening a file goes through the app controller only
        // when one is registered.
        m_helpDialog->hide();
        if (AppController* app = AppLinks::shared().appController())
            app->openFile();
    });
    helpButton(AppResources::localized("官网"), [this] {
        m_helpDialog->hide();
        QDesktopServices::openUrl(makerLink("website"));
    });
    helpButton(tr("Shop"), [this] {
        m_helpDialog->hide();
        QDesktopServices::openUrl(makerLink("shop"));
    });
    helpButton(AppResources::localized("app名称"), [] {}); // the about button has no action here
    // Built hidden; toggleHelp() shows it.
    m_helpDialog->hide();
}

void HelpSettingsPanels::buildSettings() {
    m_settingsDialog = new QFrame(m_view);
    m_settingsDialog->setAutoFillBackground(true);
    auto* settings = new QVBoxLayout(m_settingsDialog);
    // Each row is a caption followed by a pair of radio buttons; the handlers below read the left
    // button as 0 and the right one as 1.
    const auto radioRow = [&](const QString& caption, const QString& left, const QString& right) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, m_settingsDialog));
        settings->addLayout(row);
        return addRadioPair(m_settingsDialog, row, left, right);
    };
    QButtonGroup* radioSpeed =
        radioRow(AppResources::localized("速度单位"), AppResources::localized("km_speedUnit"),
                 AppResources::localized("mph_speedUnit"));
    QButtonGroup* radioLanguage =
        radioRow(tr("Language"), AppResources::localized("简中"), AppResources::localized("英语"));
    QButtonGroup* radioMap = radioRow(AppResources::localized("地图"), AppResources::localized("Google Map"),
                                      AppResources::localized("百度地图"));
    // The unit in force, wherever it was chosen.
    const auto showSpeedUnit = [radioSpeed] {
        // The left button is checked for km/h and the right one for any other speed type.
        const bool kmh = AppManager::sharedManager().speedType() == AppManager::kSpeedKmh;
        radioSpeed->button(kmh ? 0 : 1)->setChecked(true);
    };
    showSpeedUnit();
    // Runs again when the speed unit is chosen elsewhere, so these radios follow a choice made
    // outside the panel.
    NotificationCenter::defaultCenter().addObserver(NotificationNames::kSelectSpeed, this,
                                                    [showSpeedUnit](const QVariant&) { showSpeedUnit(); });
    connect(radioSpeed, &QButtonGroup::idClicked, this, [](int column) {
        // The choice is stored together with the place it was made.
        AppUserDefaults::chooseSpeedType(column == 0 ? AppManager::kSpeedKmh : AppManager::kSpeedMph,
                                         AppUserDefaults::SpeedUnitPlace::TransportBar);
    });
    connect(radioLanguage, &QButtonGroup::idClicked, this, [](int) {});
    // The chosen page is shown; the map in force is not changed (nor stored).
    connect(radioMap, &QButtonGroup::idClicked, this, [](int column) {
        qCInfo(lcKestrun) << "mapRadio" << (column == 0 ? "Google" : "Baidu");
        // Acts only when a map view is registered; column 0 loads the first map page and any other
        // column loads the second.
        if (MapControl* map = AppLinks::shared().webVC())
            map->loadMapHTMLData(column != 0);
    });
    m_settingsDialog->hide();
}

void HelpSettingsPanels::toggleHelp() {
    toggle(m_helpDialog, m_settingsDialog);
}

void HelpSettingsPanels::toggleSettings() {
    toggle(m_settingsDialog, m_helpDialog);
}

void HelpSettingsPanels::toggle(QFrame* panel, QFrame* other) {
    // A second press on the same button closes its panel.
    if (!panel->isHidden()) {
        panel->hide();
        return;
    }
    other->hide();
    panel->setStyleSheet("background: gray;");
    panel->adjustSize();
    // Style and size are set again at each opening, then the panel is centred: in an 800×600 view,
    // a 200×100 panel goes to (300, 250).
    panel->move((m_view->width() - panel->width()) / 2, (m_view->height() - panel->height()) / 2);
    panel->raise();
    panel->show();
}
