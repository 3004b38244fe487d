#pragma once

#include "ChannelLayout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// The picture area of the video view: the main picture (the logo and the engines' surfaces, one shown at a
// time) and the pictures of the moment's other cameras, placed by ChannelLayout. A click on a small picture
// swaps it with the main one; a small picture is dragged to another place of the area.
class ChannelArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragThreshold = 6; // pixels a press moves before it is a drag, not a click

    explicit ChannelArea(QWidget* parent = nullptr);

    // Widgets that fill the main picture's place (the logo, the engines' surfaces).
    void addMainLayer(QWidget* layer);
    // The companions' surfaces, in order; they become children of the area. An empty list: none (the
    // swap is undone).
    void setCompanions(const QList<QWidget*>& surfaces);
    int companionCount() const { return static_cast<int>(m_companions.size()); }

    ChannelLayout::Mode mode() const { return m_mode; }
    void setMode(ChannelLayout::Mode mode);
    // Which companion shows in the main picture's place (-1: the main file's picture does).
    int swapped() const { return m_swapped; }
    void swapWith(int companion);
    // Where the main file's picture and companion `index`'s picture are now, in the area's coordinates.
    QRect mainPictureRect() const;
    QRect companionRect(int index) const;

signals:
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    // The slot a widget stands in: -1 the big one, i >= 0 small slot i; -2 none.
    int slotOf(QObject* widget) const;
    // The same for the picture shown at `pos` (the area's coordinates), the topmost where they overlap.
    int slotAt(const QPoint& pos) const;

    QList<QWidget*> m_mainLayers;
    QList<QPointer<QWidget>> m_companions;
    ChannelLayout::Mode m_mode = ChannelLayout::Mode::PictureInPicture;
    int m_swapped = -1;
    QPointF m_pipPlace{1, 1};
    ChannelLayout::Placement m_placement;
    // A press on a small picture: where, and whether it has become a drag.
    QPoint m_pressAt;
    QPoint m_pressTopLeft;
    int m_pressSlot = -2;
    bool m_dragging = false;
};
