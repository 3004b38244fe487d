/*
 * Builds the speed popover's column of five checkable buttons, with static helpers mapping between
 * tags, rates and picture names. A press, by mouse or by Return/Enter on the focused button,
 * stores the tag, checks only that button and emits the rate with its text. Up and Down move the
 * focus, which starts on the checked speed.
 */
#include "SpeedPlayerViewController.h"

#include "AppManager.h"
#include "AppResources.h"
#include "NumberText.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Indexed by tag - 1, fastest first: tag 1 is 4x, tag 3 is 1x.
constexpr double kRates[] = {4.0, 2.0, 1.0, 0.5, 0.25};
}

double SpeedPlayerViewController::rateForTag(int tag) {
    return tag >= 1 && tag <= 5 ? kRates[tag - 1] : 1.0;
}

QString SpeedPlayerViewController::pictureName(double rate) {
    return QString::fromStdString(NumberText::formatFixed(rate, 2));
}

int SpeedPlayerViewController::tagForRate(double rate) {
    for (int tag = 1; tag <= 5; ++tag) {
        // Exact comparison: 1.5 or 0.3 matches no tag and falls back to 3.
        if (kRates[tag - 1] == rate)
            return tag;
    }
    return 3;
}

double SpeedPlayerViewController::steppedRate(double rate, int direction) {
    // The rates run from fast (tag 1) to slow (tag 5).
    const int tag = std::clamp(tagForRate(rate) + (direction > 0 ? -1 : 1), 1, 5);
    return rateForTag(tag);
}

void SpeedPlayerViewController::storeChoice(int tag) {
    AppManager::sharedManager().setSpeedPlay(tag);
    SettingsStore::shared().setValue(SettingsKeys::kUserPlaySpeed, static_cast<float>(tag));
}

void SpeedPlayerViewController::markRate(double rate) {
    // A rate no button has leaves every button unchecked.
    for (QPushButton* button : m_buttons)
        button->setChecked(rateForTag(button->property("tag").toInt()) == rate);
}

SpeedPlayerViewController::SpeedPlayerViewController(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    for (int tag = 1; tag <= 5; ++tag) {
        const double rate = rateForTag(tag);
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        // The tag is kept on the button; markTag, checkedTags and the press handler read it back.
        button->setProperty("tag", tag);
        button->setText(QString::fromStdString(NumberText::formatShortest(rate)) + QStringLiteral("×"));
        button->setAccessibleName(AppResources::localized("播放速度") + " " + button->text());
        button->setMinimumHeight(34);
        connect(button, &QPushButton::clicked, this, [this, tag] { touchButtonSetSpeed(tag); });
        layout->addWidget(button);
        m_buttons << button;
    }
    // A speed chosen in this run is marked; after a restart none is, until one is chosen again.
    if (AppManager::sharedManager().speedPlay() != 0) {
        float stored = SettingsStore::shared().floatValue(SettingsKeys::kUserPlaySpeed);
        if (stored == 0)
            stored = 1;
        // The stored float is truncated to a tag; a stored 0 is taken as tag 1.
        markTag(static_cast<int>(stored));
    } else {
        // No button has tag 0, so all start unchecked.
        markTag(0);
    }
}

QList<int> SpeedPlayerViewController::checkedTags() const {
    QList<int> tags;
    for (QPushButton* button : m_buttons) {
        if (button->isChecked())
            tags << button->property("tag").toInt();
    }
    return tags;
}

void SpeedPlayerViewController::markTag(int tag) {
    for (QPushButton* button : m_buttons)
        button->setChecked(button->property("tag").toInt() == tag);
}

void SpeedPlayerViewController::touchButtonSetSpeed(int tag) {
    const double rate = rateForTag(tag);
    storeChoice(tag);
    // A click toggles a checkable button first, so pressing the checked one would uncheck it; this
    // checks it again and clears the rest.
    markTag(tag);
    QString title;
    for (QPushButton* button : m_buttons) {
        if (button->property("tag").toInt() == tag)
            title = button->text();
    }
    emit currentSelectPlaySpeed(rate, title);
}

void SpeedPlayerViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus starts on the speed in force (on 1x when none is marked).
    QPushButton* start = m_buttons.value(2);
    for (QPushButton* button : m_buttons) {
        if (button->isChecked())
            start = button;
    }
    if (start)
        start->setFocus(Qt::PopupFocusReason);
}

void SpeedPlayerViewController::keyPressEvent(QKeyEvent* event) {
    // -1 when the focus is on no speed button; the arrows and Return then do nothing but are still
    // taken.
    const auto focused = static_cast<int>(m_buttons.indexOf(qobject_cast<QPushButton*>(focusWidget())));
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (focused >= 0) {
            // Clamped, so Up on the first button and Down on the last keep the focus where it is.
            const int next = std::clamp(focused + (event->key() == Qt::Key_Up ? -1 : 1), 0,
                                        static_cast<int>(m_buttons.size()) - 1);
            m_buttons.at(next)->setFocus(Qt::TabFocusReason);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focused >= 0)
            m_buttons.at(focused)->click();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
