/*
 * Exchanges one request and answer with a Unix stream socket, opened non-blocking so that poll
 * does the waiting. `ask` sets one deadline at the start and hands it to each connect, send and
 * receive step, so slow steps share a single allowance. `configText` calls `ask` and takes one
 * string out of the JSON it gets back. A failure at any step gives an empty optional without a
 * reason, and no connection outlives its call.
 */
#include "Platform/Wayland/SwayIpc.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace SwayIpc {

namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 6 + 2 * 4 = 14 bytes: the array is made from single characters, so no terminating zero is
// counted.
constexpr size_t headerSize = sizeof(magic) + 2 * sizeof(uint32_t);
// A configuration of a few thousand lines is some 100 KiB; anything far larger is not an answer.
constexpr uint32_t largestAnswer = 16 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Waits for `events` on the socket until the deadline; false when it passed first or the socket failed.
bool ready(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Worked out anew on each pass, so an interrupted wait does not start over. A negative
        // timeout would make poll wait forever, hence the return here.
        if (left <= 0)
            return false;
        pollfd watched{fd, events, 0};
        const int n = ::poll(&watched, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A hang-up or error reported without the wanted event is a failure; together with it, the
        // bytes still waiting can be read.
        return n > 0 && (watched.revents & events);
    }
}

bool sendAll(int fd, const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (!ready(fd, POLLOUT, deadline))
            return false;
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends
        // the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool receiveAll(int fd, char* into, size_t size, Clock::time_point deadline)
{
    size_t got = 0;
    while (got < size) {
        if (!ready(fd, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(fd, into + got, size - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero means the peer closed early: a partial answer counts as none.
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

} // namespace

QString socketPath()
{
    return qEnvironmentVariable("SWAYSOCK");
}

std::optional<QByteArray> ask(const QString& socket, uint32_t type, const QByteArray& payload, double timeout)
{
    const QByteArray path = socket.toLocal8Bit();
    sockaddr_un address{};
    // `>=` keeps one byte for the terminating zero, which the zeroed `address` already holds.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    // A lambda, so that each early return inside it still reaches the one `close` below.
    const auto answer = [&]() -> std::optional<QByteArray> {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            && (errno != EINPROGRESS || !ready(fd, POLLOUT, deadline)))
            return std::nullopt;
        int failure = 0;
        socklen_t length = sizeof(failure);
        // Writable only means that the connection attempt is over; SO_ERROR tells whether it
        // succeeded.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0 || failure != 0)
            return std::nullopt;
        QByteArray message(magic, sizeof(magic));
        const uint32_t size = uint32_t(payload.size());
        message.append(reinterpret_cast<const char*>(&size), sizeof(size));
        message.append(reinterpret_cast<const char*>(&type), sizeof(type));
        message.append(payload);
        if (!sendAll(fd, message, deadline))
            return std::nullopt;
        char header[headerSize];
        if (!receiveAll(fd, header, headerSize, deadline) || std::memcmp(header, magic, sizeof(magic)) != 0)
            return std::nullopt;
        uint32_t answerSize = 0;
        uint32_t answerType = 0;
        std::memcpy(&answerSize, header + sizeof(magic), sizeof(answerSize));
        std::memcpy(&answerType, header + sizeof(magic) + sizeof(answerSize), sizeof(answerType));
        // The size is checked before it is used to allocate the body.
        if (answerType != type || answerSize > largestAnswer)
            return std::nullopt;
        QByteArray body(qsizetype(answerSize), Qt::Uninitialized);
        if (!receiveAll(fd, body.data(), answerSize, deadline))
            return std::nullopt;
        return body;
    }();
    ::close(fd);
    return answer;
}

std::optional<QString> configText(const QString& socket, double timeout)
{
    const std::optional<QByteArray> answer = ask(socket, getConfig, {}, timeout);
    if (!answer)
        return std::nullopt;
    // Bytes that are not a JSON object give an empty object here, so the string check below covers
    // that and a lacking key alike.
    const QJsonValue config = QJsonDocument::fromJson(*answer).object().value(QLatin1String("config"));
    if (!config.isString())
        return std::nullopt;
    return config.toString();
}

} // namespace SwayIpc
