#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QLocalServer;

// One player per user and settings store. The first player holds a lock file beside the store
// (KestrunPlayer.lock) and listens on a local socket; a player started after it (a clip opened from the
// file manager while the player runs) hands its files over to the first one and ends, so that two players
// never write the same store and the clip opens in the window already there. The lock, not the socket,
// decides: a player that finds the store locked and cannot reach its owner does not start.
//
// A lock file that names no live process of this machine (empty or garbled, left by a crash while it was
// made or by a full disk; or naming a process that has ended) is stale and taken over. One that names a
// player of another machine (a settings folder shared over the network) is not: whether that player still
// runs cannot be told from here.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // How taking the store's lock ended.
    enum class LockResult {
        Taken,           // this player holds it, or the folder cannot hold a lock yet (see StoreLock)
        HeldByPlayer,    // a live process of this machine holds it (its id in the owner)
        HeldOnOtherHost, // it names a player of another machine (host and process id in the owner)
        CannotTakeOver   // it names no live player, but it cannot be read or removed
    };
    struct LockOwner {
        qint64 pid = 0;
        QString host;
    };

    // names: the socket names, tried in this order; defaultNames() for the player.
    explicit SingleInstance(QStringList names, QObject* parent = nullptr);
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the files (absolute paths; none only brings the running player forward) to a running player.
    // True when one took them: this process should end.
    bool handOver(const QStringList& files, int timeoutMs = 3000);
    // The same with file URLs (names that are not UTF-8 travel percent-escaped).
    bool handOverUrls(const QList<QUrl>& urls, int timeoutMs = 3000);

    // Takes the store's lock (`lockPath`, defaultLockPath() for the player; see StoreLock), taking over a
    // stale one. `owner` is filled when another player holds it.
    LockResult lockStore(const QString& lockPath, LockOwner* owner = nullptr);
    // Whether this process holds the lock; false also while the folder cannot hold one, and then a player
    // started earlier in the same state may be running: hand the files over to it first.
    static bool holdsLock();

    // Starts listening for later players on the first name that can be used; a socket left behind by a
    // player that crashed is replaced.
    bool listen();

    // Per user and per settings store: a socket beside the store (whatever TMPDIR says), or a name with the
    // store's path in it where that path would be too long for a socket; then, for a settings folder that
    // cannot be written, one in the user's runtime folder (XDG_RUNTIME_DIR), or the name with the store's
    // path in it when there is none.
    static QStringList defaultNames();
    static QString defaultLockPath();

signals:
    // Files handed over by a later player, possibly none.
    void filesReceived(const QStringList& files);
    void urlsReceived(const QList<QUrl>& urls);

private:
    bool listenOn(const QString& name);

    const QStringList m_names;
    QLocalServer* m_server = nullptr;
};
