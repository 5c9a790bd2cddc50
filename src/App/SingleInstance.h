#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QThread;

// One running Tavrix per user: a lock file and a local socket in the user's runtime folder. The first
// process holds the lock and listens; a later one hands its arguments over and takes the answer back.
// The answer is given on a thread of its own, so a later launch is answered at once even while the
// main thread is busy (waiting on a compositor at login); what it asks is done on the main thread once
// that is free. A lock left behind by a process that is gone does not count. Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumMessageBytes = 64 * 1024;

    // Acts on the arguments of a later launch (main thread).
    using Handler = std::function<void(const QStringList& arguments)>;
    // The arguments of a later launch that will not be acted on (any thread).
    using Refusal = std::function<QStringList(const QStringList& arguments)>;
    // Answers a status request (the health report's) with lines of "name=value" (any thread).
    using StatusReport = std::function<QStringList()>;
    // The one message that asks for the status instead of passing arguments: no switch looks like it.
    static constexpr const char* statusRequest = "\x01status";

    // `$XDG_RUNTIME_DIR/Tavrix`, else a private folder in the temporary folder; created with mode 0700.
    // None when no such folder can be had (or one exists that belongs to someone else).
    static std::optional<QString> defaultFolder();
    // The same folder where it already exists and is this user's own; never made.
    static std::optional<QString> existingFolder();

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance.
    bool acquire();
    // The running instance starts answering later launches, each with what `refusal` makes of it, and
    // queues `handler` with its arguments; a status request it answers with `status`, and queues nothing.
    bool listen(Handler handler, Refusal refusal, StatusReport status = {});
    // True when a process that is alive, and not this one, holds the lock. Takes and writes nothing.
    bool heldByAnother() const;
    // A later launch: sends `arguments` to the running instance and waits for its answer (the arguments
    // it refused); none when it does not answer within `timeoutMs`.
    std::optional<QStringList> handOff(const QStringList& arguments, int timeoutMs = 3000) const;

    // One message on the wire: a 32-bit big-endian length, then each text in UTF-8 ended by a zero byte.
    static QByteArray frame(const QStringList& list);
    // A whole message from the front of `buffer` (consumed); none while incomplete. `rejected` is set for
    // a length above the cap or a malformed body, and the connection is then dropped.
    static std::optional<QStringList> unframe(QByteArray& buffer, bool* rejected);

private:
    // The answering thread's loop, on `server`, until `stopping_`.
    void answer(QLocalServer& server, const Refusal& refusal);
    void answer(QLocalSocket& socket, const Refusal& refusal);

    QString folder_;
    QLockFile lock_;
    Handler handler_;
    std::atomic<bool> stopping_{false};
    QThread* thread_ = nullptr;
    StatusReport status_;
};
