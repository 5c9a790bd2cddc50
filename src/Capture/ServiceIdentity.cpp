/*
 * Translates between services, their stored names and the domains they are reached by, by scanning
 * two constant tables. Several domains may lead to one service, so the domain table has more rows
 * than the name table.
 */
#include "Capture/ServiceIdentity.h"

#include <array>
#include <utility>

namespace ServiceIdentities {

namespace {

// `rawValue` and `fromRawValue` both read this table, so a name converts back to the service it
// came from as long as each name stays unique.
constexpr std::array<std::pair<ServiceIdentity, const char*>, 14> names = {{
    {ServiceIdentity::github, "github"},
    {ServiceIdentity::reddit, "reddit"},
    {ServiceIdentity::youtube, "youtube"},
    {ServiceIdentity::twitter, "twitter"},
    {ServiceIdentity::figma, "figma"},
    {ServiceIdentity::stackoverflow, "stackoverflow"},
    {ServiceIdentity::wikipedia, "wikipedia"},
    {ServiceIdentity::dribbble, "dribbble"},
    {ServiceIdentity::medium, "medium"},
    {ServiceIdentity::hackernews, "hackernews"},
    {ServiceIdentity::producthunt, "producthunt"},
    {ServiceIdentity::notion, "notion"},
    {ServiceIdentity::linear, "linear"},
    {ServiceIdentity::appstore, "appstore"},
}};

// Searched in order; the first row that matches wins.
constexpr std::array<std::pair<const char*, ServiceIdentity>, 16> domains = {{
    {"github.com", ServiceIdentity::github},
    {"reddit.com", ServiceIdentity::reddit},
    {"youtube.com", ServiceIdentity::youtube},
    {"youtu.be", ServiceIdentity::youtube},
    {"twitter.com", ServiceIdentity::twitter},
    {"x.com", ServiceIdentity::twitter},
    {"figma.com", ServiceIdentity::figma},
    {"stackoverflow.com", ServiceIdentity::stackoverflow},
    {"wikipedia.org", ServiceIdentity::wikipedia},
    {"dribbble.com", ServiceIdentity::dribbble},
    {"medium.com", ServiceIdentity::medium},
    {"news.ycombinator.com", ServiceIdentity::hackernews},
    {"producthunt.com", ServiceIdentity::producthunt},
    {"notion.so", ServiceIdentity::notion},
    {"linear.app", ServiceIdentity::linear},
    {"apps.apple.com", ServiceIdentity::appstore},
}};

} // namespace

QString rawValue(ServiceIdentity service)
{
    for (const auto& [s, name] : names) {
        if (s == service)
            return QString::fromLatin1(name);
    }
    // A service without a row yields a null string, which `fromRawValue` does not turn back into a
    // service.
    return {};
}

// The comparison is exact and case-sensitive: "github" is found, "GitHub" is not.
std::optional<ServiceIdentity> fromRawValue(const QString& text)
{
    for (const auto& [s, name] : names) {
        if (text == QLatin1String(name))
            return s;
    }
    return std::nullopt;
}

std::optional<ServiceIdentity> forDomain(const std::optional<QString>& domain)
{
    if (!domain)
        return std::nullopt;
    // The table is in lower case, so the domain is brought to the same form first.
    const QString d = domain->toLower();
    // Matching on a label boundary keeps "dropbox.com" from passing for "x.com".
    for (const auto& [suffix, service] : domains) {
        const QLatin1String s(suffix);
        // Accepts the domain itself or any host below it: "gist.github.com" ends with
        // ".github.com" and matches.
        if (d == s || d.endsWith(QLatin1Char('.') + QString(s)))
            return service;
    }
    return std::nullopt;
}

QString githubDomain()
{
    // Depends on the row's position: the GitHub row must stay first in `domains`, or link titles
    // are made by the wrong rule.
    return QString::fromLatin1(domains[0].first);
}

QString redditDomain()
{
    // Likewise tied to the second row; a new domain belongs after these two.
    return QString::fromLatin1(domains[1].first);
}

} // namespace ServiceIdentities
