/*
 * Sorts the URLs the player is asked to open into regular files and skipped items, using stat
 * (which follows links) to name what each skipped path is. noticeText() builds a translated line
 * that names up to kNamesShown items and counts the rest, and report() logs each item and shows
 * that line as an information notice. Each report clears the previous report's notice by its
 * numbered id, so only the latest open's notice remains.
 */
#include "SkippedPaths.h"

#include "StoreNotices.h"

#include <QFile>
#include <QtDebug>

#include <cerrno>

#include <sys/stat.h>

namespace {
// A prefix; report() appends a serial number to it.
constexpr const char* kNoticeId = "open.skipped.";

// The file system's bytes of a local file URL (names need not be UTF-8); empty for other URLs.
QByteArray localPathBytes(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is ASCII, so toLatin1() loses nothing before the percent escapes are
    // turned back into bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}
} // namespace

std::optional<SkippedPaths::Kind> SkippedPaths::kindOfMode(unsigned mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    // Any mode not matched above is counted as unreadable.
    return Kind::Unreadable;
}

QString SkippedPaths::nameOf(const QByteArray& path) {
    QByteArray trimmed = path;
    // Trailing slashes are dropped, but a lone "/" is kept: "/media/card/" gives "card", and "///"
    // gives "/".
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    // A path with no slash is returned whole.
    return QFile::decodeName(slash < 0 || trimmed == "/" ? trimmed : trimmed.mid(slash + 1));
}

QList<QUrl> SkippedPaths::sortOut(const QList<QUrl>& urls, QList<Item>* skipped) {
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        const QByteArray path = localPathBytes(url);
        // A URL that is not a local file is skipped as missing, with its display form as both name
        // and path.
        if (path.isEmpty()) {
            if (skipped)
                skipped->append({url.toDisplayString(), url.toDisplayString(), Kind::Missing});
            continue;
        }
        struct stat status = {};
        std::optional<Kind> kind;
        if (::stat(path.constData(), &status) == 0)
            kind = kindOfMode(status.st_mode);
        else
            kind = errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unreadable;
        if (!kind)
            files << url;
        else if (skipped)
            skipped->append({nameOf(path), QFile::decodeName(path), *kind});
    }
    return files;
}

QString SkippedPaths::noticeText(const QList<Item>& items) {
    if (items.isEmpty())
        return {};
    QStringList named;
    for (const Item& item : items.mid(0, kNamesShown)) {
        QString kind;
        switch (item.kind) {
        case Kind::Folder:
            kind = tr("a folder");
            break;
        case Kind::Pipe:
            kind = tr("a pipe");
            break;
        case Kind::Device:
            kind = tr("a device");
            break;
        case Kind::Socket:
            kind = tr("a socket");
            break;
        case Kind::Missing:
            kind = tr("not found");
            break;
        case Kind::Unreadable:
            kind = tr("cannot be read");
            break;
        }
        named << tr("“%1” (%2)").arg(item.name, kind);
    }
    QString list = named.join(QStringLiteral(", "));
    // With 7 items, 5 are named and the text ends "and 2 more".
    const int rest = static_cast<int>(items.size()) - kNamesShown;
    if (rest > 0)
        list = tr("%1 and %n more", nullptr, rest).arg(list);
    return tr("%n item(s) not opened: %1", nullptr, static_cast<int>(items.size())).arg(list);
}

void SkippedPaths::report(const QList<Item>& items) {
    // A new id for each report: a notice the user closed stays closed, a later one shows.
    static int serial = 0;
    for (const Item& item : items)
        qWarning().noquote() << "Not a file, not opened:" << item.path;
    StoreNotices& notices = StoreNotices::shared();
    notices.clear(kNoticeId + QString::number(serial));
    if (items.isEmpty())
        return;
    ++serial;
    notices.report(kNoticeId + QString::number(serial), noticeText(items), false);
}
