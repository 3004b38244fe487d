/*
 * Builds one checkable button per filter in an exclusive group whose ids are the Filter values. A
 * click stores the new filter in m_filter and emits filterChanged.
 */
#include "RowFilterBar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

RowFilterBar::RowFilterBar(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // The filter in force stands out, in the colour of the list's marked row.
    setStyleSheet(
        "QToolButton:checked { background-color: palette(highlight); color: palette(highlighted-text); }");
    const std::pair<RowFilter::Filter, QString> choices[] = {
        {RowFilter::Filter::All, tr("All")},
        {RowFilter::Filter::Driving, tr("Driving")},
        {RowFilter::Filter::Locked, tr("Locked")},
        {RowFilter::Filter::Parking, tr("Parking")},
    };
    for (const auto& [filter, text] : choices) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setCheckable(true);
        // The button of the initial filter starts checked, so the group opens with exactly one
        // button on.
        button->setChecked(filter == m_filter);
        button->setFocusPolicy(Qt::TabFocus);
        // The id is the enum's integer value; button() and the idClicked handler cast the same way
        // back.
        m_group->addButton(button, static_cast<int>(filter));
        layout->addWidget(button);
    }
    layout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const auto filter = static_cast<RowFilter::Filter>(id);
        // A click on the button already checked emits nothing, so listeners hear only real
        // changes.
        if (filter == m_filter)
            return;
        m_filter = filter;
        emit filterChanged(filter);
    });
}

QAbstractButton* RowFilterBar::button(RowFilter::Filter filter) const {
    return m_group->button(static_cast<int>(filter));
}
