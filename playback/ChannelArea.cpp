/*
 * Places the main picture's layers and the companion surfaces inside the area, and turns mouse
 * presses on them into swaps and drags. Every change of companions, mode, swap or size ends in
 * relayout, which asks ChannelLayout::place for rectangles from the current size and m_pipPlace,
 * swaps the main and companion rectangles for the swapped companion, and fixes the stacking order.
 * The event filter watches the area, its main layers and its companions. A press records a small
 * slot, moves past kDragThreshold turn into a drag of the picture-in-picture block, and a release
 * without a drag toggles the swap. m_swapped and m_placement are shared by the rectangle getters,
 * slotOf and the filter.
 */
#include "ChannelArea.h"

#include <QMouseEvent>

#include <utility>

ChannelArea::ChannelArea(QWidget* parent)
    : QWidget(parent) {
    // The area filters its own events too, so a press that reaches the area itself can be mapped
    // to a slot by its position.
    installEventFilter(this);
}

void ChannelArea::addMainLayer(QWidget* layer) {
    layer->setParent(this);
    layer->installEventFilter(this);
    m_mainLayers.append(layer);
    relayout();
}

void ChannelArea::setCompanions(const QList<QWidget*>& surfaces) {
    QList<QWidget*> current;
    for (const QPointer<QWidget>& surface : m_companions)
        current << surface.data();
    // Only a non-empty list equal to the current one keeps m_swapped; an empty list always goes on
    // below, which clears the swap.
    if (current == surfaces && !surfaces.isEmpty()) {
        relayout(); // the same pictures (the next clip of a drive): a swap stays as it was
        return;
    }
    // Surfaces that drop out stop being filtered and are hidden; they are neither deleted nor
    // given another parent here.
    for (const QPointer<QWidget>& old : m_companions) {
        if (old && !surfaces.contains(old.data())) {
            old->removeEventFilter(this);
            old->hide();
        }
    }
    m_companions.clear();
    for (QWidget* surface : surfaces) {
        surface->setParent(this);
        surface->installEventFilter(this);
        m_companions.append(surface);
    }
    // An index swapped in the old list may not exist in the new one, so the main file's picture
    // takes the big place again.
    m_swapped = -1;
    relayout();
}

void ChannelArea::setMode(ChannelLayout::Mode mode) {
    m_mode = mode;
    if (mode == ChannelLayout::Mode::Hidden)
        m_swapped = -1; // the main file's picture, alone
    relayout();
}

void ChannelArea::swapWith(int companion) {
    // -1 is accepted and undoes the swap; any other index outside the companions is ignored.
    if (companion < -1 || companion >= companionCount())
        return;
    m_swapped = companion;
    relayout();
}

QRect ChannelArea::mainPictureRect() const {
    return m_swapped >= 0 ? m_placement.companions.value(m_swapped) : m_placement.main;
}

QRect ChannelArea::companionRect(int index) const {
    // With m_swapped = 1, companion 1 gets the main rectangle, and mainPictureRect answers
    // companion 1's small rectangle; value() gives an empty QRect for an index place() made none
    // for.
    return index == m_swapped ? m_placement.main : m_placement.companions.value(index);
}

void ChannelArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ChannelArea::relayout() {
    m_placement = ChannelLayout::place(size(), companionCount(), m_mode, m_pipPlace);
    const QRect main = mainPictureRect();
    for (QWidget* layer : m_mainLayers)
        layer->setGeometry(main);
    for (int i = 0; i < companionCount(); ++i) {
        QWidget* surface = m_companions[i];
        if (!surface)
            continue;
        const QRect rect = companionRect(i);
        surface->setGeometry(rect);
        // Hidden mode gives empty rectangles, so the companions are hidden rather than drawn at
        // zero size.
        surface->setVisible(!rect.isEmpty());
    }
    // The small pictures lie over the big one.
    if (m_mode == ChannelLayout::Mode::PictureInPicture) {
        // Swapped: the companion now fills the area and is lowered, and the main layers, now in
        // the small place, are raised above it. The order set here is the children() order that
        // slotAt reads.
        if (m_swapped >= 0) {
            if (m_companions[m_swapped])
                m_companions[m_swapped]->lower();
            for (QWidget* layer : m_mainLayers)
                layer->raise();
        } else {
            for (const QPointer<QWidget>& surface : m_companions) {
                if (surface)
                    surface->raise();
            }
        }
    }
    emit layoutChanged();
}

int ChannelArea::slotAt(const QPoint& pos) const {
    const QObjectList& stack = children(); // bottom to top
    // Goes from the top down, and skips widgets that are no slot (-2), so a covered picture can
    // still answer.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (widget && widget->isVisible() && widget->geometry().contains(pos) && slotOf(widget) != -2)
            return slotOf(widget);
    }
    return -2;
}

int ChannelArea::slotOf(QObject* widget) const {
    for (int i = 0; i < companionCount(); ++i) {
        if (m_companions[i] == widget)
            return i == m_swapped ? -1 : i;
    }
    if (m_mainLayers.contains(widget))
        return m_swapped >= 0 ? m_swapped : -1;
    return -2;
}

bool ChannelArea::eventFilter(QObject* watched, QEvent* event) {
    // With no companions, or while they are hidden, nothing can be clicked or dragged: every event
    // takes the default path.
    if (companionCount() == 0 || m_mode == ChannelLayout::Mode::Hidden)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The pictures let the mouse through (their surfaces take no events): a press on them comes to the
        // area itself, and the picture is the one shown at that place.
        const int slot = watched == this ? slotAt(mouse->position().toPoint()) : slotOf(watched);
        // Only a left press on a small slot starts anything; a press on the big picture or on no
        // picture takes the default path.
        if (mouse->button() != Qt::LeftButton || slot < 0)
            break;
        m_pressSlot = slot;
        m_pressAt = mouse->globalPosition().toPoint();
        m_pressTopLeft = m_placement.companions.value(slot).topLeft();
        m_dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        if (m_pressSlot < 0)
            break;
        const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressAt;
        // Before the threshold a move is swallowed; once dragging, every move counts, even one
        // back near the start.
        if (!m_dragging && moved.manhattanLength() < kDragThreshold)
            return true;
        // In side-by-side mode moves are swallowed without a drag, so the release still acts as a
        // click and swaps.
        if (m_mode == ChannelLayout::Mode::PictureInPicture) {
            m_dragging = true;
            // The first small picture's top left follows the mouse; the others stand below it.
            const QPoint first =
                m_pressTopLeft + moved -
                QPoint(0, m_pressSlot * (m_placement.companions.value(0).height() + ChannelLayout::kMargin));
            // Kept as a fraction of the room, so the place survives a resize.
            m_pipPlace = ChannelLayout::pipPlaceFor(size(), companionCount(), first);
            relayout();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressSlot < 0)
            break;
        const int slot = std::exchange(m_pressSlot, -2);
        if (!m_dragging)
            swapWith(m_swapped == slot ? -1 : slot);
        m_dragging = false;
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
