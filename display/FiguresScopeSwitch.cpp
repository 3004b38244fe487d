/*
 * Builds the Clip/Trip switch from two checkable buttons in an exclusive group keyed by the ids
 * below. A click stores the new choice and emits tripChosenChanged, while setTripChosen and
 * setTripAvailable change state without emitting. Every change then redraws through showState.
 */
#include "FiguresScopeSwitch.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
constexpr int kClip = 0;
constexpr int kTrip = 1;
} // namespace

FiguresScopeSwitch::FiguresScopeSwitch(QWidget* parent)
    : QWidget(parent) {
    setObjectName("figuresScope");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // The choice in force stands out, as the play list's filter does.
    setStyleSheet(
        "QToolButton:checked { background-color: palette(highlight); color: palette(highlighted-text); }");
    const std::pair<int, QString> choices[] = {{kClip, tr("Clip")}, {kTrip, tr("Trip")}};
    for (const auto& [id, text] : choices) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        m_group->addButton(button, id);
        layout->addWidget(button);
    }
    clipButton()->setToolTip(tr("Average, maximum and distance of the clip that plays"));
    tripButton()->setToolTip(tr("Average, maximum and distance of the trip so far"));
    layout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the button already chosen emits nothing, so listeners hear only real changes.
        if ((id == kTrip) == m_tripChosen)
            return;
        m_tripChosen = id == kTrip;
        emit tripChosenChanged(m_tripChosen);
    });
    // With both flags false at construction, Clip shows checked and the switch starts disabled.
    showState();
}

QAbstractButton* FiguresScopeSwitch::clipButton() const {
    return m_group->button(kClip);
}

QAbstractButton* FiguresScopeSwitch::tripButton() const {
    return m_group->button(kTrip);
}

void FiguresScopeSwitch::setTripChosen(bool trip) {
    m_tripChosen = trip;
    showState();
}

void FiguresScopeSwitch::setTripAvailable(bool available) {
    m_tripAvailable = available;
    showState();
}

void FiguresScopeSwitch::showState() {
    // What the figures are shows checked: Clip, while no trip plays.
    m_group->button(showsTrip() ? kTrip : kClip)->setChecked(true);
    // Disabling the whole widget blocks clicks on both buttons, so the stored choice cannot change
    // while no trip plays; the programmatic check above still applies.
    setEnabled(m_tripAvailable);
    setToolTip(m_tripAvailable ? QString() : tr("The clip that plays is in no trip"));
}
