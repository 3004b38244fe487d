#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Opening a whole memory card: every video file under a folder (CardScanner), any depth, that the list does
// not hold yet (by any path, also as another row's companion), read and grouped into moments
// (CardImportPlan); each moment becomes one row, its main clip's track read and stored as a batch stores it,
// its other cameras' files written into the row as its companions (RowChannels), with its channel and
// origin. A moment's row is stored as soon as its files are read, so a cancel, a quit or a crash keeps what
// was read; the rows of one import come in recording-time order after the rows listed before.
//
// Imports run on the play list's serial worker (BatchWorker), after the batches asked for before them, one
// after the other. Asked for and cancelled on the main thread; the signals reach receivers in their own
// threads (queued).
class CardImport : public QObject {
    Q_OBJECT
public:
    // Told the keys of the rows the import added, in list order.
    using Completion = std::function<void(const QStringList& keys)>;

    static CardImport& shared();

    // Imports the video files under `folder` (a path as the file system has it); returns at once. `done`
    // runs on the main thread once the import has ended, also when it was cancelled.
    void importFolder(const QString& folder, Completion done = {});
    // Stops every import running or asked for: the one running ends after the moment it is reading, the
    // others do nothing. What was stored stays.
    void cancel();
    // The local folders among `urls` (paths as the file system has them), in order; the other URLs are
    // appended to `others`.
    static QStringList foldersAmong(const QList<QUrl>& urls, QList<QUrl>* others);

    // An import is running or waiting to run.
    bool isRunning() const { return m_running > 0; }

signals:
    // An import was asked for while none was running.
    void started();
    // `done` of the `total` files to read in the import that runs are read; total 0 while the card is
    // still being looked through.
    void progress(int done, int total);
    // A moment's row has joined the list.
    void rowAdded(const QString& key);
    // The imports asked for have all ended.
    void finished(bool cancelled);

private:
    using StopFlag = std::shared_ptr<std::atomic_bool>;
    explicit CardImport(QObject* parent = nullptr);
    // On the worker: the import itself; the keys of the rows it added.
    QStringList run(const QString& folder, const std::atomic_bool& stop);
    void ended(const StopFlag& stop);
    // On the worker, at the end of an import: its rows (`added`, with their recording times) put in
    // recording-time order in the places they hold in the list; their keys in that order.
    static QStringList inRecordingOrder(const QStringList& added, const QHash<QString, QDateTime>& recorded);

    int m_running = 0;             // main thread
    std::vector<StopFlag> m_stops; // main thread: the flags of the imports running or waiting
    bool m_cancelled = false;      // main thread: a cancel since the imports started
};
