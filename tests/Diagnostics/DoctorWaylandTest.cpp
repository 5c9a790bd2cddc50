// The built program's health report on sway, which binds no shortcut for programs: the keys that show the
// panel are the ones sway's configuration binds to tavrix --open, which the report asks sway for over its
// socket. A second headless sway of the test's own carries the binding; the session's own has none.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Support/Xclip.h"

namespace {

// A headless sway with the configuration given, listening on a socket of its own, stopped at the end.
class SwayWithConfig {
public:
    explicit SwayWithConfig(const QByteArray& config)
    {
        QFile file(folder.filePath("config"));
        if (!file.open(QIODevice::WriteOnly) || file.write("xwayland disable\n" + config) < 0)
            return;
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("DISPLAY");
        environment.insert("WLR_BACKENDS", "headless");
        environment.insert("WLR_RENDERER", "pixman");
        environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        environment.insert("SWAYSOCK", socket()); // sway listens there when no socket is there yet
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(folder.filePath("sway.log"));
        process.setStandardErrorFile(folder.filePath("sway.log"));
        process.start("sway", {"-c", file.fileName()});
    }
    ~SwayWithConfig()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
    }

    QString socket() const { return folder.filePath("sway.sock"); }
    // Up once it answers on its socket.
    bool answers()
    {
        return waitUntil([&] {
            QProcess ask;
            ask.start("swaymsg", {"-q", "-s", socket(), "-t", "get_version"});
            return process.state() == QProcess::Running && ask.waitForFinished(10000) && ask.exitCode() == 0;
        }, 60000);
    }
    QString log() const
    {
        QFile file(folder.filePath("sway.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder;
    QProcess process;
};

// The report's "summon" line and its verdict, as the program prints them with `socket` as $SWAYSOCK.
QString reportWith(const QString& socket)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SWAYSOCK", socket);
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    QProcess doctor;
    doctor.setProcessEnvironment(environment);
    doctor.start(QStringLiteral(TAVRIX_PROGRAM), {QStringLiteral("--doctor")});
    if (!doctor.waitForFinished(120000))
        return QStringLiteral("(the report did not end)");
    return QString::fromUtf8(doctor.readAllStandardOutput());
}

} // namespace

// Fixed: with `bindsym $mod+v exec tavrix --open` in sway's configuration, the report said sway binds no
// shortcut for programs and that no shortcut opens Tavrix here yet.
TEST(DoctorWaylandTest, TheSummonLineNamesTheKeysSwaysConfigurationBindsToTavrix)
{
    SwayWithConfig sway("set $mod Mod4\nbindsym $mod+Return exec foot\nbindsym --to-code $mod+v exec tavrix --open\n");
    ASSERT_TRUE(sway.answers()) << sway.log().toStdString();
    const QString bound = reportWith(sway.socket());
    EXPECT_TRUE(bound.contains("summon: Super+V, bound in sway's configuration (bindsym --to-code $mod+v exec tavrix --open)\n"))
        << bound.toStdString();

    // The session's own sway (scripts/with-wayland) binds nothing to Tavrix.
    const QString unbound = reportWith(qEnvironmentVariable("SWAYSOCK"));
    EXPECT_TRUE(unbound.contains("summon: no shortcut yet: no binding in sway's configuration runs tavrix --open"))
        << unbound.toStdString();
}
