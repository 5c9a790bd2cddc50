#pragma once

#include <QRectF>
#include <QString>
#include <optional>

#include "Model/ClipItem.h"
#include "Panel/Views/TextBlock.h"
#include "Panel/Views/ThumbnailPaint.h"

// What the preview card shows for a link: the page's banner picture, the site line, the title, the
// description and (on the side card) the address, all read from the item as enrichment has filled it.
struct LinkPreview {
    static constexpr double smallestBanner = 96;
    static constexpr double rowSpacing = 16;
    static constexpr double textSpacing = 12;
    static constexpr double titleSpacing = 6;
    static constexpr double siteRowSpacing = 7;
    static constexpr double siteIconSide = 16;
    static constexpr double descriptionGap = 2;
    static constexpr double descriptionLineSpacing = 2;

    ClipItem item;
    bool isVisible = false; // the item is a link; when false nothing is loaded
    bool isExpanded = false;

    // The address shown and used: see RowTitle::linkAddress.
    static std::optional<QString> linkAddress(const ClipItem& item);
    // The site name, else the source's domain, else the address's host, else "Link".
    static QString siteLabel(const ClipItem& item);
    static std::optional<QString> cleaned(const std::optional<QString>& text);
    static std::optional<QString> metadata(const ClipItem& item, const QString& key);
    // Equal ignoring letter case and accents ("Café" and "cafe").
    static bool sameLabel(const QString& a, const QString& b);

    struct Banner {
        double height;
        ContentMode mode; // fill when the picture's own height fits, fit when it was limited
        bool operator==(const Banner&) const = default;
    };
    static double referenceWidth(bool isExpanded);    // 388 or 680
    static double largestBannerHeight(bool isExpanded); // 210 or 440
    // The banner for a picture of `aspect`; an aspect of 0 or less (or not finite) gives the largest, fitted.
    static Banner bannerBox(double aspect, bool isExpanded);

    struct TitleBlock {
        bool sharesRow;    // the title equals the site label: one row of icon and title
        QString siteLabel; // shown above the title when not sharing its row
        QString title;
        int titleLines;
        bool operator==(const TitleBlock&) const = default;
    };
    static TitleBlock titleBlock(const ClipItem& item, bool isExpanded, bool hasBanner);
    static int descriptionLines(bool isExpanded, bool hasBanner);

    bool hasBanner() const;
    std::optional<QString> description() const;
    // The address line: the side card only.
    std::optional<QString> address() const;
    // The site icon's library path when it is loaded at all (visible, and a non-empty "faviconPath").
    std::optional<QString> faviconPath() const;

    // Where everything goes at `width`, from the top-left of the content area.
    struct Layout {
        std::optional<QRectF> banner;
        QRectF siteIcon;
        std::optional<QRectF> siteLabel;
        QRectF title;
        std::optional<QRectF> description;
        std::optional<QRectF> address;
        double height = 0;
    };
    Layout layout(double width) const;

    // The text styles of the parts.
    static TextBlock::Style titleStyle(int lines);
    static TextBlock::Style siteLabelStyle();
    static TextBlock::Style descriptionStyle(int lines);
    static TextBlock::Style addressStyle();
};
