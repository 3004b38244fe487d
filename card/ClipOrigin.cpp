/*
 * Classifies a clip by its folder names. of() cleans both paths and narrows the file's folders to
 * those that count. It passes each one to ofFolderName(), which matches the whole name, ignoring
 * case, against two fixed lists. A Locked folder ends the scan at once; a Parking folder is only
 * remembered, so a deeper Locked folder still wins.
 */
#include "ClipOrigin.h"

#include <QDir>

#include <array>

namespace {

constexpr std::array kLockedNames{u"event", u"emergency", u"lock", u"locked", u"ro", u"protected"};
constexpr std::array kParkingNames{u"parking", u"park"};

template <std::size_t N> bool isOneOf(QStringView name, const std::array<const char16_t*, N>& names) {
    for (const char16_t* candidate : names) {
        if (name.compare(QStringView(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

ClipOrigin::Kind ClipOrigin::ofFolderName(QStringView folderName) {
    if (isOneOf(folderName, kLockedNames))
        return Kind::Locked;
    if (isOneOf(folderName, kParkingNames))
        return Kind::Parking;
    return Kind::Driving;
}

ClipOrigin::Kind ClipOrigin::of(const QString& root, const QString& filePath) {
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanFile = QDir::cleanPath(filePath);
    const qsizetype fileSlash = cleanFile.lastIndexOf(u'/');
    if (fileSlash < 0)
        return Kind::Driving;
    const QStringView folders = QStringView(cleanFile).left(fileSlash);

    // The root's own name and the folders below it; a file elsewhere has only its parent to go by.
    QStringView considered;
    const bool rootIsSlash = cleanRoot == u"/";
    const QString rootPrefix = rootIsSlash ? cleanRoot : cleanRoot + u'/';
    if (!cleanRoot.isEmpty() && cleanFile.startsWith(rootPrefix)) {
        // Root "/card" and file "/card/Event/a.mp4" give folders "/card/Event", rootNameStart 1
        // and considered "card/Event". Root "/" has no name of its own, so it starts at 0.
        const qsizetype rootNameStart = rootIsSlash ? 0 : cleanRoot.lastIndexOf(u'/') + 1;
        considered = folders.mid(rootNameStart);
    } else {
        // Outside the root only the last folder counts. A file directly under "/" leaves an empty
        // view and so is Driving.
        considered = folders.mid(folders.lastIndexOf(u'/') + 1);
    }

    bool parking = false;
    for (const QStringView folder : considered.tokenize(u'/', Qt::SkipEmptyParts)) {
        const Kind kind = ofFolderName(folder);
        if (kind == Kind::Locked)
            return Kind::Locked;
        parking = parking || kind == Kind::Parking;
    }
    return parking ? Kind::Parking : Kind::Driving;
}
