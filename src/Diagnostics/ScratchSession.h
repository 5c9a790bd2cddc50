#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LaunchOptions;

class ClipStore;

// What a diagnostic mode that writes works on: the library after "--library" or else a new scratch library
// that is kept, so that a later "--library" can open it; and scratch settings for the whole process
// (removed when the session ends), or the user's own settings beside a library the user named when the
// mode asks for them.
class ScratchSession {
public:
    enum class SettingsWithLibrary { scratch, user };

    ScratchSession(const LaunchOptions& options, const QString& libraryPrefix,
        SettingsWithLibrary withLibrary = SettingsWithLibrary::scratch);
    ~ScratchSession();
    ScratchSession(const ScratchSession&) = delete;
    ScratchSession& operator=(const ScratchSession&) = delete;

    // The open library, or null; then `error` says why.
    ClipStore* store() const { return store_.get(); }
    const QString& error() const { return error_; }

private:
    std::optional<QString> settingsFolder_;
    std::unique_ptr<ClipStore> store_;
    QString error_;
};
