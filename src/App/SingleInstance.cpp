/*
 * Lets one process own a folder through a lock file and answer later launches over a local socket
 * in it. acquire() comes first, then listen(), which starts a thread that serves senders one after
 * another; handOff() is the sending side. Both directions use the messages of frame() and
 * unframe(). The answering thread shares the object with the main thread: stopping_ ends its
 * loops, and accepted arguments return to the main thread as a queued call.
 */
#include "App/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <future>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "Util/Log.h"

namespace {

// Bounds the wait for one whole message, not the gap between two reads. Senders are served in
// turn, so a silent one holds up the next for about this long.
constexpr int clientIdleMilliseconds = 2000;

QString serverPath(const QString& folder)
{
    return folder + "/instance";
}

// A folder of our own: made with mode 0700, a real folder (no link) owned by this user.
bool privateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    // The result of mkdir is not needed, as the folder may exist already; what counts is what
    // lstat finds, which does not follow a link.
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 0077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

QString folderPath()
{
    // An empty variable counts as unset. The fallback carries the user's number, as in
    // Tavrix-1000, because the temporary folder is shared between users.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() ? QFile::decodeName(runtime) + "/Tavrix"
                              : QDir::tempPath() + "/Tavrix-" + QString::number(::getuid());
}

} // namespace

std::optional<QString> SingleInstance::existingFolder()
{
    const QString folder = folderPath();
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::nullopt;
    return folder;
}

std::optional<QString> SingleInstance::defaultFolder()
{
    const QString folder = folderPath();
    if (!privateFolder(folder)) {
        Log::error(Log::ui(), "the runtime folder %s is not usable", qPrintable(folder));
        return std::nullopt;
    }
    return folder;
}

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), lock_(folder + "/instance.lock")
{
    // Only a lock whose process is gone is stale, never an old one: the instance may run for weeks.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (!thread_)
        return;
    // The thread uses this object, so it must have ended before the members go. Its loops look at
    // the flag between short waits.
    stopping_ = true;
    thread_->wait();
    delete thread_;
}

bool SingleInstance::acquire()
{
    return lock_.tryLock(0);
}

bool SingleInstance::heldByAnother() const
{
    qint64 pid = 0;
    QString host, application;
    // A pid of 0 or below must not reach kill(), where it would mean a group of processes.
    if (!lock_.getLockInfo(&pid, &host, &application) || pid <= 0 || pid == ::getpid())
        return false;
    // Alive when a signal could be sent to it (EPERM: alive, but another user's).
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Call it once, and only while holding the lock: it removes the socket at the path, which would
// otherwise cut off a running instance. Both functions are stored before the thread starts, since
// the thread reads status_ without a lock.
bool SingleInstance::listen(Handler handler, Refusal refusal, StatusReport status)
{
    handler_ = std::move(handler);
    status_ = std::move(status);
    const QString path = serverPath(folder_);
    QLocalServer::removeServer(path);
    auto listening = std::make_shared<std::promise<bool>>();
    std::future<bool> listened = listening->get_future();
    thread_ = QThread::create([this, path, listening, refusal = std::move(refusal)] {
        // Made on this thread because its blocking waits run here, without an event loop.
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const bool ok = server.listen(path);
        if (!ok)
            Log::error(Log::ui(), "could not listen for later launches: %s", qPrintable(server.errorString()));
        listening->set_value(ok);
        if (ok)
            answer(server, refusal);
    });
    thread_->start();
    // Waits until the thread has tried to listen, so the result is the real one.
    return listened.get();
}

void SingleInstance::answer(QLocalServer& server, const Refusal& refusal)
{
    while (!stopping_) {
        // The timeout limits how long a stop goes unnoticed.
        if (!server.waitForNewConnection(200))
            continue;
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            answer(*socket, refusal);
            delete socket;
        }
    }
}

void SingleInstance::answer(QLocalSocket& socket, const Refusal& refusal)
{
    // A sender that says nothing (or too little) is dropped.
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer;
    std::optional<QStringList> arguments;
    while (!arguments && clock.elapsed() < clientIdleMilliseconds && !stopping_) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(100)) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return;
            continue;
        }
        // A message may arrive in pieces, so they are gathered until unframe() finds a whole one.
        buffer += socket.readAll();
        bool rejected = false;
        arguments = unframe(buffer, &rejected);
        if (rejected) {
            Log::warning(Log::ui(), "dropped a hand-off message that is malformed or over %lld bytes", maximumMessageBytes);
            socket.abort();
            return;
        }
    }
    if (!arguments) {
        socket.abort();
        return;
    }
    if (status_ && *arguments == QStringList{QString::fromLatin1(statusRequest)}) {
        socket.write(frame(status_()));
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
        return;
    }
    // The reply leaves before the handler is queued, so the sender does not wait for the main
    // thread. Without a refusal function the whole list goes back.
    socket.write(frame(refusal ? refusal(*arguments) : *arguments));
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    QMetaObject::invokeMethod(this, [this, taken = *arguments] {
        if (handler_)
            handler_(taken);
    }, Qt::QueuedConnection);
}

std::optional<QStringList> SingleInstance::handOff(const QStringList& arguments, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The running instance may still be starting: it listens once its launch has finished.
    for (;;) {
        socket.connectToServer(serverPath(folder_));
        if (socket.waitForConnected(200))
            break;
        if (clock.elapsed() > timeoutMs)
            return std::nullopt;
        // A missing server fails the connection at once, so the pause keeps this from spinning.
        QThread::msleep(100);
    }
    socket.write(frame(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray buffer;
    // The clock has run since the first connection attempt: with 3000 ms, the reply may come until
    // 6000 ms after the start.
    while (clock.elapsed() <= 2 * timeoutMs) {
        // A closed connection ends the wait only when nothing is left to read, as the instance
        // closes right after replying.
        if (!socket.waitForReadyRead(100) && socket.state() != QLocalSocket::ConnectedState && !socket.bytesAvailable())
            break;
        buffer += socket.readAll();
        bool rejected = false;
        if (auto reply = unframe(buffer, &rejected))
            return reply;
        if (rejected)
            return std::nullopt;
    }
    return std::nullopt;
}

QByteArray SingleInstance::frame(const QStringList& list)
{
    QByteArray body;
    // Zero bytes inside a text are dropped because zero ends it. The texts "a" and "bc" give a
    // body of 5 bytes and a message of 9; an empty list is just the length 0.
    for (const QString& item : list)
        body += item.toUtf8().replace('\0', QByteArray()) + '\0';
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

std::optional<QStringList> SingleInstance::unframe(QByteArray& buffer, bool* rejected)
{
    *rejected = false;
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before the body has arrived, so an excessive length is never waited for. The cap
    // covers the body without its 4 length bytes.
    if (length > maximumMessageBytes) {
        *rejected = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    const QByteArray body = buffer.mid(4, length);
    // Bytes after this message stay in the buffer for the next call.
    buffer.remove(0, 4 + length);
    // The closing zero guarantees that the search below finds an end for each text.
    if (!body.isEmpty() && !body.endsWith('\0')) {
        *rejected = true;
        return std::nullopt;
    }
    QStringList list;
    qsizetype start = 0;
    // For "a" and "bc" the ends are at 1 and 4, and start moves from 0 to 2 to 5, the body's size.
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        list << QString::fromUtf8(body.constData() + start, end - start);
        start = end + 1;
    }
    return list;
}
