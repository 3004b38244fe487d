#include "SingleInstance.h"

#include "KestrunLog.h"
#include "SettingsStore.h"
#include "StoreLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hand-over is a list of paths; anything longer is not from a player.
constexpr qint64 kMaxMessage = 1 << 20;
// Unix sockets take about 100 bytes of path.
constexpr qsizetype kMaxSocketPath = 100;
// Takes of the lock, each after a stale file was removed (another player may take it in between).
constexpr int kLockAttempts = 3;
// A player that has just made its lock file writes its lines into it at once; an empty file is judged
// again after this long before it counts as left behind.
constexpr unsigned long kSettleMs = 200;
// How long to wait for another player that is judging the same stale file.
constexpr int kGuardWaitMs = 2000;
// How long a player already listening has to answer whether it is there.
constexpr int kProbeMs = 500;

// The lines QLockFile writes: process id, application, host name, machine id, boot id.
struct LockFileInfo {
    bool valid = false; // a process id could be read
    qint64 pid = 0;
    QString host;
    QByteArray machineId;
};

LockFileInfo parseLockFile(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    LockFileInfo info;
    bool ok = false;
    info.pid = lines.value(0).toLongLong(&ok);
    info.valid = ok && info.pid > 0;
    info.host = QString::fromUtf8(lines.value(2));
    info.machineId = lines.value(3);
    return info;
}

QByteArray readAll(int fd) {
    QByteArray text;
    char buffer[512];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got <= 0 || text.size() > 4096)
            return text;
        text.append(buffer, got);
        offset += got;
    }
}

// Judged the way QLockFile judges it: by the machine id where both sides know one, else by the host name.
bool ofThisMachine(const LockFileInfo& info) {
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!info.machineId.isEmpty() && !ours.isEmpty())
        return info.machineId == ours;
    return info.host.isEmpty() || info.host == QSysInfo::machineHostName();
}

bool processGone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Judgement {
    Live,    // a process holds it or has just written it (`seen` says which)
    Removed, // it named nobody and has been removed, or it went away meanwhile: try again
    Failed   // it cannot be read, judged or removed
};

