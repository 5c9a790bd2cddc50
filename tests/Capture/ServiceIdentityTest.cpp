/*
 * Checks how a domain is mapped to a known service and how services are spelled as text. The
 * domain lookup ignores case and accepts subdomains, while the lookup by name takes the exact
 * spelling only.
 */
#include <gtest/gtest.h>

#include "Capture/ServiceIdentity.h"

TEST(ServiceIdentity, MatchesDomainsOnLabelBoundaries)
{
    const std::optional<QString> none;
    const struct { std::optional<QString> domain; std::optional<ServiceIdentity> service; } cases[] = {
        {QString("github.com"), ServiceIdentity::github},
        {QString("gist.GitHub.com"), ServiceIdentity::github},
        {QString("youtu.be"), ServiceIdentity::youtube},
        {QString("x.com"), ServiceIdentity::twitter},
        {QString("mobile.twitter.com"), ServiceIdentity::twitter},
        {QString("en.wikipedia.org"), ServiceIdentity::wikipedia},
        {QString("news.ycombinator.com"), ServiceIdentity::hackernews},
        {QString("apps.apple.com"), ServiceIdentity::appstore},
        // A plain suffix would call these "x.com" and "github.com".
        {QString("dropbox.com"), std::nullopt},
        {QString("netflix.com"), std::nullopt},
        {QString("notgithub.com"), std::nullopt},
        {QString("ycombinator.com"), std::nullopt},
        {QString("example.com"), std::nullopt},
        {QString(""), std::nullopt},
        {none, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceIdentities::forDomain(c.domain), c.service) << c.domain.value_or("<none>").toStdString();
}

TEST(ServiceIdentity, RoundTripsCaseNamesExactly)
{
    EXPECT_EQ(ServiceIdentities::rawValue(ServiceIdentity::hackernews), "hackernews");
    EXPECT_EQ(ServiceIdentities::fromRawValue("appstore"), ServiceIdentity::appstore);
    // Case counts here, unlike in the domain lookup: "GitHub" names nothing, though
    // "gist.GitHub.com" finds its service.
    EXPECT_EQ(ServiceIdentities::fromRawValue("GitHub"), std::nullopt);
    EXPECT_EQ(ServiceIdentities::fromRawValue(""), std::nullopt);
}
