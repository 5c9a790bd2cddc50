#include "Support/KdeDesktopPortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "Support/Xclip.h"

namespace {

// Generous: each one starts slowly on a busy machine.
constexpr int startLimitMs = 60000;

bool waitForName(const QString& name)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && waitUntil([&] { return bus->isServiceRegistered(name).value(); }, startLimitMs);
}

} // namespace

QString KdeDesktopPortal::folder()
{
    const QString named = qEnvironmentVariable("TAVRIX_KDE_PORTAL");
    return named.isEmpty() ? QStringLiteral("/opt/tavrix-tests/kde-portal") : named;
}

KdeDesktopPortal::KdeDesktopPortal()
{
    const QString root = folder();
    const QString portal = root + QStringLiteral("/usr/libexec/xdg-desktop-portal");
    // The folder under usr/lib is named after the architecture, so each one is tried. If several
    // hold a backend, the last in the listing is used.
    const QStringList backends = QDir(root + QStringLiteral("/usr/lib")).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QString backend;
    for (const QString& arch : backends)
        if (QFileInfo(root + "/usr/lib/" + arch + "/libexec/xdg-desktop-portal-kde").isExecutable())
            backend = root + "/usr/lib/" + arch + "/libexec/xdg-desktop-portal-kde";
    unpacked_ = QFileInfo(portal).isExecutable() && !backend.isEmpty() && scratch_.isValid();
    if (!unpacked_)
        return;
    // The backend opens its shortcut settings through xdg-open: a stand-in writes the address down.
    const QString opener = scratch_.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    if (!script.open(QIODevice::WriteOnly))
        return;
    // The list is written next to the script, which is the scratch folder where opened() looks for
    // it. Each call adds one line.
    script.write("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/opened\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList kde{QStringLiteral("XDG_CURRENT_DESKTOP=KDE")};
    start(root + QStringLiteral("/usr/libexec/xdg-permission-store"), {QStringLiteral("--replace")}, kde);
    start(backend, {}, kde + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"),
        QStringLiteral("PATH=%1:%2").arg(scratch_.path(), qEnvironmentVariable("PATH"))});
    // The backend must own its name before the portal starts and looks for it.
    if (!waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.kde")))
        return;
    start(portal, {QStringLiteral("--replace")},
        kde + QStringList{QStringLiteral("XDG_DESKTOP_PORTAL_DIR=%1/usr/share/xdg-desktop-portal/portals").arg(root)});
    valid_ = waitForName(QStringLiteral("org.freedesktop.portal.Desktop"));
}

KdeDesktopPortal::~KdeDesktopPortal()
{
    // The portal first, then what it calls.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        (*it)->terminate();
        // Five seconds to end by itself, then it is killed. Waiting again keeps QProcess from
        // being destroyed while its program runs.
        if (!(*it)->waitForFinished(5000)) {
            (*it)->kill();
            (*it)->waitForFinished();
        }
    }
}

void KdeDesktopPortal::start(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    auto process = std::make_unique<QProcess>();
    QStringList env = QProcess::systemEnvironment();
    for (const QString& setting : environment) {
        // The name keeps its "=", so that setting PATH replaces "PATH=..." but leaves a variable
        // such as "PATH_EXTRA=..." alone.
        const QString name = setting.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(name); }), env.end());
        env << setting;
    }
    process->setEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Append, because all the processes write to the same file; truncating would lose what the
    // earlier ones wrote.
    process->setStandardOutputFile(scratch_.filePath(QStringLiteral("log")), QIODevice::Append);
    process->start(program, arguments);
    process->waitForStarted();
    processes_.push_back(std::move(process));
}

QString KdeDesktopPortal::log() const
{
    QFile file(scratch_.filePath(QStringLiteral("log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList KdeDesktopPortal::opened() const
{
    QFile file(scratch_.filePath(QStringLiteral("opened")));
    // The file first appears when something is opened, so a missing one means an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
