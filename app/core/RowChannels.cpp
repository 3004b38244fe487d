/*
 * Reads and writes a row's channel, companion files and origin, which live in the body's extra map
 * rather than in typed fields. The readers accept missing or wrongly typed values. write keeps the
 * map small by removing each key whose value is the default.
 */
#include "RowChannels.h"

#include <QVariantList>

namespace {

QVariant extraValue(const PlayListEntry& entry, const char* key) {
    return entry.body().extra.value(QString::fromLatin1(key));
}

} // namespace

QString RowChannels::channelOf(const PlayListEntry& entry) {
    return extraValue(entry, PlayListKeys::kChannel).toString();
}

QList<RowChannels::Companion> RowChannels::companionsOf(const PlayListEntry& entry) {
    QList<Companion> companions;
    // A value that is not a list reads as empty; companions without a path are dropped.
    for (const QVariant& item : extraValue(entry, PlayListKeys::kCompanions).toList()) {
        const QVariantMap map = item.toMap();
        const QString key = map.value(QString::fromLatin1(PlayListKeys::kPath)).toString();
        if (!key.isEmpty())
            companions.append({key, map.value(QString::fromLatin1(PlayListKeys::kChannel)).toString()});
    }
    return companions;
}

RowChannels::Origin RowChannels::originOf(const PlayListEntry& entry) {
    const QString origin = extraValue(entry, PlayListKeys::kOrigin).toString();
    if (origin == QLatin1String("locked"))
        return Origin::Locked;
    if (origin == QLatin1String("parking"))
        return Origin::Parking;
    // A missing key or any other text reads as Driving; write stores Driving by removing the key,
    // so the value survives a round trip.
    return Origin::Driving;
}

QString RowChannels::caption(const PlayListEntry& entry) {
    const QList<Companion> companions = companionsOf(entry);
    const QString own = channelOf(entry);
    // Without companions the row's own channel is shown alone, even when empty; otherwise each
    // empty channel shows as "?", so own "F", companion "R" and one unnamed companion give "F · R
    // · ?".
    if (companions.isEmpty())
        return own;
    QStringList channels{own.isEmpty() ? QStringLiteral("?") : own};
    for (const Companion& companion : companions)
        channels << (companion.channel.isEmpty() ? QStringLiteral("?") : companion.channel);
    return channels.join(QStringLiteral(" · "));
}

void RowChannels::write(QVariantMap& row, const QString& channel, const QList<Companion>& companions,
                        Origin origin) {
    const QString channelKey = QString::fromLatin1(PlayListKeys::kChannel);
    const QString companionsKey = QString::fromLatin1(PlayListKeys::kCompanions);
    const QString originKey = QString::fromLatin1(PlayListKeys::kOrigin);
    if (channel.isEmpty())
        row.remove(channelKey);
    else
        row.insert(channelKey, channel);
    if (companions.isEmpty()) {
        row.remove(companionsKey);
    } else {
        QVariantList list;
        for (const Companion& companion : companions) {
            QVariantMap item{{QString::fromLatin1(PlayListKeys::kPath), companion.key}};
            // An empty companion channel is left out and reads back as an empty string.
            if (!companion.channel.isEmpty())
                item.insert(channelKey, companion.channel);
            list.append(item);
        }
        row.insert(companionsKey, list);
    }
    switch (origin) {
    case Origin::Driving:
        row.remove(originKey);
        break;
    case Origin::Locked:
        row.insert(originKey, QStringLiteral("locked"));
        break;
    case Origin::Parking:
        row.insert(originKey, QStringLiteral("parking"));
        break;
    }
}
