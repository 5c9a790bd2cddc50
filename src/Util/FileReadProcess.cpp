#include "Util/FileReadProcess.h"

#include <QFile>
#include <QMimeDatabase>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace FileReadProcess {

namespace {

// What the child writes: this header, then the bytes in chunks each led by its length, then one of the
// ends below in place of a length.
struct Header {
    qint32 exists;
    quint32 mode;
    qint64 size;
    qint64 modified;
};
constexpr qint32 kRead = -1;    // the bytes were read to the end asked for
constexpr qint32 kFailed = -2;  // the file could not be opened, or a read failed
constexpr qint32 kNotRead = -3; // not a regular file, or no bytes asked for

struct Child {
    pid_t pid = 0;
    QString path;
};

std::mutex lock;
std::vector<Child> running; // reads under way
std::vector<Child> left;    // killed, but not yet ended
bool stopped = false;
int wake[2] = {-1, -1}; // written once by stopAll; every read polls its read end

// Children left that have ended since; under `lock`.
void reapLeft()
{
    left.erase(std::remove_if(left.begin(), left.end(), [](const Child& child) { return ::waitpid(child.pid, nullptr, WNOHANG) != 0; }),
        left.end());
}

bool writeAll(int fd, const void* data, size_t length)
{
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, at, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        length -= size_t(written);
    }
    return true;
}

// The child, between fork and its end: only calls that are safe after a fork of a process with other
// threads (system calls; no allocation, no locks).
[[noreturn]] void look(const char* path, qint64 maximumBytes, int out)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a reader that went takes its child along, unless the file holds it
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, nullptr); // a reader that gave up ends the child's write
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of Tavrix's stays open here: not the library, its log, the instance lock or the socket.
    if (out != 3) {
        ::dup2(out, 3);
        out = 3;
    }
    if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0)
        for (int standard = 0; standard < 3; ++standard)
            ::dup2(null, standard); // nor Tavrix's output: a child its file holds would keep that open
    if (::close_range(4, ~0U, 0) != 0)
        for (int fd = 4; fd < 65536; ++fd)
            ::close(fd);

    struct stat status {};
    Header header{};
    if (::stat(path, &status) == 0) {
        header.exists = 1;
        header.mode = status.st_mode;
        header.size = status.st_size;
        header.modified = status.st_mtim.tv_sec;
    }
    if (!writeAll(out, &header, sizeof header))
        ::_exit(1);
    qint32 end = kNotRead;
    if (header.exists && S_ISREG(status.st_mode) && maximumBytes > 0) {
        end = kFailed;
        const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            static char buffer[64 * 1024];
            for (qint64 remaining = maximumBytes;;) {
                if (remaining == 0) {
                    end = kRead;
                    break;
                }
                const ssize_t got = ::read(fd, buffer, size_t(std::min<qint64>(remaining, qint64(sizeof buffer))));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    break;
                if (got == 0) {
                    end = kRead;
                    break;
                }
                const qint32 length = qint32(got);
                if (!writeAll(out, &length, sizeof length) || !writeAll(out, buffer, size_t(got)))
                    ::_exit(1);
                remaining -= got;
            }
        }
    }
    writeAll(out, &end, sizeof end);
    ::_exit(0);
}

// The child's answer, once it has written all of it; none while it is short.
std::optional<Answer> parse(const QByteArray& written)
{
    if (written.size() < qsizetype(sizeof(Header)))
        return std::nullopt;
    Header header;
    std::memcpy(&header, written.constData(), sizeof header);
    Answer answer;
    answer.exists = header.exists != 0;
    answer.type = header.mode & S_IFMT;
    answer.regular = answer.exists && S_ISREG(header.mode);
    answer.directory = answer.exists && S_ISDIR(header.mode);
    answer.size = header.size;
    answer.modified = header.modified;
    QByteArray bytes;
    for (qsizetype at = sizeof header;;) {
        qint32 length = 0;
        if (written.size() - at < qsizetype(sizeof length))
            return std::nullopt;
        std::memcpy(&length, written.constData() + at, sizeof length);
        at += sizeof length;
        if (length == kRead) {
            answer.bytes = bytes;
            return answer;
        }
        if (length == kFailed || length == kNotRead)
            return answer;
        if (length < 0 || written.size() - at < length)
            return std::nullopt;
        bytes.append(written.constData() + at, length);
        at += length;
    }
}

void forget(std::vector<Child>& children, pid_t pid)
{
    children.erase(std::remove_if(children.begin(), children.end(), [pid](const Child& child) { return child.pid == pid; }),
        children.end());
}

} // namespace

std::optional<Answer> read(const QString& path, qint64 maximumBytes, double seconds)
{
    const QByteArray name = QFile::encodeName(path); // made before the fork: the child allocates nothing
    int wakeFd = -1;
    {
        std::lock_guard guard(lock);
        reapLeft();
        if (stopped || left.size() >= size_t(kMostLeft))
            return std::nullopt;
        if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return std::nullopt;
        wakeFd = wake[0];
    }
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0)
        look(name.constData(), maximumBytes, channel[1]);
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return std::nullopt;
    }
    {
        std::lock_guard guard(lock);
        running.push_back({pid, path});
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    QByteArray written;
    bool ended = false;
    while (!ended) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0)
            break;
        pollfd waits[2] = {{channel[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(waits, 2, int(std::min<qint64>(remaining, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (waits[1].revents)
            break; // Tavrix quits
        if (ready <= 0 || !waits[0].revents)
            continue;
        char buffer[64 * 1024];
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            written.append(buffer, got);
    }
    ::close(channel[0]);
    if (ended) {
        ::waitpid(pid, nullptr, 0); // its end closed the pipe: it has ended, or is about to
        std::lock_guard guard(lock);
        forget(running, pid);
        return parse(written);
    }
    std::lock_guard guard(lock);
    forget(running, pid);
    ::kill(pid, SIGKILL);
    if (::waitpid(pid, nullptr, WNOHANG) == 0)
        left.push_back({pid, path}); // held by its file: it ends when the file lets it
    return std::nullopt;
}

QMimeType typeOf(const QString& path, const Answer& answer)
{
    static const QMimeDatabase mimeDatabase;
    switch (answer.type) {
    case S_IFDIR: return mimeDatabase.mimeTypeForName(QStringLiteral("inode/directory"));
    case S_IFCHR: return mimeDatabase.mimeTypeForName(QStringLiteral("inode/chardevice"));
    case S_IFBLK: return mimeDatabase.mimeTypeForName(QStringLiteral("inode/blockdevice"));
    case S_IFIFO: return mimeDatabase.mimeTypeForName(QStringLiteral("inode/fifo"));
    case S_IFSOCK: return mimeDatabase.mimeTypeForName(QStringLiteral("inode/socket"));
    default: return mimeDatabase.mimeTypeForFileNameAndData(path, answer.bytes.value_or(QByteArray()));
    }
}

QStringList stopAll()
{
    std::lock_guard guard(lock);
    stopped = true;
    if (wake[0] < 0)
        ::pipe2(wake, O_CLOEXEC | O_NONBLOCK);
    if (wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
    }
    reapLeft();
    QStringList unfinished;
    for (const std::vector<Child>* children : {&running, &left})
        for (const Child& child : *children)
            unfinished << QStringLiteral("%1 (process %2)").arg(child.path).arg(child.pid);
    return unfinished;
}

void resume()
{
    std::lock_guard guard(lock);
    stopped = false;
    char drain[16];
    while (wake[0] >= 0 && ::read(wake[0], drain, sizeof drain) > 0) {
    }
}

} // namespace FileReadProcess
