#include "App/Settings/SettingsFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include "App/Onboarding/LoginItem.h"
#include "Support/QtPrinters.h"

namespace {

// Every file under a folder: its path, bytes and modification time.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files << path + " " + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()) + "\n"
                + QString::fromUtf8(file.readAll());
    }
    files.sort();
    return files;
}

// The settings file's keys and values, leaving out the window frame.
QStringList settingsWithoutFrame(const QString& path)
{
    QSettings file(path, QSettings::IniFormat);
    QStringList entries;
    for (const QString& key : file.allKeys()) {
        if (key != SettingsWindow::frameKey)
            entries << key + "=" + file.value(key).toString() + file.value(key).toStringList().join(",");
    }
    return entries;
}

using SettingsNoWriteTest = SettingsFixture;

// Qt's value signals also fire when code sets a value: a picker listening to them would store the
// retention it merely showed, and the next launch's prune would act on it.
TEST_F(SettingsNoWriteTest, OpeningVisitingAndClosingTheWindowWritesNothingButItsFrame)
{
    // Values a careless build or refresh would overwrite: an unlisted retention, an edited exclusion
    // list, a recorded shortcut, a pause, and starting at login turned on.
    settings->defaults().setInteger("historyRetentionDays", 45);
    settings->setExcludedBundleIDs({"org.keepassxc.KeePassXC", "x.dup", "x.dup"});
    settings->setPanelShortcut(Shortcut{49, Shortcut::control | Shortcut::option});
    settings->pause(3600);
    settings->defaults().setBool("hideFromScreenCapture", true);
    ASSERT_TRUE(LoginItem::set(true).isOn());
    const QString autostart = QFileInfo(LoginItem::userEntryPath()).absolutePath();
    const QString conf = settings->defaults().path();
    const QStringList settingsBefore = settingsWithoutFrame(conf);
    const QStringList autostartBefore = snapshot(autostart);
    QSignalSpy changes(settings.get(), &Settings::didChange);

    SettingsWindow& w = openWindow();
    for (int visit = 0; visit < 2; ++visit) {
        for (SettingsPane pane : SettingsPanes::all()) {
            w.selectPane(pane);
            QApplication::processEvents();
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        }
    }
    w.selectPane(std::nullopt);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    w.close();
    QApplication::processEvents();

    EXPECT_EQ(settingsWithoutFrame(conf), settingsBefore);
    EXPECT_EQ(snapshot(autostart), autostartBefore);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(delegate->applied, 0);
    EXPECT_EQ(delegate->suspended, 0);
    EXPECT_TRUE(settings->defaults().storedContains(SettingsWindow::frameKey));

    LoginItem::set(false);
    QFile::remove(LoginItem::userEntryPath());
}

} // namespace
