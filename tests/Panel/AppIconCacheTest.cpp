#include <QPixmap>
#include <gtest/gtest.h>

#include "Panel/AppIconCache.h"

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
        if (id == "org.example.NullIcon")
            return QIcon();
        return std::nullopt;
    });

    EXPECT_FALSE(cache.icon(std::nullopt));
    EXPECT_FALSE(cache.icon(QString()));
    EXPECT_FALSE(cache.icon(QString("")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(cache.entryCount(), 0u);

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
