#include "MyCache.h"

#include "DrivingEventSettings.h"
#include "KestrunLog.h"

#include "BatchWorker.h"
#include "FileIdentity.h"
#include "MyCacheEvents.h"
#include "PlayListEvents.h"
#include "PlayListStore.h"
#include "VideoGpsTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtDebug>

#include <atomic>

namespace {

std::atomic<bool> g_quitting{false};

const PlayListEntry* firstWithPath(const PlayList& list, const QString& path) {
    for (const PlayListEntry& entry : list) {
        if (entry.path() == path)
            return &entry;
    }
    return nullptr;
}

std::shared_ptr<const PlayList> storedList() {
    return PlayListStore::shared().list();
}

// The row the batch stores for a file: its track and summary, and when its records say it was recorded.
PlayListEntry extract(const QString& key, const QByteArray& path) {
    TrackInfo result;
    VideoGpsTool tool;
    tool.setLogSink([](LogChannel channel, std::string_view text) {
        if (channel == LogChannel::StandardOutput) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else {
            qCDebug(lcKestrun).noquote()
                << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
    });
    tool.setResultsBlock([&result](TrackInfo info) { result = std::move(info); }); // the track, not a copy
    tool.createVideoForGPSUrl(path.toStdString());
    std::optional<QString> recorded;
    for (const RecordClock& clock : tool.sampleClocks()) {
        if (const std::optional<RecordClock> known = clock.plausible()) {
            recorded = QString::fromStdString(known->isoUtcText());
            break;
        }
    }
    return PlayListEntry::fromTrackInfo(key, result, std::move(recorded));
}

} // namespace

PlayListEntry MyCache::extractRow(const QString& key) {
    return extract(key, localPathBytes(key));
}

MyCacheEvents& MyCache::events() {
    static MyCacheEvents* events = [] {
        auto* e = new MyCacheEvents; // lives until the process ends, in the main thread
        if (QCoreApplication::instance())
            e->moveToThread(QCoreApplication::instance()->thread());
        return e;
    }();
    return *events;
}

QString MyCache::fileKey(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

QString MyCache::localPath(const QString& key) {
    return QUrl(key, QUrl::StrictMode).toLocalFile();
}

QUrl MyCache::urlOfLocalFile(const QByteArray& path) {
    const QString text = QString::fromUtf8(path);
    if (text.toUtf8() == path)
        return QUrl::fromLocalFile(text);
    // Bytes that are not UTF-8 stay percent-escaped in the URL, so the key still names this very file.
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/!$&'()*+,;=:@~"));
}

QByteArray MyCache::localPathBytes(const QString& key) {
    const QUrl url(key, QUrl::StrictMode);
    if (!url.isLocalFile())
        return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

void MyCache::playPathArrCache(const QList<QUrl>& urls, Completion block) {
    playPathArrCache(urls, [block = std::move(block)](const QStringList&) {
        if (block)
            block();
    });
}

void MyCache::playPathArrCache(const QList<QUrl>& urls, ListedCompletion block) {
    MyCacheEvents* context = &events();
    // Started when asked for, so that a batch waiting behind another counts as running; its end is told
    // before its completion runs.
    emit context->batchStarted(static_cast<int>(urls.size()));
    BatchWorker::shared().enqueue([urls, block = std::move(block), context] {
        // A file that is a listed row's (by any path), or an earlier file's of the batch, is skipped. Each
        // file's row is stored as soon as the file is read.
        PlayListStore& store = PlayListStore::shared();
        FileIdentity::Rows rows; // each row's canonical path read once in this batch
        QStringList keys;
        const int total = static_cast<int>(urls.size());
        int done = 0;
        for (const QUrl& url : urls) {
            if (g_quitting) {
                emit context->batchEnded();
                return; // the files not read yet are left; what was read is stored
            }
            const QString given = fileKey(url);
            const QByteArray path = localPathBytes(given);
            FileIdentity::Place place{given, store.contains(given)};
            if (!path.isEmpty()) {
                const auto list = store.list();
                place = rows.place(path, list ? *list : PlayList{});
            }
            keys << place.key;
            if (!place.listed) {
                // The batch reads on while the row waits to be written (a full disk is written to once it
                // has room again, every row waiting in one go); the row is told stored once it is.
                const QString key = place.key;
                PlayListEntry row = extract(key, localPathBytes(key));
                PlayListEvents::shared().add(row); // while its track is in hand, before the list shows it
                store.append(std::move(row), [context, key] { emit context->rowStored(key); });
            }
            emit context->batchProgress(++done, total);
        }
        emit context->batchEnded();
        QMetaObject::invokeMethod(
            context,
            [block, keys] {
                if (block)
                    block(keys);
            },
            Qt::QueuedConnection);
    });
}

void MyCache::syncPlayList(PlayList list) {
    PlayListStore::shared().replace(std::move(list));
}

void MyCache::removePath(const QString& key) {
    PlayListStore::shared().removePath(key);
}

void MyCache::playPathClear() {
    PlayListStore::shared().clear();
}

std::shared_ptr<const PlayList> MyCache::playList() {
    return storedList();
}

std::shared_ptr<const TrackSamples> MyCache::findGpsDatas(const QString& path) {
    const auto list = storedList();
    const PlayListEntry* entry = list ? firstWithPath(*list, path) : nullptr;
    return entry ? entry->body().samples() : nullptr;
}

bool MyCache::locationIsINChina(const QString& path) {
    const auto list = storedList();
    const PlayListEntry* entry = list ? firstWithPath(*list, path) : nullptr;
    return entry ? entry->body().isInChina.value_or(false) : true;
}

std::shared_ptr<const std::vector<DrivingEvent>> MyCache::drivingEvents(const QString& path) {
    PlayListEvents& kept = PlayListEvents::shared();
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    if (auto events = kept.known(path, thresholds))
        return events;
    // Asked for before the worker reached the row (or right after the thresholds changed).
    const auto samples = findGpsDatas(path);
    if (!samples)
        return nullptr; // not kept: the row may come later
    return kept.keep(path, thresholds, detectDrivingEvents(*samples, thresholds));
}

std::optional<QString> MyCache::recordTime(const QString& path) {
    const auto list = storedList();
    const PlayListEntry* entry = list ? firstWithPath(*list, path) : nullptr;
    return entry ? entry->body().recordTime : std::nullopt;
}

QVariantMap MyCache::findFileMessage(const QString& path) {
    const auto list = storedList();
    const PlayListEntry* entry = list ? firstWithPath(*list, path) : nullptr;
    QVariantMap message;
    if (!entry)
        return message;
    const PlayListEntryBody& body = entry->body();
    if (body.aevSpeed)
        message.insert("aevSpeed", *body.aevSpeed);
    if (body.maxSpeed)
        message.insert("maxSpeed", *body.maxSpeed);
    if (body.totailDistance)
        message.insert("totailDistance", *body.totailDistance);
    return message;
}

void MyCache::activatePath(const QString& path) {
    PlayListStore::shared().activatePath(path);
}

void MyCache::activateIndex(qint64 index) {
    PlayListStore::shared().activateIndex(index);
}

void MyCache::waitForWorker() {
    BatchWorker::shared().drain();
}

bool MyCache::quitting() {
    return g_quitting;
}

bool MyCache::shutdown(int timeoutMs) {
    g_quitting = true;
    QElapsedTimer timer;
    timer.start();
    const bool stopped = BatchWorker::shared().drain(timeoutMs);
    PlayListStore::shared().flush(std::max<int>(0, timeoutMs - static_cast<int>(timer.elapsed())));
    return stopped;
}
