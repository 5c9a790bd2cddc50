/*
 * Carries signals out of the handler into Qt's event loop. The handler writes the signal's number
 * as one byte to one end of the socket pair; the notifier on the other end calls drain(), which
 * emits each byte as a signal number.
 */
#include "App/ShutdownSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Util/Log.h"

namespace {

// Global because a signal handler gets no object to work on; -1 while there is no pair.
int pipeEnds[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(handledSignals)];

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Async-signal-safe: one write to a non-blocking socket; a full buffer means a quit is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        Log::error(Log::ui(), "could not create the signal socket pair; signals end Tavrix at once");
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::drain);

    // Installed last, so that a handler that runs finds the pair open.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &action, &previousActions[i]);
}

ShutdownSignals::~ShutdownSignals()
{
    if (!notifier_)
        return;
    // The old handlers return before the sockets close, or a late signal would write to a closed
    // or reused descriptor.
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void ShutdownSignals::drain()
{
    unsigned char bytes[16];
    const ssize_t count = ::read(pipeEnds[1], bytes, sizeof bytes);
    // A failed read gives -1 and emits nothing; bytes beyond 16 make the notifier fire again.
    for (ssize_t i = 0; i < count; ++i)
        Q_EMIT received(bytes[i]);
}
