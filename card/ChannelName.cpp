/*
 * Splits a dash-cam file name into a base and a channel marker so that files of one moment can be
 * matched. A marker is looked for at the end of the extension-less stem first, then at its start.
 * It counts either as a separator-delimited part or as a letter run touching a digit. When the
 * name has none, `ofPath` falls back to the folder's name, using only the four long folder
 * markers.
 */
#include "ChannelName.h"

#include <QDir>

#include <array>
#include <utility>

namespace {

using Channel = ChannelName::Channel;

// Compared whole and case-insensitively by `channelOf`, so "Nf" matches and "fr" matches nothing.
constexpr std::array<std::pair<const char16_t*, Channel>, 16> kMarkers{{
    {u"f", Channel::Front},
    {u"a", Channel::Front},
    {u"nf", Channel::Front},
    {u"ef", Channel::Front},
    {u"pf", Channel::Front},
    {u"front", Channel::Front},
    {u"r", Channel::Rear},
    {u"b", Channel::Rear},
    {u"nr", Channel::Rear},
    {u"er", Channel::Rear},
    {u"pr", Channel::Rear},
    {u"rear", Channel::Rear},
    {u"i", Channel::Inside},
    {u"c", Channel::Inside},
    {u"inside", Channel::Inside},
    {u"cabin", Channel::Inside},
}};

// The folder names that name a channel.
constexpr std::array<std::pair<const char16_t*, Channel>, 4> kFolderMarkers{{
    {u"front", Channel::Front},
    {u"rear", Channel::Rear},
    {u"inside", Channel::Inside},
    {u"cabin", Channel::Inside},
}};

// A linear scan that returns the first entry equal to the name, ignoring letter case.
template <std::size_t N>
Channel channelOf(QStringView name, const std::array<std::pair<const char16_t*, Channel>, N>& markers) {
    for (const auto& [marker, channel] : markers) {
        if (name.compare(QStringView(marker), Qt::CaseInsensitive) == 0)
            return channel;
    }
    return Channel::Unknown;
}

bool isSeparator(QChar c) {
    return c == u'_' || c == u'-';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Where the marker at the end of `stem` begins, or -1: the last part after a separator, or a run of letters
// right after a digit. The base left over must not be empty.
qsizetype trailingMarker(QStringView stem) {
    const qsizetype separator = std::max(stem.lastIndexOf(u'_'), stem.lastIndexOf(u'-'));
    // Requiring separator > 0 keeps a base before the marker. For "20240601_083000_F" the last '_'
    // is at 15 and "F" is Front, so 15 is returned.
    if (separator > 0 && ChannelName::ofMarker(stem.mid(separator + 1)) != Channel::Unknown)
        return separator;
    qsizetype start = stem.size();
    while (start > 0 && isAsciiLetter(stem[start - 1]))
        --start;
    // For "2024_0601_083000_001R" the tail "001R" is no marker, but the letter run starts at 20
    // after the digit '1', giving Rear. "CAFE" fails because its run reaches the start.
    if (start > 0 && start < stem.size() && isAsciiDigit(stem[start - 1]) &&
        ChannelName::ofMarker(stem.mid(start)) != Channel::Unknown)
        return start;
    return -1;
}

// How long the marker at the start of `stem` is with its separator, or 0: the first part before a
// separator, or a run of letters right before a digit.
qsizetype leadingMarker(QStringView stem) {
    qsizetype separator = 0;
    // Finds the first '_' or '-', or the end of the stem when there is none.
    while (separator < stem.size() && !isSeparator(stem[separator]))
        ++separator;
    // The marker must be followed by something: "F_20240601" returns 2, while a stem with no
    // separator gives separator == size and fails.
    if (separator < stem.size() - 1 && ChannelName::ofMarker(stem.left(separator)) != Channel::Unknown)
        return separator + 1;
    qsizetype end = 0;
    while (end < stem.size() && isAsciiLetter(stem[end]))
        ++end;
    // "F20240601_083000" gives end 1 against the digit '2', so the result is 1. "DSCF0001" gives
    // "DSCF", which is no marker, so the result is 0.
    if (end > 0 && end < stem.size() && isAsciiDigit(stem[end]) &&
        ChannelName::ofMarker(stem.left(end)) != Channel::Unknown)
        return end;
    return 0;
}

} // namespace

ChannelName::Channel ChannelName::ofMarker(QStringView marker) {
    return channelOf(marker, kMarkers);
}

ChannelName::Channel ChannelName::ofFolderName(QStringView folderName) {
    return channelOf(folderName, kFolderMarkers);
}

ChannelName::Split ChannelName::ofFileName(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot is not taken as an extension, so ".hidden" keeps its whole name as the stem.
    const QStringView stem = dot > 0 ? fileName.left(dot) : fileName;
    if (const qsizetype end = trailingMarker(stem); end >= 0) {
        // A separator-found marker returns the separator's index, which the base excludes and the
        // marker skips. A digit-found marker returns the marker's first letter.
        const qsizetype markerStart = isSeparator(stem[end]) ? end + 1 : end;
        return {stem.left(end).toString(), ofMarker(stem.mid(markerStart)), {}};
    }
    if (const qsizetype length = leadingMarker(stem); length > 0) {
        // The marker's length is the returned length minus its separator, if there is one. The
        // base starts after both.
        const qsizetype markerLength = isSeparator(stem[length - 1]) ? length - 1 : length;
        return {stem.mid(length).toString(), ofMarker(stem.left(markerLength)), {}};
    }
    return {stem.toString(), Channel::Unknown, {}};
}

ChannelName::Split ChannelName::ofPath(const QString& filePath) {
    const QString path = QDir::cleanPath(filePath);
    const qsizetype slash = path.lastIndexOf(u'/');
    Split split = ofFileName(QStringView(path).mid(slash + 1));
    // A path with no slash has an empty folder. A file directly under the root has "/" as its
    // folder.
    const QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    split.folder = folder;
    // The folder is consulted only when the name gave no channel and there is a real parent folder
    // above the file.
    if (split.channel != Channel::Unknown || slash <= 0)
        return split;

    const qsizetype folderSlash = folder.lastIndexOf(u'/');
    const QStringView folderName = QStringView(folder).mid(folderSlash + 1);
    const Channel folderChannel = ofFolderName(folderName);
    if (folderChannel != Channel::Unknown) {
        split.channel = folderChannel;
        // The channel folder is dropped from the moment's folder. For "card/Rear/x.MP4" the folder
        // becomes "card", so it pairs with a "card/Front" file.
        split.folder =
            folderSlash > 0 ? folder.left(folderSlash) : (folderSlash == 0 ? QStringLiteral("/") : QString());
    }
    return split;
}

bool ChannelName::sameMoment(const Split& a, const Split& b) {
    // The folder must match exactly, letter case included, while the bases match ignoring case.
    // Two Unknown channels, or the same channel twice, are never one moment.
    return a.channel != Channel::Unknown && b.channel != Channel::Unknown && a.channel != b.channel &&
           a.folder == b.folder && a.base.compare(b.base, Qt::CaseInsensitive) == 0;
}
