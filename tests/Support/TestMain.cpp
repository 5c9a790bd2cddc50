// Entry point of every test program: each process gets fresh home, config, data, cache and runtime
// folders, so no test reads or writes the machine's own settings or library.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Store/Settings.h"
#include "Util/EnglishPlurals.h"
#include "Util/LaunchOptions.h"

namespace {

void isolateEnvironment(const QString& root)
{
    const struct { const char* name; const char* folder; } vars[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        // No system folder's settings, autostart entries or application defaults either.
        {"XDG_CONFIG_DIRS", "system-config"},
    };
    for (const auto& v : vars) {
        const QString path = root + "/" + v.folder;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(v.name, QFile::encodeName(path).constData(), 1);
    }
    if (!getenv("TAVRIX_FETCH_POLICY"))
        setenv("TAVRIX_FETCH_POLICY", "loopback", 1);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + "/tavrix-test-XXXXXX");
    if (!root.isValid())
        return 2;
    isolateEnvironment(root.path());
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // View tests measure in logical pixels; a desktop's scale factor must not change them.
    setenv("QT_SCALE_FACTOR", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setDesktopFileName("app.tavrix.Tavrix");
    EnglishPlurals::install();
    PlatformServices::installShared(LaunchOptions(std::vector<std::string>(argv, argv + argc)));
    // The shared settings take their file from the settings folder of the moment they are first used:
    // made here, in this process's own folder, not in the temporary one of whichever test came first.
    Settings::shared();
    return RUN_ALL_TESTS();
}
