#pragma once

#include <QString>
#include <optional>

// Where a clipping came from.
struct SourceContext {
    std::optional<QString> appName;
    std::optional<QString> appBundleID;
    std::optional<QString> url;      // the page showing in a browser
    std::optional<QString> domain;   // host of that page, or of a link's own address
    std::optional<QString> pageTitle;

    bool operator==(const SourceContext&) const = default;
};
