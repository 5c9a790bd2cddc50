#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// A FUSE mount of one file whose stat and open answer and whose reads never do (HangingFileSystem.c),
// for as long as the object lives; killed and unmounted after, which ends every read still waiting.
class HangingMount {
public:
    HangingMount();
    ~HangingMount();
    HangingMount(const HangingMount&) = delete;
    HangingMount& operator=(const HangingMount&) = delete;

    // Why there is no mount here (no /dev/fuse, no FUSE program built, a mount refused); none when it is up.
    const std::optional<QString>& unavailable() const { return unavailable_; }
    // The file whose reads hang.
    QString file() const;
    // Whether another read of the file (one more than those told of before) has reached the mount, and
    // waits there, within the time given.
    bool waitForRead(int milliseconds);

private:
    QTemporaryDir folder_;
    QProcess server_;
    std::optional<QString> unavailable_;
    QByteArray said_;
    qsizetype readsHeard_ = 0;
};