// A lock file that QLockFile keeps (a live process of this machine, or one it cannot read): removed when it
// names no process and no process holds it. QLockFile's owner holds an flock on its file for as long as it
// runs; a file nobody holds and whose lines cannot be read was left by a player that died while making it,
// or that found the disk full.
Judgement judgeUnreadable(const QString& path, LockFileInfo* seen) {
    // One judge at a time, with the guard QLockFile takes before it removes a stale file of its own.
    QLockFile guard(path + ".rmlock");
    if (!guard.tryLock(kGuardWaitMs))
        return Judgement::Failed;
    const QByteArray file = QFile::encodeName(path);
    FileDescriptor lock;
    lock.fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (lock.fd < 0)
        return errno == ENOENT ? Judgement::Removed : Judgement::Failed;
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK; // else a file system without flocks: nothing can be told
        *seen = parseLockFile(readAll(lock.fd));
        return held ? Judgement::Live : Judgement::Failed;
    }
    *seen = parseLockFile(readAll(lock.fd));
    if (seen->valid)
        return Judgement::Live; // written since QLockFile looked: its owner decides
    // A player that made the file an instant ago and lost the flock to this one writes its lines all the
    // same.
    QThread::msleep(kSettleMs);
    *seen = parseLockFile(readAll(lock.fd));
    if (seen->valid)
        return Judgement::Live;
    struct stat held = {};
    struct stat named = {};
    if (::fstat(lock.fd, &held) != 0 || ::stat(file.constData(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return Judgement::Removed; // replaced meanwhile: judge the new one
    if (::unlink(file.constData()) != 0)
        return errno == ENOENT ? Judgement::Removed : Judgement::Failed;
    qCInfo(lcKestrun).noquote() << "The lock file" << path << "named no process; it has been taken over";
    return Judgement::Removed;
}

QString storeHash() {
    const QByteArray store =
        QCryptographicHash::hash(SettingsStore::defaultFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(store.left(12));
}

// A name without a folder: QLocalServer puts it in the temporary folder.
QString hashedName() {
    return QString("kestrun-player-%1-%2").arg(::getuid()).arg(storeHash());
}

} // namespace

SingleInstance::SingleInstance(QStringList names, QObject* parent)
    : QObject(parent)
    , m_names(std::move(names)) {}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : SingleInstance(QStringList{name}, parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultLockPath() {
    return QFileInfo(SettingsStore::defaultFilePath()).absolutePath() + "/KestrunPlayer.lock";
}

SingleInstance::LockResult SingleInstance::lockStore(const QString& lockPath, LockOwner* owner) {
    LockOwner found;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        found = {};
        if (StoreLock::shared().take(lockPath, &found.pid))
            return LockResult::Taken;
        // QLockFile keeps the file: it names a live process of this machine, or another machine, or its lines
        // cannot be read.
        LockFileInfo info;
        QFile file(lockPath);
        if (file.open(QIODevice::ReadOnly))
            info = parseLockFile(file.read(4096));
        file.close();
        if (!info.valid) {
            const Judgement judgement = judgeUnreadable(lockPath, &info);
            if (judgement == Judgement::Removed)
                continue;
            if (judgement == Judgement::Failed || !info.valid) {
                if (owner)
                    *owner = found;
                return LockResult::CannotTakeOver;
            }
        }
        found = {info.pid, info.host};
        if (!ofThisMachine(info)) {
            if (owner)
                *owner = found;
            return LockResult::HeldOnOtherHost;
        }
        if (!processGone(info.pid)) {
            if (owner)
                *owner = found;
            return LockResult::HeldByPlayer;
        }
        // Ended since QLockFile looked: the next take removes the file.
    }
    if (owner)
        *owner = found;
    return LockResult::CannotTakeOver;
}

bool SingleInstance::holdsLock() {
    return StoreLock::shared().state() == StoreLock::State::Held;
}

QStringList SingleInstance::defaultNames() {
    QStringList names;
    const QString beside =
        QFileInfo(SettingsStore::defaultFilePath()).absolutePath() + "/KestrunPlayer.socket";
    names << (QFile::encodeName(beside).size() < kMaxSocketPath ? beside : hashedName());
    // Where a player whose settings folder cannot be written listens, and where a later one looks next.
    QString fallback = hashedName();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        const QString inRuntime = runtime + "/kestrun-player-" + storeHash() + ".socket";
        if (QFile::encodeName(inRuntime).size() < kMaxSocketPath)
            fallback = inRuntime;
    }
    if (!names.contains(fallback))
        names << fallback;
    return names;
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    return handOverUrls(urls, timeoutMs);
}

bool SingleInstance::handOverUrls(const QList<QUrl>& urls, int timeoutMs) {
    QByteArray message;
    for (const QUrl& url : urls)
        message += url.toEncoded() + '\n'; // a path may hold any byte but '\0'
    message += '\n';                       // the end of the list
    for (const QString& name : m_names) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(timeoutMs))
            continue; // nobody there (a missing or left-behind socket fails at once)
        socket.write(message);
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
        // The running player closes the connection once it has the list.
        socket.waitForDisconnected(timeoutMs);
        return true;
    }
    return false;
}

bool SingleInstance::listenOn(const QString& name) {
    // Asked first: with its access option QLocalServer puts a new socket in place of one already there,
    // and a player that answers keeps its own.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kProbeMs)) {
        probe.abort();
        return false;
    }
    if (m_server->listen(name))
        return true;
    QLocalServer::removeServer(name); // left behind by a player that did not end in order
    return m_server->listen(name);
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QString problem;
    bool listening = false;
    for (const QString& name : m_names) {
        listening = listenOn(name);
        if (listening) {
            if (name != m_names.first())
                qCInfo(lcKestrun).noquote()
                    << "Listening for files opened later on" << m_server->fullServerName() << "instead of"
                    << m_names.first() << "(" + problem + ")";
            break;
        }
        if (problem.isEmpty())
            problem = m_server->errorString();
    }
    if (!listening) {
        qWarning().noquote() << "Kestrun Player cannot listen for files opened later:" << problem;
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray received = socket->peek(kMaxMessage + 1);
                if (received.size() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                if (!received.endsWith("\n\n") && received != "\n")
                    return; // more to come
                socket->readAll();
                QStringList files;
                QList<QUrl> urls;
                for (const QByteArray& line : received.split('\n')) {
                    const QUrl url = QUrl::fromEncoded(line);
                    if (!line.isEmpty() && url.isLocalFile()) {
                        files << url.toLocalFile();
                        urls << url;
                    }
                }
                socket->disconnectFromServer();
                emit filesReceived(files);
                emit urlsReceived(urls);
            });
        }
    });
    return true;
}
