/*
 * Paints each play-list row as an item delegate and handles clicks on it. A row whose
 * TripHeaderRole is valid carries a trip heading band above its clip. For that reason sizeHint,
 * clipRect and editorEvent all offset the clip area by kTripHeaderHeight. paint and editorEvent
 * both place the delete button from that clip area, so the hit area matches the drawing. paint
 * reads the row's name, times, GPS state, event count, channels and origin from PlayListModel
 * roles and lays them out in two lines. Optional badges fit into the room left of the GPS text.
 * helpEvent shows tooltips as escaped plain text.
 */
#include "FileCell.h"

#include "PlayListModel.h"
#include "RowChannels.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTextDocument>
#include <QToolTip>

namespace {
const QColor kMuted(255, 255, 255, 140); // white at alpha 0.55
const QColor kMarker(245, 184, 61);
const QColor kSelected(52, 110, 190, 150); // rows the user selected
const QColor kNoGps(229, 72, 77);
const QColor kHasGps(52, 199, 89);
const QColor kLocked(200, 60, 60);
const QColor kParking(70, 110, 200);

// A rounded badge with its text whose left edge is at `leftCentre`; its width.
int paintBadge(QPainter* painter, QPoint leftCentre, const QString& text, const QColor& fill,
               const QColor& ink, const QFontMetrics& metrics) {
    // The badge is 14 pixels high and centred on leftCentre's y; it is as wide as the text plus 5
    // pixels on each side.
    const QRect badge(leftCentre.x(), leftCentre.y() - 7, metrics.horizontalAdvance(text) + 10, 14);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // A radius of half the height rounds the ends fully.
    painter->drawRoundedRect(badge, 7, 7);
    painter->setPen(ink);
    painter->drawText(badge, Qt::AlignCenter, text);
    return badge.width();
}
} // namespace

QRect FileCell::deleteButtonRect(const QRect& row) {
    // A kButtonSize square, 8 pixels in from the row's right edge and centred vertically.
    return QRect(row.right() - kButtonSize - 8, row.center().y() - kButtonSize / 2, kButtonSize, kButtonSize);
}

QString FileCell::tripSaveText() {
    return QCoreApplication::translate("FileCell", "Save Trip…");
}

QRect FileCell::tripSaveRect(const QRect& item) {
    QFont font;
    font.setPixelSize(12);
    // Uses the 12-pixel size that paintTripHeader draws the link in, plus 8 pixels on each side.
    const int width = QFontMetrics(font).horizontalAdvance(tripSaveText()) + 16;
    const QRect band = tripHeaderRect(item);
    return QRect(band.right() - width, band.top() + 2, width, band.height() - 2);
}

QRect FileCell::tripHeaderRect(const QRect& item) {
    return QRect(item.left(), item.top(), item.width(), kTripHeaderHeight);
}

QRect FileCell::clipRect(const QRect& item, const QModelIndex& index) {
    // For a row with a heading, the clip area starts below the band.
    return index.data(PlayListModel::TripHeaderRole).isValid() ? item.adjusted(0, kTripHeaderHeight, 0, 0)
                                                               : item;
}

QString FileCell::toolTipText(const QString& text) {
    // A tooltip shows its text as rich text whenever Qt::mightBeRichText() accepts it, and has no plain-text
    // switch: the text goes in escaped, as rich text that keeps its lines and spaces.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

bool FileCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index) {
    // Help events other than tooltips go to the base delegate.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        // With no tooltip text, any tooltip already showing is hidden instead of staying over this
        // row.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Passing the row's rectangle makes the tooltip close when the cursor leaves the row.
    QToolTip::showText(event->globalPos(), toolTipText(text), view->viewport(), option.rect);
    return true;
}

QSize FileCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool heading = index.data(PlayListModel::TripHeaderRole).isValid();
    // The view's width, and the height of a clip row plus the heading band when there is one.
    return {option.rect.width(), kRowHeight + (heading ? kTripHeaderHeight : 0)};
}

