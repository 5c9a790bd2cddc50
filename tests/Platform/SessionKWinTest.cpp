#include <QProcess>
#include <gtest/gtest.h>

#include "Platform/Wayland/WaylandSession.h"
#include "Support/CpuLoad.h"
#include "Support/InstalledDesktopEntry.h"

// Tavrix in a KWin session (kwin_wayland --virtual, XWayland on), as Plasma runs it.
TEST(SessionKWinTest, TheCompositorIsKWin)
{
    ASSERT_TRUE(WaylandSession::isLive());
    EXPECT_EQ(WaylandSession::compositorName(), "kwin_wayland");
}

// Installed, Tavrix is a client KWin grants its fake input, which KWin answers slowly the first time (it
// reads the desktop entries); with every core busy, as at login, slower still. It comes up connected
// every time all the same: a fresh process each start, each one's report naming KWin and its keyboard.
TEST(SessionKWinTest, TheInstalledProgramComesUpConnectedWhileEveryCoreIsBusy)
{
    const InstalledDesktopEntry entry(QStringLiteral(TAVRIX_PROGRAM));
    ASSERT_TRUE(entry.isValid());
    const CpuLoad load;
    ASSERT_GT(load.processes(), 0) << CpuLoad::loadAverage().toStdString();
    constexpr int starts = 10;
    int connected = 0;
    for (int start = 0; start < starts; ++start) {
        QProcess doctor;
        doctor.start(QStringLiteral(TAVRIX_PROGRAM), {QStringLiteral("--doctor")});
        ASSERT_TRUE(doctor.waitForFinished(120000));
        const QString report = QString::fromUtf8(doctor.readAllStandardOutput());
        if (report.contains(QStringLiteral("✓ Session              Wayland (kwin_wayland)\n"))
            && report.contains(QStringLiteral("paste: Ctrl+V typed through KWin's fake input")))
            ++connected;
        else
            ADD_FAILURE() << "start " << start << ":\n" << report.toStdString();
    }
    EXPECT_EQ(connected, starts);
}

// KWin names no window to Tavrix, but its scripting reports the one in front: the report says so.
TEST(SessionKWinTest, TheDoctorSaysKWinsScriptingTellsTheWindowInFront)
{
    QProcess doctor;
    doctor.start(QStringLiteral(TAVRIX_PROGRAM), {QStringLiteral("--doctor")});
    ASSERT_TRUE(doctor.waitForFinished(120000));
    const QString report = QString::fromUtf8(doctor.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("source: the window in front: from KWin's scripting (org.kde.KWin /Scripting)\n")))
        << report.toStdString();
}
