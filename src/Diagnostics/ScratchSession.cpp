/*
 * Prepares the settings first and the library second, and undoes them in the reverse order. A
 * failure at either step leaves the store null and its reason in error_, so callers test store()
 * before use.
 */
#include "Diagnostics/ScratchSession.h"

#include "Diagnostics/ScratchFolder.h"
#include "Store/ClipStore.h"
#include "Util/LaunchOptions.h"

ScratchSession::ScratchSession(const LaunchOptions& options, const QString& libraryPrefix,
    SettingsWithLibrary withLibrary)
{
    const std::optional<std::string> named = options.library();
    // Skipped only when a library is named and `user` is asked for; settingsFolder_ then stays
    // empty and the destructor removes nothing.
    if (!named || withLibrary == SettingsWithLibrary::scratch) {
        settingsFolder_ = ScratchFolder::create(QStringLiteral("fenwix-settings-"));
        if (!settingsFolder_) {
            error_ = QStringLiteral("no folder for scratch settings");
            return;
        }
        ScratchFolder::useScratchSettings(*settingsFolder_);
    }
    const std::optional<QString> root = named ? std::optional<QString>(QString::fromStdString(*named))
                                              : ScratchFolder::create(libraryPrefix);
    if (!root) {
        error_ = QStringLiteral("no scratch folder for the library");
        return;
    }
    try {
        store_ = std::make_unique<ClipStore>(LibraryPaths{*root});
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
    }
}

ScratchSession::~ScratchSession()
{
    // The library closes before the settings folder goes.
    store_.reset();
    if (settingsFolder_)
        ScratchFolder::remove(*settingsFolder_);
}
