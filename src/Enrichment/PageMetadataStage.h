#pragma once

#include <QUrl>
#include <optional>

#include "Enrichment/LinkMetadata.h"
#include "Model/ClipItem.h"

// A link's page: where it is fetched from, and what of its metadata the item takes.
class PageMetadataStage {
public:
    // The link itself when it is a web address, else the page it was copied on. Only http and https with
    // a host are fetched.
    static std::optional<QUrl> address(const ClipItem& item);
    // Sets the flag and takes the page's title (also as the page title), description and site name.
    static void apply(ClipItem& item, const LinkMetadata::Result& page);
};
