/*
 * Merges visits into a freedesktop recently-used XBEL document through the Qt DOM. merged parses
 * the text or starts a fresh document and indexes the bookmarks by href. For each visit,
 * recordVisit updates or creates the bookmark, its mime type and the per-application count under
 * the freedesktop-owned metadata block. record reads the file, merges, and writes through
 * QSaveFile, so the old file stays in place until commit. All visits of one call share one
 * timestamp.
 */
#include "RecentlyUsedXbel.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

constexpr const char* kBookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr const char* kMimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* kMetadataOwner = "http://freedesktop.org";

QDomElement childNamed(const QDomElement& parent, const QString& tag) {
    return parent.firstChildElement(tag);
}

// Returns the existing first child when there is one, so repeated calls never add a second element
// of the same tag.
QDomElement ensureChild(QDomDocument& doc, QDomElement parent, const QString& tag) {
    QDomElement child = childNamed(parent, tag);
    if (child.isNull())
        child = parent.appendChild(doc.createElement(tag)).toElement();
    return child;
}

// The metadata block the desktop's own programs read: <info><metadata owner="http://freedesktop.org">.
QDomElement freedesktopMetadata(QDomDocument& doc, QDomElement bookmark) {
    QDomElement info = ensureChild(doc, bookmark, "info");
    // A bookmark may carry metadata blocks of other owners; only the one owned by kMetadataOwner
    // is touched, and the others stay as they are.
    for (QDomElement metadata = info.firstChildElement("metadata"); !metadata.isNull();
         metadata = metadata.nextSiblingElement("metadata")) {
        if (metadata.attribute("owner") == QLatin1String(kMetadataOwner))
            return metadata;
    }
    QDomElement metadata = info.appendChild(doc.createElement("metadata")).toElement();
    metadata.setAttribute("owner", kMetadataOwner);
    return metadata;
}

// The command line as the desktop's bookmark files keep it: quoted for a shell, as GLib does.
QString quotedExec(const QString& exec) {
    QString quoted = exec;
    // Each single quote closes the quoting, adds an escaped quote and reopens it: "it's %u"
    // becomes "'it'\''s %u'".
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// `bookmarks`: the document's bookmarks by their href, which a new bookmark joins.
void recordVisit(QDomDocument& doc, QDomElement root, QHash<QString, QDomElement>& bookmarks,
                 const RecentlyUsedXbel::Visit& visit, const QString& now,
                 const RecentlyUsedXbel::Application& application) {
    // A missing href yields a null element; a new bookmark is put into the map, so a repeated href
    // later in the same call reuses it.
    QDomElement bookmark = bookmarks.value(visit.href);
    if (bookmark.isNull()) {
        bookmark = root.appendChild(doc.createElement("bookmark")).toElement();
        bookmark.setAttribute("href", visit.href);
        bookmark.setAttribute("added", now);
        bookmarks.insert(visit.href, bookmark);
    }
    bookmark.setAttribute("modified", now);
    bookmark.setAttribute("visited", now);
    QDomElement metadata = freedesktopMetadata(doc, bookmark);
    QDomElement mime = childNamed(metadata, "mime:mime-type");
    // An existing mime type is kept even when the visit names another; a new one goes first in the
    // metadata block.
    if (mime.isNull() && !visit.mimeType.isEmpty()) {
        mime = metadata.insertBefore(doc.createElement("mime:mime-type"), metadata.firstChild()).toElement();
        mime.setAttribute("type", visit.mimeType);
    }
    QDomElement applications = ensureChild(doc, metadata, "bookmark:applications");
    QDomElement app;
    for (QDomElement a = applications.firstChildElement("bookmark:application"); !a.isNull();
         a = a.nextSiblingElement("bookmark:application")) {
        if (a.attribute("name") == application.name) {
            app = a;
            break;
        }
    }
    if (app.isNull()) {
        app = applications.appendChild(doc.createElement("bookmark:application")).toElement();
        app.setAttribute("name", application.name);
        app.setAttribute("exec", quotedExec(application.exec));
        // Starts at 0 so that the increment below gives a new application a count of 1.
        app.setAttribute("count", 0);
    }
    app.setAttribute("modified", now);
    // toInt reads a non-numeric count as 0, and max lifts a negative one to 0, so the result is
    // always at least 1.
    app.setAttribute("count", std::max(0, app.attribute("count").toInt()) + 1);
}

} // namespace

QString RecentlyUsedXbel::timeText(const QDateTime& time) {
    // QDateTime's own formats are locale-independent (the C locale's digits).
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QStringLiteral("000Z");
}

std::optional<QByteArray> RecentlyUsedXbel::merged(const QByteArray& existing, const QList<Visit>& visits,
                                                   const QDateTime& now, const Application& application) {
    QDomDocument doc;
    // An empty or whitespace-only file is treated as a new list with an XML declaration and an
    // xbel root of version 1.0.
    if (existing.trimmed().isEmpty()) {
        doc.appendChild(doc.createProcessingInstruction("xml", R"(version="1.0" encoding="UTF-8")"));
        QDomElement root = doc.appendChild(doc.createElement("xbel")).toElement();
        root.setAttribute("version", "1.0");
    } else if (!doc.setContent(existing) || doc.documentElement().tagName() != QLatin1String("xbel")) {
        return std::nullopt;
    }
    QDomElement root = doc.documentElement();
    // The prefixes are declared only when missing, because the elements added later use the
    // bookmark: and mime: prefixes.
    if (!root.hasAttribute("xmlns:bookmark"))
        root.setAttribute("xmlns:bookmark", kBookmarkNamespace);
    if (!root.hasAttribute("xmlns:mime"))
        root.setAttribute("xmlns:mime", kMimeNamespace);
    QHash<QString, QDomElement> bookmarks;
    for (QDomElement b = root.firstChildElement("bookmark"); !b.isNull();
         b = b.nextSiblingElement("bookmark")) {
        // The first bookmark with a given href is the one updated; later duplicates are left as
        // they are.
        if (!bookmarks.contains(b.attribute("href")))
            bookmarks.insert(b.attribute("href"), b);
    }
    const QString stamp = timeText(now);
    for (const Visit& visit : visits) {
        if (!visit.href.isEmpty())
            recordVisit(doc, root, bookmarks, visit, stamp, application);
    }
    // The document is written with an indent of 2.
    return doc.toByteArray(2);
}

QString RecentlyUsedXbel::defaultPath() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, like an unset one.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/recently-used.xbel");
}

bool RecentlyUsedXbel::record(const QString& path, const QList<Visit>& visits, const QDateTime& now,
                              const Application& application) {
    QByteArray existing;
    QFile file(path);
    if (file.exists()) {
        // A file that exists but cannot be read fails the call, rather than being taken for an
        // empty list and overwritten.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        existing = file.readAll();
        file.close();
    }
    const std::optional<QByteArray> text = merged(existing, visits, now, application);
    if (!text)
        return false;
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failure of
    // open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // A short write returns before commit; without commit QSaveFile does not replace the target,
    // so the old file is kept.
    if (!out.open(QIODevice::WriteOnly) || out.write(*text) != text->size())
        return false;
    return out.commit();
}
