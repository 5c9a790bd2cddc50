#include "Platform/Wayland/PipeTransfer.h"

#include "Platform/Wayland/ClipboardWatchers.h"
#include "Platform/Wayland/PipeReader.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace PipeTransfer {

namespace {

int milliseconds(double seconds)
{
    return seconds <= 0 ? 0 : int(seconds * 1000.0 + 0.5);
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

PasteboardRead readAll(int fd, qint64 maximumBytes, double silenceSeconds, double totalSeconds)
{
    using Status = PasteboardRead::Status;
    using Clock = std::chrono::steady_clock;
    setNonBlocking(fd);
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds(totalSeconds));
    QByteArray bytes;
    char buffer[65536];
    Status status = Status::ok;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (bytes.size() + n > maximumBytes) {
                status = Status::tooLarge;
                break;
            }
            bytes.append(buffer, n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            status = Status::refused;
            break;
        }
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd readable{fd, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, std::min(left, milliseconds(silenceSeconds))) <= 0) {
            status = Status::timedOut;
            break;
        }
    }
    close(fd);
    if (status != Status::ok)
        return {status, {}};
    return {Status::ok, std::move(bytes)};
}

namespace {

// `beforeClose` runs once the bytes are written, while a reader that reads to the end still waits for it.
void writeAll(int fd, const QByteArray& bytes, int wait, const std::function<void()>& beforeClose = {})
{
    // A reader that closes early makes the write fail with EPIPE; the signal it raises stays with
    // this thread, blocked, and is taken back before the thread ends.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    setNonBlocking(fd);
    qsizetype written = 0;
    bool broken = false;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, wait) > 0)
                continue;
        }
        broken = n < 0 && errno == EPIPE;
        break;
    }
    if (beforeClose)
        beforeClose();
    close(fd);
    if (broken) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
}

} // namespace

void writeAllDetached(int fd, QByteArray bytes, double silenceSeconds)
{
    std::thread([fd, bytes = std::move(bytes), wait = milliseconds(silenceSeconds)] { writeAll(fd, bytes, wait); }).detach();
}

void writeAllDetached(int fd, QByteArray bytes, double silenceSeconds, std::function<void(pid_t reader, bool watcher)> taken)
{
    std::thread([fd, bytes = std::move(bytes), silenceSeconds, taken = std::move(taken)] {
        // Looked for after the write, which it must not hold up (the look takes 0.19 s among 2,000
        // processes), and before the end, which a reader that reads to the end waits for: one quick to
        // exit after it (a one-shot wl-paste) could no longer be named. A reader that let go meanwhile
        // has taken the bytes.
        const ino_t pipe = PipeReader::pipeOf(fd);
        PipeReader reader;
        bool watcher = false;
        writeAll(fd, bytes, milliseconds(silenceSeconds), [&] {
            reader = PipeReader::of(pipe);
            watcher = ClipboardWatchers::isWatcher(reader.pid());
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds(silenceSeconds));
        while (reader.holdsPipe() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        taken(reader.pid(), watcher);
    }).detach();
}

void writeAllDetached(int fd, std::shared_future<QByteArray> bytes, double silenceSeconds)
{
    std::thread([fd, bytes = std::move(bytes), wait = milliseconds(silenceSeconds)] { writeAll(fd, bytes.get(), wait); }).detach();
}

} // namespace PipeTransfer
