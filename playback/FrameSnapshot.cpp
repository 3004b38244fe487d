/*
 * Builds, names and writes PNG stills of video frames. For each shot, saveAll picks a free name
 * with freePath, burns the caption in with captioned and writes the file through save, stopping at
 * the first failure.
 */
#include "FrameSnapshot.h"

#include "TimeFormatUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

QImage FrameSnapshot::captioned(const QImage& frame, const QStringList& lines) {
    if (frame.isNull() || lines.isEmpty())
        return frame;
    // convertToFormat returns a new image, so the caller's frame is not painted on.
    QImage image = frame.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Text about a thirtieth of the picture's height, readable at every resolution.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A frame 720 rows high gets 24 px text; frames under 300 rows stay at the 10 px floor.
    font.setPixelSize(std::max(10, image.height() / 30));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int margin = std::max(4, font.pixelSize() / 2);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
    // The band sits in the bottom-left corner, as wide as the widest line plus two margins but
    // never wider than the image, and as high as all lines plus two margins.
    const QRect band(0, image.height() - height - 2 * margin, std::min(image.width(), width + 2 * margin),
                     height + 2 * margin);
    painter.fillRect(band, QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    // drawText takes a baseline, so the first line starts one ascent below the band's inner top.
    int y = band.top() + margin + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(band.left() + margin, y, line);
        y += metrics.lineSpacing();
    }
    return image;
}

QString FrameSnapshot::freePath(const QString& folder, const QString& clipFileName, double seconds) {
    const QString base = QFileInfo(clipFileName).completeBaseName();
    // "01-05": the time as the seek bar shows it, with a character file names can hold everywhere.
    const QString at = TimeFormatUtils::stringFromSeconds(static_cast<std::int32_t>(std::max(0.0, seconds)))
                           .replace(':', '-');
    const QDir dir(folder);
    QString path = dir.filePath(base + " " + at + ".png");
    // Tries " (2)", " (3)" and so on until the name is not already taken.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QString("%1 %2 (%3).png").arg(base, at).arg(n));
    return path;
}

QString FrameSnapshot::defaultFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // mkpath creates the Pictures folder if it is missing; when that fails, the home folder is
    // used.
    if (!pictures.isEmpty() && QDir().mkpath(pictures))
        return pictures;
    return QDir::homePath();
}

bool FrameSnapshot::save(const QImage& image, const QString& path, QString* problem) {
    // QSaveFile writes to a temporary file that commit moves into place, so a failed write leaves
    // no file under `path`.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        if (problem)
            *problem = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    return true;
}

FrameSnapshot::Saved FrameSnapshot::saveAll(const QList<Shot>& shots, const QStringList& lines,
                                            const QString& folder, double seconds) {
    Saved saved;
    for (const Shot& shot : shots) {
        if (shot.frame.isNull())
            continue;
        const QString path = freePath(folder, shot.clipFileName, seconds);
        // Every shot gets the same second, so names differ only by clip name, with a numbered
        // suffix when two clips share one. A null frame uses no name.
        if (!save(captioned(shot.frame, lines), path, &saved.problem)) {
            saved.failedPath = path;
            break;
        }
        saved.paths << path;
    }
    return saved;
}
