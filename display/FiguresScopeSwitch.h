#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The dashboard's choice beside the average, maximum and distance: Clip (the figures of the clip that
// plays) or Trip (those of its trip so far), as two segmented buttons. While the clip that plays is in no
// trip the switch is disabled and shows Clip, whatever was chosen; the choice comes back with the next
// trip. Main thread.
class FiguresScopeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit FiguresScopeSwitch(QWidget* parent = nullptr);

    // The user's choice, kept whether or not a trip plays.
    bool tripChosen() const { return m_tripChosen; }
    void setTripChosen(bool trip);
    // Whether the clip that plays is in a trip.
    void setTripAvailable(bool available);
    bool tripAvailable() const { return m_tripAvailable; }
    // The figures show the trip: chosen, and a trip plays.
    bool showsTrip() const { return m_tripChosen && m_tripAvailable; }

    QAbstractButton* clipButton() const;
    QAbstractButton* tripButton() const;

signals:
    // The user chose Clip (false) or Trip (true).
    void tripChosenChanged(bool trip);

private:
    void showState();

    QButtonGroup* m_group = nullptr;
    bool m_tripChosen = false;
    bool m_tripAvailable = false;
};