void FileCell::paintTripHeader(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect band = tripHeaderRect(option.rect);
    // Leaves a 2-pixel gap between the band and the row above.
    painter->fillRect(band.adjusted(0, 2, 0, 0), QColor(255, 255, 255, 18));
    const bool folded = index.data(PlayListModel::TripCollapsedRole).toBool();
    // A small triangle: pointing down while the trip's clips show, right while they are folded away.
    const QPointF c(band.left() + 14, band.center().y() + 1);
    // Folded points right with its tip at c + (3, 0); unfolded points down with its tip at c + (0,
    // 3).
    QPolygonF arrow = folded ? QPolygonF{c + QPointF(-3, -5), c + QPointF(3, 0), c + QPointF(-3, 5)}
                             : QPolygonF{c + QPointF(-5, -3), c + QPointF(5, -3), c + QPointF(0, 3)};
    painter->setPen(Qt::NoPen);
    painter->setBrush(kMuted);
    painter->drawPolygon(arrow);
    QFont font = option.font;
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(kMuted);
    const QRect save = tripSaveRect(option.rect);
    // The title runs from past the arrow to 8 pixels before the save link, and is elided at the
    // right.
    const QRect text = band.adjusted(26, 2, -8 - save.width(), 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data(PlayListModel::TripHeaderRole).toString(),
                                                    Qt::ElideRight, text.width()));
    font.setBold(false);
    font.setUnderline(true);
    painter->setFont(font);
    painter->setPen(kMarker);
    // Right-aligned 8 pixels inside the link's rectangle, matching the 8-pixel margin in
    // tripSaveRect.
    painter->drawText(save.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, tripSaveText());
}

void FileCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The painter's state is saved and restored around the whole paint, so the pens, brushes and
    // fonts set here do not reach the view.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(PlayListModel::TripHeaderRole).isValid())
        paintTripHeader(painter, option, index);
    const QRect r = clipRect(option.rect, index);
    const bool marked = index.data(PlayListModel::MarkedRole).toBool();
    if (index.data(PlayListModel::SelectedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kSelected);
        painter->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 4, 4);
    }
    if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(r, QColor(255, 255, 255, 14));
    if (option.state.testFlag(QStyle::State_HasFocus)) { // the keyboard's row while the list has the focus
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
    if (marked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kMarker);
        // The marker is a 4-pixel bar at the left, inset 10 pixels at the top and bottom.
        painter->drawRoundedRect(QRect(r.left() + 6, r.top() + 10, 4, r.height() - 20), 2, 2);
    }
    // The first line: the top half of the row, from 18 pixels in, leaving room for the delete
    // button plus 20 pixels.
    const QRect text(r.left() + 18, r.top() + 5, r.width() - 18 - kButtonSize - 20, r.height() / 2 - 3);
    QFont small = option.font;
    small.setPixelSize(11);
    // When the clip was recorded, at the right of its name, which gives way to it.
    const QString recorded = index.data(PlayListModel::RecordTimeRole).toString();
    int recordedWidth = 0;
    if (!recorded.isEmpty()) {
        painter->setFont(small);
        painter->setPen(kMuted);
        // The recording time is measured with 10 extra pixels, so the name stops short of it.
        recordedWidth = QFontMetrics(small).horizontalAdvance(recorded) + 10;
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, recorded);
    }
    QFont name = option.font;
    name.setBold(marked);
    painter->setFont(name);
    QRect nameRect = text.adjusted(0, 0, -recordedWidth, 0);
    const bool unplayable = index.data(PlayListModel::UnplayableRole).toBool();
    if (unplayable) {
        // A file that could not be played: a warning sign before its name, which is muted.
        const QString sign = QStringLiteral("\u26A0");
        painter->setPen(kNoGps);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, sign);
        // The name starts after the sign plus 6 pixels.
        nameRect.setLeft(nameRect.left() + QFontMetrics(name).horizontalAdvance(sign) + 6);
    }
    painter->setPen(unplayable ? kMuted : option.palette.color(QPalette::Text));
    painter->drawText(
        nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(name).elidedText(index.data().toString(), Qt::ElideMiddle, nameRect.width()));

    painter->setFont(small);
    // The second line: the lower half of the row, under the same left edge and width.
    const QRect details(text.left(), r.center().y() + 1, text.width(), r.height() / 2 - 6);
    const QString time = index.data(PlayListModel::TimeRole).toString();
    const QString size = index.data(PlayListModel::SizeRole).toString();
    painter->setPen(kMuted);
    const QString left = time + "   " + size;
    painter->drawText(details, Qt::AlignLeft | Qt::AlignVCenter, left);
    const QFontMetrics metrics(small);
    // x moves from left to right past each element drawn on the second line.
    int x = details.left() + metrics.horizontalAdvance(left) + 10;
    // The clip's driving events: a small amber badge with their number.
    if (const int events = index.data(PlayListModel::EventCountRole).toInt(); events > 0) {
        const QString count = QString::number(events);
        // The next element starts 6 pixels after the badge.
        x += paintBadge(painter, QPoint(x, details.center().y()), count, QColor(0xF5, 0x9F, 0x00), Qt::black,
                        metrics) +
             6;
    }
    const QString gps =
        unplayable ? tr("could not be played") : index.data(PlayListModel::GpsRole).toString();
    // Green only when the clip has GPS and could be played; otherwise red.
    painter->setPen(index.data(PlayListModel::HasGpsRole).toBool() && !unplayable ? kHasGps : kNoGps);
    painter->drawText(details, Qt::AlignRight | Qt::AlignVCenter, gps);
    // The cameras of the moment, and a badge for a locked or a parking clip, in the room the GPS text
    // leaves; a badge without room for its word is a dot of its colour.
    const int room = details.right() - metrics.horizontalAdvance(gps) - 6;
    if (const QString channels = index.data(PlayListModel::ChannelsRole).toString();
        !channels.isEmpty() && x + metrics.horizontalAdvance(channels) <= room) {
        painter->setPen(kMuted);
        painter->drawText(QRect(x, details.top(), metrics.horizontalAdvance(channels) + 2, details.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, channels);
        x += metrics.horizontalAdvance(channels) + 8;
    }
    const auto origin = static_cast<RowChannels::Origin>(index.data(PlayListModel::OriginRole).toInt());
    if (origin != RowChannels::Origin::Driving) {
        const QString word = origin == RowChannels::Origin::Locked ? tr("Locked") : tr("Parking");
        const QColor fill = origin == RowChannels::Origin::Locked ? kLocked : kParking;
        // A badge is the word plus 10 pixels wide, as paintBadge makes it.
        if (x + metrics.horizontalAdvance(word) + 10 <= room) {
            paintBadge(painter, QPoint(x, details.center().y()), word, fill, Qt::white, metrics);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // The dot has a radius of 4, and is moved back to the room's edge when x has already
            // passed it.
            painter->drawEllipse(QPoint(std::min(x, room) + 4, details.center().y()), 4, 4);
        }
    }

    const QRect button = deleteButtonRect(r);
    painter->setPen(QPen(kMuted, 1.6));
    // Each stroke of the cross is inset 7 pixels from the button's corners.
    const int m = 7;
    painter->drawLine(button.topLeft() + QPoint(m, m), button.bottomRight() - QPoint(m, m));
    painter->drawLine(button.topRight() + QPoint(-m, m), button.bottomLeft() + QPoint(m, -m));
    painter->restore();
}

bool FileCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                           const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release on the button deletes; it reports the row and its key and
        // consumes the event.
        if (mouse->button() == Qt::LeftButton &&
            deleteButtonRect(clipRect(option.rect, index)).contains(mouse->position().toPoint())) {
            emit didClickImageButton(index.row(), index.data(PlayListModel::KeyRole).toString());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press of any button on the delete button is consumed, so the view does not treat it as
        // a click on the row.
        if (deleteButtonRect(clipRect(option.rect, index)).contains(mouse->position().toPoint()))
            return true; // the delete button is not a row click
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
