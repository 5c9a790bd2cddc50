#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (what a logout sends) into a signal on the main thread: the handler
// only writes one byte to a socket pair, and a notifier on the other end emits `received`. One instance
// per process, created on the main thread; the previous handlers come back when it goes.
class ShutdownSignals final : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};
