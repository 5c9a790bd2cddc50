// The built program's health report in a home of its own, as a newcomer runs it: before Tavrix has ever
// started, and beside a running Tavrix whose capture it reports.
#include <QDir>
#include <QFile>
#include <QSettings>

#include "Store/Settings.h"
#include "Support/TavrixAppFixture.h"

namespace {

class DoctorX11Test : public TavrixAppFixture {
protected:
    DoctorX11Test() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    // A report, with what it made or removed under the test's folders.
    QString report(QStringList* changed)
    {
        const QStringList before = everything();
        const Finished finished = run({"--doctor"});
        EXPECT_EQ(finished.status, 0) << finished.errors.toStdString();
        const QStringList after = everything();
        for (const QString& path : after)
            if (!before.contains(path))
                *changed << "made " + path;
        for (const QString& path : before)
            if (!after.contains(path))
                *changed << "removed " + path;
        return finished.out;
    }
};

} // namespace

// Fixed: in a fresh home the report wrote Tavrix.conf and made a library, and said "Capture running" and
// "Ready" with no Tavrix running at all.
TEST_F(DoctorX11Test, InAFreshHomeItMakesNothingAndSaysTavrixIsNotRunning)
{
    QDir(root.filePath("config/Tavrix")).removeRecursively();
    QStringList changed;
    const QString out = report(&changed);
    EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
    for (const char* expected : {"  ✗ Tavrix               not running\n", "  ✗ Capture              none: Tavrix is not running\n",
             "  ✓ Library              none yet: Tavrix makes it when it first starts\n",
             "\nNot ready: Tavrix is not running. Start it (tavrix), then run this report again.\n"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << out.toStdString();
}

TEST_F(DoctorX11Test, BesideARunningTavrixItReportsThatTavrixsCapture)
{
    launch();
    const struct {
        double pausedUntil;
        const char* captureLine;
    } cases[] = {
        {0, "  ✓ Capture              running\n"},
        {Settings::distantFuture, "  ✗ Capture              paused\n"},
    };
    for (const auto& c : cases) {
        {
            QSettings conf(root.filePath("config/Tavrix/Tavrix.conf"), QSettings::IniFormat);
            conf.setValue(Settings::pausedUntilKey, c.pausedUntil);
        }
        QStringList changed;
        const QString out = report(&changed);
        EXPECT_TRUE(out.contains("  ✓ Tavrix               running\n")) << out.toStdString();
        EXPECT_TRUE(out.contains(c.captureLine)) << out.toStdString();
        for (const QString& path : changed)
            EXPECT_FALSE(path.contains("config")) << path.toStdString(); // the settings are left as they are
    }
    EXPECT_EQ(app.state(), QProcess::Running);
}
