/*
 * Checks which mark stands for the place a clip came from. Each row builds an item from an
 * optional icon path, host and application id, then compares the kind and path that
 * SourceMark::content picks from that item, an index of host icons and the icon cache. The sizes
 * at the end belong to the kinds themselves.
 */
#include <QPixmap>
#include <gtest/gtest.h>

#include "Panel/AppIconCache.h"
#include "Panel/Views/SourceMark.h"
#include "Support/QtPrinters.h"

TEST(SourceMark, SiteIconThenIndexedIconThenApplicationThenNothing)
{
    QPixmap pixels(16, 16);
    pixels.fill(Qt::red);
    const QIcon appIcon(pixels);
    // Only one id has an icon here, so the row with another id falls through to no mark.
    AppIconCache icons([&](const QString& id) -> std::optional<QIcon> {
        return id == "org.example.Editor" ? std::optional<QIcon>(appIcon) : std::nullopt;
    });
    const std::map<QString, QString> index{{"docs.example", "Icons/docs.png"}};
    using Kind = SourceMark::Content::Kind;
    auto item = [](std::optional<QString> favicon, std::optional<QString> domain, std::optional<QString> app) {
        ClipItem i;
        i.id = ClipItem::makeID();
        // An absent argument leaves the key out, while "" stores an empty path; the second row
        // needs that difference.
        if (favicon)
            i.metadata["faviconPath"] = *favicon;
        i.source.domain = domain;
        i.source.appBundleID = app;
        return i;
    };
    const struct { const char* label; ClipItem item; Kind kind; QString path; } table[] = {
        {"the item's own site icon, before an application", item("Icons/own.png", "docs.example", "org.example.Editor"),
            Kind::siteIcon, "Icons/own.png"},
        {"an empty site icon counts as none", item("", "docs.example", {}), Kind::siteIcon, "Icons/docs.png"},
        {"an exact host only", item({}, "www.docs.example", "org.example.Editor"), Kind::appIcon, ""},
        {"the application", item({}, {}, "org.example.Editor"), Kind::appIcon, ""},
        {"nothing known", item({}, {}, "org.example.Missing"), Kind::none, ""},
    };
    for (const auto& r : table) {
        const auto content = SourceMark::content(r.item, index, icons);
        EXPECT_EQ(content.kind, r.kind) << r.label;
        EXPECT_EQ(content.path, r.path) << r.label;
    }
    EXPECT_EQ(SourceMark::size({Kind::siteIcon, "x", {}}), QSizeF(16, 16));
    EXPECT_EQ(SourceMark::size({Kind::appIcon, {}, appIcon}), QSizeF(18, 18));
    EXPECT_TRUE(SourceMark::size({}).isEmpty()); // takes no room
}
