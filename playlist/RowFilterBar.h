#pragma once

#include "RowFilter.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The row filter above the play list: All, Driving, Locked, Parking as segmented buttons, one checked.
class RowFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit RowFilterBar(QWidget* parent = nullptr);

    RowFilter::Filter filter() const { return m_filter; }
    QAbstractButton* button(RowFilter::Filter filter) const;

signals:
    void filterChanged(RowFilter::Filter filter);

private:
    QButtonGroup* m_group = nullptr;
    RowFilter::Filter m_filter = RowFilter::Filter::All;
};
