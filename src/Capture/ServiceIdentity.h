#pragma once

#include <QString>
#include <optional>

// The web service a link belongs to; stored in an item's metadata under "service" by its case name.
enum class ServiceIdentity {
    github,
    reddit,
    youtube,
    twitter,
    figma,
    stackoverflow,
    wikipedia,
    dribbble,
    medium,
    hackernews,
    producthunt,
    notion,
    linear,
    appstore,
};

namespace ServiceIdentities {

// The case name, e.g. "hackernews".
QString rawValue(ServiceIdentity service);
// The case of a name, compared exactly; none for any other text.
std::optional<ServiceIdentity> fromRawValue(const QString& text);
// The service of a domain: the first table row whose domain is the domain itself or a parent of it.
std::optional<ServiceIdentity> forDomain(const std::optional<QString>& domain);
// The table's domains of the code-hosting site and of the link-aggregator forum.
QString githubDomain();
QString redditDomain();

} // namespace ServiceIdentities
