/*
 * Checks an icon cache that sits in front of a lookup function, then the system lookup on its own.
 * The cache is given a recording lambda, so the test can count how often it is asked; hits and
 * misses alike become entries. The system lookup goes through the shared Workspace, which the last
 * test replaces with one backed by a map from identity to icon name. That name may be a file path
 * or a theme icon, and one that loads nothing is a miss.
 */
#include <QPixmap>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Panel/AppIconCache.h"
#include "Support/FakeWorkspace.h"

namespace {

QIcon solidIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

TEST(AppIconCache, AsksOncePerIdentityAndRemembersMisses)
{
    QStringList asked;
    AppIconCache cache([&](const QString& id) -> std::optional<QIcon> {
        asked << id;
        if (id == "org.example.Editor")
            return solidIcon();
        // A null icon comes back inside a filled optional, yet the cache has to report it as a
        // miss, like std::nullopt.
        if (id == "org.example.NullIcon")
            return QIcon();
        return std::nullopt;
    });

    EXPECT_FALSE(cache.icon(std::nullopt));
    EXPECT_FALSE(cache.icon(QString()));
    EXPECT_FALSE(cache.icon(QString("")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(cache.entryCount(), 0u);

    // The second round must be answered from the entries: six calls leave three questions in
    // asked.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(cache.icon(QString("org.example.Editor")));
        EXPECT_FALSE(cache.icon(QString("org.example.Missing")));
        EXPECT_FALSE(cache.icon(QString("org.example.NullIcon")));
    }
    EXPECT_EQ(asked, QStringList({"org.example.Editor", "org.example.Missing", "org.example.NullIcon"}));
    EXPECT_EQ(cache.entryCount(), 3u);
}

TEST(AppIconCache, TheSystemLookupReadsTheDesktopEntryAndRefusesOddIdentities)
{
    // No desktop entry in the test's data folders: a miss, and identities that could be paths never reach one.
    for (const char* id : {"org.example.NotInstalled", "../../etc/passwd", "a b", "/usr/share/icons/x.png"})
        EXPECT_FALSE(AppIconCache::systemIcon(QString::fromUtf8(id))) << id;
}

namespace {

// A desktop whose applications' entries name the icons the test gives them.
class IconWorkspace : public FakeWorkspace {
public:
    std::map<QString, QString> icons;
    std::optional<QString> applicationIconName(const QString& identity) const override
    {
        auto it = icons.find(identity);
        return it == icons.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

// Installs a workspace for the life of the object.
class InstalledWorkspace {
public:
    // The shared workspace is a plain pointer, so the workspace has to be declared before this
    // object and thus be destroyed after it.
    explicit InstalledWorkspace(Workspace& workspace) { Workspace::setShared(&workspace); }
    ~InstalledWorkspace() { Workspace::setShared(nullptr); }
};

} // namespace

TEST(AppIconCache, TheSystemLookupLoadsTheFileOrThemeIconTheEntryNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("tool.png");
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::blue);
    ASSERT_TRUE(pixmap.save(file));

    IconWorkspace workspace;
    // Blank has an entry with an empty icon name, whereas Unknown, asked for below, has no entry
    // at all.
    workspace.icons = {{"org.example.File", file}, {"org.example.Gone", dir.filePath("gone.png")},
        {"org.example.Unthemed", "tavrix-no-such-icon-name"}, {"org.example.Blank", ""}};
    InstalledWorkspace installed(workspace);

    const std::optional<QIcon> icon = AppIconCache::systemIcon("org.example.File");
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap(16, 16).isNull());
    for (const char* id : {"org.example.Gone", "org.example.Unthemed", "org.example.Blank", "org.example.Unknown"})
        EXPECT_FALSE(AppIconCache::systemIcon(QString::fromUtf8(id))) << id;
}
